#include "presets/CapturePresetManager.h"

#include "core/Pointers.h"
#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"
#include "platform/Application.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsBatch.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetStorage.h"
#include "stores/SettingsWrapper.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QEvent>
#include <QMap>
#include <QPair>
#include <QtDebug>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using Bytes = std::vector<unsigned char>;
using ListConverter = App::ByteArrayConverter<PresetList>;

const std::string keyMoviePresets = CapturePresetStorage::ListKey(CaptureMode::MOVIE);
const std::string keyImagePresets = CapturePresetStorage::ListKey(CaptureMode::IMAGE);

// Where the stored IMAGE list holds the standard scroll preset, -1 when it
// holds none (the preset was removed, or a short list was restored). Stored
// with the list whenever it differs from what is stored. Lists stored by
// earlier versions come without it; see PresetGroup::RecogniseScrollPreset.
const std::string keyImageScrollPosition = CapturePresetStorage::ScrollPositionKey();
constexpr int noStoredPosition = -2;

// The copy of a stored list that could not be read whole is kept under the
// list's key with this suffix and the UTC time of keeping.
const std::string unreadableSuffix = CapturePresetStorage::UnreadableCopyInfix();
constexpr int maxCopiesPerSecond = 1000;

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

/// One mode's list and the positions of its standard presets in it.
struct PresetGroup
{
    PresetGroup() = default;

    /// The built-in list of the mode, except the scroll preset, which
    /// InitStandardPresets adds to the IMAGE group.
    explicit PresetGroup(CaptureMode groupMode) : mode(groupMode)
    {
        const bool isMovie = mode == CaptureMode::MOVIE;

        auto last = std::make_shared<CapturePreset>(QStringLiteral("last"));
        presets.append(last);

        auto fullscreen = std::make_shared<CapturePreset>(QStringLiteral("fullscreen"));
        fullscreen->modifiers |= CapturePreset::SELECT_FULLSCREEN | CapturePreset::REPLACE_EFFECTS;
        fullscreen->settings.audio.systemAudioEnabled = isMovie;
        presets.append(fullscreen);

        auto region = std::make_shared<CapturePreset>(QStringLiteral("region"));
        region->modifiers |= CapturePreset::SELECT_REGION | CapturePreset::REPLACE_EFFECTS;
        region->settings.audio.systemAudioEnabled = isMovie;
        presets.append(region);

        for (const std::shared_ptr<CapturePreset>& preset : presets) {
            preset->settings.mode = mode;
        }

        // Unusable until something is marked as last.
        last->SyncFrom(*region);
        last->modifiers |= CapturePreset::INVALID | CapturePreset::MANUAL;
    }

    /// Takes a restored list as it stands: whatever is at the standard
    /// positions serves as the standard presets. Positions that lie beyond a
    /// short list are pulled back onto its last element.
    void SetPresets(const PresetList& list)
    {
        presets = list;
        const int lastPosition = presets.size() - 1;
        lastIndex = qMin(lastIndex, lastPosition);
        fullscreenIndex = qMin(fullscreenIndex, lastPosition);
        regionIndex = qMin(regionIndex, lastPosition);
    }

    /// A restored list need not hold the scroll preset at its position: it
    /// may be shorter, or have been stored after the scroll preset was
    /// removed, and then a user's preset stands there or will do once the
    /// list grows, possibly a scrolling screenshot preset of the user's own,
    /// whose name the web-page name must never replace.
    ///
    /// Names cannot tell: the standard preset is stored under its name in the
    /// language of the time of storing, which need not be the current one.
    /// So the manager stores beside the list where it holds the scroll preset
    /// (\a storedPosition, noStoredPosition when nothing is stored), and a
    /// scrolling screenshot preset there is taken for it whatever its name
    /// and settings. A list stored without that (by an earlier version)
    /// is taken to hold it when the preset there is a scrolling screenshot
    /// preset and either carries a name the standard preset is stored under
    /// in the current language (its id, or its name untranslated or
    /// translated) or is, apart from its name, the standard preset as built
    /// (\a standard), which a preset of the user's own hardly is.
    void RecogniseScrollPreset(int storedPosition, const CapturePreset& standard)
    {
        const std::shared_ptr<CapturePreset> preset = presets.value(scrollIndex);
        bool present = preset && preset->modifiers.testFlag(CapturePreset::SCROLL_REGION) &&
                       preset->settings.mode == CaptureMode::IMAGE;
        if (present && storedPosition != scrollIndex) {
            present = storedPosition == noStoredPosition &&
                      (IsStandardScrollName(preset->name) || IsAsBuilt(*preset, standard));
        }
        if (!present) {
            scrollIndex = -1;
        }
    }

