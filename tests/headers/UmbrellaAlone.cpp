// Of the library, only the umbrella header: a class of every layer must be
// usable through it.
#include <Lumora/LumoraCaptureSettings.h>

namespace L = Tavrel::Lumora;

// Builds the controller over a settings manager in memory, writes a
// snapshot back through it, reads it again and carries it through the
// variant-map form. The reason of the first step that fails, or null.
const char* UseEveryLayer()
{
    // platform/ and core/
    const Tavrel::NotNull<std::shared_ptr<Tavrel::App::ISettingsManager>> manager(
        std::make_shared<Tavrel::App::MemorySettingsManager>());
    if (!Tavrel::App::SetSettingsManager(manager.get()))
        return "SetSettingsManager bound nothing (no application object?)";

    // stores/, presets/ and controller/
    const auto video = std::make_shared<L::CaptureVideoSettings>();
    L::CaptureSettingsController controller(std::make_shared<L::CaptureAudioSettings>(),
                                            std::make_shared<L::CaptureCursorSettings>(),
                                            std::make_shared<L::CaptureGeneralSettings>(),
                                            std::make_shared<L::CaptureKeyboardSettings>(), video,
                                            std::make_shared<L::CaptureWebCameraSettings>(),
                                            std::make_shared<L::CapturePresetManager>());

    // model/
    L::CaptureSettings settings = controller.CreateCaptureSettings();
    settings.video.frameRate = 24.0;
    controller.SyncFrom(settings);
    if (video->GetFrameRate() != 24.0)
        return "the frame rate written through the controller does not read back from the video "
               "store";
    const L::CaptureSettings again = controller.CreateCaptureSettings();
    if (!(again == settings))
        return "the snapshot read back differs from the one written";

    // io/
    if (!(L::CaptureSettingsFromQVariantMap(L::ToQVariantMap(again), L::CaptureSettings()) ==
          again))
        return "the snapshot does not come back from its variant-map form";
    if (controller.GetCapturePresetManager()->GetAllCapturePresets(L::CaptureMode::MOVIE).isEmpty())
        return "the preset manager holds no movie presets";
    return nullptr;
}
