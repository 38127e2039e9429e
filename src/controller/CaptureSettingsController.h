#pragma once

#include "LumoraExport.h"
#include "controller/ICaptureSettingsController.h"

#include <memory>

namespace Tavrel {
namespace Lumora {

/// Holds the six stores and the preset manager for its whole life and
/// translates between them and CaptureSettings snapshots. Keeps no copy of
/// any setting: every call reads or writes the stores at that moment.
class LUMORA_EXPORT CaptureSettingsController : public ICaptureSettingsController
{
public:
    /// Throws std::logic_error ("NotNull can not initialized by null", then
    /// the call stack) for the first null argument, in argument order.
    CaptureSettingsController(const std::shared_ptr<CaptureAudioSettings>& audio,
                              const std::shared_ptr<CaptureCursorSettings>& cursor,
                              const std::shared_ptr<CaptureGeneralSettings>& general,
                              const std::shared_ptr<CaptureKeyboardSettings>& keyboard,
                              const std::shared_ptr<CaptureVideoSettings>& video,
                              const std::shared_ptr<CaptureWebCameraSettings>& webCamera,
                              const std::shared_ptr<CapturePresetManager>& presetManager);
    ~CaptureSettingsController() override;

    CaptureSettingsController(const CaptureSettingsController&) = delete;
    CaptureSettingsController& operator=(const CaptureSettingsController&) = delete;

    std::shared_ptr<CaptureAudioSettings> GetAudioSettings() const override;
    std::shared_ptr<CaptureCursorSettings> GetCursorSettings() const override;
    std::shared_ptr<CaptureGeneralSettings> GetGeneralSettings() const override;
    std::shared_ptr<CaptureKeyboardSettings> GetKeyboardSettings() const override;
    std::shared_ptr<CaptureVideoSettings> GetVideoSettings() const override;
    std::shared_ptr<CaptureWebCameraSettings> GetWebCameraSettings() const override;
    std::shared_ptr<CapturePresetManager> GetCapturePresetManager() const override;

    /// Mode MOVIE, scale factor 1.0 and the default series always: no store
    /// holds them. Device ids only while device recording is on; the click
    /// volume goes from percent to a 0..1 scale.
    CaptureSettings CreateCaptureSettings() const override;
    /// Not written back: the mode, the scale factor, the audio record and
    /// the series. The click volume goes back to percent, truncated.
    ///
    /// All or nothing. The whole snapshot is checked first: a value a store
    /// would refuse (a colour with components that are not finite numbers)
    /// throws std::invalid_argument naming the field ("effects.
    /// highlightCursorColor") and the reason, and nothing is written. Where
    /// the settings manager the stores were built with can hold writes, the
    /// snapshot is saved at once; if that save fails the manager's error
    /// (SettingsWriteError for the file-backed manager) passes through, the
    /// stores read as before, and no store signals anything.
    void SyncFrom(const CaptureSettings& settings) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
