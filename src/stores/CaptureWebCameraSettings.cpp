#include "stores/CaptureWebCameraSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "stores/SettingTable_p.h"
#include "stores/SettingsWrapper.h"
#include "stores/StoreAccess_p.h"
#include "stores/StoreWatch_p.h"

namespace Tavrel {
namespace Lumora {

namespace {

using Store = CaptureWebCameraSettings;
using Internal::Setting;

struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("web_camera") {}

    const Setting<std::string> webCameraDeviceUid =
        Add("web_camera_device_uid", std::string(),
            "unique identifier of the chosen web camera; empty for none", &Store::GetWebCameraUid,
            &Store::SetWebCameraUid);
    const Setting<double> webCameraFrameRate =
        Add("web_camera_frame_rate", 0.0, "frames per second of the web camera",
            &Store::GetFrameRate, &Store::SetFrameRate, Range{0.0, false, {}});
    const Setting<QSize> webCameraOutputFrameSize =
        Add("web_camera_output_frame_size", QSize(160, 160),
            "resolution at which the web camera is captured", &Store::GetOutputFrameSize,
            &Store::SetOutputFrameSize);
    const Setting<int> webCameraPosition =
        AddEnumeration("web_camera_position", PIPWebCamPos::BOTTOM_RIGHT,
                       {PIPWebCamPos::TOP_RIGHT, PIPWebCamPos::BOTTOM_RIGHT,
                        PIPWebCamPos::BOTTOM_LEFT, PIPWebCamPos::TOP_LEFT},
                       "corner of the picture-in-picture web-camera overlay",
                       &Store::GetWebCameraPosition, &Store::SetCameraPosition);
    const Setting<int> webCameraResultPipSize =
        Add("web_camera_result_pip_size", 20, "size of the web-camera overlay, in percent",
            &Store::GetResultPiPSize, &Store::SetResultPiPSize, Range{1.0, false, {}});
    const Setting<bool> webCameraEnabled =
        Add("web_camera_enabled", false, "whether the web-camera overlay is recorded",
            &Store::IsWebCameraEnabled, &Store::SetWebCameraEnabled);
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureWebCameraSettings>> StoreSettingTable<CaptureWebCameraSettings>()
{
    return TheTable().Rows();
}

struct CaptureWebCameraSettings::Impl
{
    explicit Impl(const Table& table = TheTable())
        : settingsManager(App::GetSettingsManager()),
          webCameraDeviceUid(
              Internal::MakeWrapper(settingsManager.get(), table.webCameraDeviceUid)),
          webCameraFrameRate(
              Internal::MakeWrapper(settingsManager.get(), table.webCameraFrameRate)),
          webCameraOutputFrameSize(
              Internal::MakeWrapper(settingsManager.get(), table.webCameraOutputFrameSize)),
          webCameraPosition(Internal::MakeWrapper(settingsManager.get(), table.webCameraPosition)),
          webCameraResultPipSize(
              Internal::MakeWrapper(settingsManager.get(), table.webCameraResultPipSize)),
          webCameraEnabled(Internal::MakeWrapper(settingsManager.get(), table.webCameraEnabled))
    {
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<std::string> webCameraDeviceUid;
    App::SettingsWrapper<double> webCameraFrameRate;
    App::SettingsWrapper<QSize> webCameraOutputFrameSize;
    App::SettingsWrapper<int> webCameraPosition;
    App::SettingsWrapper<int> webCameraResultPipSize;
    App::SettingsWrapper<bool> webCameraEnabled;
    std::unique_ptr<Internal::StoreWatch> watch;
};

CaptureWebCameraSettings::CaptureWebCameraSettings()
    : QObject(nullptr), impl(std::make_unique<Impl>())
{
    // Where the manager offers watching, every stored change of the camera
    // and of the on/off state is signalled from here, this process's own
    // writes included; elsewhere the setters signal their own writes.
    const Table table;
    impl->watch = std::make_unique<Internal::StoreWatch>(impl->settingsManager.get());
    impl->watch->On(table.webCameraDeviceUid.key,
                    [this] { emit CurrentDeviceChanged(GetWebCameraUid()); });
    impl->watch->On(table.webCameraEnabled.key,
                    [this] { emit WebCameraStateChanged(IsWebCameraEnabled()); });
}

CaptureWebCameraSettings::~CaptureWebCameraSettings() = default;

std::shared_ptr<App::ISettingsManager> Internal::StoreAccess::SettingsManager(
    const CaptureWebCameraSettings& store)
{
    return store.impl->settingsManager.get();
}

std::string CaptureWebCameraSettings::GetWebCameraUid() const
{
    return impl->webCameraDeviceUid.get();
}

void CaptureWebCameraSettings::SetWebCameraUid(const std::string& uid)
{
    impl->watch->AfterWrite(impl->webCameraDeviceUid.set(uid),
                            [&] { emit CurrentDeviceChanged(uid); });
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
    impl->watch->AfterWrite(impl->webCameraEnabled.set(enabled),
                            [&] { emit WebCameraStateChanged(enabled); });
}

}  // namespace Lumora
}  // namespace Tavrel
