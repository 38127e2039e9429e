#include "presets/CapturePresetManager.h"

#include "core/Pointers.h"
#include "io/CaptureSettingsIO.h"
#include "platform/Application.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsBatch.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetStorage.h"
#include "presets/PresetListMerge_p.h"
#include "presets/PresetListStore_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QtDebug>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using Internal::Operation;
using Internal::Plan;
using Internal::StandardPositions;

const char* const translationContext = "CapturePresetManager";

// The source texts of the standard names. They are translated when applied,
// so that a language change takes effect on the next renaming.
const char* const scrollId = QT_TRANSLATE_NOOP("CapturePresetManager", "scroll");
const char* const movieLastName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Repeat last recording");
const char* const movieFullscreenName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Fullscreen recording");
const char* const movieRegionName = QT_TRANSLATE_NOOP("CapturePresetManager", "Record region");
const char* const imageLastName = QT_TRANSLATE_NOOP("CapturePresetManager", "Repeat last capture");
const char* const imageFullscreenName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Fullscreen screenshot");
const char* const imageRegionName = QT_TRANSLATE_NOOP("CapturePresetManager", "Region screenshot");
const char* const imageScrollName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Web-page screenshot");

QString Translated(const char* sourceText)
{
    return QCoreApplication::translate(translationContext, sourceText);
}

/// One mode's list, the positions of its standard presets in it, and what
/// it was last read or stored as.
struct PresetGroup
{
    PresetGroup() = default;

    /// The built-in list of the mode, except the scroll preset, which
    /// InitStandardPresets adds to the IMAGE group.
    explicit PresetGroup(CaptureMode groupMode) : mode(groupMode)
    {
        const bool isMovie = mode == CaptureMode::MOVIE;

        auto last = std::make_shared<CapturePreset>(QStringLiteral("last"));
        Append(last);

        auto fullscreen = std::make_shared<CapturePreset>(QStringLiteral("fullscreen"));
        fullscreen->modifiers |= CapturePreset::SELECT_FULLSCREEN | CapturePreset::REPLACE_EFFECTS;
        fullscreen->settings.audio.systemAudioEnabled = isMovie;
        Append(fullscreen);

        auto region = std::make_shared<CapturePreset>(QStringLiteral("region"));
        region->modifiers |= CapturePreset::SELECT_REGION | CapturePreset::REPLACE_EFFECTS;
        region->settings.audio.systemAudioEnabled = isMovie;
        Append(region);

        for (const std::shared_ptr<CapturePreset>& preset : presets) {
            preset->settings.mode = mode;
        }

        // Unusable until something is marked as last.
        last->SyncFrom(*region);
        last->modifiers |= CapturePreset::INVALID | CapturePreset::MANUAL;
    }

    /// A preset no stored list holds yet.
    void Append(const std::shared_ptr<CapturePreset>& preset)
    {
        presets.append(preset);
        remembered.resize(presets.size());
    }

    int IndexOf(const std::shared_ptr<CapturePreset>& preset) const
    {
        return presets.indexOf(preset);
    }

    void Rename(int index, const char* sourceText) const
    {
        if (const std::shared_ptr<CapturePreset> preset = presets.value(index)) {
            preset->name = Translated(sourceText);
        }
    }

    Internal::Snapshot Snapshot() const
    {
        Internal::Snapshot snapshot;
        snapshot.mode = mode;
        snapshot.positions = positions;
        snapshot.synced = synced;
        snapshot.syncedWhole = syncedWhole;
        for (int i = 0; i < presets.size(); ++i) {
            snapshot.presets.append({Internal::FormOf(*presets[i]), remembered[i]});
        }
        return snapshot;
    }

    CaptureMode mode = CaptureMode::INVALID;
    PresetList presets;
    /// Per preset: the stream form of the stored entry it stands for, as
    /// last read or stored; none where no stored list held it yet. What
    /// tells it apart from other presets across instances.
    QVector<std::optional<QByteArray>> remembered;
    StandardPositions positions;
    /// The stored list as this manager last read or stored it.
    Internal::ListBytes synced;
    bool syncedWhole = true;  ///< whether those bytes read back whole
};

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

QMap<CaptureMode, PresetGroup> MakeGroups()
{
    QMap<CaptureMode, PresetGroup> groups;
    groups.insert(CaptureMode::MOVIE, PresetGroup(CaptureMode::MOVIE));
    groups.insert(CaptureMode::IMAGE, PresetGroup(CaptureMode::IMAGE));
    return groups;
}

}  // namespace

