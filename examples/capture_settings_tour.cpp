// The capture settings over a settings file, the way an application uses
// them: the file-backed settings manager bound to the application object,
// the stores, the controller's snapshot of them and its validation, an
// edited snapshot written back, and a batch of writes saved at once.
// docs/usage.md quotes it; the tests run it.
//
//   capture_settings_tour
//
// Works on a settings file in a temporary folder, never the user's own.
// Exits 1, naming what differs, when the library does not do what is shown.

#include <Lumora/controller/CaptureSettingsController.h>
#include <Lumora/platform/Application.h>
#include <Lumora/platform/QSettingsManager.h>
#include <Lumora/platform/SettingsBatch.h>
#include <Lumora/presets/CapturePresetManager.h>
#include <Lumora/stores/CaptureAudioSettings.h>
#include <Lumora/stores/CaptureCursorSettings.h>
#include <Lumora/stores/CaptureGeneralSettings.h>
#include <Lumora/stores/CaptureKeyboardSettings.h>
#include <Lumora/stores/CaptureVideoSettings.h>
#include <Lumora/stores/CaptureWebCameraSettings.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <stdexcept>

using namespace Tavrel::Lumora;

namespace {

QTextStream out(stdout);

void expect(bool holds, const char* what)
{
    if (!holds) {
        throw std::runtime_error(std::string("not as expected: ") + what);
    }
}

void tour(const QString& path)
{
    // The settings manager: one INI file. The stores and the preset manager
    // built from here on take it from the application object.
    auto manager = std::make_shared<Tavrel::App::QSettingsManager>(path);
    Tavrel::App::SetSettingsManager(manager);

    // A store reads and writes its settings at once; a setter writes only a
    // change, and the stores that are QObjects then signal it.
    auto video = std::make_shared<CaptureVideoSettings>();
    video->SetFrameRate(25);
    video->SetVideoCodecId(VideoCodecId::MJPEG);

    auto cursor = std::make_shared<CaptureCursorSettings>();
    QObject::connect(
        cursor.get(), &CaptureCursorSettings::CursorHighlightEnabledChanged,
        [](bool enabled) { out << "cursor highlight " << (enabled ? "on" : "off") << "\n"; });
    cursor->SetCursorHighlightEnabled(true);  // stored, then signalled
    cursor->SetCursorHighlightEnabled(true);  // no change: neither stored nor signalled
    expect(video->GetFrameRate() == 25, "the frame rate just stored");

    // The controller holds the six stores and the preset manager.
    CaptureSettingsController controller(std::make_shared<CaptureAudioSettings>(), cursor,
                                         std::make_shared<CaptureGeneralSettings>(),
                                         std::make_shared<CaptureKeyboardSettings>(), video,
                                         std::make_shared<CaptureWebCameraSettings>(),
                                         std::make_shared<CapturePresetManager>());

    // A snapshot of the stores as one value, validated part by part.
    CaptureSettings settings = controller.CreateCaptureSettings();
    const CaptureSettings::Fields invalid =
        settings.FindInvalidFields(CaptureSettings::MOVIE_FIELDS);
    if (invalid.testFlag(CaptureSettings::AREA)) {
        out << "no capture area chosen yet\n";
    }

    // An edited snapshot goes back into the stores.
    settings.area.rect = QRect(0, 0, 1280, 720);
    settings.effects.highlightCursorColor = QColor(255, 215, 0, 192);
    controller.SyncFrom(settings);
    expect(controller.CreateCaptureSettings().IsValid(), "a valid recording once there is an area");
    expect(video->GetUserCaptureSelectedArea() == QRect(0, 0, 1280, 720), "the area written back");

    // Several writes saved together: all of them, or none and an exception.
    {
        Tavrel::App::SettingsBatch batch(*manager);
        video->SetFrameRate(30);
        cursor->SetCursorHighlightSize(24);
        batch.Commit();
    }

    // Another manager on the file, as another process would have, reads
    // what was saved.
    const Tavrel::App::QSettingsManager reader(path);
    expect(reader.GetDouble(CaptureVideoSettings::keyFrameRate, 0) == 30, "the saved frame rate");
    expect(reader.GetInt("highlight_cursor_size", 0) == 24, "the saved highlight size");
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        QTextStream(stderr) << "capture_settings_tour: no temporary folder: "
                            << folder.errorString() << "\n";
        return 1;
    }
    const QString path = folder.filePath(QStringLiteral("Lumora.ini"));
    try {
        tour(path);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "capture_settings_tour: " << e.what() << "\n";
        return 1;
    }

    // The file as a person reads it; values kept as bytes (rectangles,
    // colours, the preset lists) are left out here.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream(stderr) << "capture_settings_tour: cannot read " << path << "\n";
        return 1;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.contains("@ByteArray")) {
            out << line;
        }
    }
    return 0;
}
