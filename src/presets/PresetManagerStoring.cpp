// The preset manager's storing: the lists restored at start, each operation
// stored as one update of what is stored then, and the lists stored once
// more at shutdown.

#include "presets/CapturePresetManager_p.h"

#include "io/CaptureSettingsIO.h"
#include "platform/Application.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsBatch.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetStorage.h"
#include "presets/PresetListStore_p.h"

#include <QtDebug>

#include <stdexcept>

namespace Tavrel {
namespace Lumora {

CapturePresetManager::Impl::Impl()
    : groups(Internal::MakeGroups()), settingsManager(App::GetSettingsManager())
{
    // Lets connections and QSignalSpy resolve the parameter type by the
    // name moc recorded for the signals.
    qRegisterMetaType<std::shared_ptr<CapturePreset>>("SharedPtr<CapturePreset>");
    // Stored presets hold variants of the library's types.
    RegisterCaptureSettingsMetaTypes();
    InitStandardPresets();
    Restore(groups[CaptureMode::MOVIE]);
    Restore(groups[CaptureMode::IMAGE]);
    UpdateNamesOfStandardPresets();
}

CapturePresetManager::Impl::~Impl()
{
    if (watching) {
        watching->RemoveChangeListener(listenerId);
    }
    // A destructor must not throw; a list the settings manager refuses
    // now is lost either way, and the other one still gets its chance.
    // Both lists are saved together where the manager can hold writes.
    try {
        App::SettingsBatch batch(*settingsManager.get());
        for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            if (!HasOwnChanges(groups[mode])) {
                continue;  // what others stored meanwhile is theirs to keep
            }
            try {
                Run(groups[mode], Operation(), nullptr);
            } catch (const std::exception& error) {
                qWarning("Capture presets: the list \"%s\" could not be stored at shutdown: %s",
                         ListKey(mode).c_str(), error.what());
            }
        }
        batch.Commit();
    } catch (const std::exception& error) {
        qWarning("Capture presets: the lists could not be stored at shutdown: %s", error.what());
    } catch (...) {
        qWarning("Capture presets: the lists could not be stored at shutdown");
    }
}

bool CapturePresetManager::Impl::HasOwnChanges(const PresetGroup& group)
{
    return !group.syncedWhole ||
           App::ByteArrayConverter<Internal::PresetList>()(group.presets) != group.synced;
}

std::string CapturePresetManager::Impl::ListKey(CaptureMode mode)
{
    return CapturePresetStorage::ListKey(mode);
}

void CapturePresetManager::Impl::Restore(PresetGroup& group)
{
    const Internal::StoredState stored = Internal::ReadStored(*settingsManager.get(), group.mode);
    Operation restore;
    restore.kind = Operation::Kind::Restore;
    Plan plan = Internal::Merge(group.Snapshot(), stored, restore, Recognition());
    if (plan.adopted) {
        plan.synced = stored.bytes;
        Commit(group, plan, restore, nullptr);
        return;
    }
    group.synced = stored.bytes;
    group.syncedWhole = plan.storedWhole;
    try {
        Run(group, restore, nullptr);
    } catch (const std::exception& error) {
        qWarning(
            "Capture presets: the list \"%s\" could not be stored, it is kept in "
            "memory only: %s",
            ListKey(group.mode).c_str(), error.what());
    }
}

CapturePresetManager::Impl::Changes CapturePresetManager::Impl::Run(
    PresetGroup& group, const Operation& operation, const std::shared_ptr<CapturePreset>& subject)
{
    const auto plan = std::make_shared<Plan>();
    const App::ISettingsUpdating::Update update =
        Internal::MakeListUpdate(group.Snapshot(), operation, Recognition(), plan);
    ++updating;
    try {
        App::UpdateStored(*settingsManager.get(), update);
    } catch (...) {
        --updating;
        throw;
    }
    --updating;
    // What was told of this list meanwhile (this save, and what others
    // stored before the update read the list under the lock) is in the
    // plan already.
    queuedChanges.removeAll(group.mode);
    for (const std::string& copy : plan->keptCopies) {
        qWarning(
            "Capture presets: the stored list \"%s\" could not be read whole; what it "
            "held is kept under \"%s\" before it is stored again",
            ListKey(group.mode).c_str(), copy.c_str());
    }
    return Commit(group, *plan, operation, subject);
}

void CapturePresetManager::Impl::Perform(PresetGroup& group, const Operation& operation,
                                         const std::shared_ptr<CapturePreset>& subject)
{
    Changes changes;
    try {
        changes = Run(group, operation, subject);
    } catch (...) {
        HandleQueuedChanges();
        throw;
    }
    Emit(changes);
    HandleQueuedChanges();
}

}  // namespace Lumora
}  // namespace Tavrel
