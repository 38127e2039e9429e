/*
 * Keeps the web-camera overlay choices of a capture in the application's settings manager. The
 * accessors pass a pointer to a member of one shared table to impl, which reads or writes the
 * entry described there. Two table entries, the camera and the on/off state, also name a signal of
 * the store, which is how their changes are announced. The constructor builds impl first and then
 * tells it to listen.
 */
#include "stores/CaptureWebCameraSettings.h"

#include "stores/StoreAccess_p.h"
#include "stores/StoreSettings_p.h"

namespace Tavrel {
namespace Lumora {

namespace {

using Store = CaptureWebCameraSettings;

struct Table : Internal::SettingTable<Store>
{
    // No default here depends on the system, so one table without parameters serves the whole
    // process.
    Table() : SettingTable("web_camera") {}

    // The last argument is the signal that announces a change of this setting; an entry without
    // one changes silently.
    const Setting<std::string> webCameraDeviceUid =
        Add("web_camera_device_uid", std::string(),
            "unique identifier of the chosen web camera; empty for none", &Store::GetWebCameraUid,
            &Store::SetWebCameraUid, &Store::CurrentDeviceChanged);
    // An unset rate reads as 0.0, so a caller must handle zero before dividing by it, for example
    // to get a frame interval.
    const Setting<double> webCameraFrameRate =
        Add("web_camera_frame_rate", 0.0, "frames per second of the web camera",
            &Store::GetFrameRate, &Store::SetFrameRate, Range{0.0, false, {}});
    const Setting<QSize> webCameraOutputFrameSize =
        Add("web_camera_output_frame_size", QSize(160, 160),
            "resolution at which the web camera is captured", &Store::GetOutputFrameSize,
            &Store::SetOutputFrameSize);
    // Held as the enumerator's number, so renumbering PIPWebCamPos would move the overlay of users
    // who have already stored a corner.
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
            &Store::IsWebCameraEnabled, &Store::SetWebCameraEnabled, &Store::WebCameraStateChanged);
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    // Initialisation of a local static is thread-safe, so stores created at the same time on
    // different threads still share one table.
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureWebCameraSettings>> StoreSettingTable<CaptureWebCameraSettings>()
{
    return TheTable().Rows();
}

struct CaptureWebCameraSettings::Impl : Internal::StoreSettings<Table>
{
    using StoreSettings::StoreSettings;
};

CaptureWebCameraSettings::CaptureWebCameraSettings()
    : QObject(nullptr), impl(std::make_unique<Impl>(*this, TheTable()))
{
    // Done in the body because impl must exist before it can be called.
    impl->Listen();
}

// Defaulted here because Impl is complete only in this source file.
CaptureWebCameraSettings::~CaptureWebCameraSettings() = default;

std::shared_ptr<App::ISettingsManager> Internal::StoreAccess::SettingsManager(
    const CaptureWebCameraSettings& store)
{
    // Shares ownership of the manager, so the result may outlive the store.
    return store.impl->SharedManager();
}

std::string CaptureWebCameraSettings::GetWebCameraUid() const
{
    return impl->Get(&Table::webCameraDeviceUid);
}

void CaptureWebCameraSettings::SetWebCameraUid(const std::string& uid)
{
    impl->Set(&Table::webCameraDeviceUid, uid);
}

double CaptureWebCameraSettings::GetFrameRate() const
{
    return impl->Get(&Table::webCameraFrameRate);
}

void CaptureWebCameraSettings::SetFrameRate(double frameRate)
{
    impl->Set(&Table::webCameraFrameRate, frameRate);
}

QSize CaptureWebCameraSettings::GetOutputFrameSize() const
{
    // Gives 160 by 160 while nothing is stored.
    return impl->Get(&Table::webCameraOutputFrameSize);
}

void CaptureWebCameraSettings::SetOutputFrameSize(const QSize& size)
{
    impl->Set(&Table::webCameraOutputFrameSize, size);
}

PIPWebCamPos CaptureWebCameraSettings::GetWebCameraPosition() const
{
    // The cast does not check the number, so callers must expect values that match no corner.
    return static_cast<PIPWebCamPos>(impl->Get(&Table::webCameraPosition));
}

void CaptureWebCameraSettings::SetCameraPosition(PIPWebCamPos position)
{
    impl->Set(&Table::webCameraPosition, static_cast<int>(position));
}

int CaptureWebCameraSettings::GetResultPiPSize() const
{
    // A whole percentage: the default 20 means 20 percent, not a factor, so the caller divides by
    // 100 when scaling.
    return impl->Get(&Table::webCameraResultPipSize);
}

void CaptureWebCameraSettings::SetResultPiPSize(int size)
{
    impl->Set(&Table::webCameraResultPipSize, size);
}

bool CaptureWebCameraSettings::IsWebCameraEnabled() const
{
    return impl->Get(&Table::webCameraEnabled);
}

void CaptureWebCameraSettings::SetWebCameraEnabled(bool enabled)
{
    // Passing the state already in force writes nothing; a real change is announced through
    // WebCameraStateChanged, the signal named in the table.
    impl->Set(&Table::webCameraEnabled, enabled);
}

}  // namespace Lumora
}  // namespace Tavrel
