#include "controller/CaptureSettingsController.h"

#include "controller/RecordText_p.h"
#include "core/Pointers.h"
#include "platform/ISettingsBatching.h"
#include "platform/QSettingsManager.h"
#include "platform/QtUtils.h"
#include "platform/SettingsBatch.h"
#include "platform/SettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"
#include "stores/SettingAccess_p.h"
#include "stores/StoreAccess_p.h"

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {

namespace {

// Percent in the cursor store, 0..1 in the effects record. Multiplied in
// single precision and truncated toward zero (0.257 gives 25), as stored
// volumes have always been computed. A NaN gives 0 and values beyond int's
// range saturate, where a plain cast would be undefined.
int volumeToPercent(float volume)
{
    const float percent = volume * 100.0f;
    if (std::isnan(percent)) {
        return 0;
    }
    if (percent >= 2147483648.0f) {
        return std::numeric_limits<int>::max();
    }
    if (percent <= -2147483648.0f) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(percent);
}

float percentToVolume(int percent)
{
    return static_cast<float>(percent) / 100.0f;
}

// The field is named (from its record's field table) only when refused:
// the checks run on every write.
template <class Record, class T>
[[noreturn]] void refuseField(T Record::*field, const std::string& reason)
{
    BOOST_THROW_EXCEPTION(std::invalid_argument(
        "Cannot write the capture settings: " + Internal::FieldPath(field).toStdString() + " " +
        reason + "; nothing was written"));
}

template <class Record>
void checkColor(QColor Record::*field, const std::string& key, const QColor& color)
{
    // Only an extended-RGB colour can hold components the store refuses;
    // for those, the very check the cursor store's setter makes.
    if (color.spec() != QColor::ExtendedRgb) {
        return;
    }
    try {
        App::Detail::EncodeStoredColor(key, color);
    } catch (const std::invalid_argument&) {
        refuseField(field,
                    "has colour components that are not finite numbers, which the cursor "
                    "store does not store (they would read back as its default)");
    }
}

template <class Record, class T>
void checkSize(T Record::*field, std::size_t bytes, std::size_t limit)
{
    if (bytes > limit) {
        refuseField(field, "is " + std::to_string(bytes) + " bytes long, more than the " +
                               std::to_string(limit) + " bytes the settings file holds per value");
    }
}

}  // namespace

ICaptureSettingsController::~ICaptureSettingsController() = default;

struct CaptureSettingsController::Impl
{
    // Declared in argument order: a null argument stops construction at the
    // first one, and the references are dropped in reverse order.
    NotNull<std::shared_ptr<CaptureAudioSettings>> audio;
    NotNull<std::shared_ptr<CaptureCursorSettings>> cursor;
    NotNull<std::shared_ptr<CaptureGeneralSettings>> general;
    NotNull<std::shared_ptr<CaptureKeyboardSettings>> keyboard;
    NotNull<std::shared_ptr<CaptureVideoSettings>> video;
    NotNull<std::shared_ptr<CaptureWebCameraSettings>> webCamera;
    NotNull<std::shared_ptr<CapturePresetManager>> presetManager;

    // Every store call goes through its own copy of the held reference, made
    // for that call and dropped right after it.
    std::shared_ptr<CaptureAudioSettings> Audio() const { return audio.get(); }
    std::shared_ptr<CaptureCursorSettings> Cursor() const { return cursor.get(); }
    std::shared_ptr<CaptureKeyboardSettings> Keyboard() const { return keyboard.get(); }
    std::shared_ptr<CaptureVideoSettings> Video() const { return video.get(); }
    std::shared_ptr<CaptureWebCameraSettings> WebCamera() const { return webCamera.get(); }

    // The settings managers SyncFrom writes to that can hold writes and
    // save them together: those of the stores it writes, each once, in the
    // order of the writes (a manager that cannot hold writes saves each one
    // as it comes and needs no batch). The stores keep the manager they were
    // built with, so this never changes.
    std::vector<std::shared_ptr<App::ISettingsManager>> batching{};
    // The largest value any of them holds; SIZE_MAX where none limits it.
    std::size_t valueLimit = std::numeric_limits<std::size_t>::max();

    void FindWrittenManagers()
    {
        std::vector<std::shared_ptr<App::ISettingsManager>> written;
        for (const auto& manager : {Internal::StoreAccess::SettingsManager(*video.get()),
                                    Internal::StoreAccess::SettingsManager(*keyboard.get()),
                                    Internal::StoreAccess::SettingsManager(*cursor.get()),
                                    Internal::StoreAccess::SettingsManager(*webCamera.get())}) {
            if (std::find(written.begin(), written.end(), manager) != written.end()) {
                continue;
            }
            written.push_back(manager);
            if (dynamic_cast<const App::ISettingsBatching*>(manager.get())) {
                batching.push_back(manager);
            }
            if (dynamic_cast<const App::QSettingsManager*>(manager.get())) {
                valueLimit = std::min(valueLimit, App::QSettingsManager::MaxValueBytes);
            }
        }
    }

    // Throws std::invalid_argument, naming the field and the reason, for the
    // first value of \a settings that one of the setters SyncFrom calls
    // would throw on, so that nothing is written when anything would fail.
    void CheckWritable(const CaptureSettings& settings) const
    {
        checkColor(&EffectsSettings::highlightCursorColor, "highlight_cursor_color",
                   settings.effects.highlightCursorColor);
        checkColor(&EffectsSettings::highlightClicksColorLeft, "highlight_clicks_color_left",
                   settings.effects.highlightClicksColorLeft);
        checkColor(&EffectsSettings::highlightClicksColorRight, "highlight_clicks_color_right",
                   settings.effects.highlightClicksColorRight);
        // A string is stored as its UTF-16 stream form, a length and two
        // bytes per unit; a device id as its bytes.
        checkSize(&EffectsSettings::customClickDownSound,
                  4 + 2 * std::size_t(settings.effects.customClickDownSound.size()), valueLimit);
        checkSize(&WebCameraSettings::deviceUid, settings.webCamera.deviceUid.size(), valueLimit);
    }
};

CaptureSettingsController::CaptureSettingsController(
    const std::shared_ptr<CaptureAudioSettings>& audio,
    const std::shared_ptr<CaptureCursorSettings>& cursor,
    const std::shared_ptr<CaptureGeneralSettings>& general,
    const std::shared_ptr<CaptureKeyboardSettings>& keyboard,
    const std::shared_ptr<CaptureVideoSettings>& video,
    const std::shared_ptr<CaptureWebCameraSettings>& webCamera,
    const std::shared_ptr<CapturePresetManager>& presetManager)
    : impl(new Impl{audio, cursor, general, keyboard, video, webCamera, presetManager})
{
    impl->FindWrittenManagers();
}

CaptureSettingsController::~CaptureSettingsController() = default;

std::shared_ptr<CaptureAudioSettings> CaptureSettingsController::GetAudioSettings() const
{
    return impl->audio.get();
}
std::shared_ptr<CaptureCursorSettings> CaptureSettingsController::GetCursorSettings() const
{
    return impl->cursor.get();
}
std::shared_ptr<CaptureGeneralSettings> CaptureSettingsController::GetGeneralSettings() const
{
    return impl->general.get();
}
std::shared_ptr<CaptureKeyboardSettings> CaptureSettingsController::GetKeyboardSettings() const
{
    return impl->keyboard.get();
}
std::shared_ptr<CaptureVideoSettings> CaptureSettingsController::GetVideoSettings() const
{
    return impl->video.get();
}
std::shared_ptr<CaptureWebCameraSettings> CaptureSettingsController::GetWebCameraSettings() const
{
    return impl->webCamera.get();
}
std::shared_ptr<CapturePresetManager> CaptureSettingsController::GetCapturePresetManager() const
{
    return impl->presetManager.get();
}

CaptureSettings CaptureSettingsController::CreateCaptureSettings() const
{
    CaptureSettings settings;
    // The order of the store calls is part of the contract: some reads carry
    // older settings over and may write.
    settings.area.rect = impl->Video()->GetUserCaptureSelectedArea();
    settings.video.codecId = impl->Video()->GetVideoCodecId();
    settings.video.frameRate = impl->Video()->GetFrameRate();
    settings.video.frameSizeId = impl->Video()->GetFrameSizeId();
    settings.video.videoCaptureMethod = impl->Video()->GetVideoCaptureMethod();

    if (impl->Audio()->IsAudioDeviceEnabled()) {
        for (const QString& uid : impl->Audio()->GetAudioDeviceUids()) {
            settings.audio.deviceUids.append(Util::QStringToUtf8(uid));
        }
    }
    settings.audio.systemAudioEnabled = impl->Audio()->IsSystemAudioEnabled();
    settings.audio.quality = impl->Audio()->GetAudioQuality();

    settings.effects.typeRecordKeystrokes = impl->Keyboard()->GetTypeRecordKeystrokes();
    // The translation switch lives in the video store.
    settings.effects.translationRecordKeystrokes = impl->Video()->IsEnabledCapturedKeyTranslation();
    settings.effects.showCursor = impl->Cursor()->IsCursorEnabled();
    settings.effects.highlightCursor = impl->Cursor()->IsCursorHighlightEnabled();
    settings.effects.highlightCursorSize = impl->Cursor()->GetCursorHighlightSize();
    settings.effects.highlightCursorColor = impl->Cursor()->GetCursorHighlightColor();
    settings.effects.highlightClicks = impl->Cursor()->IsClicksHighlightEnabled();
    settings.effects.highlightClicksColorLeft = impl->Cursor()->GetLeftClicksHighlightColor();
    settings.effects.highlightClicksColorRight = impl->Cursor()->GetRightClicksHighlightColor();
    settings.effects.useClickSounds = impl->Cursor()->IsUseClickSoundsEnabled();
    settings.effects.customClickDownSound = impl->Cursor()->GetCustomClickDownSound();
    settings.effects.volumeClickSound = percentToVolume(impl->Cursor()->GetVolumeClick());

    settings.webCamera.enabled = impl->WebCamera()->IsWebCameraEnabled();
    settings.webCamera.fps = impl->WebCamera()->GetFrameRate();
    settings.webCamera.deviceUid = impl->WebCamera()->GetWebCameraUid();
    settings.webCamera.cameraPosition = impl->WebCamera()->GetWebCameraPosition();
    settings.webCamera.PiPProcentSize = impl->WebCamera()->GetResultPiPSize();
    settings.webCamera.captureResolution = impl->WebCamera()->GetOutputFrameSize();
    return settings;
}

void CaptureSettingsController::SyncFrom(const CaptureSettings& settings)
{
    // All or nothing: a value a store would refuse throws before anything is
    // written, and where the settings manager can hold writes the whole
    // snapshot is one save on the manager the stores write to (not on
    // whatever manager is bound now): every field lands, or none does and
    // the batch throws. The stores signal what changed once it is stored,
    // so a save that fails signals nothing.
    impl->CheckWritable(settings);
    std::vector<std::unique_ptr<App::SettingsBatch>> batches;
    batches.reserve(impl->batching.size());
    for (const auto& manager : impl->batching) {
        batches.push_back(std::make_unique<App::SettingsBatch>(*manager));
    }
    impl->Video()->SetUserCaptureSelectedArea(settings.area.rect);
    impl->Video()->SetVideoCodecId(settings.video.codecId);
    impl->Video()->SetFrameRate(settings.video.frameRate);
    impl->Video()->SetFrameSizeId(settings.video.frameSizeId);
    impl->Video()->SetVideoCaptureMethod(settings.video.videoCaptureMethod);

    impl->Keyboard()->SetTypeRecordKeystrokes(settings.effects.typeRecordKeystrokes);
    impl->Video()->SetEnableCapturedKeyTranslation(settings.effects.translationRecordKeystrokes);
    impl->Cursor()->SetCursorEnabled(settings.effects.showCursor);
    impl->Cursor()->SetCursorHighlightEnabled(settings.effects.highlightCursor);
    impl->Cursor()->SetCursorHighlightSize(settings.effects.highlightCursorSize);
    impl->Cursor()->SetCursorHighlightColor(settings.effects.highlightCursorColor);
    impl->Cursor()->SetClicksHighlightEnabled(settings.effects.highlightClicks);
    impl->Cursor()->SetLeftClicksHighlightColor(settings.effects.highlightClicksColorLeft);
    impl->Cursor()->SetRightClicksHighlightColor(settings.effects.highlightClicksColorRight);
    impl->Cursor()->SetUseClickSounds(settings.effects.useClickSounds);
    impl->Cursor()->SetCustomClickDownSound(settings.effects.customClickDownSound);
    impl->Cursor()->SetVolumeClick(volumeToPercent(settings.effects.volumeClickSound));

    impl->WebCamera()->SetWebCameraEnabled(settings.webCamera.enabled);
    impl->WebCamera()->SetFrameRate(settings.webCamera.fps);
    impl->WebCamera()->SetWebCameraUid(settings.webCamera.deviceUid);
    impl->WebCamera()->SetCameraPosition(settings.webCamera.cameraPosition);
    impl->WebCamera()->SetResultPiPSize(settings.webCamera.PiPProcentSize);
    impl->WebCamera()->SetOutputFrameSize(settings.webCamera.captureResolution);
    for (const auto& batch : batches) {
        batch->Commit();
    }
}

}  // namespace Lumora
}  // namespace Tavrel
