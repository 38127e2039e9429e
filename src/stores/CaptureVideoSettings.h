#pragma once

#include "LumoraExport.h"
#include "model/DeviceTypeId.h"
#include "model/FrameSizeId.h"
#include "model/VideoCaptureMethod.h"
#include "model/VideoCodecId.h"
#include "stores/StoresFwd.h"

#include <QList>
#include <QRect>

#include <memory>
#include <string>

namespace Tavrel {
namespace Lumora {

/// The video choices of a capture (codec, frame rate, frame size, capture
/// method), the area the user selected, the last desktop screens, the chosen
/// capture device and two switches. Reads and writes go straight to the
/// application's settings manager; setters write only on a real change.
/// Stored numbers outside an enumeration are returned as they are.
class LUMORA_EXPORT CaptureVideoSettings
{
public:
    /// Other code may address these three settings directly under these keys.
    static const std::string keyVideoCodecId;
    static const std::string keyFrameRate;
    static const std::string keyFrameSize;
    static constexpr VideoCodecId defaultVideoCodecId = VideoCodecId::H264;
    static constexpr double defaultFrameRate = 30.0;
    static constexpr FrameSizeId defaultFrameSize = FrameSizeId::ORIGIN;

    /// Takes the settings manager from the running application object and
    /// asks the operating-system version once, for the default of
    /// IsDesktopCompositionNeedDisabled. Throws std::logic_error ("NotNull can
    /// not initialized by null ...") when there is no settings manager.
    CaptureVideoSettings();
    ~CaptureVideoSettings();

    CaptureVideoSettings(const CaptureVideoSettings&) = delete;
    CaptureVideoSettings& operator=(const CaptureVideoSettings&) = delete;

    VideoCodecId GetVideoCodecId() const;
    void SetVideoCodecId(VideoCodecId codec);

    /// Frames per second.
    double GetFrameRate() const;
    void SetFrameRate(double frameRate);

    FrameSizeId GetFrameSizeId() const;
    void SetFrameSizeId(FrameSizeId frameSize);

    /// Unless stored, true only on Windows Vista and 7, where desktop
    /// composition slows screen grabbing down.
    bool IsDesktopCompositionNeedDisabled() const;
    void SetDesktopCompositionNeedDisabled(bool disabled);

    /// Not const: while the method is DEFAULT, a stored "use DirectX" choice
    /// of older versions is carried over into DIRECTX once, and then cleared.
    VideoCaptureMethod GetVideoCaptureMethod();
    void SetVideoCaptureMethod(VideoCaptureMethod method);

    QRect GetUserCaptureSelectedArea() const;
    void SetUserCaptureSelectedArea(const QRect& area);

    /// In the order they were given.
    QList<QRect> GetLastDesktopScreens() const;
    void SetLastDesktopScreens(const QList<QRect>& screens);

    bool IsEnabledCapturedKeyTranslation() const;
    void SetEnableCapturedKeyTranslation(bool enabled);

    /// UTF-8.
    std::string GetCaptureDeviceUid() const;
    void SetCaptureDeviceUid(const std::string& uid);

    DeviceTypeId GetCaptureDeviceType() const;
    void SetCaptureDeviceType(DeviceTypeId type);

    LUMORA_STORE_PRIVATE_PART
};

}  // namespace Lumora
}  // namespace Tavrel
