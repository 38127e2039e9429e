#include "platform/ISettingsBatching.h"
#include "platform/ISettingsUpdating.h"
#include "platform/ISettingsWatching.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsManager.h"

#include <memory>
#include <typeinfo>

namespace Tavrel {
namespace App {

ISettingsBatching::~ISettingsBatching() = default;

ISettingsWatching::~ISettingsWatching() = default;

ISettingsUpdating::~ISettingsUpdating() = default;

std::optional<std::vector<std::string>> ISettingsUpdating::WrittenText(const std::string&) const
{
    return std::nullopt;
}

std::optional<std::vector<std::string>> WrittenText(const ISettingsManager& manager,
                                                    const std::string& key)
{
    // The stores ask for every key that holds nothing, on the file-backed
    // manager mostly: spared the cross-cast, which costs more than the
    // look-up itself.
    if (typeid(manager) == typeid(QSettingsManager)) {
        return static_cast<const QSettingsManager&>(manager).WrittenText(key);
    }
    if (typeid(manager) == typeid(MemorySettingsManager)) {
        return std::nullopt;  // holds typed values only, never a person's text
    }
    if (const ISettingsUpdating* updating = Updating(manager)) {
        return updating->WrittenText(key);
    }
    return std::nullopt;
}

const ISettingsUpdating* Updating(const ISettingsManager& manager)
{
    return dynamic_cast<const ISettingsUpdating*>(&manager);
}

ISettingsUpdating* Updating(ISettingsManager& manager)
{
    return dynamic_cast<ISettingsUpdating*>(&manager);
}

void UpdateStored(ISettingsManager& manager, const ISettingsUpdating::Update& update)
{
    if (auto* updating = Updating(manager)) {
        updating->UpdateStored(update);
    } else {
        update(manager);
    }
}

void RefreshIfWatched(ISettingsManager& manager)
{
    if (auto* watching = dynamic_cast<ISettingsWatching*>(&manager)) {
        watching->RefreshNow();
    }
}

void RefreshIfWatched(const std::shared_ptr<ISettingsManager>& manager)
{
    // Every setter asks, and a cross-cast that fails is slow, so each thread
    // remembers the answer for the manager it was last given. The weak
    // reference keeps that manager's control block, so no other manager
    // can later be taken for it.
    thread_local std::weak_ptr<ISettingsManager> last;
    thread_local const ISettingsManager* lastObject = nullptr;
    thread_local ISettingsWatching* lastWatching = nullptr;
    const bool sameOwner = !last.owner_before(manager) && !manager.owner_before(last);
    if (!sameOwner || lastObject != manager.get()) {
        last = manager;
        lastObject = manager.get();
        lastWatching = dynamic_cast<ISettingsWatching*>(manager.get());
    }
    if (lastWatching) {
        lastWatching->RefreshNow();
    }
}

}  // namespace App
}  // namespace Tavrel
