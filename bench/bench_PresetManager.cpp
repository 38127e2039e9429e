// Destroying a preset manager whose lists are as it read them: the
// destructor stores both lists where they changed. Against the floor of
// storing both lists once (encoding them and one SetBytes each). The
// "writes" counter is the settings-manager writes per destruction.
//
// The MOVIE list holds its standard presets and 100 user presets. Items are
// the presets the manager holds.
//
// Adding a preset on the settings file: the add is one update of what is
// stored at that moment (read, merge, save under the file's lock), against
// the floor of one durable save of the same list bytes. The file holds the
// two lists with 20 user presets in the MOVIE one; each iteration adds one
// and, untimed, removes it again, and the floor saves the list with it and,
// untimed, without it.

#include "io/CaptureSettingsIO.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"

#include "BenchSupport.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Tavrel::Lumora;
using namespace LumoraBench;

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using PresetListConverter = Tavrel::App::ByteArrayConverter<PresetList>;

constexpr int userPresets = 100;

/// Counts the writes made on it.
class CountingManager : public Tavrel::App::MemorySettingsManager
{
public:
    using Base = Tavrel::App::MemorySettingsManager;

    void SetBool(const std::string& key, bool value) override
    {
        ++writes;
        Base::SetBool(key, value);
    }
    void SetInt(const std::string& key, int value) override
    {
        ++writes;
        Base::SetInt(key, value);
    }
    void SetString(const std::string& key, const std::string& value) override
    {
        ++writes;
        Base::SetString(key, value);
    }
    void SetBytes(const std::string& key, const Bytes& value) override
    {
        ++writes;
        Base::SetBytes(key, value);
    }
    void SetDouble(const std::string& key, double value) override
    {
        ++writes;
        Base::SetDouble(key, value);
    }

    long writes = 0;
};

/// A manager whose stored lists hold the standard presets, named, and the
/// user presets.
std::shared_ptr<CountingManager> StoredLists()
{
    auto manager = std::make_shared<CountingManager>();
    BoundManager bound(manager);
    CapturePresetManager presets;
    for (int i = 0; i < userPresets; ++i) {
        presets.AddCapturePreset(std::make_shared<CapturePreset>(SamplePreset(i)));
    }
    return manager;
}

int HeldPresets(const CapturePresetManager& presets)
{
    return presets.GetAllCapturePresets(CaptureMode::MOVIE).size() +
           presets.GetAllCapturePresets(CaptureMode::IMAGE).size();
}

void BM_PresetManagerDestroyUnchanged(benchmark::State& state)
{
    const auto manager = StoredLists();
    BoundManager bound(manager);
    long writes = 0;
    int held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto presets = std::make_unique<CapturePresetManager>();
        held = HeldPresets(*presets);
        manager->writes = 0;
        state.ResumeTiming();
        presets.reset();
        writes = manager->writes;
    }
    state.SetItemsProcessed(state.iterations() * held);
    state.counters["presets"] = held;
    state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_PresetManagerDestroyUnchanged);

void BM_PresetManagerDestroyFloorStoreLists(benchmark::State& state)
{
    const auto manager = StoredLists();
    BoundManager bound(manager);
    const CapturePresetManager presets;
    const PresetList movie = presets.GetAllCapturePresets(CaptureMode::MOVIE);
    const PresetList image = presets.GetAllCapturePresets(CaptureMode::IMAGE);
    const std::string movieKey = CapturePresetStorage::ListKey(CaptureMode::MOVIE);
    const std::string imageKey = CapturePresetStorage::ListKey(CaptureMode::IMAGE);
    const PresetListConverter converter;
    manager->writes = 0;
    for (auto _ : state) {
        manager->SetBytes(movieKey, converter(movie));
        manager->SetBytes(imageKey, converter(image));
    }
    const int held = HeldPresets(presets);
    state.SetItemsProcessed(state.iterations() * held);
    state.counters["presets"] = held;
    state.counters["writes"] = static_cast<double>(manager->writes) / state.iterations();
}
BENCHMARK(BM_PresetManagerDestroyFloorStoreLists);

constexpr int presetsOnFile = 20;

/// A settings file with both lists stored, \a presetsOnFile user presets in
/// the MOVIE one, and the settings manager of this process on it.
std::shared_ptr<Tavrel::App::QSettingsManager> FileWithLists(const QTemporaryDir& dir)
{
    auto manager =
        std::make_shared<Tavrel::App::QSettingsManager>(dir.filePath(QStringLiteral("s.ini")));
    BoundManager bound(manager);
    CapturePresetManager presets;
    for (int i = 0; i < presetsOnFile; ++i) {
        presets.AddCapturePreset(std::make_shared<CapturePreset>(SamplePreset(i)));
    }
    return manager;
}

void BM_PresetManagerAddOnFile(benchmark::State& state)
{
    QTemporaryDir dir;
    BoundManager bound(FileWithLists(dir));
    CapturePresetManager presets;
    const auto added = std::make_shared<CapturePreset>(SamplePreset(presetsOnFile));
    for (auto _ : state) {
        presets.AddCapturePreset(added);
        state.PauseTiming();
        presets.RemoveCapturePreset(added);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PresetManagerAddOnFile)->UseRealTime();

void BM_PresetManagerAddFloorDurableSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto file = FileWithLists(dir);
    PresetList list;
    {
        BoundManager bound(file);
        list = CapturePresetManager().GetAllCapturePresets(CaptureMode::MOVIE);
    }
    const std::string key = CapturePresetStorage::ListKey(CaptureMode::MOVIE);
    const PresetListConverter converter;
    const Bytes without = converter(list);
    list.append(std::make_shared<CapturePreset>(SamplePreset(presetsOnFile)));
    const Bytes with = converter(list);
    for (auto _ : state) {
        file->SetBytes(key, with);
        state.PauseTiming();
        file->SetBytes(key, without);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PresetManagerAddFloorDurableSave)->UseRealTime();

}  // namespace
