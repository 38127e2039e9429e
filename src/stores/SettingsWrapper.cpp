#include "stores/SettingsWrapper.h"

#include "model/StoredColor_p.h"

#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace Tavrel {
namespace App {

SettingsManagerKeeper::~SettingsManagerKeeper() = default;

std::vector<unsigned char> ByteArrayConverter<QByteArray>::operator()(const QByteArray& value) const
{
    const auto* begin = reinterpret_cast<const unsigned char*>(value.constData());
    return std::vector<unsigned char>(begin, begin + value.size());
}

QByteArray ByteArrayConverter<QByteArray>::operator()(const std::vector<unsigned char>& bytes) const
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

namespace Detail {

QColor DecodeStoredColor(const std::vector<unsigned char>& bytes, const QColor& fallback)
{
    const QByteArray data = ByteArrayConverter<QByteArray>()(bytes);
    if (!Lumora::Internal::IsUsableColorBytes(data, QDataStream::BigEndian)) {
        return fallback;
    }
    return ByteArrayConverterQDataStreamSerializer<QColor>()(bytes);
}

std::vector<unsigned char> EncodeStoredColor(const std::string& key, const QColor& value)
{
    const std::vector<unsigned char> bytes =
        ByteArrayConverterQDataStreamSerializer<QColor>()(value);
    if (!Lumora::Internal::IsUsableColorBytes(ByteArrayConverter<QByteArray>()(bytes),
                                              QDataStream::BigEndian)) {
        BOOST_THROW_EXCEPTION(
            std::invalid_argument("Cannot store setting \"" + key +
                                  "\": the colour has components that are not finite "
                                  "numbers, which would read back as the default"));
    }
    return bytes;
}

}  // namespace Detail

std::vector<unsigned char> ByteArrayConverter<QList<QRect>>::operator()(
    const QList<QRect>& value) const
{
    const ByteArrayConverterQDataStreamSerializer<QRect> rectConverter;
    const ByteArrayConverter<QByteArray> bytesConverter;
    QByteArray data;
    {
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream.setVersion(StoredStreamVersion);
        stream << qint32(value.size());
        for (const QRect& rect : value) {
            stream << bytesConverter(rectConverter(rect));
        }
    }
    return bytesConverter(data);
}

QList<QRect> ByteArrayConverter<QList<QRect>>::operator()(
    const std::vector<unsigned char>& bytes) const
{
    const ByteArrayConverterQDataStreamSerializer<QRect> rectConverter;
    const ByteArrayConverter<QByteArray> bytesConverter;
    const QByteArray data = bytesConverter(bytes);
    QDataStream stream(data);
    stream.setVersion(StoredStreamVersion);
    qint32 count = 0;
    stream >> count;
    QList<QRect> result;
    // No reserve: the count comes from stored data. Each element consumes
    // at least its length field, so a damaged count ends at the data's end.
    for (qint32 i = 0; i < count; ++i) {
        QByteArray element;
        stream >> element;
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        result.append(rectConverter(bytesConverter(element)));
    }
    return result;
}

std::vector<unsigned char> ByteArrayConverter<QStringList>::operator()(
    const QStringList& value) const
{
    QByteArray data;
    {
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream.setVersion(StoredStreamVersion);
        stream << value;
    }
    return ByteArrayConverter<QByteArray>()(data);
}

QStringList ByteArrayConverter<QStringList>::operator()(
    const std::vector<unsigned char>& bytes) const
{
    const QByteArray data = ByteArrayConverter<QByteArray>()(bytes);
    QDataStream stream(data);
    stream.setVersion(StoredStreamVersion);
    quint32 count = 0;
    stream >> count;
    QStringList result;
    for (quint32 i = 0; i < count; ++i) {
        QString text;
        stream >> text;
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        result.append(text);
    }
    return result;
}

}  // namespace App
}  // namespace Tavrel
