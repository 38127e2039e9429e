#pragma once

#include "LumoraExport.h"
#include "model/CaptureSettings.h"
#include "stores/StoresFwd.h"

#include <memory>

namespace Tavrel {
namespace Lumora {

class CapturePresetManager;

/// The one object through which the application reaches the persistent
/// capture settings: the six stores, the preset manager, and snapshots of
/// the stores as one CaptureSettings value.
class LUMORA_EXPORT ICaptureSettingsController
{
public:
    virtual ~ICaptureSettingsController();

    /// Never null.
    virtual std::shared_ptr<CaptureAudioSettings> GetAudioSettings() const = 0;
    virtual std::shared_ptr<CaptureCursorSettings> GetCursorSettings() const = 0;
    virtual std::shared_ptr<CaptureGeneralSettings> GetGeneralSettings() const = 0;
    virtual std::shared_ptr<CaptureKeyboardSettings> GetKeyboardSettings() const = 0;
    virtual std::shared_ptr<CaptureVideoSettings> GetVideoSettings() const = 0;
    virtual std::shared_ptr<CaptureWebCameraSettings> GetWebCameraSettings() const = 0;
    virtual std::shared_ptr<CapturePresetManager> GetCapturePresetManager() const = 0;

    /// A new snapshot read from the stores now. Not validated.
    virtual CaptureSettings CreateCaptureSettings() const = 0;
    /// Writes the area, video, keyboard, cursor and web camera parts of
    /// \a settings into the stores; each store keeps its own rules.
    virtual void SyncFrom(const CaptureSettings& settings) = 0;
};

}  // namespace Lumora
}  // namespace Tavrel
