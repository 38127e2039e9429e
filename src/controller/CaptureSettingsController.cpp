#include "controller/CaptureSettingsController.h"

#include "core/Pointers.h"
#include "platform/QtUtils.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <cmath>
#include <limits>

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
    // The order of the store calls is part of the contract: some reads carry
    // older settings over and may write.
    const auto video = GetVideoSettings();
    const auto audio = GetAudioSettings();
    const auto keyboard = GetKeyboardSettings();
    const auto cursor = GetCursorSettings();
    const auto webCamera = GetWebCameraSettings();

    CaptureSettings settings;
    settings.area.rect = video->GetUserCaptureSelectedArea();
    settings.video.codecId = video->GetVideoCodecId();
    settings.video.frameRate = video->GetFrameRate();
    settings.video.frameSizeId = video->GetFrameSizeId();
    settings.video.videoCaptureMethod = video->GetVideoCaptureMethod();

    if (audio->IsAudioDeviceEnabled()) {
        for (const QString& uid : audio->GetAudioDeviceUids()) {
            settings.audio.deviceUids.append(Util::QStringToUtf8(uid));
        }
    }
    settings.audio.systemAudioEnabled = audio->IsSystemAudioEnabled();
    settings.audio.quality = audio->GetAudioQuality();

    settings.effects.typeRecordKeystrokes = keyboard->GetTypeRecordKeystrokes();
    // The translation switch lives in the video store.
    settings.effects.translationRecordKeystrokes = video->IsEnabledCapturedKeyTranslation();
    settings.effects.showCursor = cursor->IsCursorEnabled();
    settings.effects.highlightCursor = cursor->IsCursorHighlightEnabled();
    settings.effects.highlightCursorSize = cursor->GetCursorHighlightSize();
    settings.effects.highlightCursorColor = cursor->GetCursorHighlightColor();
    settings.effects.highlightClicks = cursor->IsClicksHighlightEnabled();
    settings.effects.highlightClicksColorLeft = cursor->GetLeftClicksHighlightColor();
    settings.effects.highlightClicksColorRight = cursor->GetRightClicksHighlightColor();
    settings.effects.useClickSounds = cursor->IsUseClickSoundsEnabled();
    settings.effects.customClickDownSound = cursor->GetCustomClickDownSound();
    settings.effects.volumeClickSound = percentToVolume(cursor->GetVolumeClick());

    settings.webCamera.enabled = webCamera->IsWebCameraEnabled();
    settings.webCamera.fps = webCamera->GetFrameRate();
    settings.webCamera.deviceUid = webCamera->GetWebCameraUid();
    settings.webCamera.cameraPosition = webCamera->GetWebCameraPosition();
    settings.webCamera.PiPProcentSize = webCamera->GetResultPiPSize();
    settings.webCamera.captureResolution = webCamera->GetOutputFrameSize();
    return settings;
}

void CaptureSettingsController::SyncFrom(const CaptureSettings& settings)
{
    const auto video = GetVideoSettings();
    const auto keyboard = GetKeyboardSettings();
    const auto cursor = GetCursorSettings();
    const auto webCamera = GetWebCameraSettings();

    video->SetUserCaptureSelectedArea(settings.area.rect);
    video->SetVideoCodecId(settings.video.codecId);
    video->SetFrameRate(settings.video.frameRate);
    video->SetFrameSizeId(settings.video.frameSizeId);
    video->SetVideoCaptureMethod(settings.video.videoCaptureMethod);

    keyboard->SetTypeRecordKeystrokes(settings.effects.typeRecordKeystrokes);
    video->SetEnableCapturedKeyTranslation(settings.effects.translationRecordKeystrokes);
    cursor->SetCursorEnabled(settings.effects.showCursor);
    cursor->SetCursorHighlightEnabled(settings.effects.highlightCursor);
    cursor->SetCursorHighlightSize(settings.effects.highlightCursorSize);
    cursor->SetCursorHighlightColor(settings.effects.highlightCursorColor);
    cursor->SetClicksHighlightEnabled(settings.effects.highlightClicks);
    cursor->SetLeftClicksHighlightColor(settings.effects.highlightClicksColorLeft);
    cursor->SetRightClicksHighlightColor(settings.effects.highlightClicksColorRight);
    cursor->SetUseClickSounds(settings.effects.useClickSounds);
    cursor->SetCustomClickDownSound(settings.effects.customClickDownSound);
    cursor->SetVolumeClick(volumeToPercent(settings.effects.volumeClickSound));

    webCamera->SetWebCameraEnabled(settings.webCamera.enabled);
    webCamera->SetFrameRate(settings.webCamera.fps);
    webCamera->SetWebCameraUid(settings.webCamera.deviceUid);
    webCamera->SetCameraPosition(settings.webCamera.cameraPosition);
    webCamera->SetResultPiPSize(settings.webCamera.PiPProcentSize);
    webCamera->SetOutputFrameSize(settings.webCamera.captureResolution);
}

}  // namespace Lumora
}  // namespace Tavrel
