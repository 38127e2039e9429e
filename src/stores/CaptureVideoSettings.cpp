/*
 * Keeps the video choices of a capture in the application's settings manager. A table describes
 * the settings by key, default and description and, where given, by accepted values and accessors.
 * An accessor hands impl a pointer to a table member, and impl reads or writes the entry that
 * member describes. Enumerations travel as int and are cast in the accessors. The table depends on
 * the Windows version and is shared by the stores of the process, and GetVideoCaptureMethod is the
 * one getter that may also write.
 */
#include "stores/CaptureVideoSettings.h"

#include "platform/CaptureUtils.h"
#include "platform/SettingsBatch.h"
#include "stores/StoreAccess_p.h"
#include "stores/StoreSettings_p.h"

namespace Tavrel {
namespace Lumora {

// The table below is built with these same constants, so code that addresses the settings directly
// and this store reach the same entries. Changing a string would leave values already stored under
// the old key unread.
const std::string CaptureVideoSettings::keyVideoCodecId = "video_codec_id";
const std::string CaptureVideoSettings::keyFrameRate = "frame_rate";
const std::string CaptureVideoSettings::keyFrameSize = "frame_size_id";

namespace {

using Store = CaptureVideoSettings;

// Vista and 7 grab the screen slowly while desktop composition runs; from 8
// on composition cannot be turned off anyway.
bool desktopCompositionNeedDisabledByDefault()
{
    // Windows 7 passes the first test and fails the second, which gives true; Windows 10 passes
    // both, which gives false.
    return IsWinVistaOrNewer() && !IsWin8OrNewer();
}

// Members are initialised in the order they are declared, so the Add calls run from top to bottom.
// A new setting needs a member here, and its accessors then name it as &Table::member.
struct Table : Internal::SettingTable<Store>
{
    explicit Table(bool compositionDefault)
        : SettingTable("video"), compositionNeedDisabled(compositionDefault)
    {
        // The constructor body runs after all member initialisers, so both settings already exist
        // here although they are declared further down.
        CarryOver(useDirectXForCapturing, videoCaptureMethod);
    }

    // Declared first: initialised before the settings that use it.
    const bool compositionNeedDisabled;

