// An application instance for tst_PresetSharingProcesses: a preset manager
// on the settings file, in a process of its own.
//
//   PresetSharingChild add <ini> <folder> <name> <count> <peers>
//       opens a preset manager on <ini>, creates <folder>/<name>.ready and
//       waits for <folder>/go; then adds <count> MOVIE presets "<name> 0",
//       "<name> 1", ..., taking over what the others store in between;
//       creates <folder>/<name>.done and waits for <peers> such files; then
//       waits until its list holds what the file holds. Prints
//       "removed-own <n>" (how often PresetRemoved named one of the presets
//       it added) and a line "preset <name>" per user preset it holds.
//       Exit code 2 when a wait runs out.

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CapturePresetManager;
using Tavrel::Lumora::CapturePresetStorage;

namespace {

/// Runs the event loop until \a done holds, at most 30 seconds.
bool WaitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

QStringList SortedUserNames(const QVector<std::shared_ptr<CapturePreset>>& presets)
{
    QStringList names;
    for (int i = 3; i < presets.size(); ++i) {
        names.append(presets[i]->name);
    }
    names.sort();
    return names;
}

void Touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

int Add(const QString& ini, const QString& folder, const QString& name, int count, int peers)
{
    Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(ini));
    CapturePresetManager manager;
    QSet<CapturePreset*> mine;
    int removedOwn = 0;
    QObject::connect(&manager, &CapturePresetManager::PresetRemoved,
                     [&](const std::shared_ptr<CapturePreset>& preset) {
                         removedOwn += mine.contains(preset.get()) ? 1 : 0;
                     });

    Touch(folder + QLatin1Char('/') + name + QStringLiteral(".ready"));
    if (!WaitFor([&] { return QFile::exists(folder + QStringLiteral("/go")); })) {
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        auto preset = std::make_shared<CapturePreset>(name + QLatin1Char(' ') + QString::number(i));
        preset->settings.mode = CaptureMode::MOVIE;
        preset->modifiers = CapturePreset::SELECT_REGION;
        mine.insert(preset.get());
        manager.AddCapturePreset(preset);
        QCoreApplication::processEvents();
    }
    Touch(folder + QLatin1Char('/') + name + QStringLiteral(".done"));

    const QStringList doneFilter{QStringLiteral("*.done")};
    const bool settled =
        WaitFor([&] { return QDir(folder).entryList(doneFilter).size() >= peers; }) && WaitFor([&] {
            const Tavrel::App::QSettingsManager file(ini);
            return SortedUserNames(manager.GetAllCapturePresets(CaptureMode::MOVIE)) ==
                   SortedUserNames(CapturePresetStorage::Read(file, CaptureMode::MOVIE).presets);
        });

    std::printf("removed-own %d\n", removedOwn);
    for (const auto& preset : manager.GetAllCapturePresets(CaptureMode::MOVIE).mid(3)) {
        std::printf("preset %s\n", qUtf8Printable(preset->name));
    }
    std::fflush(stdout);
    return settled ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 7 && args[1] == QLatin1String("add")) {
        return Add(args[2], args[3], args[4], args[5].toInt(), args[6].toInt());
    }
    std::fprintf(stderr, "usage: PresetSharingChild add <ini> <folder> <name> <count> <peers>\n");
    return 1;
}
