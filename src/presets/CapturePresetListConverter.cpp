#include "presets/CapturePresetListConverter.h"

#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"

#include <QByteArray>
#include <QDataStream>

#include <new>

namespace Tavrel {
namespace App {

using PresetList = QVector<std::shared_ptr<Lumora::CapturePreset>>;

std::vector<unsigned char> ByteArrayConverter<PresetList>::operator()(const PresetList& value) const
{
    // A preset holds variants of the library's own types; written before
    // their stream operators are registered they would silently lose their
    // payload.
    Lumora::RegisterCaptureSettingsMetaTypes();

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
    Lumora::RegisterCaptureSettingsMetaTypes();

    const QByteArray data = ByteArrayConverter<QByteArray>()(bytes);
    QDataStream stream(data);
    stream.setVersion(StoredStreamVersion);
    qint32 count = 0;
    stream >> count;

    PresetList result;
    // No reserve: the count comes from stored data. A preset is appended only
    // once it has been read without error, so a preset cut off by the end of
    // the data or damaged half-way is dropped and the ones before it are kept.
    for (qint32 i = 0; i < count && !stream.atEnd(); ++i) {
        Lumora::CapturePreset preset;
        try {
            stream >> preset;
        } catch (const std::bad_alloc&) {
            /* Qt's list readers reserve whatever count they find, also inside
               the variants a preset is made of; a damaged count there fails
               the allocation. Treat it like any other damaged preset. */
            break;
        }
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        result.append(std::make_shared<Lumora::CapturePreset>(std::move(preset)));
    }
    return result;
}

}  // namespace App
}  // namespace Tavrel
