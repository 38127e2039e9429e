#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface. It may change from version to version
// without notice.
//

// How a store with change signals hears of what is stored. Where the
// settings manager offers watching, it tells its listeners of every stored
// change, its own saves included (right after the save) and another
// process's (a second instance, the command-line tool, an editor) once it
// reads them; the store's signals then come from here alone: each changed
// key of the store's emits the signal its setter stands for, with the value
// stored. A write that is never stored (a batch abandoned, a save that
// failed) is never told, so it is never signalled either.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {
class ISettingsWatching;
}  // namespace App

namespace Lumora {
namespace Internal {

class StoreWatch
{
public:
    /// Listens to \a watching, which must not be null, until destroyed.
    explicit StoreWatch(App::ISettingsWatching* watching);
    ~StoreWatch();

    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    /// Calls `notify` whenever the value stored under `key` changed.
    void On(const std::string& key, std::function<void()> notify);

private:
    void Changed(const std::vector<std::string>& keys) const;

    App::ISettingsWatching* watching;
    int listenerId = 0;
    std::map<std::string, std::vector<std::function<void()>>> handlers;
};

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
