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

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using PresetListConverter = Tavrel::App::ByteArrayConverter<PresetList>;

constexpr int listLength = 20;

/// A capture with every part filled in, about what a user's preset holds.
CaptureSettings Sample()
{
    CaptureSettings value;
    value.mode = CaptureMode::MOVIE;
    value.area.rect = QRect(10, 20, 1280, 720);
    value.video.codecId = VideoCodecId::H264;
    value.video.frameRate = 30.0;
    value.video.frameSizeId = FrameSizeId::HALF;
    value.audio.deviceUids = {"{0.0.1.00000000}.{6a1f3c2e-built-in-microphone}",
                              "{0.0.1.00000000}.{9b8d7e6f-usb-headset}"};
    value.audio.systemAudioEnabled = true;
    value.effects.highlightCursor = true;
    value.effects.highlightCursorColor = QColor(255, 255, 0, 128);
    value.effects.highlightClicks = true;
    value.effects.customClickDownSound = QStringLiteral("/home/user/sounds/click.wav");
    value.webCamera.enabled = true;
    value.webCamera.deviceUid = "usb-camera-0";
    value.webCamera.captureResolution = QSize(1280, 720);
    value.sequence.quantity = 5;
    return value;
}

CapturePreset SamplePreset(int index)
{
    CapturePreset preset(QStringLiteral("Preset %1").arg(index));
    preset.settings = Sample();
    preset.modifiers = CapturePreset::SELECT_REGION | CapturePreset::MANUAL;
    return preset;
}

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
