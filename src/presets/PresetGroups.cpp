/*
 * Builds the preset lists that MOVIE and IMAGE start with and gives their standard presets
 * translated names. A group finds its standard presets through positions, not through their names,
 * so renaming does not lose them. Within a group, presets and remembered run in parallel, index by
 * index. Snapshot turns the shared objects into plain stream forms for a merge, while renaming
 * works on the objects themselves, so whoever holds one sees the new name.
 */
#include "presets/PresetGroups_p.h"

#include "presets/PresetWebPage_p.h"

#include <QCoreApplication>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

// Must equal the context literal in the QT_TRANSLATE_NOOP entries below; with another text the
// lookup finds no translation and returns the English source text.
const char* const translationContext = "CapturePresetManager";

// The source texts of the standard names. They are translated when applied,
// so that a language change takes effect on the next renaming.
const char* const movieLastName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Repeat last recording");
const char* const movieFullscreenName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Fullscreen recording");
const char* const movieRegionName = QT_TRANSLATE_NOOP("CapturePresetManager", "Record region");
const char* const imageLastName = QT_TRANSLATE_NOOP("CapturePresetManager", "Repeat last capture");
const char* const imageFullscreenName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Fullscreen screenshot");
const char* const imageRegionName = QT_TRANSLATE_NOOP("CapturePresetManager", "Region screenshot");

}  // namespace

QString TranslatedName(const char* sourceText)
{
    return QCoreApplication::translate(translationContext, sourceText);
}

PresetGroup::PresetGroup(CaptureMode groupMode) : mode(groupMode)
{
    const bool isMovie = mode == CaptureMode::MOVIE;

    // This constructor does not set positions, so the order of the three Append calls has to agree
    // with the defaults of StandardPositions.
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
    // Added after SyncFrom, so that the call cannot undo these flags.
    last->modifiers |= CapturePreset::INVALID | CapturePreset::MANUAL;
}

void PresetGroup::Rename(int index, const char* sourceText) const
{
    // value() gives a null pointer for an index outside the list, -1 included, so a missing
    // standard preset is skipped.
    if (const std::shared_ptr<CapturePreset> preset = presets.value(index)) {
        preset->name = TranslatedName(sourceText);
    }
}

Internal::Snapshot PresetGroup::Snapshot() const
{
    Internal::Snapshot snapshot;
    snapshot.mode = mode;
    snapshot.positions = positions;
    snapshot.synced = synced;
    snapshot.syncedWhole = syncedWhole;
    for (int i = 0; i < presets.size(); ++i) {
        snapshot.presets.append({FormOf(*presets[i]), remembered[i]});
    }
    return snapshot;
}

QMap<CaptureMode, PresetGroup> MakeGroups()
{
    QMap<CaptureMode, PresetGroup> groups;
    groups.insert(CaptureMode::MOVIE, PresetGroup(CaptureMode::MOVIE));
    groups.insert(CaptureMode::IMAGE, PresetGroup(CaptureMode::IMAGE));
    return groups;
}

void RenameStandardPresets(const PresetGroup& group)
{
    // Where positions coincide in a short restored list, the later name
    // wins.
    const StandardPositions& at = group.positions;
    if (group.mode == CaptureMode::MOVIE) {
        group.Rename(at.last, movieLastName);
        group.Rename(at.fullscreen, movieFullscreenName);
        // With a single restored preset and all three positions at 0, the preset is named three
        // times and ends up as "Record region".
        group.Rename(at.region, movieRegionName);
    } else {
        group.Rename(at.last, imageLastName);
        group.Rename(at.fullscreen, imageFullscreenName);
        group.Rename(at.region, imageRegionName);
        RenameStandardScroll(group);
    }
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
