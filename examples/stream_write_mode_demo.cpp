// Stores the stream write mode in a settings file and reads it back, the way
// the application does: an application object holding a file-backed settings
// manager, and the general settings store over it.
//
//   stream_write_mode_demo <settings.ini>          print the stored mode
//   stream_write_mode_demo <settings.ini> <mode>   store <mode>, then print it

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "stores/CaptureGeneralSettings.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: stream_write_mode_demo <settings.ini> [mode]\n";
        return 2;
    }

    try {
        Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(args[1]));
        Tavrel::Lumora::CaptureGeneralSettings general;
        using Mode = Tavrel::Lumora::CaptureGeneralSettings::StreamsWriteMode;

        if (args.size() == 3) {
            bool ok = false;
            const int mode = args[2].toInt(&ok);
            if (!ok) {
                err << "stream_write_mode_demo: mode must be a whole number, got \"" << args[2]
                    << "\"\n";
                return 2;
            }
            general.SetStreamsWriteMode(static_cast<Mode>(mode));
        }
        out << "capture/stream_write_mode = " << static_cast<int>(general.GetStreamsWriteMode())
            << " (" << args[1] << ")\n";
    } catch (const std::exception& e) {
        err << "stream_write_mode_demo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
