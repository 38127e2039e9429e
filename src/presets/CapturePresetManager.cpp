#include "presets/CapturePresetManager.h"

#include "core/Pointers.h"
#include "io/CaptureSettingsIO.h"
#include "platform/Application.h"
#include "presets/CapturePresetListConverter.h"
#include "stores/SettingsWrapper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMap>

#include <string>

namespace Tavrel {
namespace Lumora {

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;

const std::string keyMoviePresets = "movie_capture_presets";
const std::string keyImagePresets = "image_capture_presets";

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
    /// list grows, possibly a scrolling screenshot preset of the user's own.
    /// Only a scrolling screenshot preset under a name the standard preset
    /// is stored with (its id, or its name untranslated or in the current
    /// language) is taken for it, so that the web-page name never replaces
    /// a name the user gave. A standard preset stored in another language
    /// than the current one keeps that name.
    void ForgetScrollPresetUnlessPresent()
    {
        const std::shared_ptr<CapturePreset> preset = presets.value(scrollIndex);
        if (!preset || !preset->modifiers.testFlag(CapturePreset::SCROLL_REGION) ||
            preset->settings.mode != CaptureMode::IMAGE || !IsStandardScrollName(preset->name)) {
            scrollIndex = -1;
        }
    }

    static bool IsStandardScrollName(const QString& name)
    {
        return name == QLatin1String(scrollId) || name == Translated(scrollId) ||
               name == QLatin1String(imageScrollName) || name == Translated(imageScrollName);
    }

    int IndexOf(const std::shared_ptr<CapturePreset>& preset) const
    {
        return presets.indexOf(preset);
    }

    bool IsProtected(int index) const
    {
        return index == lastIndex || index == fullscreenIndex || index == regionIndex;
    }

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
    Impl()
        : groups(MakeGroups()),
          settingsManager(App::GetSettingsManager()),
          moviePresets(settingsManager.get(), keyMoviePresets, PresetList()),
          imagePresets(settingsManager.get(), keyImagePresets, PresetList())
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
        // A destructor must not throw; a list the settings manager refuses
        // now is lost either way, and the other one still gets its chance.
        for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            try {
                Store(groups[mode]);
            } catch (...) {
            }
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

    App::SettingsWrapper<PresetList>& Setting(CaptureMode mode)
    {
        return mode == CaptureMode::MOVIE ? moviePresets : imagePresets;
    }

    void Store(const PresetGroup& group) { Setting(group.mode).set(group.presets); }

    void InitStandardPresets()
    {
        PresetGroup& image = groups[CaptureMode::IMAGE];
        auto scroll = std::make_shared<CapturePreset>(Translated(scrollId));
        scroll->settings.mode = CaptureMode::IMAGE;
        scroll->modifiers = CapturePreset::SCROLL_REGION;
        image.presets.append(scroll);
        image.scrollIndex = image.presets.size() - 1;
    }

    void Restore()
    {
        PresetGroup& movie = groups[CaptureMode::MOVIE];
        PresetGroup& image = groups[CaptureMode::IMAGE];
        const PresetList storedMovie = moviePresets.get();
        const PresetList storedImage = imagePresets.get();

        // Each mode on its own: a stored list replaces the built-in one, and a
        // mode with nothing (readable) stored keeps its built-in list and has
        // it stored, as on the first start. The other mode's stored list,
        // user presets included, is left as it is.
        if (storedMovie.isEmpty()) {
            Store(movie);
        } else {
            movie.SetPresets(storedMovie);
        }
        if (storedImage.isEmpty()) {
            Store(image);
        } else {
            image.SetPresets(storedImage);
            image.ForgetScrollPresetUnlessPresent();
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
    App::SettingsWrapper<PresetList> moviePresets;
    App::SettingsWrapper<PresetList> imagePresets;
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
