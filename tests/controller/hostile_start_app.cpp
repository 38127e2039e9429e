// The application's start over a settings file it cannot write, used by
// tst_HostileStart:
//
//   hostile_start_app <settings.ini> [--file-size-limit <bytes>]
//
// With --file-size-limit, files it writes may grow to <bytes> only (SIGXFSZ
// ignored), as on a full disk. It builds the six stores, a preset manager and
// the controller, takes a snapshot, and prints what it read, one fact per
// line, then "ready". It then waits for a line on its standard input (the
// test clears the fault meanwhile), lifts its file-size limit, saves one
// value of its own and prints "saved". Whatever throws is printed as
// "threw <what>" and ends it with exit code 3.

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

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include <sys/resource.h>

using namespace Tavrel::Lumora;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QLatin1String("--file-size-limit"))) {
        std::fprintf(stderr,
                     "usage: hostile_start_app <settings.ini> [--file-size-limit <bytes>]\n");
        return 2;
    }
    if (args.size() == 4) {
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit: the process lifts it itself once the test
        // says the fault is gone.
        const rlimit limit{rlim_t(args[3].toLongLong()), RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 2;
        }
    }
    CaptureUtilities utilities;
    utilities.isAccessibilityEventsAccessGranted = [] { return true; };
    utilities.requestAccessibilityEventsAccess = [](AccessibilityType) {};
    SetCaptureUtilities(utilities);

    QTextStream out(stdout);
    try {
        const auto manager = std::make_shared<Tavrel::App::QSettingsManager>(args[1]);
        manager->SetLockTimeout(std::chrono::milliseconds(100));
        Tavrel::App::SetSettingsManager(manager);
        CaptureSettingsController controller(
            std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
            std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
            std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
            std::make_shared<CapturePresetManager>());

        const CaptureSettings snapshot = controller.CreateCaptureSettings();
        out << "method " << int(snapshot.video.videoCaptureMethod) << "\n";
        out << "keystrokes " << int(snapshot.effects.typeRecordKeystrokes) << "\n";
        out << "sounds " << controller.GetCursorSettings()->GetCustomClickDownSoundList().join('|')
            << "\n";
        // A reload or a timer of the manager runs here too.
        QCoreApplication::processEvents();
        out << "ready" << Qt::endl;

        std::string line;
        std::getline(std::cin, line);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        controller.GetGeneralSettings()->SetStreamsWriteMode(
            static_cast<CaptureGeneralSettings::StreamsWriteMode>(2));
        out << "saved" << Qt::endl;
    } catch (const std::exception& error) {
        out << "threw " << error.what() << Qt::endl;
        return 3;
    }
    return 0;
}