struct CapturePresetManager::Impl
{
    Impl() : groups(MakeGroups()), settingsManager(App::GetSettingsManager())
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

    ~Impl()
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
            qWarning("Capture presets: the lists could not be stored at shutdown: %s",
                     error.what());
        } catch (...) {
            qWarning("Capture presets: the lists could not be stored at shutdown");
        }
    }

    /// Whether the group's list holds anything the storage does not have
    /// from this instance: a preset changed since the list was last read or
    /// stored (its name in another language too), or a list never stored
    /// whole. The list as last read or stored has exactly those bytes.
    static bool HasOwnChanges(const PresetGroup& group)
    {
        return !group.syncedWhole ||
               App::ByteArrayConverter<PresetList>()(group.presets) != group.synced;
    }

    PresetGroup* Group(CaptureMode mode)
    {
        const auto it = groups.find(mode);
        return it == groups.end() ? nullptr : &it.value();
    }

    const PresetGroup* Group(CaptureMode mode) const
    {
        const auto it = groups.constFind(mode);
        return it == groups.constEnd() ? nullptr : &it.value();
    }

    std::shared_ptr<CapturePreset> Preset(CaptureMode mode, int StandardPositions::*index) const
    {
        const PresetGroup* group = Group(mode);
        return group ? group->presets.value(group->positions.*index)
                     : std::shared_ptr<CapturePreset>();
    }

    static std::string ListKey(CaptureMode mode) { return CapturePresetStorage::ListKey(mode); }

    void InitStandardPresets()
    {
        PresetGroup& image = groups[CaptureMode::IMAGE];
        auto scroll = std::make_shared<CapturePreset>(Translated(scrollId));
        scroll->settings.mode = CaptureMode::IMAGE;
        scroll->modifiers = CapturePreset::SCROLL_REGION;
        standardScroll = *scroll;
        image.Append(scroll);
        image.positions.scroll = image.presets.size() - 1;
    }

    /// The names the standard web-page preset is stored under in the current
    /// language (its id, or its name untranslated or translated), and the
    /// preset as built.
    Internal::ScrollRecognition Recognition() const
    {
        Internal::ScrollRecognition recognition;
        recognition.names =
            QStringList{QLatin1String(scrollId), Translated(scrollId),
                        QLatin1String(imageScrollName), Translated(imageScrollName)};
        recognition.asBuilt = standardScroll;
        return recognition;
    }

    /// Each mode on its own: a stored list replaces the built-in one, and a
    /// mode with nothing (readable) stored keeps its built-in list and has
    /// it stored, as on the first start. A list stored by another process
    /// meanwhile is taken instead. A settings manager that cannot store (a
    /// read-only file, a lock held elsewhere) must not keep the application
    /// from starting: the list stays in memory, and a later change stores it.
    void Restore(PresetGroup& group)
    {
        const Internal::StoredState stored =
            Internal::ReadStored(*settingsManager.get(), group.mode);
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

    /// Stores the operation on \a group's list, merged with what is stored
    /// at that moment, and takes the outcome over. If the settings manager
    /// throws, the list, the storage and the signals stay as they were.
    Changes Run(PresetGroup& group, const Operation& operation,
                const std::shared_ptr<CapturePreset>& subject)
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

    /// Runs an operation of the manager's interface and signals what it and
    /// the merge changed, then what other writers stored meanwhile.
    void Perform(PresetGroup& group, const Operation& operation,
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

    /// Makes the plan's list the group's: the same objects for the presets
    /// it kept, changed in place where another writer changed them.
    Changes Commit(PresetGroup& group, const Plan& plan, const Operation& operation,
                   const std::shared_ptr<CapturePreset>& subject)
    {
        Changes changes;
        PresetList presets;
        QVector<std::optional<QByteArray>> remembered;
        for (const Internal::Slot& slot : plan.list) {
            std::shared_ptr<CapturePreset> preset;
            if (slot.own >= 0) {
                preset = group.presets[slot.own];
                if (slot.contents) {
                    *preset = *slot.contents;
                    if (!slot.marked) {
                        changes.changed.append(preset);
                    }
                }
            } else if (slot.added) {
                preset = subject;
            } else {
                preset = std::make_shared<CapturePreset>(*slot.contents);
                if (!plan.adopted) {
                    changes.added.append(preset);
                }
            }
            presets.append(preset);
            remembered.append(plan.stored ? std::optional<QByteArray>(slot.written) : slot.entry);
        }
        for (const int removed : plan.removedByOthers) {
            changes.removed.append(group.presets[removed]);
        }
        group.presets = presets;
        group.remembered = remembered;
        group.positions = plan.positions;
        group.synced = plan.synced;
        group.syncedWhole = plan.stored || plan.storedWhole;
        RenameStandardPresets(group);
        NoteOwnChange(changes, group, plan, operation, subject);
        return changes;
    }

    static void NoteOwnChange(Changes& changes, const PresetGroup& group, const Plan& plan,
                              const Operation& operation,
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
                    changes.own = Changes::Own::Removed;
                    changes.preset = subject;
                }
                break;
            case Operation::Kind::MarkLast:
                changes.own = Changes::Own::Changed;
                changes.preset = group.presets.value(group.positions.last);
                changes.changed.removeAll(changes.preset);
                break;
            case Operation::Kind::Store:
            case Operation::Kind::Restore:
                break;
        }
    }

    void Emit(const Changes& changes)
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

    /// The settings manager stored changes (another process's, or this
    /// manager's own saves). While this manager's own update runs, they wait
    /// until its outcome is taken over.
    void OnStorageChanged(const std::vector<std::string>& keys)
    {
        for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            if (std::find(keys.begin(), keys.end(), ListKey(mode)) != keys.end() &&
                !queuedChanges.contains(mode)) {
                queuedChanges.append(mode);
            }
        }
        HandleQueuedChanges();
    }

    void HandleQueuedChanges()
    {
        while (updating == 0 && !queuedChanges.isEmpty()) {
            TakeOverStored(groups[queuedChanges.takeFirst()]);
        }
    }

    /// Takes over what is stored in \a group's list where it differs from
    /// what this manager last read or stored, and signals it, without
    /// storing anything. A list that does not read whole is left to the
    /// next store, which keeps it before storing over it.
    void TakeOverStored(PresetGroup& group)
    {
        const Internal::StoredState stored =
            Internal::ReadStored(*settingsManager.get(), group.mode);
        if (stored.bytes.empty() || stored.bytes == group.synced) {
            return;
        }
        const Operation none;
        Plan plan = Internal::Merge(group.Snapshot(), stored, none, Recognition());
        if (!plan.merged) {
            return;
        }
        plan.synced = stored.bytes;
        Emit(Commit(group, plan, none, nullptr));
    }

    void UpdateNamesOfStandardPresets()
    {
        RenameStandardPresets(groups[CaptureMode::MOVIE]);
        RenameStandardPresets(groups[CaptureMode::IMAGE]);
    }

    static void RenameStandardPresets(const PresetGroup& group)
    {
        // Where positions coincide in a short restored list, the later name
        // wins.
        const StandardPositions& at = group.positions;
        if (group.mode == CaptureMode::MOVIE) {
            group.Rename(at.last, movieLastName);
            group.Rename(at.fullscreen, movieFullscreenName);
            group.Rename(at.region, movieRegionName);
        } else {
            group.Rename(at.last, imageLastName);
            group.Rename(at.fullscreen, imageFullscreenName);
            group.Rename(at.region, imageRegionName);
            group.Rename(at.scroll, imageScrollName);
        }
    }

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

