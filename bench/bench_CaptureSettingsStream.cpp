// What the stream form costs: writing and reading one CaptureSettings and one
// CapturePreset, and a stored list of 20 presets through its byte converter
// (what the preset manager reads at start and writes after every change).
//
// Reading goes through the guarded variant reader, which checks every count
// against the data; BM_QtVariantReadCaptureSettings reads the same bytes with
// Qt's own QVariant reader, without building the record, for comparison.
// Bytes processed are the stream form's bytes.

#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"
#include "presets/CapturePresetListConverter.h"

#include "BenchSupport.h"
#include "Streamed.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Tavrel::Lumora;
using LumoraBench::Sample;
using LumoraBench::SamplePreset;

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using PresetListConverter = Tavrel::App::ByteArrayConverter<PresetList>;

constexpr int listLength = 20;

template <typename T>
void WriteValue(benchmark::State& state, const T& value)
{
    RegisterCaptureSettingsMetaTypes();
    const qint64 size = Streamed(value).size();
    for (auto _ : state) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(Tavrel::StoredStreamVersion);
        stream << value;
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["bytes"] = static_cast<double>(size);
}

template <typename T>
void ReadValue(benchmark::State& state, const T& value)
{
    RegisterCaptureSettingsMetaTypes();
    const QByteArray bytes = Streamed(value);
    for (auto _ : state) {
        QDataStream stream(bytes);
        stream.setVersion(Tavrel::StoredStreamVersion);
        T read;
        stream >> read;
        benchmark::DoNotOptimize(read);
        if (stream.status() != QDataStream::Ok) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_WriteCaptureSettings(benchmark::State& state)
{
    WriteValue(state, Sample());
}
BENCHMARK(BM_WriteCaptureSettings);

void BM_ReadCaptureSettings(benchmark::State& state)
{
    ReadValue(state, Sample());
}
BENCHMARK(BM_ReadCaptureSettings);

// Qt's reader of the same bytes into a QVariant, the record not built.
void BM_QtVariantReadCaptureSettings(benchmark::State& state)
{
    RegisterCaptureSettingsMetaTypes();
    const QByteArray bytes = Streamed(Sample());
    for (auto _ : state) {
        QDataStream stream(bytes);
        stream.setVersion(Tavrel::StoredStreamVersion);
        QVariant read;
        stream >> read;
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_QtVariantReadCaptureSettings);

void BM_WriteCapturePreset(benchmark::State& state)
{
    WriteValue(state, SamplePreset(1));
}
BENCHMARK(BM_WriteCapturePreset);

void BM_ReadCapturePreset(benchmark::State& state)
{
    ReadValue(state, SamplePreset(1));
}
BENCHMARK(BM_ReadCapturePreset);

PresetList SampleList()
{
    PresetList presets;
    for (int i = 0; i < listLength; ++i) {
        presets.append(std::make_shared<CapturePreset>(SamplePreset(i)));
    }
    return presets;
}

void BM_WritePresetList20(benchmark::State& state)
{
    const PresetList presets = SampleList();
    const PresetListConverter converter;
    const qint64 size = static_cast<qint64>(converter(presets).size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter(presets));
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetItemsProcessed(state.iterations() * listLength);
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WritePresetList20);

// Items are presets.
void BM_ReadPresetList20(benchmark::State& state)
{
    const PresetListConverter converter;
    const std::vector<unsigned char> bytes = converter(SampleList());
    for (auto _ : state) {
        const PresetList read = converter(bytes);
        benchmark::DoNotOptimize(read.constData());
        if (read.size() != listLength) {
            state.SkipWithError("list read short");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<qint64>(bytes.size()));
    state.SetItemsProcessed(state.iterations() * listLength);
}
BENCHMARK(BM_ReadPresetList20);

}  // namespace
