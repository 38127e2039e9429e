#pragma once

// How a store with change signals hears of values that another process (a
// second instance, the command-line tool, an editor) stored: where the
// settings manager watches its storage, each changed key of the store's
// emits the signal its setter would have emitted, with the new value.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {
class ISettingsManager;
class ISettingsWatching;
}  // namespace App

namespace Lumora {
namespace Internal {

class StoreWatch
{
public:
    /// Listens to `manager` if it offers watching; otherwise does nothing.
    explicit StoreWatch(const std::shared_ptr<App::ISettingsManager>& manager);
    ~StoreWatch();

    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    /// Calls `notify` when another process changed the value under `key`.
    void On(const std::string& key, std::function<void()> notify);

private:
    void Changed(const std::vector<std::string>& keys) const;

    App::ISettingsWatching* watching = nullptr;
    int listenerId = 0;
    std::map<std::string, std::vector<std::function<void()>>> handlers;
};

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
