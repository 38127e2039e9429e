#pragma once

#include "LumoraExport.h"
#include "model/PIPWebCamPos.h"
#include "model/StdStringMetaType.h"
#include "stores/StoresFwd.h"

#include <QObject>
#include <QSize>

#include <memory>
#include <string>

namespace Tavrel {
namespace Lumora {

/// The web-camera overlay of a capture: whether it is on, which camera, its
/// frame rate and output size, and where and how large the picture-in-picture
/// window is. Reads and writes go straight to the application's settings
/// manager; setters write only on a real change, and only the camera and the
/// on/off state are announced. Nothing is validated.
class LUMORA_EXPORT CaptureWebCameraSettings : public QObject
{
    Q_OBJECT

public:
    /// Takes the settings manager from the running application object.
    /// Throws std::logic_error ("NotNull can not initialized by null ...")
    /// when there is none.
    CaptureWebCameraSettings();
    ~CaptureWebCameraSettings() override;

    /// UTF-8; empty when no camera is chosen.
    std::string GetWebCameraUid() const;
    void SetWebCameraUid(const std::string& uid);

    /// Frames per second.
    double GetFrameRate() const;
    void SetFrameRate(double frameRate);

    QSize GetOutputFrameSize() const;
    void SetOutputFrameSize(const QSize& size);

    /// A stored number outside PIPWebCamPos is returned as it is.
    PIPWebCamPos GetWebCameraPosition() const;
    void SetCameraPosition(PIPWebCamPos position);

    /// Not interpreted here; captures read it as a percentage.
    int GetResultPiPSize() const;
    void SetResultPiPSize(int size);

    bool IsWebCameraEnabled() const;
    void SetWebCameraEnabled(bool enabled);

signals:
    /// Declared with the meta-type name "std::string"; register it with
    /// qRegisterMetaType<std::string>("std::string") for queued connections.
    void CurrentDeviceChanged(std::string newDeviceUid);
    void WebCameraStateChanged(bool enabled);

    LUMORA_STORE_PRIVATE_PART
};

}  // namespace Lumora
}  // namespace Tavrel
