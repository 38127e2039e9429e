#pragma once

#include "LumoraExport.h"
#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "presets/SharedPtr.h"

#include <QMetaType>
#include <QObject>
#include <QVector>

#include <memory>

class QEvent;

namespace Tavrel {
namespace Lumora {

/// The application's capture presets: one list per capture mode (MOVIE and
/// IMAGE), each starting with the standard presets ("last", "fullscreen",
/// "region", and for IMAGE the web-page preset) followed by the user's
/// presets in the order they were added. Presets are shared objects: the
/// manager, callers and signal receivers hold the same CapturePreset.
///
/// Every change is stored through the application's settings manager before
/// it is signalled; both lists are stored once more on destruction, so that
/// direct changes to shared presets reach the storage too. The names of the
/// standard presets follow the application's language.
///
/// Several instances (and the command-line tool) may share the settings.
/// Each store is one update of what is stored at that moment
/// (App::UpdateStored): the list is merged with what others stored meanwhile
/// and the result saved in the same hold of the storage's lock. Presets are
/// told apart across instances by the stored entry each one stands for, not
/// by positions: what others added is appended here (PresetAdded), what they
/// removed is removed here (PresetRemoved), what they renamed or changed is
/// changed in place (PresetChanged); a preset no stored list held yet is
/// never taken for removed. Changes that others store while this manager
/// runs are taken over the same way where the settings manager tells of them
/// (ISettingsWatching), without storing anything.
///
/// A store that fails throws what the settings manager throws and changes
/// nothing: the lists, the storage and the signals stay as they were, and
/// the same call once the fault has cleared stores it.
///
/// Used on the thread that created it.
class LUMORA_EXPORT CapturePresetManager : public QObject
{
    Q_OBJECT

public:
    /// Takes the settings manager from the running application object,
    /// restores the stored lists (or stores the built-in ones) and watches
    /// the application object for language changes. Throws std::logic_error
    /// ("NotNull can not initialized by null ...") when the application holds
    /// no settings manager. A settings manager that cannot store a list here
    /// (a read-only file, a lock held elsewhere) is reported with qWarning and
    /// the list is kept in memory. A stored list that cannot be read whole,
    /// or a value of another form under a list's key, is kept under
    /// "<list key>.unreadable-<UTC time>" before it is first stored over, once
    /// per value and at most ten copies per key (the oldest are dropped); a
    /// value that cannot be read to be kept is never stored over.
    CapturePresetManager();
    ~CapturePresetManager() override;

    CapturePresetManager(const CapturePresetManager&) = delete;
    CapturePresetManager& operator=(const CapturePresetManager&) = delete;

    /// A copy of the mode's list, holding the manager's preset objects; empty
    /// for a mode without a list.
    QVector<std::shared_ptr<CapturePreset>> GetAllCapturePresets(CaptureMode mode) const;
    /// The standard presets of the mode; null for a mode without a list.
    std::shared_ptr<CapturePreset> GetLastCapturePreset(CaptureMode mode) const;
    std::shared_ptr<CapturePreset> GetFullscreenCapturePreset(CaptureMode mode) const;
    std::shared_ptr<CapturePreset> GetRegionCapturePreset(CaptureMode mode) const;

    // The list an operation works on is the one of the preset's own
    // settings.mode at the time of the call; a preset of another mode, or a
    // null pointer, is ignored.

    /// Copies the settings and modifiers of \a preset into the mode's "last"
    /// preset, marks it MANUAL, stores the list and emits PresetChanged with
    /// the last preset. \a preset itself is neither changed nor added.
    void MarkCapturePresetAsLast(const std::shared_ptr<CapturePreset>& preset);
    /// Appends \a preset unless the list already holds this very object, then
    /// stores the list and emits PresetAdded. The preset is not validated.
    void AddCapturePreset(const std::shared_ptr<CapturePreset>& preset);
    /// Erases \a preset (found by identity), stores the list and emits
    /// PresetRemoved. The last, fullscreen and region presets are never
    /// removed; a preset that is not in the list changes nothing.
    void RemoveCapturePreset(const std::shared_ptr<CapturePreset>& preset);

    /// Gives the user preset \a preset the name \a name, stores the list and
    /// emits PresetChanged with it. Returns false, changing nothing, for a
    /// standard preset, a preset that is not in the list or an unchanged
    /// name. A store that fails throws and leaves the old name in place.
    bool RenameCapturePreset(const std::shared_ptr<CapturePreset>& preset, const QString& name);
    /// Whether \a preset is one of the standard presets of its mode's list
    /// (last, fullscreen, region, web page) rather than a user preset.
    bool IsStandardCapturePreset(const std::shared_ptr<CapturePreset>& preset) const;

    /// Renames the standard presets on QEvent::LanguageChange; never consumes
    /// the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void PresetChanged(const SharedPtr<CapturePreset>&);
    void PresetAdded(const SharedPtr<CapturePreset>&);
    void PresetRemoved(SharedPtr<CapturePreset>);
    /// Emitted during each of the three signals above.
    void Changed();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel

// The manager also registers "SharedPtr<CapturePreset>", the spelling of its
// signal parameters, as an alias of this type.
Q_DECLARE_METATYPE(std::shared_ptr<Tavrel::Lumora::CapturePreset>)
