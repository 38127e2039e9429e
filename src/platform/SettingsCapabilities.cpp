/*
 * Finds out by dynamic_cast which optional interfaces a settings manager implements and forwards
 * calls to them. SettingsCapabilities::Of gathers the answers once for callers that keep them,
 * while the free functions cast again at every call. Where an interface is missing, each function
 * has its own fallback: no text, a direct call of the update, no refresh, or a presence test made
 * through the getters.
 */
#include "platform/SettingsCapabilities.h"

#include "platform/ISettingsBatching.h"
#include "platform/ISettingsPresence.h"
#include "platform/ISettingsUpdating.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Tavrel {
namespace App {

ISettingsBatching::~ISettingsBatching() = default;

ISettingsWatching::~ISettingsWatching() = default;

ISettingsUpdating::~ISettingsUpdating() = default;

ISettingsPresence::~ISettingsPresence() = default;

// The default for an implementation that does not override it; callers get the same answer as from
// a manager without the interface.
std::optional<std::vector<std::string>> ISettingsUpdating::WrittenText(const std::string&) const
{
    return std::nullopt;
}

SettingsCapabilities SettingsCapabilities::Of(ISettingsManager* manager)
{
    SettingsCapabilities capabilities;
    capabilities.manager = manager;
    if (manager) {
        capabilities.watching = dynamic_cast<ISettingsWatching*>(manager);
        capabilities.updating = dynamic_cast<ISettingsUpdating*>(manager);
        capabilities.batching = dynamic_cast<ISettingsBatching*>(manager);
        capabilities.presence = dynamic_cast<ISettingsPresence*>(manager);
    }
    return capabilities;
}

std::optional<std::vector<std::string>> WrittenText(const ISettingsManager& manager,
                                                    const std::string& key)
{
    const ISettingsUpdating* updating = Updating(manager);
    return updating ? updating->WrittenText(key) : std::nullopt;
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
    // Without the interface the update runs directly on the manager, so its writes go through the
    // ordinary setters.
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
    if (manager) {
        RefreshIfWatched(*manager);
    }
}

namespace {

bool SameDouble(double a, double b)
{
    // Bit for bit, so that a stored NaN answers the same both times.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool Contains(const ISettingsManager& manager, const std::string& key)
{
    if (const auto* presence = dynamic_cast<const ISettingsPresence*>(&manager)) {
        return presence->Contains(key);
    }
    if (const ISettingsUpdating* updating = Updating(manager)) {
        // A hit settles the question, but a miss does not: the getters below are still asked.
        const std::vector<std::string> keys = updating->StoredKeys();
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            return true;
        }
    }
    // A getter hands back its default for a missing key, so two different defaults that give equal
    // answers reveal a stored value. With 7 stored, GetInt gives 7 and 7, so the key is present;
    // with nothing stored it gives 0 and 1. Several types are tried because a value may be
    // readable as one and not another: "abc" is no int, yet GetString returns it both times.
    return manager.GetBool(key, false) == manager.GetBool(key, true) ||
           manager.GetInt(key, 0) == manager.GetInt(key, 1) ||
           manager.GetString(key, "0") == manager.GetString(key, "1") ||
           manager.GetBytes(key, {0}) == manager.GetBytes(key, {1}) ||
           SameDouble(manager.GetDouble(key, 0.0), manager.GetDouble(key, 1.0));
}

}  // namespace App
}  // namespace Tavrel
