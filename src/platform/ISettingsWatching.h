#pragma once

#include "LumoraExport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {

class ISettingsManager;

/// What a settings manager offers when it notices changes that another
/// process (another instance, a tool, an editor) makes to its storage. The
/// file-backed manager watches its file and re-reads it when it changes.
class LUMORA_EXPORT ISettingsWatching
{
public:
    /// Called with the keys whose stored values were added, changed or
    /// removed, once they are stored, whoever stored them: another process
    /// (when the manager reads its change), and this manager's own saves
    /// (right after the save, before the setter or CommitBatch returns). The
    /// manager already reads the new values. A write that was not saved (a
    /// failed save, an abandoned batch) is never told.
    using Listener = std::function<void(const std::vector<std::string>& changedKeys)>;

    virtual ~ISettingsWatching();

    /// Starts calling `listener` on the thread the manager lives on, from its
    /// event loop. Returns an id for RemoveChangeListener.
    virtual int AddChangeListener(Listener listener) = 0;
    /// Stops calling the listener that AddChangeListener returned \a id for.
    virtual void RemoveChangeListener(int id) = 0;

    /// Re-reads the storage at once if another process changed it (and
    /// calls the listeners), so that what is read next is what is stored
    /// now, not what was stored when the event loop last ran. Cheap when
    /// nothing changed. Inside a batch the manager reads what it read when
    /// the batch began, and its own writes.
    virtual void RefreshNow() = 0;
};

/// RefreshNow on a manager that offers watching; nothing on one that does not.
/// Setters call it before they compare, so that a value another process
/// stored meanwhile is not taken for this process's own.
LUMORA_EXPORT void RefreshIfWatched(ISettingsManager& manager);

/// The same for a shared manager (nothing for a null one). Code that calls
/// it often finds out what the manager offers once instead
/// (SettingsCapabilities.h).
LUMORA_EXPORT void RefreshIfWatched(const std::shared_ptr<ISettingsManager>& manager);

}  // namespace App
}  // namespace Tavrel
