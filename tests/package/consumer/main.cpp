/*
 * Stores a stream write mode of 2 through one settings object and returns 0 when it reads back as
 * 2, which shows that the library's headers and binary work from a separate program.
 */
#include <LumoraCaptureSettings.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Put in place before any settings object exists, so the values live in memory.
    Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::MemorySettingsManager>());

    Tavrel::Lumora::CaptureGeneralSettings general;
    general.SetStreamsWriteMode(static_cast<Tavrel::Lumora::CaptureGeneralSettings::StreamsWriteMode>(2));
    const Tavrel::Lumora::CaptureSettings settings;
    std::printf("mode %d, stream write mode %d\n", static_cast<int>(settings.mode),
                static_cast<int>(general.GetStreamsWriteMode()));
    return general.GetStreamsWriteMode() ==
                   static_cast<Tavrel::Lumora::CaptureGeneralSettings::StreamsWriteMode>(2)
               ? 0
               : 1;
}
