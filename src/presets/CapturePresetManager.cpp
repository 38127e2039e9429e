/*
 * Gives access to the capture presets, grouped by capture mode, and turns requests to change them
 * into operations on a group. A request finds the group by the preset's own mode, checks that the
 * change is allowed there, describes it as an Operation and hands it to Impl::Perform. A null
 * preset, or one whose mode has no group, is ignored. The manager also takes over lists changed in
 * storage, where the settings manager can watch for that, and renames the standard presets when
 * the language changes.
 */
#include "presets/CapturePresetManager.h"

#include "platform/ISettingsWatching.h"
#include "platform/SettingsManager.h"
#include "presets/CapturePresetManager_p.h"
#include "presets/PresetWebPage_p.h"

#include <QCoreApplication>
#include <QEvent>

namespace Tavrel {
namespace Lumora {

using Internal::Operation;
using Internal::PresetGroup;
using Internal::PresetList;
using Internal::StandardPositions;

// Looks the mode up with find, because operator[] would insert an empty group for an unknown mode.
// Callers must handle the null result.
PresetGroup* CapturePresetManager::Impl::Group(CaptureMode mode)
{
    const auto it = groups.find(mode);
    return it == groups.end() ? nullptr : &it.value();
}

const PresetGroup* CapturePresetManager::Impl::Group(CaptureMode mode) const
{
    const auto it = groups.constFind(mode);
    return it == groups.constEnd() ? nullptr : &it.value();
}

// The member pointer picks which standard position to read, so one function serves the last,
// fullscreen and region getters. QVector::value gives a null pointer for an index outside the
// list, such as -1, so the result can be null even when the group exists.
std::shared_ptr<CapturePreset> CapturePresetManager::Impl::Preset(
    CaptureMode mode, int StandardPositions::*index) const
{
    const PresetGroup* group = Group(mode);
    return group ? group->presets.value(group->positions.*index) : std::shared_ptr<CapturePreset>();
}

// Uses operator[], so the IMAGE group is created if it is not there yet. The result is kept
// because Recognition builds its answer from it.
void CapturePresetManager::Impl::InitStandardPresets()
{
    standardScroll = Internal::AddStandardScroll(groups[CaptureMode::IMAGE]);
}

Internal::ScrollRecognition CapturePresetManager::Impl::Recognition() const
{
    return Internal::StandardScrollRecognition(standardScroll);
}

void CapturePresetManager::Impl::UpdateNamesOfStandardPresets()
{
    Internal::RenameStandardPresets(groups[CaptureMode::MOVIE]);
    Internal::RenameStandardPresets(groups[CaptureMode::IMAGE]);
}

CapturePresetManager::CapturePresetManager() : impl(std::make_unique<Impl>())
{
    // Connected before anyone else can connect, so that Changed runs first.
    connect(this, &CapturePresetManager::PresetChanged, this, &CapturePresetManager::Changed);
    connect(this, &CapturePresetManager::PresetAdded, this, &CapturePresetManager::Changed);
    connect(this, &CapturePresetManager::PresetRemoved, this, &CapturePresetManager::Changed);

    // Without an application object there is nothing to filter, and a later language change does
    // not rename the standard presets.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }

    // Where the settings manager notices other processes' changes, a list
    // they change is taken over while this manager lives.
    impl->q = this;
    // Null when the settings manager does not support watching; the lists are then not refreshed
    // from here.
    impl->watching = dynamic_cast<App::ISettingsWatching*>(impl->settingsManager.get().get());
    if (impl->watching) {
        // Registered before RefreshNow, so that the listener is in place for whatever the refresh
        // finds.
        impl->listenerId = impl->watching->AddChangeListener(
            [this](const std::vector<std::string>& keys) { impl->OnStorageChanged(keys); });
        // What another process stored since the lists were restored.
        impl->watching->RefreshNow();
    }
}

CapturePresetManager::~CapturePresetManager() = default;

// The returned vector is the caller's own, but its elements are the group's shared presets: a
// change made through one of them is seen by the manager too.
QVector<std::shared_ptr<CapturePreset>> CapturePresetManager::GetAllCapturePresets(
    CaptureMode mode) const
{
    const PresetGroup* group = impl->Group(mode);
    return group ? group->presets : PresetList();
}

std::shared_ptr<CapturePreset> CapturePresetManager::GetLastCapturePreset(CaptureMode mode) const
{
    return impl->Preset(mode, &StandardPositions::last);
}

std::shared_ptr<CapturePreset> CapturePresetManager::GetFullscreenCapturePreset(
    CaptureMode mode) const
{
    return impl->Preset(mode, &StandardPositions::fullscreen);
}

std::shared_ptr<CapturePreset> CapturePresetManager::GetRegionCapturePreset(CaptureMode mode) const
{
    return impl->Preset(mode, &StandardPositions::region);
}

// The given preset need not be in the group: only its content is used. The operation carries a
// copy of the current last preset, synced from the given one and flagged MANUAL, while the last
// preset object itself is what Perform receives.
void CapturePresetManager::MarkCapturePresetAsLast(const std::shared_ptr<CapturePreset>& preset)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    if (!group) {
        return;
    }
    const std::shared_ptr<CapturePreset> last = group->presets.value(group->positions.last);
    Operation mark;
    mark.kind = Operation::Kind::MarkLast;
    mark.preset = *last;
    mark.preset.SyncFrom(*preset);
    mark.preset.modifiers |= CapturePreset::MANUAL;
    // Taken after the sync and the flag, so that the form matches the preset the operation
    // carries.
    mark.form = Internal::FormOf(mark.preset);
    impl->Perform(*group, mark, last);
}

void CapturePresetManager::AddCapturePreset(const std::shared_ptr<CapturePreset>& preset)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    // A preset already in the group is not added a second time.
    if (!group || group->IndexOf(preset) >= 0) {
        return;
    }
    Operation add;
    add.kind = Operation::Kind::Add;
    add.preset = *preset;
    add.form = Internal::FormOf(*preset);
    impl->Perform(*group, add, preset);
}