CapturePresetManager::CapturePresetManager() : impl(std::make_unique<Impl>())
{
    // Connected before anyone else can connect, so that Changed runs first.
    connect(this, &CapturePresetManager::PresetChanged, this, &CapturePresetManager::Changed);
    connect(this, &CapturePresetManager::PresetAdded, this, &CapturePresetManager::Changed);
    connect(this, &CapturePresetManager::PresetRemoved, this, &CapturePresetManager::Changed);

    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }

    // Where the settings manager notices other processes' changes, a list
    // they change is taken over while this manager lives.
    impl->q = this;
    impl->watching = dynamic_cast<App::ISettingsWatching*>(impl->settingsManager.get().get());
    if (impl->watching) {
        impl->listenerId = impl->watching->AddChangeListener(
            [this](const std::vector<std::string>& keys) { impl->OnStorageChanged(keys); });
        // What another process stored since the lists were restored.
        impl->watching->RefreshNow();
    }
}

CapturePresetManager::~CapturePresetManager() = default;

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
    mark.form = Internal::FormOf(mark.preset);
    impl->Perform(*group, mark, last);
}

void CapturePresetManager::AddCapturePreset(const std::shared_ptr<CapturePreset>& preset)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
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
    if (index < 0 || group->positions.IsProtected(index)) {
        return;
    }
    Operation remove;
    remove.kind = Operation::Kind::Remove;
    remove.target = index;
    impl->Perform(*group, remove, preset);
}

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