    const Setting<int> videoCodecId =
        AddEnumeration(Store::keyVideoCodecId, Store::defaultVideoCodecId,
                       // INVALID stands for "none chosen", which no capture can use.
                       {VideoCodecId::H264, VideoCodecId::MJPEG}, "video codec of recordings",
                       &Store::GetVideoCodecId, &Store::SetVideoCodecId);
    const Setting<double> frameRate =
        Add(Store::keyFrameRate, Store::defaultFrameRate, "frames per second of recordings",
            &Store::GetFrameRate, &Store::SetFrameRate, Range{0.0, true, {}});
    const Setting<int> frameSize =
        AddEnumeration(Store::keyFrameSize, Store::defaultFrameSize,
                       {FrameSizeId::ORIGIN, FrameSizeId::HALF, FrameSizeId::QUARTER},
                       "output frame size relative to the captured area", &Store::GetFrameSizeId,
                       &Store::SetFrameSizeId);
    // The only default that differs between the two tables; it is used while nothing is stored
    // under the key.
    const Setting<bool> desktopCompositionNeedDisabled =
        Add("desktop_composition_need_disabled", compositionNeedDisabled,
            "whether desktop composition is turned off while capturing; by default only on "
            "Windows Vista and 7",
            &Store::IsDesktopCompositionNeedDisabled, &Store::SetDesktopCompositionNeedDisabled);
    // DEFAULT is both a choice of its own and what an unset entry reads as. GetVideoCaptureMethod
    // relies on that to tell whether the older switch may still decide.
    const Setting<int> videoCaptureMethod = AddEnumeration(
        "video_capture_method", VideoCaptureMethod::DEFAULT,
        {VideoCaptureMethod::DEFAULT, VideoCaptureMethod::DIRECTX, VideoCaptureMethod::GDI},
        "how the screen is grabbed", &Store::GetVideoCaptureMethod, &Store::SetVideoCaptureMethod);
    // Written by older versions; only read to carry it over into the capture method.
    const Setting<bool> useDirectXForCapturing = AddCarriedOver(
        "use_directX_for_capturing", false, "whether the screen was grabbed with DirectX");
    const Setting<QRect> userCaptureSelectedArea =
        Add("user_capture_selected_area", QRect(),
            "the screen area the user selected for capture; the null rectangle when none",
            &Store::GetUserCaptureSelectedArea, &Store::SetUserCaptureSelectedArea);
    const Setting<QList<QRect>> lastDesktopScreens =
        Add("last_desktop_screens", QList<QRect>(), "the desktop screens at the last capture",
            &Store::GetLastDesktopScreens, &Store::SetLastDesktopScreens);
    const Setting<bool> enableCapturedKeyTranslation =
        Add("enable_captured_key_translation", false, "whether recorded keystrokes are translated",
            &Store::IsEnabledCapturedKeyTranslation, &Store::SetEnableCapturedKeyTranslation);
    const Setting<std::string> userCaptureDeviceUid =
        Add("user_capture_device_uid", std::string(),
            "unique identifier of the chosen capture device; empty for none",
            &Store::GetCaptureDeviceUid, &Store::SetCaptureDeviceUid);
    // Unlike the enumerations above, no list of accepted values is given, because numbers other
    // than DEFAULT are defined by the capture engine.
    const Setting<int> userCaptureDeviceType = AddNumbered(
        "user_capture_device_type", DeviceTypeId::DEFAULT,
        "type of the chosen capture device; 0 is the default, other numbers belong to the "
        "capture engine",
        &Store::GetCaptureDeviceType, &Store::SetCaptureDeviceType);
};

// Built once per process for each default the operating system can choose.
const Table& TheTable()
{
    // The version is asked on each call, but a static is constructed only when its own branch is
    // first reached. While the answer stays the same, one table is built and the returned
    // reference stays valid until the process exits.
    if (desktopCompositionNeedDisabledByDefault()) {
        static const Table table(true);
        return table;
    }
    static const Table table(false);
    return table;
}

}  // namespace

// Gives the rows of the table without needing a store object.
template <>
std::vector<StoreSetting<CaptureVideoSettings>> StoreSettingTable<CaptureVideoSettings>()
{
    return TheTable().Rows();
}

struct CaptureVideoSettings::Impl : Internal::StoreSettings<Table>
{
    using StoreSettings::StoreSettings;
};

// The Impl receives the store while it is still being constructed, and a table with static
// lifetime that outlives any ordinary store.
CaptureVideoSettings::CaptureVideoSettings() : impl(std::make_unique<Impl>(*this, TheTable())) {}

// Defaulted here rather than in the header so that impl is destroyed where Impl is a complete
// type.
CaptureVideoSettings::~CaptureVideoSettings() = default;

// The caller shares ownership, so the manager stays alive as long as the returned pointer does,
// even after the store is gone.
std::shared_ptr<App::ISettingsManager> Internal::StoreAccess::SettingsManager(
    const CaptureVideoSettings& store)
{
    return store.impl->SharedManager();
}

VideoCodecId CaptureVideoSettings::GetVideoCodecId() const
{
    // A stored number without an enumerator passes through the cast, so a switch over the result
    // needs a branch for unknown values.
    return static_cast<VideoCodecId>(impl->Get(&Table::videoCodecId));
}

void CaptureVideoSettings::SetVideoCodecId(VideoCodecId codec)
{
    impl->Set(&Table::videoCodecId, static_cast<int>(codec));
}

double CaptureVideoSettings::GetFrameRate() const
{
    return impl->Get(&Table::frameRate);
}

void CaptureVideoSettings::SetFrameRate(double frameRate)
{
    impl->Set(&Table::frameRate, frameRate);
}

FrameSizeId CaptureVideoSettings::GetFrameSizeId() const
{
    return static_cast<FrameSizeId>(impl->Get(&Table::frameSize));
}

void CaptureVideoSettings::SetFrameSizeId(FrameSizeId frameSize)
{
    impl->Set(&Table::frameSize, static_cast<int>(frameSize));
}

bool CaptureVideoSettings::IsDesktopCompositionNeedDisabled() const
{
    return impl->Get(&Table::desktopCompositionNeedDisabled);
}

void CaptureVideoSettings::SetDesktopCompositionNeedDisabled(bool disabled)
{
    // Asking for the value already in force writes nothing: on Windows 7 with nothing stored, true
    // equals the default and the entry stays unset.
    impl->Set(&Table::desktopCompositionNeedDisabled, disabled);
}

// With DEFAULT stored and the older switch on, the first call returns DIRECTX and moves the choice
// over; later calls find DIRECTX and skip the block. With GDI stored, the first condition fails
// and GDI is returned whatever the switch says.
VideoCaptureMethod CaptureVideoSettings::GetVideoCaptureMethod()
{
    // An explicitly chosen method wins over the older switch, which is then
    // neither read nor cleared.
    if (impl->Get(&Table::videoCaptureMethod) == static_cast<int>(VideoCaptureMethod::DEFAULT) &&
        impl->Get(&Table::useDirectXForCapturing)) {
        // A reader must not fail: what cannot be saved now is saved with the
        // next save that succeeds, and the method reads as carried over.
        App::WriteWhenPossible(impl->Manager(), [this](App::ISettingsManager&) {
            // The method is written before the switch is cleared. In the reverse order, a failure
            // between the two writes could lose the old choice.
            impl->Set(&Table::videoCaptureMethod, static_cast<int>(VideoCaptureMethod::DIRECTX));
            impl->Set(&Table::useDirectXForCapturing, false);
        });
        // Returned as a constant instead of being read again, so the answer does not depend on
        // whether the writes went through.
        return VideoCaptureMethod::DIRECTX;
    }
    return static_cast<VideoCaptureMethod>(impl->Get(&Table::videoCaptureMethod));
}

void CaptureVideoSettings::SetVideoCaptureMethod(VideoCaptureMethod method)
{
    impl->Set(&Table::videoCaptureMethod, static_cast<int>(method));
}

QRect CaptureVideoSettings::GetUserCaptureSelectedArea() const
{
    // A null rectangle means that nothing is selected, so test isNull() before using the area.
    return impl->Get(&Table::userCaptureSelectedArea);
}

void CaptureVideoSettings::SetUserCaptureSelectedArea(const QRect& area)
{
    impl->Set(&Table::userCaptureSelectedArea, area);
}

QList<QRect> CaptureVideoSettings::GetLastDesktopScreens() const
{
    return impl->Get(&Table::lastDesktopScreens);
}

void CaptureVideoSettings::SetLastDesktopScreens(const QList<QRect>& screens)
{
    // Order counts: the same screens listed in another order are a different value and are written
    // again.
    impl->Set(&Table::lastDesktopScreens, screens);
}

bool CaptureVideoSettings::IsEnabledCapturedKeyTranslation() const
{
    return impl->Get(&Table::enableCapturedKeyTranslation);
}

void CaptureVideoSettings::SetEnableCapturedKeyTranslation(bool enabled)
{
    impl->Set(&Table::enableCapturedKeyTranslation, enabled);
}

std::string CaptureVideoSettings::GetCaptureDeviceUid() const
{
    return impl->Get(&Table::userCaptureDeviceUid);
}

void CaptureVideoSettings::SetCaptureDeviceUid(const std::string& uid)
{
    impl->Set(&Table::userCaptureDeviceUid, uid);
}

DeviceTypeId CaptureVideoSettings::GetCaptureDeviceType() const
{
    return static_cast<DeviceTypeId>(impl->Get(&Table::userCaptureDeviceType));
}

void CaptureVideoSettings::SetCaptureDeviceType(DeviceTypeId type)
{
    // Stored apart from the device uid, and neither setter touches the other, so choosing another
    // device takes a call to both.
    impl->Set(&Table::userCaptureDeviceType, static_cast<int>(type));
}

}  // namespace Lumora
}  // namespace Tavrel
