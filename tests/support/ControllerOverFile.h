#pragma once

// A controller over all six stores and a preset manager, on the file-backed
// settings manager of a fresh file in a temporary folder, bound to the
// application while the fixture lives. Keystroke capture counts as granted,
// so that every keyboard setting can be stored.

#include "controller/CaptureSettingsController.h"
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

/// A controller over new stores and a new preset manager, all over the
/// settings manager bound to the application now.
inline std::unique_ptr<Tavrel::Lumora::CaptureSettingsController> NewCaptureSettingsController()
{
    using namespace Tavrel::Lumora;
    return std::make_unique<CaptureSettingsController>(
        std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
        std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
        std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
        std::make_shared<CapturePresetManager>());
}

struct ControllerOverFile
{
    ControllerOverFile()
    {
        using namespace Tavrel::Lumora;
        CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [] { return true; };
        SetCaptureUtilities(utilities);
        path = dir.filePath(QStringLiteral("lumora.ini"));
        manager = std::make_shared<Tavrel::App::QSettingsManager>(path);
        bound = Tavrel::App::SetSettingsManager(manager);
        controller = NewCaptureSettingsController();
    }

    ~ControllerOverFile()
    {
        controller.reset();
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
        Tavrel::Lumora::SetCaptureUtilities({});
    }

    ControllerOverFile(const ControllerOverFile&) = delete;
    ControllerOverFile& operator=(const ControllerOverFile&) = delete;

    bool IsReady() const { return dir.isValid() && bound; }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Tavrel::App::QSettingsManager> manager;
    std::unique_ptr<Tavrel::Lumora::CaptureSettingsController> controller;
    bool bound = false;
};
