// The documented include form: the library's headers under <Lumora/...>.
#include <Lumora/LumoraCaptureSettings.h>
#include <Lumora/LumoraExport.h>
#include <Lumora/model/CaptureSettings.h>
#include <Lumora/platform/SettingsManager.h>
#include <Lumora/stores/CaptureGeneralSettings.h>

#include <QCoreApplication>

#include <cstdio>

// Declared by hand and resolved at link time, so both include forms end up in one executable.
int DeprecatedIncludesStreamWriteMode();

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::MemorySettingsManager>());

    Tavrel::Lumora::CaptureGeneralSettings general;
    // The other translation unit reads the mode through a CaptureGeneralSettings of its own, so
    // the 2 has to travel through the shared settings manager and not through this object.
    general.SetStreamsWriteMode(
        static_cast<Tavrel::Lumora::CaptureGeneralSettings::StreamsWriteMode>(2));
    const Tavrel::Lumora::CaptureSettings settings;
    std::printf("mode %d, stream write mode %d\n", static_cast<int>(settings.mode),
                static_cast<int>(general.GetStreamsWriteMode()));
    // Both failures exit with 1; the message on stderr tells this one apart.
    if (DeprecatedIncludesStreamWriteMode() != 2) {
        std::fprintf(
            stderr,
            "the code built with the deprecated include form reads another stream write mode\n");
        return 1;
    }
    return general.GetStreamsWriteMode() ==
                   static_cast<Tavrel::Lumora::CaptureGeneralSettings::StreamsWriteMode>(2)
               ? 0
               : 1;
}
