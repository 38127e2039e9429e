#pragma once

// Hand-spelled QDataStream bytes (big endian, Qt 5 encodings) for tests that
// compare what the library writes with the stored format. Nothing here goes
// through QDataStream, so the expected bytes never come from the code under
// test.

#include <QByteArray>
#include <QString>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace StreamBytes {

// Type ids of QVariant's stream form (Qt 5).
constexpr quint32 typeBool = 1;
constexpr quint32 typeInt = 2;
constexpr quint32 typeDouble = 6;
constexpr quint32 typeMap = 8;
constexpr quint32 typeList = 9;
constexpr quint32 typeString = 10;
constexpr quint32 typeStringList = 11;
constexpr quint32 typeByteArray = 12;
constexpr quint32 typeFloat = 38;
constexpr quint32 typeColor = 67;
constexpr quint32 typeUser = 1024;

inline QByteArray U8(quint8 value)
{
    return QByteArray(1, static_cast<char>(value));
}

inline QByteArray U16(quint16 value)
{
    return U8(quint8(value >> 8)) + U8(quint8(value));
}

inline QByteArray U32(quint32 value)
{
    return U16(quint16(value >> 16)) + U16(quint16(value));
}

inline QByteArray U64(quint64 value)
{
    return U32(quint32(value >> 32)) + U32(quint32(value));
}

inline QByteArray F64(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U64(bits);
}

/// QString: byte length, then UTF-16BE; the null string as length 0xffffffff.
inline QByteArray Str(const QString& text)
{
    if (text.isNull()) {
        return U32(0xffffffffu);
    }
    QByteArray bytes = U32(quint32(text.size()) * 2);
    for (const QChar c : text) {
        bytes += U16(c.unicode());
    }
    return bytes;
}

/// QByteArray: length, then the bytes; the null array as length 0xffffffff.
inline QByteArray Blob(const QByteArray& data)
{
    return data.isNull() ? U32(0xffffffffu) : U32(quint32(data.size())) + data;
}

/// QVariant header of a built-in type: type id, null flag 0.
inline QByteArray Header(quint32 type)
{
    return U32(type) + U8(0);
}

/// QVariant header of a registered type: id 1024, null flag 0, the name as
/// a C string with its length (terminating zero included).
inline QByteArray UserHeader(const char* name)
{
    const quint32 length = quint32(std::strlen(name)) + 1;
    return Header(typeUser) + U32(length) + QByteArray(name, int(length));
}

inline QByteArray Bool(bool value)
{
    return Header(typeBool) + U8(value ? 1 : 0);
}

inline QByteArray Int(qint32 value)
{
    return Header(typeInt) + U32(quint32(value));
}

inline QByteArray Double(double value)
{
    return Header(typeDouble) + F64(value);
}

/// A float variant: at the default precision its payload is an 8-byte double.
inline QByteArray Float(float value)
{
    return Header(typeFloat) + F64(double(value));
}

inline QByteArray String(const QString& text)
{
    return Header(typeString) + Str(text);
}

/// QColor: color model, then alpha, red, green, blue and pad as 16-bit values.
inline QByteArray Color(quint8 model, quint16 alpha, quint16 red, quint16 green, quint16 blue)
{
    return Header(typeColor) + U8(model) + U16(alpha) + U16(red) + U16(green) + U16(blue) + U16(0);
}

inline QByteArray InvalidColor()
{
    return Color(0, 0xffff, 0, 0, 0);
}

/// An RGB color (color model 1) from 8-bit components, which QColor keeps
/// as 16-bit values (value * 0x101).
inline QByteArray Rgb(quint8 red, quint8 green, quint8 blue, quint8 alpha = 255)
{
    return Color(1, quint16(alpha * 0x101), quint16(red * 0x101), quint16(green * 0x101),
                 quint16(blue * 0x101));
}

/// A variant of one of the library's enumerations: its canonical name.
inline QByteArray Named(const char* type, const QByteArray& name)
{
    return UserHeader(type) + Blob(name);
}

inline QByteArray StdString(const QByteArray& bytes)
{
    return Named("std::string", bytes);
}

/// A duration variant: its count of seconds as a qint64.
inline QByteArray SecondsValue(qint64 count)
{
    return UserHeader("Tavrel::Time::Seconds") + U64(quint64(count));
}

/// The payload of a modifier set: a count, then the flag names.
inline QByteArray ModifierNames(std::initializer_list<QByteArray> names)
{
    QByteArray bytes = U32(quint32(names.size()));
    for (const QByteArray& name : names) {
        bytes += Blob(name);
    }
    return bytes;
}

/// A modifier set variant.
inline QByteArray ModifiersValue(std::initializer_list<QByteArray> names)
{
    return UserHeader("Tavrel::Lumora::CapturePreset::Modifiers") + ModifierNames(names);
}

inline QByteArray List(std::initializer_list<QByteArray> items)
{
    QByteArray bytes = Header(typeList) + U32(quint32(items.size()));
    for (const QByteArray& item : items) {
        bytes += item;
    }
    return bytes;
}

using Entry = std::pair<const char*, QByteArray>;

/// A map variant with its entries in the order given (Qt writes them in
/// descending key order).
inline QByteArray Map(std::initializer_list<Entry> entries)
{
    QByteArray bytes = Header(typeMap) + U32(quint32(entries.size()));
    for (const Entry& entry : entries) {
        bytes += Str(QLatin1String(entry.first)) + entry.second;
    }
    return bytes;
}

}  // namespace StreamBytes