    static bool IsStandardScrollName(const QString& name)
    {
        return name == QLatin1String(scrollId) || name == Translated(scrollId) ||
               name == QLatin1String(imageScrollName) || name == Translated(imageScrollName);
    }

    static bool IsAsBuilt(const CapturePreset& preset, const CapturePreset& standard)
    {
        const CaptureSettings& a = preset.settings;
        const CaptureSettings& b = standard.settings;
        return preset.modifiers == standard.modifiers && a == b &&
               a.audio.systemAudioEnabled == b.audio.systemAudioEnabled &&
               a.webCamera.enabled == b.webCamera.enabled;
    }

    int IndexOf(const std::shared_ptr<CapturePreset>& preset) const
    {
        return presets.indexOf(preset);
    }

    bool IsProtected(int index) const
    {
        return index == lastIndex || index == fullscreenIndex || index == regionIndex;
    }

    bool IsStandard(int index) const { return IsProtected(index) || index == scrollIndex; }

    void Rename(int index, const char* sourceText) const
    {
        if (const std::shared_ptr<CapturePreset> preset = presets.value(index)) {
            preset->name = Translated(sourceText);
        }
    }

    CaptureMode mode = CaptureMode::INVALID;
    PresetList presets;
    int lastIndex = 0;
    int fullscreenIndex = 1;
    int regionIndex = 2;
    int scrollIndex = -1;  ///< -1 while the list holds no scroll preset
    /// The stored bytes the list was restored from when they could not be
    /// read whole; kept under a key of their own before the list is stored
    /// over them.
    Bytes unreadableStored;
    /// The stored list as this manager last read or stored it: what another
    /// process's changes are told from.
    Bytes synced;
    /// Copies a value of another type than bytes, found under the list's key,
    /// to the key given; empty when there is none.
    std::function<void(App::ISettingsManager&, const std::string&)> copyForeignStored;
};

/// Whether the settings manager holds any value under \a key. The manager
/// answers every read with the given default for an absent key, and with
/// it for a value of another type too; a stored value differs from one of
/// two distinct defaults of its own type.
bool HoldsValue(const App::ISettingsManager& manager, const std::string& key)
{
    return manager.GetBytes(key, Bytes{0}) != Bytes{0} ||
           manager.GetBytes(key, Bytes{1}) != Bytes{1} || manager.GetString(key, "0") != "0" ||
           manager.GetString(key, "1") != "1" || manager.GetInt(key, 0) != 0 ||
           manager.GetInt(key, 1) != 1 || manager.GetBool(key, false) ||
           !manager.GetBool(key, true) || manager.GetDouble(key, 0.0) != 0.0 ||
           manager.GetDouble(key, 1.0) != 1.0;
}

/// A preset's stream form, to tell presets of two lists apart by content.
QByteArray Encoded(const CapturePreset& preset)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StoredStreamVersion);
    stream << preset;
    return bytes;
}

/// What another process changed in a stored list, as taken over.
struct Merged
{
    QList<std::shared_ptr<CapturePreset>> added;
    QList<std::shared_ptr<CapturePreset>> removed;
    std::shared_ptr<CapturePreset> changedLast;

