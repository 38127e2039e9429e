// The standard web-page preset of the IMAGE list: built with the list,
// recognised in a restored list, and its position stored beside the list
// with the digest of the list it describes.

#include "presets/PresetWebPage_p.h"

#include "platform/SettingsManager.h"
#include "presets/CapturePresetStorage.h"

#include <QCoreApplication>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

// Its id and its name, translated when applied (TranslatedName).
const char* const scrollId = QT_TRANSLATE_NOOP("CapturePresetManager", "scroll");
const char* const imageScrollName =
    QT_TRANSLATE_NOOP("CapturePresetManager", "Web-page screenshot");

/// Whether \a preset is, apart from its name, \a standard as built.
bool IsAsBuilt(const CapturePreset& preset, const CapturePreset& standard)
{
    // Two fields are compared on their own next to a == b, so a preset that differs from the
    // standard only in its system-audio or webcam switch does not count as built.
    const CaptureSettings& a = preset.settings;
    const CaptureSettings& b = standard.settings;
    return preset.modifiers == standard.modifiers && a == b &&
           a.audio.systemAudioEnabled == b.audio.systemAudioEnabled &&
           a.webCamera.enabled == b.webCamera.enabled;
}

}  // namespace

CapturePreset AddStandardScroll(PresetGroup& image)
{
    auto scroll = std::make_shared<CapturePreset>(TranslatedName(scrollId));
    scroll->settings.mode = CaptureMode::IMAGE;
    scroll->modifiers = CapturePreset::SCROLL_REGION;
    // The copy is taken before the shared object goes into the group, so a later rename or edit of
    // the listed preset does not alter the reference that IsAsBuilt compares with.
    const CapturePreset asBuilt = *scroll;
    image.Append(scroll);
    // Read after Append, so that the last index is the new preset's own: in a group that now holds
    // 4 presets the position is 3.
    image.positions.scroll = image.presets.size() - 1;
    return asBuilt;
}

ScrollRecognition StandardScrollRecognition(const CapturePreset& asBuilt)
{
    ScrollRecognition recognition;
    // The translations are looked up at the time of the call, so a name stored under another
    // language is not in this list; such a preset can still be recognised through asBuilt.
    recognition.names =
        QStringList{QLatin1String(scrollId), TranslatedName(scrollId),
                    QLatin1String(imageScrollName), TranslatedName(imageScrollName)};
    recognition.asBuilt = asBuilt;
    return recognition;
}

void RenameStandardScroll(const PresetGroup& image)
{
    image.Rename(image.positions.scroll, imageScrollName);
}

int RecogniseScroll(int size, const CapturePreset* atBuilt, const StoredState& stored,
                    const ScrollRecognition& recognition, int built)
{
    // A matching digest proves that the position was stored for exactly this list, so neither the
    // name nor the settings are looked at, only the bounds: with 5 presets, 4 is accepted and 5
    // gives -1.
    if (stored.tie == StoredState::Tie::Tied) {
        const int position = stored.scrollPosition;
        return position >= 0 && position < size ? position : -1;
    }
    if (!atBuilt) {
        return -1;
    }
    const CapturePreset& preset = *atBuilt;
    if (!preset.modifiers.testFlag(CapturePreset::SCROLL_REGION) ||
        preset.settings.mode != CaptureMode::IMAGE) {
        return -1;
    }
    // A stale position described some other list and is treated as if none had been stored; one
    // without a digest is kept.
    const int position =
        stored.tie == StoredState::Tie::Stale ? noStoredPosition : stored.scrollPosition;
    if (position == built) {
        return built;
    }
    const bool known =
        recognition.names.contains(preset.name) || IsAsBuilt(preset, recognition.asBuilt);
    // An untied position other than built gives -1 even when the preset is known: with built 3, a
    // stored 2 means nowhere.
    return position == noStoredPosition && known ? built : -1;
}

void ReadScrollPosition(const App::ISettingsManager& manager, StoredState& state)
{
    state.scrollPosition =
        manager.GetInt(CapturePresetStorage::ScrollPositionKey(), noStoredPosition);
    // The digest is computed from state.bytes, so the caller has to fill them first. With no
    // digest stored, tie keeps the value it came in with.
    state.digest = manager.GetString(CapturePresetStorage::ScrollPositionDigestKey(), {});
    if (!state.digest.empty()) {
        state.tie = state.digest == CapturePresetStorage::ListDigest(state.bytes)
                        ? StoredState::Tie::Tied
                        : StoredState::Tie::Stale;
    }
}

void StorePosition(App::ISettingsManager& manager, const StoredState& state, int scroll,
                   const ListBytes& list)
{
    // The position goes first: if only this write took place, the old digest would still mark a
    // changed list as stale, whereas a new digest beside an old position would read as tied.
    if (state.scrollPosition != scroll) {
        manager.SetInt(CapturePresetStorage::ScrollPositionKey(), scroll);
    }
    const std::string digest = CapturePresetStorage::ListDigest(list);
    if (state.digest != digest) {
        manager.SetString(CapturePresetStorage::ScrollPositionDigestKey(), digest);
    }
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
