// Capture presets, the way an application uses them: the preset manager's
// lists per capture mode, a user preset added and marked as the one to
// repeat, what a new manager (as at the next start) restores, and removal.
// docs/usage.md quotes it; the tests run it.
//
//   presets_tour
//
// Works on a settings file in a temporary folder, never the user's own.
// Exits 1, naming what differs, when the library does not do what is shown.

#include <Lumora/model/CapturePreset.h>
#include <Lumora/platform/Application.h>
#include <Lumora/platform/QSettingsManager.h>
#include <Lumora/presets/CapturePresetManager.h>

#include <QCoreApplication>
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
    Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(path));

    {
        // The standard presets come first in each mode's list, then the
        // user's, in the order they were added.
        CapturePresetManager presets;
        for (const auto& preset : presets.GetAllCapturePresets(CaptureMode::MOVIE)) {
            out << "MOVIE preset: " << preset->name << "\n";
        }

        // A preset is a name, a whole CaptureSettings and modifiers that
        // leave parts to be chosen when it is used.
        auto whole = std::make_shared<CapturePreset>(QStringLiteral("Whole screen at 60 fps"));
        whole->settings.mode = CaptureMode::MOVIE;
        whole->settings.video.frameRate = 60;
        whole->modifiers = CapturePreset::SELECT_FULLSCREEN;
        expect(whole->IsValid(), "a usable preset, its area chosen at use");

        QObject::connect(
            &presets, &CapturePresetManager::PresetAdded,
            [](const SharedPtr<CapturePreset>& added) { out << "added " << added->name << "\n"; });
        presets.AddCapturePreset(whole);         // stored, then signalled
        presets.MarkCapturePresetAsLast(whole);  // "repeat last" becomes a copy of it
    }

    // At the next start the user's preset is back, after the standard ones.
    CapturePresetManager restarted;
    const auto movie = restarted.GetAllCapturePresets(CaptureMode::MOVIE);
    expect(movie.last()->name == QLatin1String("Whole screen at 60 fps"), "the restored preset");
    expect(restarted.GetLastCapturePreset(CaptureMode::MOVIE)->settings.video.frameRate == 60,
           "the preset to repeat");

    // User presets can be removed; the standard ones stay.
    restarted.RemoveCapturePreset(movie.last());
    restarted.RemoveCapturePreset(restarted.GetFullscreenCapturePreset(CaptureMode::MOVIE));
    expect(restarted.GetAllCapturePresets(CaptureMode::MOVIE).size() == movie.size() - 1,
           "only the user preset removed");
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        QTextStream(stderr) << "presets_tour: no temporary folder: " << folder.errorString()
                            << "\n";
        return 1;
    }
    try {
        tour(folder.filePath(QStringLiteral("Lumora.ini")));
    } catch (const std::exception& e) {
        QTextStream(stderr) << "presets_tour: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
