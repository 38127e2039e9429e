#include "presets/CapturePresetListConverter.h"

#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"

#include <QByteArray>
#include <QDataStream>

namespace Tavrel {
namespace App {

using PresetList = QVector<std::shared_ptr<Lumora::CapturePreset>>;

std::vector<unsigned char> ByteArrayConverter<PresetList>::operator()(const PresetList& value) const
{
    // The preset stream operators register the library's meta types
    // themselves before the first preset is written or read.
    QByteArray data;
    {
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream.setVersion(StoredStreamVersion);
        stream << qint32(value.size());
        for (const std::shared_ptr<Lumora::CapturePreset>& preset : value) {
            stream << *preset;
        }
    }
    return ByteArrayConverter<QByteArray>()(data);
}

PresetList ByteArrayConverter<PresetList>::operator()(const std::vector<unsigned char>& bytes) const
{
    const QByteArray data = ByteArrayConverter<QByteArray>()(bytes);
    QDataStream stream(data);
    stream.setVersion(StoredStreamVersion);
    qint32 count = 0;
    stream >> count;

    PresetList result;
    // No reserve: the count comes from stored data. A preset is appended only
    // once it has been read without error, so a preset cut off by the end of
    // the data or damaged half-way is dropped and the ones before it are kept.
    // The preset reader bounds every count inside a preset by the data left.
    for (qint32 i = 0; i < count && !stream.atEnd(); ++i) {
        Lumora::CapturePreset preset;
        stream >> preset;
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        result.append(std::make_shared<Lumora::CapturePreset>(std::move(preset)));
    }
    return result;
}

}  // namespace App
}  // namespace Tavrel
