// Writing one edited snapshot back (CaptureSettingsController::SyncFrom, 23
// settings), against the floor of the same writes made directly: over the
// memory manager the 23 setter calls SyncFrom makes on it, recorded and
// replayed; over the settings file bare QSettings, 23 setValue calls of the
// same keys and one sync(). Every run changes every value on each iteration,
// so that all of them really write.

#include "platform/QSettingsManager.h"

#include "BenchSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Tavrel::Lumora;
using namespace LumoraBench;

namespace {

void BM_SyncFromQSettingsManager(benchmark::State& state)
{
    QTemporaryDir dir;
    BoundManager bound(
        std::make_shared<Tavrel::App::QSettingsManager>(dir.filePath(QStringLiteral("s.ini"))));
    const auto controller = MakeController();
    const CaptureSettings snapshots[2] = {Snapshot(false), Snapshot(true)};
    bool odd = false;
    for (auto _ : state) {
        controller->SyncFrom(snapshots[odd = !odd]);
    }
}
BENCHMARK(BM_SyncFromQSettingsManager)->UseRealTime();

// The floor: the same 23 keys through QSettings, saved once, in a file that
// holds what the application's file holds (every store setting and both
// preset lists), since every save rewrites the whole file.
void BM_SyncFromFloorQSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        BoundManager bound(std::make_shared<Tavrel::App::QSettingsManager>(path));
        MakeController()->SyncFrom(Snapshot(true));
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

void BM_SyncFromMemory(benchmark::State& state)
{
    BoundManager bound(std::make_shared<Tavrel::App::MemorySettingsManager>());
    const auto controller = MakeController();
    const CaptureSettings snapshots[2] = {Snapshot(false), Snapshot(true)};
    bool odd = false;
    for (auto _ : state) {
        controller->SyncFrom(snapshots[odd = !odd]);
    }
}
BENCHMARK(BM_SyncFromMemory);

// The floor: the setter calls SyncFrom makes on the manager for each of the
// two snapshots, made directly, alternating as above.
void BM_SyncFromMemoryFloorDirectWrites(benchmark::State& state)
{
    const auto manager = std::make_shared<Tavrel::App::MemorySettingsManager>();
    std::vector<Call> writes[2];
    {
        auto recorder = std::make_shared<CallRecorder>(manager);
        BoundManager bound(recorder);
        const auto controller = MakeController();
        controller->SyncFrom(Snapshot(true));
        for (const bool odd : {false, true}) {
            recorder->Clear();
            controller->SyncFrom(Snapshot(odd));
            writes[odd] = recorder->Writes();
        }
    }
    bool odd = false;
    for (auto _ : state) {
        for (const Call& call : writes[odd = !odd]) {
            Replay(*manager, call);
        }
    }
    state.counters["writes"] = static_cast<double>(writes[0].size());
}
BENCHMARK(BM_SyncFromMemoryFloorDirectWrites);

}  // namespace
