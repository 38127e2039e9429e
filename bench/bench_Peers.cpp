// Saving, starting and shutting down on the settings file, beside QSettings
// doing the same work on a file of the same keys and values that it wrote
// itself (bench_KConfigPeers.cpp has KConfig beside them, where it is
// installed), and beside a durable save done by hand as the floor.
//
// Every file lives in a QTemporaryDir, on the disk of the system's temporary
// folder: a durable save costs what the disk's flushes cost. QSettings keeps
// a file it read in a cache of its own and reads it again only when the
// file's time or size changed; the start benchmarks set the file's time
// before each start (untimed) so that QSettings reads it as a starting
// application does.
//
// The large files (420,000 sections, 700,000 keys, about 10 MB each) run a
// fixed number of iterations, so that the whole run stays within minutes.

#include "PeerFiles.h"

#include "platform/QSettingsManager.h"
#include "stores/StoreSetting.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

using namespace LumoraBench;
using Tavrel::App::QSettingsManager;

namespace {

constexpr int batchKeys = 23;
constexpr int applicationPresets = 100;
constexpr int manySections = 420000;
constexpr int manyKeys = 700000;

// Makes the file look changed to a cache that goes by its time, without
// changing its bytes.
void touch(const QString& path)
{
    static long seconds = 1000000000;
    const struct timespec times[2] = {{++seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// A small application file (the stores' keys and the two lists holding only
// their standard presets, a few KB), ours and QSettings'.
struct SmallFiles
{
    QTemporaryDir dir;
    ApplicationFile ours = MakeApplicationFile(dir.filePath(QStringLiteral("ours.ini")), 0);
    QString peer = dir.filePath(QStringLiteral("qsettings.ini"));
    SmallFiles() { WriteQSettingsFile(peer, ours.keys); }
};

void BM_SaveOneKeyOurs(benchmark::State& state)
{
    SmallFiles files;
    QSettingsManager manager(files.ours.path);
    int value = 0;
    for (auto _ : state) {
        manager.SetInt("bench_value", ++value);
    }
}
BENCHMARK(BM_SaveOneKeyOurs)->UseRealTime();

void BM_SaveOneKeyQSettings(benchmark::State& state)
{
    SmallFiles files;
    QSettings settings(files.peer, QSettings::IniFormat);
    int value = 0;
    for (auto _ : state) {
        settings.setValue(QStringLiteral("bench_value"), ++value);
        settings.sync();
    }
}
BENCHMARK(BM_SaveOneKeyQSettings)->UseRealTime();

void BM_SaveBatchOurs(benchmark::State& state)
{
    SmallFiles files;
    QSettingsManager manager(files.ours.path);
    int value = 0;
    for (auto _ : state) {
        manager.BeginBatch();
        for (int i = 0; i < batchKeys; ++i) {
            manager.SetInt("bench_key" + std::to_string(i), ++value);
        }
        manager.CommitBatch();
    }
}
BENCHMARK(BM_SaveBatchOurs)->UseRealTime();

void BM_SaveBatchQSettings(benchmark::State& state)
{
    SmallFiles files;
    QSettings settings(files.peer, QSettings::IniFormat);
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < batchKeys; ++i) {
            settings.setValue(QStringLiteral("bench_key%1").arg(i), ++value);
        }
        settings.sync();
    }
}
BENCHMARK(BM_SaveBatchQSettings)->UseRealTime();

// The application's file: the stores' keys and two lists of 100 user
// presets, about 816 KB.
struct ApplicationFiles
{
    QTemporaryDir dir;
    ApplicationFile ours =
        MakeApplicationFile(dir.filePath(QStringLiteral("ours.ini")), applicationPresets);
    QString peer = dir.filePath(QStringLiteral("qsettings.ini"));
    ApplicationFiles() { WriteQSettingsFile(peer, ours.keys); }
};

ApplicationFiles& applicationFiles()
{
    static ApplicationFiles files;
    return files;
}

std::shared_ptr<QSettingsManager> startOurs(const ApplicationFile& file)
{
    auto manager = std::make_shared<QSettingsManager>(file.path);
    for (const StoredKey& key : file.keys) {
        Replay(*manager, key.read);
    }
    return manager;
}

std::shared_ptr<QSettings> startQSettings(const QString& path, const ApplicationFile& file)
{
    auto settings = std::make_shared<QSettings>(path, QSettings::IniFormat);
    for (const StoredKey& key : file.keys) {
        benchmark::DoNotOptimize(settings->value(QString::fromStdString(key.read.key)));
    }
    return settings;
}

// Opening the file and reading every key the application's start reads (the
// stores' keys and both lists), through the typed getters.
void BM_StartApplicationFileOurs(benchmark::State& state)
{
    const ApplicationFiles& files = applicationFiles();
    for (auto _ : state) {
        state.PauseTiming();
        touch(files.ours.path);
        state.ResumeTiming();
        auto manager = startOurs(files.ours);
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["KB"] = QFileInfo(files.ours.path).size() / 1000.0;
    state.counters["keys"] = double(files.ours.keys.size());
}
BENCHMARK(BM_StartApplicationFileOurs)->UseRealTime();

void BM_StartApplicationFileQSettings(benchmark::State& state)
{
    const ApplicationFiles& files = applicationFiles();
    for (auto _ : state) {
        state.PauseTiming();
        touch(files.peer);
        state.ResumeTiming();
        auto settings = startQSettings(files.peer, files.ours);
        state.PauseTiming();
        settings.reset();
        state.ResumeTiming();
    }
    state.counters["KB"] = QFileInfo(files.peer).size() / 1000.0;
}
BENCHMARK(BM_StartApplicationFileQSettings)->UseRealTime();

// What that start holds in memory: the growth of a fresh process's resident
// memory, in MB (the counter "MB"; the time is of no interest).
void BM_StartMemoryOurs(benchmark::State& state)
{
    const ApplicationFiles& files = applicationFiles();
    double growth = 0;
    for (auto _ : state) {
        growth =
            ResidentGrowthMB([&files] { return std::shared_ptr<void>(startOurs(files.ours)); });
    }
    state.counters["MB"] = growth;
}
BENCHMARK(BM_StartMemoryOurs)->Iterations(1);

void BM_StartMemoryQSettings(benchmark::State& state)
{
    const ApplicationFiles& files = applicationFiles();
    double growth = 0;
    for (auto _ : state) {
        touch(files.peer);
        growth = ResidentGrowthMB(
            [&files] { return std::shared_ptr<void>(startQSettings(files.peer, files.ours)); });
    }
    state.counters["MB"] = growth;
}
BENCHMARK(BM_StartMemoryQSettings)->Iterations(1);

// One key saved in the application's file.
void BM_SaveInApplicationFileOurs(benchmark::State& state)
{
    const ApplicationFiles& files = applicationFiles();
    QSettingsManager manager(files.ours.path);
    int value = 0;
    for (auto _ : state) {
        manager.SetInt("bench_value", ++value);
    }
}
BENCHMARK(BM_SaveInApplicationFileOurs)->UseRealTime();

void BM_SaveInApplicationFileQSettings(benchmark::State& state)
{
    const ApplicationFiles& files = applicationFiles();
    QSettings settings(files.peer, QSettings::IniFormat);
    int value = 0;
    for (auto _ : state) {
        settings.setValue(QStringLiteral("bench_value"), ++value);
        settings.sync();
    }
}
BENCHMARK(BM_SaveInApplicationFileQSettings)->UseRealTime();

// The floor of a durable save: the same number of bytes written to a
// temporary file, fdatasync, rename, fsync of the folder. Arg: the bytes,
// 0 for the size of the application's file.
void BM_DurableSaveFloor(benchmark::State& state)
{
    const qint64 size =
        state.range(0) > 0 ? state.range(0) : QFileInfo(applicationFiles().ours.path).size();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("floor.ini"));
    const QByteArray data(int(size), 'x');
    for (auto _ : state) {
        DurableSave(path, data);
    }
    state.counters["KB"] = size / 1000.0;
}
BENCHMARK(BM_DurableSaveFloor)->Arg(0)->Arg(4096)->UseRealTime();

// The rows of a store's table, made once.
template <class Store>
const std::vector<Tavrel::Lumora::StoreSetting<Store>>& storeTable()
{
    static const auto table = Tavrel::Lumora::StoreSettingTable<Store>();
    return table;
}

struct SixStores
{
    Tavrel::Lumora::CaptureAudioSettings audio;
    Tavrel::Lumora::CaptureCursorSettings cursor;
    Tavrel::Lumora::CaptureGeneralSettings general;
    Tavrel::Lumora::CaptureKeyboardSettings keyboard;
    Tavrel::Lumora::CaptureVideoSettings video;
    Tavrel::Lumora::CaptureWebCameraSettings webCamera;
};

template <class Store>
int readThrough(Store& store)
{
    int reads = 0;
    for (const Tavrel::Lumora::StoreSetting<Store>& row : storeTable<Store>()) {
        if (row.HasAccessors()) {
            benchmark::DoNotOptimize(row.Get(store));
            ++reads;
        }
    }
    return reads;
}

// Opening the file and reading every setting the six stores declare, each
// through its store's getter (which reads older keys it carries over too),
// on the small application file.
void BM_StoresReadOurs(benchmark::State& state)
{
    SmallFiles files;
    int reads = 0;
    for (auto _ : state) {
        auto bound =
            std::make_unique<BoundManager>(std::make_shared<QSettingsManager>(files.ours.path));
        auto stores = std::make_unique<SixStores>();
        reads = readThrough(stores->audio) + readThrough(stores->cursor) +
                readThrough(stores->general) + readThrough(stores->keyboard) +
                readThrough(stores->video) + readThrough(stores->webCamera);
        // Destroyed untimed: BM_ManagerDestroyWatched times that.
        state.PauseTiming();
        stores.reset();
        bound.reset();
        state.ResumeTiming();
    }
    state.counters["keys"] = reads;
}
BENCHMARK(BM_StoresReadOurs)->UseRealTime();

// QSettings opening its file and reading every key the stores declare.
void BM_StoresReadQSettings(benchmark::State& state)
{
    SmallFiles files;
    QStringList keys;
    for (const std::string& key : StoreKeys()) {
        keys.append(QString::fromStdString(key));
    }
    for (auto _ : state) {
        state.PauseTiming();
        touch(files.peer);
        state.ResumeTiming();
        auto settings = std::make_unique<QSettings>(files.peer, QSettings::IniFormat);
        for (const QString& key : keys) {
            benchmark::DoNotOptimize(settings->value(key));
        }
        state.PauseTiming();
        settings.reset();
        state.ResumeTiming();
    }
    state.counters["keys"] = keys.size();
}
BENCHMARK(BM_StoresReadQSettings)->UseRealTime();

// Destroying a manager that watches its file (someone listens), as an
// application does at exit, against one that does not.
void destroyManager(benchmark::State& state, bool watched)
{
    SmallFiles files;
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<QSettingsManager>(files.ours.path);
        if (watched) {
            manager->AddChangeListener([](const std::vector<std::string>&) {});
        }
        state.ResumeTiming();
        manager.reset();
    }
}

void BM_ManagerDestroyWatched(benchmark::State& state)
{
    destroyManager(state, true);
}
BENCHMARK(BM_ManagerDestroyWatched)->UseRealTime()->Iterations(200);

void BM_ManagerDestroyUnwatched(benchmark::State& state)
{
    destroyManager(state, false);
}
BENCHMARK(BM_ManagerDestroyUnwatched)->UseRealTime()->Iterations(200);

// The large files, generated once.
struct LargeFiles
{
    QTemporaryDir dir;
    QString sections = dir.filePath(QStringLiteral("sections.ini"));
    QString keys = dir.filePath(QStringLiteral("keys.ini"));
    LargeFiles()
    {
        WriteText(sections, ManySectionsText(manySections));
        WriteText(keys, ManyKeysText(manyKeys));
    }
};

LargeFiles& largeFiles()
{
    static LargeFiles files;
    return files;
}

// Opening a large file and listing its keys. Arg: 0 the 420,000 sections,
// 1 the 700,000 keys.
QString largeFile(const benchmark::State& state)
{
    return state.range(0) == 0 ? largeFiles().sections : largeFiles().keys;
}

void BM_OpenLargeOurs(benchmark::State& state)
{
    const QString path = largeFile(state);
    for (auto _ : state) {
        auto manager = std::make_unique<QSettingsManager>(path);
        benchmark::DoNotOptimize(manager->Keys());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_OpenLargeOurs)->Arg(0)->Arg(1)->UseRealTime()->Iterations(1);

void BM_OpenLargeQSettings(benchmark::State& state)
{
    const QString path = largeFile(state);
    for (auto _ : state) {
        state.PauseTiming();
        touch(path);
        state.ResumeTiming();
        auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        benchmark::DoNotOptimize(settings->allKeys());
        state.PauseTiming();
        settings.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_OpenLargeQSettings)->Arg(0)->Arg(1)->UseRealTime()->Iterations(1);

// One key of the 420,000-section file changed and saved. Each benchmark
// works on a copy of its own.
void BM_SaveInLargeFileOurs(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sections.ini"));
    QFile::copy(largeFiles().sections, path);
    QSettingsManager manager(path);
    int value = 0;
    for (auto _ : state) {
        manager.SetInt("section210000/key", ++value);
    }
}
BENCHMARK(BM_SaveInLargeFileOurs)->UseRealTime()->Iterations(3);

void BM_SaveInLargeFileQSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sections.ini"));
    QFile::copy(largeFiles().sections, path);
    QSettings settings(path, QSettings::IniFormat);
    int value = 0;
    for (auto _ : state) {
        settings.setValue(QStringLiteral("section210000/key"), ++value);
        settings.sync();
    }
}
BENCHMARK(BM_SaveInLargeFileQSettings)->UseRealTime()->Iterations(3);

}  // namespace
