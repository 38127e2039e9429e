/*
 * Converts settings between typed values and stored bytes, and passes each wrapper's reads and
 * writes to its settings manager through Detail::SettingsAccess. Rectangles, sizes and strings are
 * always coded by hand here, while a colour tries the hand-written form first and falls back to
 * Qt's stream. Lists of rectangles go through QDataStream both ways; lists of strings are written
 * by it and read by hand. The direct forms must match the stream's bytes exactly, because either
 * path may read what the other wrote. The converters keep no state; a wrapper holds only its key,
 * its default, what was prepared from that default, and its manager.
 */
#include "stores/SettingsWrapper.h"

#include "model/StoredColor_p.h"
#include "stores/SettingAccess_p.h"

#include <QtEndian>

#include <boost/throw_exception.hpp>

#include <cstddef>

#include <stdexcept>

namespace Tavrel {
namespace App {

// Defined out of line so that, under the Itanium ABI, the virtual table is emitted with this
// source file and not in each user of the header.
SettingsManagerKeeper::~SettingsManagerKeeper() = default;

// Runs in the constructors' initialiser lists, before any manager is set, so it may depend on the
// default alone. Its result is handed to each later get and set.
template <class T>
StoredDefault<T> SettingsWrapper<T>::Prepare(const T& defaultValue)
{
    return Detail::SettingsAccess<T>::Prepare(defaultValue);
}

// The manager is dereferenced without a check, so a wrapper made from a key and a default alone
// needs setSettingsManager first.
template <class T>
T SettingsWrapper<T>::get() const
{
    // A share of the manager for the call: another thread may give the
    // wrapper another manager meanwhile.
    const std::shared_ptr<ISettingsManager> manager = settingsManager;
    return Detail::SettingsAccess<T>::get(*manager, capabilities.updating, key, defaultValue,
                                          prepared);
}

template <class T>
bool SettingsWrapper<T>::set(const T& value)
{
    const std::shared_ptr<ISettingsManager> manager = settingsManager;
    // Must come before the comparison. If this process last saw 5 and another has since stored 7,
    // set(5) would otherwise compare equal and leave the 7 in place.
    capabilities.RefreshIfWatched();
    return Detail::SettingsAccess<T>::setIfChanged(*manager, capabilities.updating, key, value,
                                                   defaultValue, prepared);
}

// Needs neither the refresh nor the default, since nothing is compared: a value equal to the
// stored one is written again.
template <class T>
void SettingsWrapper<T>::forceSet(const T& value)
{
    const std::shared_ptr<ISettingsManager> manager = settingsManager;
    Detail::SettingsAccess<T>::set(*manager, key, value);
}

// The member templates are defined in this file only, so a type links only if it is instantiated
// here. A new type needs a line here and the matching extern declaration in the header.
template class SettingsWrapper<bool>;
template class SettingsWrapper<int>;
template class SettingsWrapper<double>;
template class SettingsWrapper<std::string>;
template class SettingsWrapper<std::vector<unsigned char>>;
template class SettingsWrapper<QString>;
template class SettingsWrapper<QStringList>;
template class SettingsWrapper<QColor>;
template class SettingsWrapper<QRect>;
template class SettingsWrapper<QList<QRect>>;
template class SettingsWrapper<QSize>;

// Written directly where the direct form takes the value; read directly
// where it takes the bytes; Qt's stream otherwise, with the same result.
#define LUMORA_DIRECT_STREAM_FORM(Type)                                                   \
    std::vector<unsigned char> ByteArrayConverterQDataStreamSerializer<Type>::operator()( \
        const Type& value) const                                                          \
    {                                                                                     \
        std::vector<unsigned char> direct;                                                \
        if (Detail::EncodeDirect(value, direct)) {                                        \
            return direct;                                                                \
        }                                                                                 \
        QByteArray bytes;                                                                 \
        {                                                                                 \
            QDataStream stream(&bytes, QIODevice::WriteOnly);                             \
            stream.setVersion(StoredStreamVersion);                                       \
            stream << value;                                                              \
        }                                                                                 \
        return ByteArrayConverter<QByteArray>()(bytes);                                   \
    }                                                                                     \
    Type ByteArrayConverterQDataStreamSerializer<Type>::operator()(                       \
        const std::vector<unsigned char>& bytes) const                                    \
    {                                                                                     \
        Type value{};                                                                     \
        if (Detail::DecodeDirect(bytes, value)) {                                         \
            return value;                                                                 \
        }                                                                                 \
        return Detail::DecodeWithStream<Type>(bytes);                                     \
    }
// For QRect, QSize and QString both direct functions return true for every input, so the stream
// fallback is reached for QColor alone.
LUMORA_DIRECT_STREAM_FORM(QRect)
LUMORA_DIRECT_STREAM_FORM(QSize)
LUMORA_DIRECT_STREAM_FORM(QString)
LUMORA_DIRECT_STREAM_FORM(QColor)
#undef LUMORA_DIRECT_STREAM_FORM

std::vector<unsigned char> ByteArrayConverter<QByteArray>::operator()(const QByteArray& value) const
{
    // The length comes from size(), not from a terminator, so zero bytes inside the data survive.
    const auto* begin = reinterpret_cast<const unsigned char*>(value.constData());
    return std::vector<unsigned char>(begin, begin + value.size());
}

QByteArray ByteArrayConverter<QByteArray>::operator()(const std::vector<unsigned char>& bytes) const
{
    // This constructor copies the bytes, so the result does not depend on the vector's lifetime.
    // The size must fit an int.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

namespace Detail {

QColor DecodeStoredColor(const std::vector<unsigned char>& bytes, const QColor& fallback)
{
    // The forms read directly are usable colours.
    QColor direct;
    if (DecodeDirect(bytes, direct)) {
        return direct;
    }
    // Only the less common forms get here, and they are checked before the stream turns them into
    // a colour.
    const QByteArray data = ByteArrayConverter<QByteArray>()(bytes);
    if (!Lumora::Internal::IsUsableColorBytes(data, QDataStream::BigEndian)) {
        return fallback;
    }
    return ByteArrayConverterQDataStreamSerializer<QColor>()(bytes);
}

// Counterpart of DecodeStoredColor: what that would replace by the fallback is refused here with
// an exception, so the caller learns of it before the bytes are stored.
std::vector<unsigned char> EncodeStoredColor(const std::string& key, const QColor& value)
{
    // The RGB form written directly is always usable.
    std::vector<unsigned char> bytes;
    if (EncodeDirect(value, bytes)) {
        return bytes;
    }
    bytes = ByteArrayConverterQDataStreamSerializer<QColor>()(value);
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

// Two rectangles take 4 + 2 * (4 + 16) = 44 bytes: the count, then a length and sixteen bytes for
// each.
std::vector<unsigned char> ByteArrayConverter<QList<QRect>>::operator()(
    const QList<QRect>& value) const
{
    const ByteArrayConverterQDataStreamSerializer<QRect> rectConverter;
    const ByteArrayConverter<QByteArray> bytesConverter;
    QByteArray data;
    {
        // The inner block ends the stream and the device it owns before data is read.
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream.setVersion(StoredStreamVersion);
        // The cast fixes the count at four bytes, whatever integer type size() returns.
        stream << qint32(value.size());
        for (const QRect& rect : value) {
            // Streaming a QByteArray puts its length in front, which the reader relies on to find
            // the next element.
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
    // Bytes too short for the count leave it 0, and a negative count skips the loop; both give an
    // empty list.
    qint32 count = 0;
    stream >> count;
    QList<QRect> result;
    // No reserve: the count comes from stored data. Each element consumes
    // at least its length field, so a damaged count ends at the data's end.
    for (qint32 i = 0; i < count; ++i) {
        QByteArray element;
        stream >> element;
        // Checked before appending, so an element cut off by the end of the data is dropped, not
        // kept half read.
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        // An intact element may still be shorter than 16 bytes; its missing coordinates become 0.
        // An empty one gives corners (0,0) and (0,0), a 1 by 1 rectangle.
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

namespace {

// The length field that marks a null string, keeping it distinct from an empty one, whose length
// is 0.
constexpr quint32 nullStringLength = 0xffffffff;

// The caller must make sure four bytes are readable; they need no alignment.
quint32 BigEndian32(const unsigned char* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

/// Qt's stream reader of a 32-bit value: what is missing of it reads as 0.
quint32 Read32(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    // Adding to the offset avoids subtracting from an unsigned size, which would wrap on short
    // data. With 6 bytes and offset 4, 6 >= 8 fails and the two bytes present are ignored.
    return bytes.size() >= offset + 4 ? BigEndian32(bytes.data() + offset) : 0;
}

/// \a length bytes of UTF-16BE at \a data as a string.
QString Utf16BigEndian(const unsigned char* data, quint32 length)
{
    // The length counts bytes, so 6 means three UTF-16 units. Callers have already checked that it
    // is even and that the data holds it.
    const int units = static_cast<int>(length / 2);
    QString text(units, Qt::Uninitialized);
    qFromBigEndian<ushort>(data, units, text.data());
    return text;
}

}  // namespace

namespace Detail {

bool DecodeDirect(const std::vector<unsigned char>& bytes, QRect& value)
{
    // The stored words are left, top, right and bottom, not a width and height: 0, 0, 9, 4 is 10
    // wide and 5 high. The casts bring back negative coordinates.
    value.setCoords(static_cast<qint32>(Read32(bytes, 0)), static_cast<qint32>(Read32(bytes, 4)),
                    static_cast<qint32>(Read32(bytes, 8)), static_cast<qint32>(Read32(bytes, 12)));
    return true;
}

bool DecodeDirect(const std::vector<unsigned char>& bytes, QSize& value)
{
    // Empty bytes give 0 by 0, not the -1 by -1 of a default-made QSize.
    value = QSize(static_cast<qint32>(Read32(bytes, 0)), static_cast<qint32>(Read32(bytes, 4)));
    return true;
}

bool DecodeDirect(const std::vector<unsigned char>& bytes, QString& value)
{
    // As Qt's reader: a length it cannot read whole reads as 0, the empty
    // string; an odd length or one the data does not hold gives the null
    // string.
    const quint32 length = Read32(bytes, 0);
    if (length == nullStringLength) {
        value = QString();
    } else if (length == 0) {
        // QString() would be null, so the empty string is built from a literal.
        value = QString(QLatin1String(""));
    } else if ((length & 1) != 0 || bytes.size() - 4 < length) {
        // The subtraction in the test cannot wrap: a length other than 0 means that at least four
        // bytes were there.
        value = QString();
    } else {
        value = Utf16BigEndian(bytes.data() + 4, length);
    }
    return true;
}

bool DecodeDirect(const std::vector<unsigned char>& bytes, QColor& value)
{
    // One byte for the colour model and five 16-bit slots: alpha, red, green, blue and a pad.
    constexpr std::size_t colorSize = 11;
    if (bytes.size() < colorSize) {
        return false;
    }
    const auto component = [&bytes](std::size_t slot) {
        return qFromBigEndian<quint16>(bytes.data() + 1 + 2 * slot);
    };
    const auto model = static_cast<qint8>(bytes[0]);
    // A pad other than 0 is left to the stream, which keeps it in the colour; fromRgba64 would
    // lose it.
    if (model == QColor::Rgb && component(4) == 0) {
        // Alpha is stored first but passed last.
        value = QColor::fromRgba64(component(1), component(2), component(3), component(0));
        return true;
    }
    // The invalid colour as QColor makes and writes it.
    if (model == QColor::Invalid && component(0) == 0xffff && component(1) == 0 &&
        component(2) == 0 && component(3) == 0 && component(4) == 0) {
        value = QColor();
        return true;
    }
    return false;
}

namespace {

void Append32(std::vector<unsigned char>& bytes, quint32 value)
{
    unsigned char word[4];
    qToBigEndian<quint32>(value, word);
    bytes.insert(bytes.end(), word, word + 4);
}

}  // namespace

// Stores the right and bottom edges: left 10 with width 5 is written as 10 and 14.
bool EncodeDirect(const QRect& value, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    bytes.reserve(16);
    Append32(bytes, static_cast<quint32>(value.left()));
    Append32(bytes, static_cast<quint32>(value.top()));
    Append32(bytes, static_cast<quint32>(value.right()));
    Append32(bytes, static_cast<quint32>(value.bottom()));
    return true;
}

bool EncodeDirect(const QSize& value, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    bytes.reserve(8);
    Append32(bytes, static_cast<quint32>(value.width()));
    Append32(bytes, static_cast<quint32>(value.height()));
    return true;
}

bool EncodeDirect(const QString& value, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // Tested first because a null string also has size 0 and would otherwise be stored as an empty
    // one.
    if (value.isNull()) {
        Append32(bytes, nullStringLength);
        return true;
    }
    // The length is in bytes: "abc" gives 6, and 10 bytes in all with the length field.
    const quint32 length = static_cast<quint32>(value.size()) * 2;
    bytes.resize(4 + std::size_t(length));
    qToBigEndian<quint32>(length, bytes.data());
    qToBigEndian<ushort>(value.utf16(), value.size(), bytes.data() + 4);
    return true;
}

bool EncodeDirect(const QColor& value, std::vector<unsigned char>& bytes)
{
    // RGB only: the 16-bit components as QColor holds them, then a zero pad.
    // A colour read from bytes with another pad keeps it (== compares it),
    // and Qt's writer writes it back.
    if (value.spec() != QColor::Rgb) {
        return false;
    }
    const QRgba64 rgba = value.rgba64();
    // The round trip drops the pad, so a colour carrying another pad compares unequal and goes to
    // the stream.
    if (QColor::fromRgba64(rgba) != value) {
        return false;
    }
    // Opaque red becomes 01 ff ff ff ff 00 00 00 00 00 00.
    unsigned char form[11];
    form[0] = static_cast<unsigned char>(QColor::Rgb);
    qToBigEndian<quint16>(rgba.alpha(), form + 1);
    qToBigEndian<quint16>(rgba.red(), form + 3);
    qToBigEndian<quint16>(rgba.green(), form + 5);
    qToBigEndian<quint16>(rgba.blue(), form + 7);
    qToBigEndian<quint16>(0, form + 9);
    bytes.assign(form, form + sizeof form);
    return true;
}

// The direct reader below must return the same lists as this one, so a change to either has to be
// made in both.
QStringList DecodeStringListWithStream(const std::vector<unsigned char>& bytes)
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
        // Without this check a damaged count would go on appending null strings long after the
        // data had ended.
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        result.append(text);
    }
    return result;
}

}  // namespace Detail

// The list "a", "" is 14 bytes: count 2, length 2, two bytes of text, length 0. The position moves
// 4, 8, 10, 14.
QStringList ByteArrayConverter<QStringList>::operator()(
    const std::vector<unsigned char>& bytes) const
{
    // Read as DecodeStringListWithStream reads: a count that cannot be read
    // whole is 0, and the list ends before the first string that cannot be
    // read whole (a short length, an odd one, one the data does not hold).
    const quint32 count = Read32(bytes, 0);
    QStringList result;
    std::size_t position = 4;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() < position + 4) {
            break;
        }
        const quint32 length = BigEndian32(bytes.data() + position);
        position += 4;
        // Has to precede the odd-length test: the marker is itself odd and would end the list
        // there instead of adding a null string.
        if (length == nullStringLength) {
            result.append(QString());
        } else if (length == 0) {
            result.append(QString(QLatin1String("")));
        } else if ((length & 1) != 0 || bytes.size() - position < length) {
            break;
        } else {
            result.append(Utf16BigEndian(bytes.data() + position, length));
            // Only this branch has text to step over; null and empty strings end with their length
            // field.
            position += length;
        }
    }
    return result;
}

}  // namespace App
}  // namespace Tavrel
