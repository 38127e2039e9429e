#include "stores/CaptureWebCameraSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "stores/SettingsWrapper.h"

namespace Tavrel {
namespace Lumora {

namespace {

const std::string keyWebCameraDeviceUid = "web_camera_device_uid";
const std::string defaultUID;
const std::string keyWebCameraFrameRate = "web_camera_frame_rate";
const double defaultWebCameraFrameRate = 0.0;
const std::string keyWebCameraOutputFrameSize = "web_camera_output_frame_size";
const QSize defaultWebCameraOutputFrameSize(160, 160);
const std::string keyWebCameraPosition = "web_camera_position";
const int defaultWebCameraPosition = static_cast<int>(PIPWebCamPos::BOTTOM_RIGHT);
const std::string keyWebCameraResultPipSize = "web_camera_result_pip_size";
const int defaultWebCameraResultPipSize = 20;
const std::string keyWebCameraEnabled = "web_camera_enabled";
const bool defaultWebCameraEnabled = false;

}  // namespace

struct CaptureWebCameraSettings::Impl
{
    Impl()
        : settingsManager(App::GetSettingsManager()),
          webCameraDeviceUid(settingsManager.get(), keyWebCameraDeviceUid, defaultUID),
          webCameraFrameRate(settingsManager.get(), keyWebCameraFrameRate,
                             defaultWebCameraFrameRate),
          webCameraOutputFrameSize(settingsManager.get(), keyWebCameraOutputFrameSize,
                                   defaultWebCameraOutputFrameSize),
          webCameraPosition(settingsManager.get(), keyWebCameraPosition, defaultWebCameraPosition),
          webCameraResultPipSize(settingsManager.get(), keyWebCameraResultPipSize,
                                 defaultWebCameraResultPipSize),
          webCameraEnabled(settingsManager.get(), keyWebCameraEnabled, defaultWebCameraEnabled)
    {
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<std::string> webCameraDeviceUid;
    App::SettingsWrapper<double> webCameraFrameRate;
    App::SettingsWrapper<QSize> webCameraOutputFrameSize;
    App::SettingsWrapper<int> webCameraPosition;
    App::SettingsWrapper<int> webCameraResultPipSize;
    App::SettingsWrapper<bool> webCameraEnabled;
};

CaptureWebCameraSettings::CaptureWebCameraSettings()
    : QObject(nullptr), impl(std::make_unique<Impl>())
{
}

CaptureWebCameraSettings::~CaptureWebCameraSettings() = default;

std::string CaptureWebCameraSettings::GetWebCameraUid() const
{
    return impl->webCameraDeviceUid.get();
}

void CaptureWebCameraSettings::SetWebCameraUid(const std::string& uid)
{
    if (impl->webCameraDeviceUid.set(uid)) {
        emit CurrentDeviceChanged(uid);
    }
}

double CaptureWebCameraSettings::GetFrameRate() const
{
    return impl->webCameraFrameRate.get();
}

void CaptureWebCameraSettings::SetFrameRate(double frameRate)
{
    impl->webCameraFrameRate.set(frameRate);
}

QSize CaptureWebCameraSettings::GetOutputFrameSize() const
{
    return impl->webCameraOutputFrameSize.get();
}

void CaptureWebCameraSettings::SetOutputFrameSize(const QSize& size)
{
    impl->webCameraOutputFrameSize.set(size);
}

PIPWebCamPos CaptureWebCameraSettings::GetWebCameraPosition() const
{
    return static_cast<PIPWebCamPos>(impl->webCameraPosition.get());
}

void CaptureWebCameraSettings::SetCameraPosition(PIPWebCamPos position)
{
    impl->webCameraPosition.set(static_cast<int>(position));
}

int CaptureWebCameraSettings::GetResultPiPSize() const
{
    return impl->webCameraResultPipSize.get();
}

void CaptureWebCameraSettings::SetResultPiPSize(int size)
{
    impl->webCameraResultPipSize.set(size);
}

bool CaptureWebCameraSettings::IsWebCameraEnabled() const
{
    return impl->webCameraEnabled.get();
}

void CaptureWebCameraSettings::SetWebCameraEnabled(bool enabled)
{
    if (impl->webCameraEnabled.set(enabled)) {
        emit WebCameraStateChanged(enabled);
    }
}

}  // namespace Lumora
}  // namespace Tavrel
