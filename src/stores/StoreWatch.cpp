#include "stores/StoreWatch_p.h"

#include "platform/ISettingsWatching.h"

#include <QtGlobal>

#include <exception>

namespace Tavrel {
namespace Lumora {
namespace Internal {

StoreWatch::StoreWatch(App::ISettingsWatching* watching) : watching(watching)
{
    listenerId = watching->AddChangeListener(
        [this](const std::vector<std::string>& keys) { Changed(keys); });
}

StoreWatch::~StoreWatch()
{
    watching->RemoveChangeListener(listenerId);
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
            // A handler only reads and emits, but a slot connected to its
            // signal may throw. That must neither keep the other handlers
            // from running nor reach the writer that saved, or Qt's event
            // loop when the change is another process's.
            try {
                notify();
            } catch (const std::exception& error) {
                qWarning("Announcing the stored setting \"%s\" failed: %s", key.c_str(),
                         error.what());
            } catch (...) {
                qWarning("Announcing the stored setting \"%s\" failed", key.c_str());
            }
        }
    }
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
