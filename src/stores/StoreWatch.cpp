#include "stores/StoreWatch_p.h"

#include "platform/ISettingsWatching.h"
#include "platform/SettingsManager.h"

namespace Tavrel {
namespace Lumora {
namespace Internal {

StoreWatch::StoreWatch(const std::shared_ptr<App::ISettingsManager>& manager)
    : watching(dynamic_cast<App::ISettingsWatching*>(manager.get()))
{
    if (watching) {
        listenerId = watching->AddChangeListener(
            [this](const std::vector<std::string>& keys) { Changed(keys); });
    }
}

StoreWatch::~StoreWatch()
{
    if (watching) {
        watching->RemoveChangeListener(listenerId);
    }
}

void StoreWatch::On(const std::string& key, std::function<void()> notify)
{
    handlers[key].push_back(std::move(notify));
}

void StoreWatch::Changed(const std::vector<std::string>& keys) const
{
    for (const std::string& key : keys) {
        const auto found = handlers.find(key);
        if (found == handlers.end()) {
            continue;
        }
        for (const auto& notify : found->second) {
            notify();
        }
    }
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
