#include "stores/CaptureVideoSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "stores/SettingsWrapper.h"

namespace Tavrel {
namespace Lumora {

const std::string CaptureVideoSettings::keyVideoCodecId = "video_codec_id";
const std::string CaptureVideoSettings::keyFrameRate = "frame_rate";
const std::string CaptureVideoSettings::keyFrameSize = "frame_size_id";

namespace {

const std::string keyDesktopCompositionNeedDisabled = "desktop_composition_need_disabled";
const std::string keyVideoCaptureMethod = "video_capture_method";
const int defaultVideoCaptureMethod = static_cast<int>(VideoCaptureMethod::DEFAULT);
// Written by older versions; only read to carry it over into the capture method.
const std::string keyUseDirectXForCapturing = "use_directX_for_capturing";
const bool defaultUseDirectXForCapturing = false;
const std::string keyUserCaptureSelectedArea = "user_capture_selected_area";
const QRect defaultUserCaptureSelectedArea;
const std::string keyLastDesktopScreens = "last_desktop_screens";
const QList<QRect> defaultLastDesktopScreens;
const std::string keyEnableCapturedKeyTranslation = "enable_captured_key_translation";
const bool defaultEnableCapturedKeyTranslation = false;
const std::string keyUserCaptureDeviceUid = "user_capture_device_uid";
const std::string defaultUID;
const std::string keyUserCaptureDeviceType = "user_capture_device_type";
const int defaultUserCaptureDeviceType = static_cast<int>(DeviceTypeId::DEFAULT);

// Vista and 7 grab the screen slowly while desktop composition runs; from 8
// on composition cannot be turned off anyway.
bool desktopCompositionNeedDisabledByDefault()
{
    return IsWinVistaOrNewer() && !IsWin8OrNewer();
}

}  // namespace

struct CaptureVideoSettings::Impl
{
    Impl()
        : settingsManager(App::GetSettingsManager()),
          videoCodecId(settingsManager.get(), keyVideoCodecId,
                       static_cast<int>(defaultVideoCodecId)),
          frameRate(settingsManager.get(), keyFrameRate, defaultFrameRate),
          frameSize(settingsManager.get(), keyFrameSize, static_cast<int>(defaultFrameSize)),
          desktopCompositionNeedDisabled(settingsManager.get(), keyDesktopCompositionNeedDisabled,
                                         desktopCompositionNeedDisabledByDefault()),
          videoCaptureMethod(settingsManager.get(), keyVideoCaptureMethod,
                             defaultVideoCaptureMethod),
          useDirectXForCapturing(settingsManager.get(), keyUseDirectXForCapturing,
                                 defaultUseDirectXForCapturing),
          userCaptureSelectedArea(settingsManager.get(), keyUserCaptureSelectedArea,
                                  defaultUserCaptureSelectedArea),
          lastDesktopScreens(settingsManager.get(), keyLastDesktopScreens,
                             defaultLastDesktopScreens),
          enableCapturedKeyTranslation(settingsManager.get(), keyEnableCapturedKeyTranslation,
                                       defaultEnableCapturedKeyTranslation),
          userCaptureDeviceUid(settingsManager.get(), keyUserCaptureDeviceUid, defaultUID),
          userCaptureDeviceType(settingsManager.get(), keyUserCaptureDeviceType,
                                defaultUserCaptureDeviceType)
    {
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<int> videoCodecId;
    App::SettingsWrapper<double> frameRate;
    App::SettingsWrapper<int> frameSize;
    App::SettingsWrapper<bool> desktopCompositionNeedDisabled;
    App::SettingsWrapper<int> videoCaptureMethod;
    App::SettingsWrapper<bool> useDirectXForCapturing;
    App::SettingsWrapper<QRect> userCaptureSelectedArea;
    App::SettingsWrapper<QList<QRect>> lastDesktopScreens;
    App::SettingsWrapper<bool> enableCapturedKeyTranslation;
    App::SettingsWrapper<std::string> userCaptureDeviceUid;
    App::SettingsWrapper<int> userCaptureDeviceType;
};

CaptureVideoSettings::CaptureVideoSettings() : impl(std::make_unique<Impl>()) {}

CaptureVideoSettings::~CaptureVideoSettings() = default;

VideoCodecId CaptureVideoSettings::GetVideoCodecId() const
{
    return static_cast<VideoCodecId>(impl->videoCodecId.get());
}

void CaptureVideoSettings::SetVideoCodecId(VideoCodecId codec)
{
    impl->videoCodecId.set(static_cast<int>(codec));
}

double CaptureVideoSettings::GetFrameRate() const
{
    return impl->frameRate.get();
}

void CaptureVideoSettings::SetFrameRate(double frameRate)
{
    impl->frameRate.set(frameRate);
}

FrameSizeId CaptureVideoSettings::GetFrameSizeId() const
{
    return static_cast<FrameSizeId>(impl->frameSize.get());
}

void CaptureVideoSettings::SetFrameSizeId(FrameSizeId frameSize)
{
    impl->frameSize.set(static_cast<int>(frameSize));
}

bool CaptureVideoSettings::IsDesktopCompositionNeedDisabled() const
{
    return impl->desktopCompositionNeedDisabled.get();
}

void CaptureVideoSettings::SetDesktopCompositionNeedDisabled(bool disabled)
{
    impl->desktopCompositionNeedDisabled.set(disabled);
}

VideoCaptureMethod CaptureVideoSettings::GetVideoCaptureMethod()
{
    // An explicitly chosen method wins over the older switch, which is then
    // neither read nor cleared.
    if (impl->videoCaptureMethod.get() == static_cast<int>(VideoCaptureMethod::DEFAULT) &&
        impl->useDirectXForCapturing.get()) {
        impl->videoCaptureMethod.set(static_cast<int>(VideoCaptureMethod::DIRECTX));
        impl->useDirectXForCapturing.set(false);
    }
    return static_cast<VideoCaptureMethod>(impl->videoCaptureMethod.get());
}

void CaptureVideoSettings::SetVideoCaptureMethod(VideoCaptureMethod method)
{
    impl->videoCaptureMethod.set(static_cast<int>(method));
}

QRect CaptureVideoSettings::GetUserCaptureSelectedArea() const
{
    return impl->userCaptureSelectedArea.get();
}

void CaptureVideoSettings::SetUserCaptureSelectedArea(const QRect& area)
{
    impl->userCaptureSelectedArea.set(area);
}

QList<QRect> CaptureVideoSettings::GetLastDesktopScreens() const
{
    return impl->lastDesktopScreens.get();
}

void CaptureVideoSettings::SetLastDesktopScreens(const QList<QRect>& screens)
{
    impl->lastDesktopScreens.set(screens);
}

bool CaptureVideoSettings::IsEnabledCapturedKeyTranslation() const
{
    return impl->enableCapturedKeyTranslation.get();
}

void CaptureVideoSettings::SetEnableCapturedKeyTranslation(bool enabled)
{
    impl->enableCapturedKeyTranslation.set(enabled);
}

std::string CaptureVideoSettings::GetCaptureDeviceUid() const
{
    return impl->userCaptureDeviceUid.get();
}

void CaptureVideoSettings::SetCaptureDeviceUid(const std::string& uid)
{
    impl->userCaptureDeviceUid.set(uid);
}

DeviceTypeId CaptureVideoSettings::GetCaptureDeviceType() const
{
    return static_cast<DeviceTypeId>(impl->userCaptureDeviceType.get());
}

void CaptureVideoSettings::SetCaptureDeviceType(DeviceTypeId type)
{
    impl->userCaptureDeviceType.set(static_cast<int>(type));
}

}  // namespace Lumora
}  // namespace Tavrel
