// What saving the settings file on every write costs, against leaving the
// changes in QSettings' memory and saving them together later.
//
// The file lives in a QTemporaryDir (the system temp folder, so the numbers
// depend on its file system; fdatasync dominates on a real disk). Each file
// starts with `filledKeys` other entries, about the size of the application's
// settings, because every save rewrites the whole file.

#include "platform/QSettingsManager.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int filledKeys = 100;

QString prepareFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QSettings settings(path, QSettings::IniFormat);
    for (int i = 0; i < filledKeys; ++i) {
        settings.setValue(QStringLiteral("group%1/key%2").arg(i % 10).arg(i),
                          QStringLiteral("string:some value of moderate length"));
    }
    settings.sync();
    return path;
}

// The chosen behaviour: every SetInt saves the file before it returns.
void BM_ManagerSetIntSavedEachWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    Tavrel::App::QSettingsManager manager(prepareFile(dir));
    int value = 0;
    for (auto _ : state) {
        manager.SetInt("capture/stream_write_mode", ++value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManagerSetIntSavedEachWrite)->UseRealTime();

// The same with bare QSettings, to separate the cost of saving from the
// manager's own work (fresh QSettings per write, type tags).
void BM_QSettingsSetValueSyncEachWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    QSettings settings(prepareFile(dir), QSettings::IniFormat);
    int value = 0;
    for (auto _ : state) {
        settings.setValue(QStringLiteral("capture/stream_write_mode"),
                          QStringLiteral("int:%1").arg(++value));
        settings.sync();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QSettingsSetValueSyncEachWrite)->UseRealTime();

// Deferred saving: `batch` writes stay in memory, then one sync saves them.
// Items are writes, so items_per_second gives the cost per write including
// its share of the save.
void BM_QSettingsSetValueSyncPerBatch(benchmark::State& state)
{
    QTemporaryDir dir;
    QSettings settings(prepareFile(dir), QSettings::IniFormat);
    const int batch = static_cast<int>(state.range(0));
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            settings.setValue(QStringLiteral("capture/key%1").arg(i),
                              QStringLiteral("int:%1").arg(++value));
        }
        settings.sync();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_QSettingsSetValueSyncPerBatch)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

// Deferred saving without the save: what a write costs the caller when the
// file is written later (at destruction or an explicit flush).
void BM_QSettingsSetValueNoSync(benchmark::State& state)
{
    QTemporaryDir dir;
    QSettings settings(prepareFile(dir), QSettings::IniFormat);
    int value = 0;
    for (auto _ : state) {
        settings.setValue(QStringLiteral("capture/stream_write_mode"),
                          QStringLiteral("int:%1").arg(++value));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QSettingsSetValueNoSync)->UseRealTime();

void BM_ManagerGetInt(benchmark::State& state)
{
    QTemporaryDir dir;
    Tavrel::App::QSettingsManager manager(prepareFile(dir));
    manager.SetInt("capture/stream_write_mode", 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.GetInt("capture/stream_write_mode", 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManagerGetInt);

}  // namespace
