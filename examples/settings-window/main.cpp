// The reference settings window: every capture setting with an editor, the
// presets of each capture mode, reset to default, and what another program
// stores shown as it is stored.
//
//   settings-window [--file PATH]
//   settings-window --screenshot FILE
//
// Without --file it opens the file lumora-settings uses: $LUMORA_SETTINGS_FILE,
// else Lumora/Lumora.ini in the user's configuration folder. --screenshot
// shows the window over a settings file in a temporary folder, saves a PNG
// of it to FILE and exits (run it with QT_QPA_PLATFORM=offscreen to keep it
// off the screen); it exits 1 naming the file when that fails.

#include "SettingsWindow.h"

#include <Lumora/controller/CaptureSettingsController.h>
#include <Lumora/platform/Application.h>
#include <Lumora/platform/QSettingsManager.h>
#include <Lumora/presets/CapturePresetManager.h>
#include <Lumora/stores/CaptureAudioSettings.h>
#include <Lumora/stores/CaptureCursorSettings.h>
#include <Lumora/stores/CaptureGeneralSettings.h>
#include <Lumora/stores/CaptureKeyboardSettings.h>
#include <Lumora/stores/CaptureVideoSettings.h>
#include <Lumora/stores/CaptureWebCameraSettings.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <exception>
#include <memory>

using namespace Tavrel::Lumora;

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << "settings-window: " << message << "\n";
    return 1;
}

QString chosenFile(const QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("file"))) {
        return parser.value(QStringLiteral("file"));
    }
    const QString fromEnvironment = qEnvironmentVariable("LUMORA_SETTINGS_FILE");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Lumora/Lumora.ini"));
}

// The options the parser did not know that QApplication does not take
// either (Qt documents those of QGuiApplication and QApplication).
QStringList unknownToBoth(const QCommandLineParser& parser)
{
    static const QStringList applicationOptions{
        QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"),
        QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
        QStringLiteral("reverse"),       QStringLiteral("session"),
        QStringLiteral("display"),       QStringLiteral("geometry"),
        QStringLiteral("style"),         QStringLiteral("stylesheet"),
        QStringLiteral("widgetcount"),
    };
    QStringList unknown;
    for (const QString& name : parser.unknownOptionNames()) {
        if (!applicationOptions.contains(name)) {
            unknown.append(name);
        }
    }
    return unknown;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The capture settings in a window."));
    // -platform, -style: single-dash words, as QApplication reads them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption(QCommandLineOption(QStringLiteral("file"),
                                        QStringLiteral("The settings file to show and edit."),
                                        QStringLiteral("PATH")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a PNG of the window over a temporary settings file, then exit."),
        QStringLiteral("FILE")));
    // The command line is read before the window system is needed, so that
    // --help and a usage error work without a display. An option this parser
    // does not know may be one of QApplication's own (-platform, -style):
    // the command line is judged again once QApplication has taken those out.
    const auto usageError = [](const QString& message) {
        QTextStream(stderr) << "settings-window: " << message << "\n"
                            << "Try 'settings-window --help'.\n";
        return 2;
    };
    {
        const QCoreApplication commandLine(argc, argv);
        const bool parsed = parser.parse(QCoreApplication::arguments());
        if (parser.isSet(help)) {
            QTextStream(stdout) << parser.helpText();
            return 0;
        }
        const QStringList unknown = unknownToBoth(parser);
        if (!unknown.isEmpty()) {
            return usageError(QStringLiteral("unknown option: %1").arg(unknown.join(", ")));
        }
        if (!parsed && parser.unknownOptionNames().isEmpty()) {
            return usageError(parser.errorText());
        }
    }
    QApplication app(argc, argv);
    if (!parser.parse(QCoreApplication::arguments())) {
        return usageError(parser.errorText());
    }

    const bool shooting = parser.isSet(QStringLiteral("screenshot"));
    const QString screenshot = parser.value(QStringLiteral("screenshot"));
    if (shooting && screenshot.isEmpty()) {
        return fail(QStringLiteral("--screenshot needs a file"));
    }
    if (parser.isSet(QStringLiteral("file")) && parser.value(QStringLiteral("file")).isEmpty()) {
        return fail(QStringLiteral("--file needs a path"));
    }
    // A screenshot shows a new settings file, never the user's own.
    std::unique_ptr<QTemporaryDir> folder;
    if (shooting) {
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid()) {
            return fail(QStringLiteral("no temporary folder for %1: %2")
                            .arg(screenshot, folder->errorString()));
        }
    }
    const QString path =
        shooting ? folder->filePath(QStringLiteral("Lumora.ini")) : chosenFile(parser);
    try {
        Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(path));
        const CaptureSettingsController controller(
            std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
            std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
            std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
            std::make_shared<CapturePresetManager>());
        SettingsWindow window(controller);
        if (shooting) {
            const QString problem = SettingsWindow::SaveScreenshot(window, screenshot);
            return problem.isEmpty() ? 0 : fail(problem);
        }
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        return fail(path + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}
