// KConfig (KDE Frameworks 5) doing the work of bench_Peers.cpp on a file
// of the same keys and values that it wrote itself, in its group "General".
// Built only where KF5Config is installed.

#include "PeerFiles.h"

#include <KConfig>
#include <KConfigGroup>

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace LumoraBench;

namespace {

// This count and the next equal those in bench_Peers.cpp; change them together, or the figures no
// longer compare.
constexpr int batchKeys = 23;
constexpr int applicationPresets = 100;
const char* const group = "General";

// What the application's getter would give for a key the file lacks.
QVariant defaultOf(const Call& call)
{
    // The kind selects which alternative to fetch, and the resulting QVariant has the matching Qt
    // type, which startKConfig relies on for conversion.
    switch (call.kind) {
        case Call::Kind::Bool:
            return std::get<bool>(call.value);
        case Call::Kind::Int:
            return std::get<int>(call.value);
        case Call::Kind::String:
            return QString::fromStdString(std::get<std::string>(call.value));
        case Call::Kind::Bytes: {
            const Bytes& bytes = std::get<Bytes>(call.value);
            return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        }
        case Call::Kind::Double:
            return std::get<double>(call.value);
    }
    return QVariant();
}

void writeKConfigFile(const QString& path, const std::vector<StoredKey>& keys)
{
    // SimpleConfig confines KConfig to this one file, without the system-wide and global files it
    // would otherwise merge in.
    KConfig config(path, KConfig::SimpleConfig);
    KConfigGroup general(&config, group);
    for (const StoredKey& key : keys) {
        // A key the application's file lacks stays absent here too, so reading it falls back to
        // the default as it does there.
        if (key.value.isValid()) {
            general.writeEntry(key.read.key.c_str(), key.value);
        }
    }
    config.sync();
}

struct KConfigFile
{
    // Has to be declared first: members are initialised in this order, and both file paths are
    // made from it. It is also destroyed last, removing the folder with both files.
    QTemporaryDir dir;
    ApplicationFile application;
    QString path = dir.filePath(QStringLiteral("kconfig.ini"));
    explicit KConfigFile(int presets)
        : application(MakeApplicationFile(dir.filePath(QStringLiteral("ours.ini")), presets))
    {
        // Runs once all members exist, as it needs the path and the keys collected while the
        // application's file was made.
        writeKConfigFile(path, application.keys);
    }
};

KConfigFile& applicationFile()
{
    // Made on the first call and then shared by the benchmarks that use the large file, so the
    // cost of making it must fall outside their timed loops.
    static KConfigFile file(applicationPresets);
    return file;
}

std::shared_ptr<KConfig> startKConfig(const KConfigFile& file)
{
    auto config = std::make_shared<KConfig>(file.path, KConfig::SimpleConfig);
    const KConfigGroup general(config.get(), group);
    for (const StoredKey& key : file.application.keys) {
        // KConfig stores text and converts it to the type of the default, so the typed default
        // makes this read do the conversion as well as the lookup.
        benchmark::DoNotOptimize(general.readEntry(key.read.key.c_str(), defaultOf(key.read)));
    }
    // Handed back so that the caller decides when it is destroyed: outside the timing, or after
    // the memory is measured.
    return config;
}

void BM_SaveOneKeyKConfig(benchmark::State& state)
{
    // No user presets, which keeps the file small.
    KConfigFile file(0);
    KConfig config(file.path, KConfig::SimpleConfig);
    KConfigGroup general(&config, group);
    int value = 0;
    for (auto _ : state) {
        // The value differs each time, so each sync has a change to write.
        general.writeEntry("bench_value", ++value);
        config.sync();
    }
}
// Real time, because a save may spend much of its time waiting for the disk, which CPU time leaves
// out.
BENCHMARK(BM_SaveOneKeyKConfig)->UseRealTime();

void BM_SaveBatchKConfig(benchmark::State& state)
{
    KConfigFile file(0);
    KConfig config(file.path, KConfig::SimpleConfig);
    KConfigGroup general(&config, group);
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < batchKeys; ++i) {
            general.writeEntry(("bench_key" + std::to_string(i)).c_str(), ++value);
        }
        // One sync for all 23 entries, the counterpart of a single batch commit.
        config.sync();
    }
}
BENCHMARK(BM_SaveBatchKConfig)->UseRealTime();

void BM_StartApplicationFileKConfig(benchmark::State& state)
{
    const KConfigFile& file = applicationFile();
    for (auto _ : state) {
        auto config = startKConfig(file);
        // Destroying the configuration is kept out of the time, which covers opening and reading
        // only.
        state.PauseTiming();
        config.reset();
        state.ResumeTiming();
    }
    state.counters["KB"] = QFileInfo(file.path).size() / 1000.0;
}
BENCHMARK(BM_StartApplicationFileKConfig)->UseRealTime();

void BM_StartMemoryKConfig(benchmark::State& state)
{
    // Fetched before the fork, so that the child inherits the finished file and key list and their
    // memory counts in its baseline, not in the growth.
    const KConfigFile& file = applicationFile();
    double growth = 0;
    for (auto _ : state) {
        // The conversion to shared_ptr<void> keeps the KConfig alive and still destroys it as its
        // real type.
        growth = ResidentGrowthMB([&file] { return std::shared_ptr<void>(startKConfig(file)); });
    }
    state.counters["MB"] = growth;
}
BENCHMARK(BM_StartMemoryKConfig)->Iterations(1);

void BM_SaveInApplicationFileKConfig(benchmark::State& state)
{
    // Adds bench_value to the shared file, which stays there for benchmarks that run later.
    const KConfigFile& file = applicationFile();
    KConfig config(file.path, KConfig::SimpleConfig);
    KConfigGroup general(&config, group);
    int value = 0;
    for (auto _ : state) {
        general.writeEntry("bench_value", ++value);
        config.sync();
    }
}
BENCHMARK(BM_SaveInApplicationFileKConfig)->UseRealTime();

// KConfig opening its file and reading every key the six stores declare.
void BM_StoresReadKConfig(benchmark::State& state)
{
    KConfigFile file(0);
    // Collected before the loop, so building the key list is not timed.
    const std::vector<std::string> keys = StoreKeys();
    for (auto _ : state) {
        auto config = std::make_unique<KConfig>(file.path, KConfig::SimpleConfig);
        const KConfigGroup general(config.get(), group);
        for (const std::string& key : keys) {
            // Read as strings, since the tables' keys come here without a type.
            benchmark::DoNotOptimize(general.readEntry(key.c_str(), QString()));
        }
        state.PauseTiming();
        config.reset();
        state.ResumeTiming();
    }
    state.counters["keys"] = double(keys.size());
}
BENCHMARK(BM_StoresReadKConfig)->UseRealTime();

}  // namespace
