#pragma once

// How a store with change signals announces what is stored. Where the
// settings manager offers watching, it tells its listeners of every stored
// change, its own saves included (right after the save) and another
// process's (a second instance, the command-line tool, an editor) once it
// reads them; the store's signals then come from here alone: each changed
// key of the store's emits the signal its setter stands for, with the value
// stored. A write that is never stored (a batch abandoned, a save that
// failed) is never told, so it is never signalled either. Where the manager
// does not offer watching, a setter signals its own write as soon as the
// write returns, through AfterWrite.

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

    /// Whether this watch delivers the store's signals: the manager tells it
    /// of every stored change, this process's own included.
    bool Delivers() const { return watching != nullptr; }

    /// The one way a setter (or a reader that carries an older key over)
    /// signals its own write: `announce` runs when `wrote` and this watch does
    /// not deliver. Where it delivers, the key's handler has signalled the
    /// stored value already, or does so when the batch the write is part of
    /// is stored.
    template <class Announce>
    void AfterWrite(bool wrote, Announce&& announce) const
    {
        if (wrote && !Delivers()) {
            announce();
        }
    }

    /// Calls `notify` whenever the value stored under `key` changed.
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
