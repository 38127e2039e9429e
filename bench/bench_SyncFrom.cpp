// Writing one edited snapshot back (CaptureSettingsController::SyncFrom, 23
// settings) to the settings file, against the floor of doing the same with
// bare QSettings: 23 setValue calls of the same keys and one sync(). Both
// runs change every value on each iteration, so that both really save.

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

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Tavrel::Lumora;

namespace {

// Stores and the preset manager find the settings manager on the
// application object, which must outlive every benchmark.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "lumora_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// Two snapshots that differ in every field SyncFrom writes.
CaptureSettings snapshot(bool odd)
{
    CaptureSettings settings;
    settings.area.rect = odd ? QRect(1, 2, 300, 200) : QRect(5, 6, 640, 480);
    settings.video.codecId = odd ? VideoCodecId::H264 : VideoCodecId::MJPEG;
    settings.video.frameRate = odd ? 25.0 : 30.0;
    settings.video.frameSizeId = odd ? FrameSizeId::ORIGIN : FrameSizeId::HALF;
    settings.video.videoCaptureMethod =
        odd ? VideoCaptureMethod::DEFAULT : VideoCaptureMethod::DIRECTX;
    settings.effects.translationRecordKeystrokes = odd;
    settings.effects.showCursor = odd;
    settings.effects.highlightCursor = !odd;
    settings.effects.highlightCursorSize = odd ? 40 : 60;
    settings.effects.highlightCursorColor = odd ? QColor(1, 2, 3) : QColor(4, 5, 6);
    settings.effects.highlightClicks = odd;
    settings.effects.highlightClicksColorLeft = odd ? QColor(7, 8, 9) : QColor(10, 11, 12);
    settings.effects.highlightClicksColorRight = odd ? QColor(13, 14, 15) : QColor(16, 17, 18);
    settings.effects.useClickSounds = odd;
    settings.effects.customClickDownSound = odd ? QStringLiteral("a.wav") : QStringLiteral("b.wav");
    settings.effects.volumeClickSound = odd ? 0.5 : 0.75;
    settings.webCamera.enabled = odd;
    settings.webCamera.fps = odd ? 15.0 : 30.0;
    settings.webCamera.deviceUid = odd ? "cam-1" : "cam-2";
    settings.webCamera.cameraPosition = odd ? PIPWebCamPos::TOP_LEFT : PIPWebCamPos::BOTTOM_RIGHT;
    settings.webCamera.PiPProcentSize = odd ? 20 : 30;
    settings.webCamera.captureResolution = odd ? QSize(320, 240) : QSize(640, 480);
    return settings;
}

void BM_SyncFromQSettingsManager(benchmark::State& state)
{
    ensureApplication();
    QTemporaryDir dir;
    Tavrel::App::SetSettingsManager(
        std::make_shared<Tavrel::App::QSettingsManager>(dir.filePath(QStringLiteral("s.ini"))));
    CaptureSettingsController controller(
        std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
        std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
        std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
        std::make_shared<CapturePresetManager>());
    const CaptureSettings snapshots[2] = {snapshot(false), snapshot(true)};
    bool odd = false;
    for (auto _ : state) {
        controller.SyncFrom(snapshots[odd = !odd]);
    }
    Tavrel::App::SetSettingsManager(nullptr);
}
BENCHMARK(BM_SyncFromQSettingsManager)->UseRealTime();

// The floor: the same 23 keys through QSettings, saved once, in a file that
// holds what the application's file holds (every store setting and both
// preset lists), since every save rewrites the whole file.
void BM_SyncFromFloorQSettings(benchmark::State& state)
{
    ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(path));
        CaptureSettingsController controller(
            std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
            std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
            std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
            std::make_shared<CapturePresetManager>());
        controller.SyncFrom(snapshot(true));
        Tavrel::App::SetSettingsManager(nullptr);
    }
    QSettings settings(path, QSettings::IniFormat);
    QStringList keys = settings.allKeys();
    keys.removeAll(QStringLiteral("movie_capture_presets"));
    keys.removeAll(QStringLiteral("image_capture_presets"));
    keys = keys.mid(0, 23);
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (const QString& key : keys) {
            settings.setValue(key, value);
        }
        settings.sync();
    }
}
BENCHMARK(BM_SyncFromFloorQSettings)->UseRealTime();

}  // namespace