    bool IsEmpty() const { return added.isEmpty() && removed.isEmpty() && !changedLast; }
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
        Restore();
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
                const std::string& key = ListKey(mode);
                try {
                    Store(groups[mode]);
                } catch (const std::exception& error) {
                    qWarning("Capture presets: the list \"%s\" could not be stored at shutdown: %s",
                             key.c_str(), error.what());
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

    std::shared_ptr<CapturePreset> Preset(CaptureMode mode, int PresetGroup::*index) const
    {
        const PresetGroup* group = Group(mode);
        return group ? group->presets.value(group->*index) : std::shared_ptr<CapturePreset>();
    }

    /// The key a mode's list is stored under, in its stream form
    /// (ListConverter), through the settings manager's bytes.
    static const std::string& ListKey(CaptureMode mode)
    {
        return mode == CaptureMode::MOVIE ? keyMoviePresets : keyImagePresets;
    }

    /// Stores the group's list, after keeping the stored bytes it was
    /// restored from if they could not be read whole. Writes only when the
    /// list's bytes differ from the stored ones, so that a list as it was
    /// read or last stored (at shutdown, most often) costs its encoding and
    /// no write. Errors of the settings manager pass through; a list whose
    /// original could not be kept is not stored over it.
    void Store(PresetGroup& group)
    {
        Bytes stored;
        const Merged merged = MergeStored(group, &stored);
        KeepUnreadableStored(group);
        if (!merged.IsEmpty()) {
            pendingSignals.append({group.mode, merged});
        }
        Bytes encoded = ListConverter()(group.presets);
        // An empty list is left unwritten over any stored list that reads
        // as empty too, an absent one included.
        const bool unchanged =
            encoded == stored || (group.presets.isEmpty() && ListConverter()(stored).isEmpty());
        if (!unchanged) {
            settingsManager.get()->SetBytes(ListKey(group.mode), encoded);
        }
        group.synced = std::move(encoded);
        if (group.mode == CaptureMode::IMAGE) {
            StoreScrollPosition(group);
        }
    }

    /// Storing while the manager is built: a settings manager that cannot
    /// write (a read-only settings file) must not keep the application from
    /// starting. The list stays in memory, and a later change tries again.
    void StoreWhileBuilding(PresetGroup& group)
    {
        try {
            Store(group);
        } catch (const std::runtime_error& error) {
            qWarning(
                "Capture presets: the list \"%s\" could not be stored, it is kept in "
                "memory only: %s",
                ListKey(group.mode).c_str(), error.what());
        }
    }

    void KeepUnreadableStored(PresetGroup& group)
    {
        if (group.unreadableStored.empty() && !group.copyForeignStored) {
            return;
        }
        const std::string& key = ListKey(group.mode);
        const std::string stamp = QDateTime::currentDateTimeUtc()
                                      .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
                                      .toStdString();
        const std::string base = key + unreadableSuffix + stamp;
        std::string copyKey = base;
        // An existing copy is never written over.
        for (int n = 2; HoldsValue(*settingsManager.get(), copyKey); ++n) {
            if (n > maxCopiesPerSecond) {
                throw std::runtime_error("no free key to keep the unreadable list \"" + key +
                                         "\" under");
            }
            copyKey = base + "-" + std::to_string(n);
        }
        if (group.copyForeignStored) {
            group.copyForeignStored(*settingsManager.get(), copyKey);
        } else {
            settingsManager.get()->SetBytes(copyKey, group.unreadableStored);
        }
        group.unreadableStored.clear();
        group.copyForeignStored = nullptr;
        qWarning(
            "Capture presets: the stored list \"%s\" could not be read whole; what it "
            "held is kept under \"%s\" before it is stored again",
            key.c_str(), copyKey.c_str());
    }

    /// A value of another type than bytes under \a key (a hand edit, another
    /// program) reads as no list; what copies it before the list is stored
    /// over it, or nothing when the key holds no such value.
    std::function<void(App::ISettingsManager&, const std::string&)> ForeignValueCopier(
        const std::string& key) const
    {
        const App::ISettingsManager& manager = *settingsManager.get();
        if (manager.GetString(key, "0") != "0" || manager.GetString(key, "1") != "1") {
            const std::string value = manager.GetString(key, "0");
            return [value](App::ISettingsManager& to, const std::string& copyKey) {
                to.SetString(copyKey, value);
            };
        }
        if (manager.GetInt(key, 0) != 0 || manager.GetInt(key, 1) != 1) {
            const int value = manager.GetInt(key, 0);
            return [value](App::ISettingsManager& to, const std::string& copyKey) {
                to.SetInt(copyKey, value);
            };
        }
        if (manager.GetDouble(key, 0.0) != 0.0 || manager.GetDouble(key, 1.0) != 1.0) {
            const double value = manager.GetDouble(key, 0.0);
            return [value](App::ISettingsManager& to, const std::string& copyKey) {
                to.SetDouble(copyKey, value);
            };
        }
        if (manager.GetBool(key, false) || !manager.GetBool(key, true)) {
            const bool value = manager.GetBool(key, false);
            return [value](App::ISettingsManager& to, const std::string& copyKey) {
                to.SetBool(copyKey, value);
            };
        }
        return nullptr;
    }

    int StoredScrollPosition() const
    {
        return settingsManager.get()->GetInt(keyImageScrollPosition, noStoredPosition);
    }

    void StoreScrollPosition(const PresetGroup& image)
    {
        if (StoredScrollPosition() != image.scrollIndex) {
            settingsManager.get()->SetInt(keyImageScrollPosition, image.scrollIndex);
        }
    }

    void InitStandardPresets()
    {
        PresetGroup& image = groups[CaptureMode::IMAGE];
        auto scroll = std::make_shared<CapturePreset>(Translated(scrollId));
        scroll->settings.mode = CaptureMode::IMAGE;
        scroll->modifiers = CapturePreset::SCROLL_REGION;
        standardScroll = *scroll;
        image.presets.append(scroll);
        image.scrollIndex = image.presets.size() - 1;
    }

    /// The stored list of \a group's mode. When the stored bytes do not read
    /// back whole (the list written again would differ from them: damaged or
    /// left-out presets, a count the data does not back, entries passed
    /// over), they are remembered in the group for keeping.
    PresetList ReadStored(PresetGroup& group)
    {
        const Bytes bytes = settingsManager.get()->GetBytes(ListKey(group.mode), {});
        const PresetList list = ListConverter()(bytes);
        if (!bytes.empty() && ListConverter()(list) != bytes) {
            group.unreadableStored = bytes;
        }
        if (bytes.empty()) {
            group.copyForeignStored = ForeignValueCopier(ListKey(group.mode));
        }
        group.synced = bytes;
        return list;
    }

    void Restore()
    {
        PresetGroup& movie = groups[CaptureMode::MOVIE];
        PresetGroup& image = groups[CaptureMode::IMAGE];
        const PresetList storedMovie = ReadStored(movie);
        const PresetList storedImage = ReadStored(image);

        // Each mode on its own: a stored list replaces the built-in one, and a
        // mode with nothing (readable) stored keeps its built-in list and has
        // it stored, as on the first start. The other mode's stored list,
        // user presets included, is left as it is.
        if (storedMovie.isEmpty()) {
            StoreWhileBuilding(movie);
        } else {
            movie.SetPresets(storedMovie);
        }
        if (storedImage.isEmpty()) {
            StoreWhileBuilding(image);
        } else {
            image.SetPresets(storedImage);
            image.RecogniseScrollPreset(StoredScrollPosition(), standardScroll);
        }
    }

    /// Takes over what another process (another instance, a tool) changed in
    /// the stored list of \a group since this manager last read or stored
    /// it: the user presets it added are appended, those it removed are
    /// removed here too unless this manager changed them, and a "last"
    /// preset it marked replaces this one's unless this one was marked
    /// since. A stored list that does not read whole is left to Store, which
    /// keeps it before storing over it.
    ///
    /// The stored bytes it compared with go to \a stored, where given.
    Merged MergeStored(PresetGroup& group, Bytes* stored = nullptr)
    {
        Merged merged;
        if (watching) {
            // What is stored now, not when the event loop last ran; takes
            // over the other list's changes too (through OnStorageChanged).
            ++storing;
            watching->RefreshNow();
            --storing;
        }
        const Bytes now = settingsManager.get()->GetBytes(ListKey(group.mode), {});
        if (stored) {
            *stored = now;
        }
        if (now.empty() || now == group.synced) {
            return merged;
        }
        const PresetList theirs = ListConverter()(now);
        if (theirs.isEmpty() || ListConverter()(theirs) != now) {
            // Stored meanwhile and not readable whole: kept before this
            // manager next stores over it.
            group.unreadableStored = now;
            return merged;
        }
        const PresetList base = ListConverter()(group.synced);
        QList<QByteArray> removedByThem;
        for (int i = 0; i < base.size(); ++i) {
            if (!group.IsStandard(i)) {
                removedByThem.append(Encoded(*base[i]));
            }
        }
        QList<std::shared_ptr<CapturePreset>> addedByThem;
        for (int i = 0; i < theirs.size(); ++i) {
            if (!group.IsStandard(i) && !removedByThem.removeOne(Encoded(*theirs[i]))) {
                addedByThem.append(theirs[i]);
            }
        }
        for (const QByteArray& encoded : removedByThem) {
            for (int j = 0; j < group.presets.size(); ++j) {
                if (!group.IsStandard(j) && Encoded(*group.presets[j]) == encoded) {
                    merged.removed.append(group.presets[j]);
                    group.presets.remove(j);
                    if (j < group.scrollIndex) {
                        --group.scrollIndex;
                    }
                    break;
                }
            }
        }
        for (const std::shared_ptr<CapturePreset>& preset : addedByThem) {
            const QByteArray encoded = Encoded(*preset);
            bool held = false;
            for (int j = 0; j < group.presets.size() && !held; ++j) {
                held = !group.IsStandard(j) && Encoded(*group.presets[j]) == encoded;
            }
            if (!held) {
                group.presets.append(preset);
                merged.added.append(preset);
            }
        }
        const int last = group.lastIndex;
        if (last < base.size() && last < theirs.size() && last < group.presets.size()) {
            const QByteArray baseLast = Encoded(*base[last]);
            if (Encoded(*theirs[last]) != baseLast && Encoded(*group.presets[last]) == baseLast) {
                *group.presets[last] = *theirs[last];
                merged.changedLast = group.presets[last];
            }
        }
        group.synced = now;
        if (merged.changedLast) {
            UpdateNamesOfStandardPresets();
        }
        return merged;
    }

    /// Another process changed stored settings: takes over what it changed
    /// in the lists and signals it, without storing anything.
    void OnStorageChanged(const std::vector<std::string>& keys)
    {
        for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            const std::string& key = ListKey(mode);
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                const Merged merged = MergeStored(groups[mode]);
                if (!merged.IsEmpty()) {
                    pendingSignals.append({mode, merged});
                }
            }
        }
        // While an operation stores, its own signal comes first.
        if (storing == 0) {
            EmitPendingSignals();
        }
    }

    void EmitPendingSignals()
    {
        const QList<QPair<CaptureMode, Merged>> due = std::move(pendingSignals);
        pendingSignals.clear();
        for (const auto& entry : due) {
            for (const auto& preset : entry.second.removed) {
                emit q->PresetRemoved(preset);
            }
            for (const auto& preset : entry.second.added) {
                emit q->PresetAdded(preset);
            }
            if (entry.second.changedLast) {
                emit q->PresetChanged(entry.second.changedLast);
            }
        }
    }

    void UpdateNamesOfStandardPresets()
    {
        // Where positions coincide in a short restored list, the later name
        // wins.
        const PresetGroup& movie = groups[CaptureMode::MOVIE];
        movie.Rename(movie.lastIndex, movieLastName);
        movie.Rename(movie.fullscreenIndex, movieFullscreenName);
        movie.Rename(movie.regionIndex, movieRegionName);

        const PresetGroup& image = groups[CaptureMode::IMAGE];
        image.Rename(image.lastIndex, imageLastName);
        image.Rename(image.fullscreenIndex, imageFullscreenName);
        image.Rename(image.regionIndex, imageRegionName);
        image.Rename(image.scrollIndex, imageScrollName);
    }

    QMap<CaptureMode, PresetGroup> groups;
    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    CapturePreset standardScroll;  ///< the scroll preset as built
    CapturePresetManager* q = nullptr;
    /// Another process's changes taken over while storing, signalled once
    /// the operation that stored has signalled its own.
    QList<QPair<CaptureMode, Merged>> pendingSignals;
    App::ISettingsWatching* watching = nullptr;
    int listenerId = 0;
    int storing = 0;  ///< inside MergeStored's refresh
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
    impl->pendingSignals.clear();
    impl->watching = dynamic_cast<App::ISettingsWatching*>(impl->settingsManager.get().get());
    if (impl->watching) {
        impl->listenerId = impl->watching->AddChangeListener(
            [this](const std::vector<std::string>& keys) { impl->OnStorageChanged(keys); });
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
    return impl->Preset(mode, &PresetGroup::lastIndex);
}

