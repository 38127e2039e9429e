// Building a snapshot (CaptureSettingsController::CreateCaptureSettings)
// against the floor of the reads it makes, made directly: first the calls on
// the settings manager that one snapshot makes, recorded and replayed with
// the same keys and defaults; over the settings file, QSettings::value of the
// same keys on a file of the same content.
//
// Both files and both managers hold what SyncFrom of a full snapshot leaves,
// so that the reads find stored values rather than defaults.

#include "platform/QSettingsManager.h"

#include "BenchSupport.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace LumoraBench;
using Tavrel::App::ISettingsManager;

namespace {

/// Stores a full snapshot into \a manager, through the stores.
void Fill(const std::shared_ptr<ISettingsManager>& manager)
{
    BoundManager bound(manager);
    MakeController()->SyncFrom(Snapshot(true));
}

/// The reads one snapshot makes on \a manager.
std::vector<Call> SnapshotReads(const std::shared_ptr<ISettingsManager>& manager)
{
    auto recorder = std::make_shared<CallRecorder>(manager);
    BoundManager bound(recorder);
    const auto controller = MakeController();
    recorder->Clear();
    benchmark::DoNotOptimize(controller->CreateCaptureSettings());
    return recorder->Reads();
}

void BM_SnapshotMemory(benchmark::State& state)
{
    const auto manager = std::make_shared<Tavrel::App::MemorySettingsManager>();
    Fill(manager);
    BoundManager bound(manager);
    const auto controller = MakeController();
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller->CreateCaptureSettings());
    }
    state.counters["reads"] = static_cast<double>(SnapshotReads(manager).size());
}
BENCHMARK(BM_SnapshotMemory);

void BM_SnapshotMemoryFloorDirectReads(benchmark::State& state)
{
    const auto manager = std::make_shared<Tavrel::App::MemorySettingsManager>();
    Fill(manager);
    const std::vector<Call> reads = SnapshotReads(manager);
    for (auto _ : state) {
        for (const Call& call : reads) {
            Replay(*manager, call);
        }
    }
    state.counters["reads"] = static_cast<double>(reads.size());
}
BENCHMARK(BM_SnapshotMemoryFloorDirectReads);

void BM_SnapshotQSettingsManager(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    Fill(std::make_shared<Tavrel::App::QSettingsManager>(path));
    const auto manager = std::make_shared<Tavrel::App::QSettingsManager>(path);
    BoundManager bound(manager);
    const auto controller = MakeController();
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller->CreateCaptureSettings());
    }
}
BENCHMARK(BM_SnapshotQSettingsManager);

// QSettings reads its file once and answers value() from memory, as a cache
// of the file would; the keys are made once, as a caller of QSettings would.
void BM_SnapshotQSettingsFloorValue(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    std::vector<QString> keys;
    {
        const auto manager = std::make_shared<Tavrel::App::QSettingsManager>(path);
        Fill(manager);
        for (const Call& call : SnapshotReads(manager)) {
            keys.push_back(QString::fromStdString(call.key));
        }
    }
    QSettings settings(path, QSettings::IniFormat);
    for (auto _ : state) {
        for (const QString& key : keys) {
            benchmark::DoNotOptimize(settings.value(key));
        }
    }
    state.counters["reads"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_SnapshotQSettingsFloorValue);

}  // namespace
