#pragma once

// A mode's preset list as the settings hold it at one moment, for the tool's
// own writers of lists (presets import, check --fix), which run inside an
// update of what is stored (PendingSettings::UpdateStored) and so work on
// what the file holds at the commit, not on what the command read at start.
//
// Whatever a list key holds that is no list read whole (damaged bytes, a
// value of another form: plain text, "@Variant(...)", "@Rect(...)", a comma
// list) is kept before a list is stored over it, under the key the preset
// manager keeps such copies under: "<list key>.unreadable-<UTC
// yyyyMMddTHHmmssZ>", with "-2", "-3", ... when that key is taken.

#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "platform/ISettingsUpdating.h"
#include "presets/PresetListStore_p.h"

#include <QString>
#include <QVector>

#include <memory>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {
class QSettingsManager;
}
}  // namespace Tavrel

namespace LumoraSettings {

using PresetList = QVector<std::shared_ptr<Tavrel::Lumora::CapturePreset>>;

struct StoredPresetList
{
    enum class Form
    {
        ABSENT,   ///< the key holds nothing
        WHOLE,    ///< bytes that read back whole (possibly an empty list)
        DAMAGED,  ///< bytes that do not: presets holds what could be read
        OTHER,    ///< a value of another form than bytes
    };
    /// A value of any type the settings hold, as the preset manager keeps it.
    using Kept = Tavrel::Lumora::Internal::StoredValue;

    Form form = Form::ABSENT;
    /// WHOLE and DAMAGED: the presets read, in stored order.
    PresetList presets;
    /// DAMAGED: the count the bytes begin with.
    int storedCount = 0;
    /// OTHER: the form, for messages: "plain text", "a @Rect(...) value",
    /// "a comma-separated list", "a number", "a true/false value".
    QString formName;
    /// DAMAGED and OTHER: what a copy keeps (the bytes, or the value as its
    /// getter reads it, or the text the file holds).
    Kept kept;
    /// OTHER: whether kept holds what the key holds; false for an entry
    /// whose text nothing can tell (no file to ask), which must not be
    /// stored over.
    bool keepable = true;
};

/// What \a stored holds under the list key of \a mode. \a file, where given,
/// tells the text of entries no getter reads; it must be the file that
/// \a stored reads through, and is asked only when no getter sees a value.
StoredPresetList ReadStoredPresetList(const Tavrel::App::ISettingsManager& stored,
                                      const Tavrel::App::QSettingsManager* file,
                                      Tavrel::Lumora::CaptureMode mode);

/// Whether \a list needs keeping before a list is stored over it.
bool NeedsKeeping(const StoredPresetList& list);

/// Keeps what \a list was read from under a new copy key, unless a kept copy
/// of the list already holds the same value. Returns the key it wrote, empty
/// when it wrote none. Throws OperationError, naming the key, for a value
/// that cannot be kept.
std::string KeepUnreadable(Tavrel::App::ISettingsManager& stored, Tavrel::Lumora::CaptureMode mode,
                           const StoredPresetList& list);

/// The prefix of the keys copies of the mode's list are kept under.
std::string CopyKeyPrefix(Tavrel::Lumora::CaptureMode mode);

/// Stores \a presets under the list key of \a mode, in the stream form the
/// preset manager stores, over what \a stored holds there now, read as
/// \a now: keeps that first if it is no list read whole, and writes nothing
/// when the key already holds those bytes.
void StorePresetList(Tavrel::App::ISettingsManager& stored, Tavrel::Lumora::CaptureMode mode,
                     const StoredPresetList& now, const PresetList& presets);

/// An update that stores \a bytes, a list in the preset manager's stream
/// form, under the list key of \a mode, keeping first what the key holds then
/// if that is no list read whole. For the lists the preset manager stores
/// with a plain write: the tool commits none over an unreadable list without
/// keeping it. \a file as for ReadStoredPresetList.
Tavrel::App::ISettingsUpdating::Update StoreListUpdate(
    Tavrel::Lumora::CaptureMode mode, const std::vector<unsigned char>& bytes,
    const std::shared_ptr<Tavrel::App::QSettingsManager>& file);

}  // namespace LumoraSettings