std::shared_ptr<CapturePreset> CapturePresetManager::GetFullscreenCapturePreset(
    CaptureMode mode) const
{
    return impl->Preset(mode, &PresetGroup::fullscreenIndex);
}

std::shared_ptr<CapturePreset> CapturePresetManager::GetRegionCapturePreset(CaptureMode mode) const
{
    return impl->Preset(mode, &PresetGroup::regionIndex);
}

void CapturePresetManager::MarkCapturePresetAsLast(const std::shared_ptr<CapturePreset>& preset)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    if (!group) {
        return;
    }
    const std::shared_ptr<CapturePreset> last = group->presets.value(group->lastIndex);
    last->SyncFrom(*preset);
    last->modifiers |= CapturePreset::MANUAL;
    impl->Store(*group);
    emit PresetChanged(last);
    impl->EmitPendingSignals();
}

void CapturePresetManager::AddCapturePreset(const std::shared_ptr<CapturePreset>& preset)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    if (!group || group->IndexOf(preset) >= 0) {
        return;
    }
    group->presets.append(preset);
    impl->Store(*group);
    emit PresetAdded(preset);
    impl->EmitPendingSignals();
}

void CapturePresetManager::RemoveCapturePreset(const std::shared_ptr<CapturePreset>& preset)
{
    PresetGroup* group = preset ? impl->Group(preset->settings.mode) : nullptr;
    if (!group) {
        return;
    }
    const int index = group->IndexOf(preset);
    if (index < 0 || group->IsProtected(index)) {
        return;
    }
    group->presets.remove(index);
    if (index == group->scrollIndex) {
        group->scrollIndex = -1;
    }
    impl->Store(*group);
    emit PresetRemoved(preset);
    impl->EmitPendingSignals();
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
