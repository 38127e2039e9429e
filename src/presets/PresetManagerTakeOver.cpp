// The preset manager takes the outcome of a merge over: the merged list
// becomes its own (the same objects, changed in place where another writer
// changed them) and what changed is signalled, also for the lists other
// processes store while it runs.

#include "presets/CapturePresetManager_p.h"

#include "presets/PresetListStore_p.h"

#include <algorithm>

namespace Tavrel {
namespace Lumora {

// Rebuilds the group from the plan's slots and returns what to signal instead of signalling it, so
// that listeners are called only after the group is complete. The plan must come from a snapshot
// of this same group, because its indices point into group.presets as it stands on entry.
CapturePresetManager::Impl::Changes CapturePresetManager::Impl::Commit(
    PresetGroup& group, const Plan& plan, const Operation& operation,
    const std::shared_ptr<CapturePreset>& subject)
{
    Changes changes;
    Internal::PresetList presets;
    QVector<std::optional<QByteArray>> remembered;
    for (const Internal::Slot& slot : plan.list) {
        std::shared_ptr<CapturePreset> preset;
        if (slot.own >= 0) {
            preset = group.presets[slot.own];
            if (slot.contents) {
                *preset = *slot.contents;
                // The marked preset is the operation's own change, which NoteOwnChange reports.
                if (!slot.marked) {
                    changes.changed.append(preset);
                }
            }
        } else if (slot.added) {
            preset = subject;
        } else {
            preset = std::make_shared<CapturePreset>(*slot.contents);
            // An adopted list is this instance's starting point, so its presets are not reported
            // as additions.
            if (!plan.adopted) {
                changes.added.append(preset);
            }
        }
        presets.append(preset);
        // After a store the entry is the form just written. Otherwise it is the stored entry the
        // slot matched, or none, which keeps a later merge from taking the preset for removed.
        remembered.append(plan.stored ? std::optional<QByteArray>(slot.written) : slot.entry);
    }
    // Has to run before group.presets is replaced. With A, B, C held and index 1 removed, this
    // finds B; in the merged list A, C the same index would give C.
    for (const int removed : plan.removedByOthers) {
        changes.removed.append(group.presets[removed]);
    }
    group.presets = presets;
    group.remembered = remembered;
    group.positions = plan.positions;
    group.synced = plan.synced;
    // A list just stored counts as whole even where the bytes it replaced did not read back whole.
    group.syncedWhole = plan.stored || plan.storedWhole;
    Internal::RenameStandardPresets(group);
    // Needs the new presets and positions in place, since MarkLast looks its preset up through
    // them.
    NoteOwnChange(changes, group, plan, operation, subject);
    return changes;
}

void CapturePresetManager::Impl::NoteOwnChange(Changes& changes, const PresetGroup& group,
                                               const Plan& plan, const Operation& operation,
                                               const std::shared_ptr<CapturePreset>& subject)
{
    switch (operation.kind) {
        case Operation::Kind::Add:
            changes.own = Changes::Own::Added;
            changes.preset = subject;
            break;
        case Operation::Kind::Remove:
            // Removed by this call, or by another writer just before.
            if (plan.removedTarget || changes.removed.removeAll(subject) > 0) {
                // Where another writer removed it first, removeAll has just taken it off that
                // list, so PresetRemoved is emitted once. If neither test holds, own stays None
                // and the call signals no removal of its own.
                changes.own = Changes::Own::Removed;
                changes.preset = subject;
            }
            break;
        case Operation::Kind::MarkLast:
            changes.own = Changes::Own::Changed;
            changes.preset = group.presets.value(group.positions.last);
            // Keeps Emit from signalling the same preset twice, as own and as changed elsewhere.
            changes.changed.removeAll(changes.preset);
            break;
        case Operation::Kind::Store:
        case Operation::Kind::Restore:
            break;
    }
}

void CapturePresetManager::Impl::Emit(const Changes& changes)
{
    if (!q) {
        return;  // still being built: restoring signals nothing
    }
    switch (changes.own) {
        case Changes::Own::Added:
            emit q->PresetAdded(changes.preset);
            break;
        case Changes::Own::Removed:
            emit q->PresetRemoved(changes.preset);
            break;
        case Changes::Own::Changed:
            emit q->PresetChanged(changes.preset);
            break;
        case Changes::Own::None:
            break;
    }
    for (const auto& preset : changes.removed) {
        emit q->PresetRemoved(preset);
    }
    for (const auto& preset : changes.added) {
        emit q->PresetAdded(preset);
    }
    for (const auto& preset : changes.changed) {
        emit q->PresetChanged(preset);
    }
}

void CapturePresetManager::Impl::OnStorageChanged(const std::vector<std::string>& keys)
{
    for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        if (std::find(keys.begin(), keys.end(), ListKey(mode)) != keys.end() &&
            !queuedChanges.contains(mode)) {
            // One entry per mode is enough, because handling it reads whatever is stored by then.
            queuedChanges.append(mode);
        }
    }
    HandleQueuedChanges();
}

void CapturePresetManager::Impl::HandleQueuedChanges()
{
    // While an update runs the queue is left alone; Perform calls this again afterwards. The mode
    // is taken off before its list is handled, so a change reported from within a listener can
    // queue it anew, and the condition is checked afresh each round.
    while (updating == 0 && !queuedChanges.isEmpty()) {
        TakeOverStored(groups[queuedChanges.takeFirst()]);
    }
}

void CapturePresetManager::Impl::TakeOverStored(PresetGroup& group)
{
    const Internal::StoredState stored = Internal::ReadStored(*settingsManager.get(), group.mode);
    // Equal bytes mean this list was already taken over or was stored by this instance. Where no
    // bytes are held, the presets in memory stay.
    if (stored.bytes.empty() || stored.bytes == group.synced) {
        return;
    }
    const Operation none;
    Plan plan = Internal::Merge(group.Snapshot(), stored, none, Recognition());
    // Returns before Commit, so presets and synced keep their old values and the next notification
    // compares against those again.
    if (!plan.merged) {
        return;
    }
    // Commit copies this to group.synced, so a repeated notification for the same bytes ends at
    // the check above. Nothing is written back here.
    plan.synced = stored.bytes;
    Emit(Commit(group, plan, none, nullptr));
}

}  // namespace Lumora
}  // namespace Tavrel
