// A small application over the whole library, used by tst_EndToEnd:
//
//   e2e_app <settings.ini> edit   change settings and presets, then dump them
//   e2e_app <settings.ini> dump   dump what the settings file holds
//
// The dump is text, one fact per line, so that two processes' views of the
// same file can be compared.

#include "controller/CaptureSettingsController.h"
#include "io/CaptureSettingsIO.h"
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
#include <QDataStream>
#include <QIODevice>
#include <QTextStream>

using namespace Tavrel::Lumora;

namespace {

// Turns settings into one comparable word: the stream operator writes them to a byte array and
// each byte becomes two hex digits. A difference in any streamed field therefore changes the dump,
// while a field the operator leaves out would go unnoticed. Snapshots and presets both go through
// here.
QString streamHex(const CaptureSettings& settings)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << settings;
    return QString::fromLatin1(bytes.toHex());
}

// Prints in a fixed order and with a label on each line, so two dumps of equal state are equal
// text. It takes the controller as const and only calls getters.
void dump(const CaptureSettingsController& controller, QTextStream& out)
{
    const CaptureSettings snapshot = controller.CreateCaptureSettings();
    out << "snapshot " << streamHex(snapshot) << "\n";
    out << "valid " << snapshot.IsValid() << "\n";

    const auto audio = controller.GetAudioSettings();
    out << "audio devices " << audio->GetAudioDeviceUids().join(QLatin1Char('|')) << "\n";
    out << "audio device enabled " << audio->IsAudioDeviceEnabled() << "\n";
    // Enumerations are printed as numbers, so a value without a named enumerator still shows.
    out << "audio quality " << int(audio->GetAudioQuality()) << "\n";
    out << "stream write mode " << int(controller.GetGeneralSettings()->GetStreamsWriteMode())
        << "\n";
    const auto video = controller.GetVideoSettings();
    out << "capture device " << QString::fromStdString(video->GetCaptureDeviceUid()) << " "
        << int(video->GetCaptureDeviceType()) << "\n";
    // The list's order is kept, and an empty list prints no line at all.
    for (const QRect& screen : video->GetLastDesktopScreens()) {
        out << "screen " << screen.x() << "," << screen.y() << " " << screen.width() << "x"
            << screen.height() << "\n";
    }

    const auto presets = controller.GetCapturePresetManager();
    for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        // Restarts for each mode, so the same presets in another order give different lines.
        int position = 0;
        for (const auto& preset : presets->GetAllCapturePresets(mode)) {
            out << "preset " << int(mode) << " " << position++ << " " << preset->name << " "
                << int(preset->modifiers) << " " << streamHex(preset->settings) << "\n";
        }
    }
}

// Changes values along three routes: a whole snapshot through the controller, single setters on
// the stores, and the preset manager.
void edit(CaptureSettingsController& controller)
{
    // Starting from the current snapshot leaves the fields not assigned below as they were.
    CaptureSettings s = controller.CreateCaptureSettings();
    s.area.rect = QRect(100, 50, 1280, 720);
    s.video.codecId = VideoCodecId::MJPEG;
    // 59.94 has no exact binary form, so precision lost in storage would alter the hex.
    s.video.frameRate = 59.94;
    s.video.frameSizeId = FrameSizeId::QUARTER;
    s.effects.typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES;
    s.effects.highlightCursor = true;
    s.effects.highlightCursorColor = QColor(12, 34, 56, 78);
    s.effects.customClickDownSound = QStringLiteral("/sounds/click \u00e9.wav");
    s.effects.volumeClickSound = 0.25f;
    s.webCamera.enabled = true;
    s.webCamera.fps = 30.0;
    // These are the two UTF-8 bytes of one accented letter, as this uid is a byte string.
    s.webCamera.deviceUid = "usb-cam \xc3\xa9";
    s.webCamera.captureResolution = QSize(640, 360);
    // Until this call the changes exist only in the local copy.
    controller.SyncFrom(s);

    const auto audio = controller.GetAudioSettings();
    audio->SetAudioDeviceUids({QStringLiteral("mic-1"), QStringLiteral("mic \u00fc")});
    audio->SetAudioDeviceEnabled(true);
    audio->SetAudioQuality(Tavrel::AudIO::AudioQuality::AQ_48_STEREO_16BIT);
    controller.GetGeneralSettings()->SetStreamsWriteMode(
        static_cast<CaptureGeneralSettings::StreamsWriteMode>(3));
    controller.GetVideoSettings()->SetCaptureDeviceUid("display-2");
    controller.GetVideoSettings()->SetCaptureDeviceType(static_cast<DeviceTypeId>(4));
    // Two screens side by side: the second starts at x 1920, where the first ends, and dumps as
    // "screen 1920,0 2560x1440".
    controller.GetVideoSettings()->SetLastDesktopScreens(
        {QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)});

    const auto presets = controller.GetCapturePresetManager();
    // A copy is modified, so the manager's own fullscreen preset stays as it is. The returned
    // pointer is dereferenced and must not be null.
    auto chosen =
        std::make_shared<CapturePreset>(*presets->GetFullscreenCapturePreset(CaptureMode::MOVIE));
    chosen->ModifyArea(QRect(0, 0, 800, 600));
    presets->MarkCapturePresetAsLast(chosen);

    auto mine = std::make_shared<CapturePreset>(QStringLiteral("My burst \u2013 5 shots"));
    mine->settings.mode = CaptureMode::IMAGE;
    mine->settings.sequence.quantity = 5;
    mine->settings.sequence.seconds = Tavrel::Time::Seconds(2);
    mine->modifiers = CapturePreset::SELECT_REGION;
    presets->AddCapturePreset(mine);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Buffered: the text is flushed at the latest when this is destroyed on leaving main.
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // The size is tested first, so args[2] is read only when it exists.
    if (args.size() != 3 ||
        (args[2] != QLatin1String("edit") && args[2] != QLatin1String("dump"))) {
        QTextStream(stderr) << "usage: e2e_app <settings.ini> edit|dump\n";
        return 2;
    }

    // The stores are constructed without arguments, so the manager for the given file is installed
    // before them.
    Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(args[1]));
    CaptureSettingsController controller(
        std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
        std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
        std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
        std::make_shared<CapturePresetManager>());

    if (args[2] == QLatin1String("edit")) {
        edit(controller);
    }
    // Runs after an edit too, giving the writing process's view to compare with a later process's.
    dump(controller, out);
    return 0;
}
