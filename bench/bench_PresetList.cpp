// Restoring and storing a stored preset list through its byte converter, per
// preset, at 100 and at 10,000 presets, against Qt's own stream reader and
// writer of the same maps (the stored list is a qint32 count, then each
// preset as a variant holding its variant map, so QDataStream reading that
// many QVariants from the same bytes is the floor), and against
// QDataStream's peer for text, QJsonDocument, parsing the same presets in
// the JSON form the tool exports (a map per preset, enumerations by name,
// colours as text).
//
// Items are presets: items_per_second gives the cost per preset.

#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"
#include "presets/CapturePresetListConverter.h"

#include "BenchSupport.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <QVector>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Tavrel::Lumora;
using LumoraBench::Bytes;
using LumoraBench::SamplePreset;

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using PresetListConverter = Tavrel::App::ByteArrayConverter<PresetList>;

PresetList SampleList(int length)
{
    RegisterCaptureSettingsMetaTypes();
    PresetList presets;
    for (int i = 0; i < length; ++i) {
        presets.append(std::make_shared<CapturePreset>(SamplePreset(i)));
    }
    return presets;
}

/// A variant of the variant-map form as JSON: maps and lists as they are,
/// colours as #AARRGGBB, the library's types by their text form.
QJsonValue ToJson(const QVariant& value)
{
    switch (value.userType()) {
        case QMetaType::QVariantMap: {
            QJsonObject object;
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                object.insert(it.key(), ToJson(it.value()));
            }
            return object;
        }
        case QMetaType::QVariantList: {
            QJsonArray array;
            for (const QVariant& element : value.toList()) {
                array.append(ToJson(element));
            }
            return array;
        }
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QColor:
            return value.value<QColor>().name(QColor::HexArgb);
        default:
            if (value.canConvert<QStringList>() && value.userType() != QMetaType::QString) {
                return QJsonArray::fromStringList(value.toStringList());
            }
            if (value.canConvert<QString>()) {
                return value.toString();
            }
            return value.toLongLong();
    }
}

QByteArray JsonList(const PresetList& presets)
{
    QJsonArray array;
    for (const auto& preset : presets) {
        array.append(ToJson(ToQVariantMap(*preset)));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void PerPreset(benchmark::State& state, qint64 bytes)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["presets"] = static_cast<double>(state.range(0));
}

void BM_PresetListRestore(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const PresetListConverter converter;
    const Bytes bytes = converter(SampleList(length));
    for (auto _ : state) {
        const PresetList read = converter(bytes);
        benchmark::DoNotOptimize(read.constData());
        if (read.size() != length) {
            state.SkipWithError("list read short");
            break;
        }
    }
    PerPreset(state, static_cast<qint64>(bytes.size()));
}
BENCHMARK(BM_PresetListRestore)->Arg(100)->Arg(10000);

void BM_PresetListRestoreFloorQDataStream(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const Bytes stored = PresetListConverter()(SampleList(length));
    const QByteArray bytes(reinterpret_cast<const char*>(stored.data()),
                           static_cast<int>(stored.size()));
    for (auto _ : state) {
        QDataStream stream(bytes);
        stream.setVersion(Tavrel::StoredStreamVersion);
        qint32 count = 0;
        stream >> count;
        QVector<QVariant> maps;
        for (qint32 i = 0; i < count; ++i) {
            QVariant map;
            stream >> map;
            maps.append(map);
        }
        benchmark::DoNotOptimize(maps.constData());
        if (stream.status() != QDataStream::Ok || maps.size() != length) {
            state.SkipWithError("maps read short");
            break;
        }
    }
    PerPreset(state, bytes.size());
}
BENCHMARK(BM_PresetListRestoreFloorQDataStream)->Arg(100)->Arg(10000);

void BM_PresetListRestorePeerJson(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const QByteArray json = JsonList(SampleList(length));
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        benchmark::DoNotOptimize(document);
        if (document.array().size() != length) {
            state.SkipWithError("JSON read short");
            break;
        }
    }
    PerPreset(state, json.size());
}
BENCHMARK(BM_PresetListRestorePeerJson)->Arg(100)->Arg(10000);

void BM_PresetListStore(benchmark::State& state)
{
    const PresetList presets = SampleList(static_cast<int>(state.range(0)));
    const PresetListConverter converter;
    const qint64 size = static_cast<qint64>(converter(presets).size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter(presets));
    }
    PerPreset(state, size);
}
BENCHMARK(BM_PresetListStore)->Arg(100)->Arg(10000);

// The maps are made before the run: the floor is Qt writing them.
void BM_PresetListStoreFloorQDataStream(benchmark::State& state)
{
    QVector<QVariant> maps;
    for (const auto& preset : SampleList(static_cast<int>(state.range(0)))) {
        maps.append(QVariant(ToQVariantMap(*preset)));
    }
    qint64 size = 0;
    for (auto _ : state) {
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(Tavrel::StoredStreamVersion);
            stream << qint32(maps.size());
            for (const QVariant& map : maps) {
                stream << map;
            }
        }
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    PerPreset(state, size);
}
BENCHMARK(BM_PresetListStoreFloorQDataStream)->Arg(100)->Arg(10000);

}  // namespace