void CapturePresetManager::RemoveCapturePreset(const std::shared_ptr<CapturePreset>& preset)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    if (!group) {
        return;
    }
    const int index = group->IndexOf(preset);
    // Protected positions cannot be removed; an index of -1 means the preset is not in this group.
    if (index < 0 || group->positions.IsProtected(index)) {
        return;
    }
    Operation remove;
    remove.kind = Operation::Kind::Remove;
    // The target is a position in the list as it is now, so it must be used before the list
    // changes.
    remove.target = index;
    impl->Perform(*group, remove, preset);
}

bool CapturePresetManager::RenameCapturePreset(const std::shared_ptr<CapturePreset>& preset,
                                               const QString& name)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    if (!group) {
        return false;
    }
    const int index = group->IndexOf(preset);
    // Renaming to the present name returns false as well, with nothing stored and no signal.
    if (index < 0 || group->positions.IsStandard(index) || preset->name == name) {
        return false;
    }
    // The new name is a direct change of the shared preset, which a plain
    // store merges into what is stored.
    const QString oldName = preset->name;
    // Set before Perform, because the default Operation carries no name and the store takes it
    // from the preset itself. If Perform throws, the old name is put back, so that callers sharing
    // the preset do not keep a name whose store failed.
    preset->name = name;
    try {
        impl->Perform(*group, Operation(), preset);
    } catch (...) {
        preset->name = oldName;
        throw;
    }
    // Another writer may have removed it meanwhile; then that was signalled.
    if (group->IndexOf(preset) < 0) {
        return false;
    }
    // Emitted only after the store succeeded and the preset was found still in its group.
    emit PresetChanged(preset);
    return true;
}

bool CapturePresetManager::IsStandardCapturePreset(
    const std::shared_ptr<CapturePreset>& preset) const
{
    const PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    if (!group) {
        return false;
    }
    const int index = group->IndexOf(preset);
    return index >= 0 && group->positions.IsStandard(index);
}

// A filter on the application object sees events for other objects too, so the renaming may run
// several times for one language change. Returning false lets the event go on to its receiver.
bool CapturePresetManager::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched);
    if (event->type() == QEvent::LanguageChange) {
        impl->UpdateNamesOfStandardPresets();
    }
    return false;
}

}  // namespace Lumora
}  // namespace Tavrel
