#pragma once

#include "LumoraExport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {

class ISettingsManager;

/// What a settings manager offers when several processes may write its
/// storage: a read-modify-write that works on what is stored at that moment.
/// The file-backed manager takes the file's lock, reads the file again, runs
/// the update and saves what it wrote before it lets the lock go, so that no
/// other writer can store in between.
class LUMORA_EXPORT ISettingsUpdating
{
public:
    /// Reads what it needs through the manager it is given and writes its
    /// result there. It may run more than once (see UpdateStored), so it
    /// works out its writes from what it reads, and what it captures it
    /// captures by value.
    using Update = std::function<void(ISettingsManager& stored)>;

    virtual ~ISettingsUpdating();

    /// Runs `update` on what is stored now and saves what it wrote, all of it
    /// or none, in the same hold of the storage's lock. If `update` throws,
    /// nothing it wrote is kept and the exception passes through; if the save
    /// fails, the manager throws (the file-backed one SettingsWriteError) and
    /// reads as it did before. Inside an open batch, `update` runs at once on
    /// what the batch reads, and again when the outermost batch saves, on
    /// what is stored then.
    virtual void UpdateStored(const Update& update) = 0;

    /// Every key that holds a value, whatever its type.
    virtual std::vector<std::string> StoredKeys() const = 0;
    /// Removes the key and its value; nothing when it holds none. Saved like
    /// a setter's write (held in a batch or an update).
    virtual void RemoveStored(const std::string& key) = 0;
    /// The text of a value that no getter reads (a form another program
    /// wrote, a hand edit), as the storage holds it, so that it can be kept
    /// before it is stored over; nullopt for no value and for one a getter
    /// reads.
    virtual std::optional<std::string> StoredText(const std::string& key) const = 0;
    /// The value under the key as a person writes it in the file, for a
    /// setting stored in another form (bytes, an enumeration's number) that
    /// also reads its text form: the items of a comma-separated list, or the
    /// one text of a text entry (as GetString reads it). nullopt for no entry
    /// and for an entry that is no text (bytes, "@Rect(...)" and the other
    /// "@" forms). The default knows of no such text: nullopt.
    virtual std::optional<std::vector<std::string>> WrittenText(const std::string& key) const;
};

/// UpdateStored on a manager that offers it; on one that does not (it has no
/// other writers), `update` runs on the manager directly.
LUMORA_EXPORT void UpdateStored(ISettingsManager& manager, const ISettingsUpdating::Update& update);

/// WrittenText on a manager that offers updates; nullopt on one that does not.
LUMORA_EXPORT std::optional<std::vector<std::string>> WrittenText(const ISettingsManager& manager,
                                                                  const std::string& key);

/// What the manager offers for updates, or nullptr where it offers none.
LUMORA_EXPORT const ISettingsUpdating* Updating(const ISettingsManager& manager);
LUMORA_EXPORT ISettingsUpdating* Updating(ISettingsManager& manager);

}  // namespace App
}  // namespace Tavrel
