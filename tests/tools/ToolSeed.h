#pragma once

// Writes settings into a file through the library in the test's own process,
// the way the application would have left them, before the tool reads them.

#include "controller/CaptureSettingsController.h"
#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <functional>
#include <memory>

/// Builds the controller over \a file, lets \a edit change it and ends it, so
/// that everything is in the file when this returns.
inline void SeedSettings(
    const QString& file,
    const std::function<void(Tavrel::Lumora::CaptureSettingsController&)>& edit)
{
    using namespace Tavrel::Lumora;
    Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(file));
    {
        CaptureSettingsController controller(
            std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
            std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
            std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
            std::make_shared<CapturePresetManager>());
        edit(controller);
    }
    Tavrel::App::SetSettingsManager(nullptr);
}
