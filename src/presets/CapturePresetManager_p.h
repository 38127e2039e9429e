#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the private part of the preset manager,
// shared by the files it is built from. It may change from version to
// version without notice.
//

#include "core/Pointers.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "presets/PresetGroups_p.h"

#include <QList>
#include <QMap>

#include <memory>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// What committing a plan changed, to be signalled: the operation's own
/// change first, then the other writers' changes it took over.
struct Changes
{
    enum class Own
    {
        None,
        Added,
        Removed,
        Changed,
    };
    Own own = Own::None;
    std::shared_ptr<CapturePreset> preset;  ///< the operation's
    QList<std::shared_ptr<CapturePreset>> removed;
    QList<std::shared_ptr<CapturePreset>> added;
    QList<std::shared_ptr<CapturePreset>> changed;
};

}  // namespace Internal

struct CapturePresetManager::Impl
{
    using Changes = Internal::Changes;
    using Operation = Internal::Operation;
    using Plan = Internal::Plan;
    using PresetGroup = Internal::PresetGroup;
    using StandardPositions = Internal::StandardPositions;

    // The groups (CapturePresetManager.cpp).

    PresetGroup* Group(CaptureMode mode);
    const PresetGroup* Group(CaptureMode mode) const;
    std::shared_ptr<CapturePreset> Preset(CaptureMode mode, int StandardPositions::*index) const;
    void InitStandardPresets();
    /// How a restore recognises the standard web-page preset.
    Internal::ScrollRecognition Recognition() const;
    void UpdateNamesOfStandardPresets();

    // Storing (PresetManagerStoring.cpp).

    /// Restores both lists, or stores the built-in ones.
    Impl();
    /// Stores the lists that hold changes of this instance.
    ~Impl();

    /// Whether the group's list holds anything the storage does not have
    /// from this instance: a preset changed since the list was last read or
    /// stored (its name in another language too), or a list never stored
    /// whole. The list as last read or stored has exactly those bytes.
    static bool HasOwnChanges(const PresetGroup& group);
    static std::string ListKey(CaptureMode mode);

    /// Each mode on its own: a stored list replaces the built-in one, and a
    /// mode with nothing (readable) stored keeps its built-in list and has
    /// it stored, as on the first start. A list stored by another process
    /// meanwhile is taken instead. A settings manager that cannot store (a
    /// read-only file, a lock held elsewhere) must not keep the application
    /// from starting: the list stays in memory, and a later change stores it.
    void Restore(PresetGroup& group);

    /// Stores the operation on \a group's list, merged with what is stored
    /// at that moment, and takes the outcome over. If the settings manager
    /// throws, the list, the storage and the signals stay as they were.
    Changes Run(PresetGroup& group, const Operation& operation,
                const std::shared_ptr<CapturePreset>& subject);

    /// Runs an operation of the manager's interface and signals what it and
    /// the merge changed, then what other writers stored meanwhile.
    void Perform(PresetGroup& group, const Operation& operation,
                 const std::shared_ptr<CapturePreset>& subject);

    // Taking outcomes over (PresetManagerTakeOver.cpp).

    /// Makes the plan's list the group's: the same objects for the presets
    /// it kept, changed in place where another writer changed them.
    Changes Commit(PresetGroup& group, const Plan& plan, const Operation& operation,
                   const std::shared_ptr<CapturePreset>& subject);
    static void NoteOwnChange(Changes& changes, const PresetGroup& group, const Plan& plan,
                              const Operation& operation,
                              const std::shared_ptr<CapturePreset>& subject);
    void Emit(const Changes& changes);

    /// The settings manager stored changes (another process's, or this
    /// manager's own saves). While this manager's own update runs, they wait
    /// until its outcome is taken over.
    void OnStorageChanged(const std::vector<std::string>& keys);
    void HandleQueuedChanges();

    /// Takes over what is stored in \a group's list where it differs from
    /// what this manager last read or stored, and signals it, without
    /// storing anything. A list that does not read whole is left to the
    /// next store, which keeps it before storing over it.
    void TakeOverStored(PresetGroup& group);

    QMap<CaptureMode, PresetGroup> groups;
    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    CapturePreset standardScroll;       ///< the scroll preset as built
    CapturePresetManager* q = nullptr;  ///< set once built; signals go there
    App::ISettingsWatching* watching = nullptr;
    int listenerId = 0;
    int updating = 0;  ///< inside this manager's own UpdateStored
    /// Lists stored meanwhile, to be taken over once the update that was
    /// running when they were told of is taken over itself.
    QList<CaptureMode> queuedChanges;
};

}  // namespace Lumora
}  // namespace Tavrel
