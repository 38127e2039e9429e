#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: how the stores and the wrappers reach
// the settings manager, and the direct forms of the stored bytes. It may
// change from version to version without notice.
//

#include "platform/ISettingsUpdating.h"
#include "stores/SettingsWrapper.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <string>
#include <type_traits>
#include <vector>

namespace Tavrel {
namespace App {

namespace Detail {

/// Reads \a bytes, a T in Qt's stream form, with Qt's own reader, starting
/// from a default-constructed T: bytes that are short or damaged give
/// whatever Qt's reader leaves in it.
template <class T>
T DecodeWithStream(const std::vector<unsigned char>& bytes)
{
    QDataStream in(ByteArrayConverter<QByteArray>()(bytes));
    in.setVersion(StoredStreamVersion);
    T read{};
    in >> read;
    return read;
}

/// Reads the fixed big-endian forms without a stream, giving exactly what
/// DecodeWithStream gives for the same bytes, whatever they are: short,
/// oversized or damaged. Returns false, leaving \a value alone, where it does
/// not read these bytes itself (the caller then reads them with the stream).
/// Rectangles, sizes and strings are read for every input; colours for the
/// forms Qt writes for RGB colours (pad 0) and for the invalid colour.
LUMORA_EXPORT bool DecodeDirect(const std::vector<unsigned char>& bytes, QRect& value);
LUMORA_EXPORT bool DecodeDirect(const std::vector<unsigned char>& bytes, QSize& value);
LUMORA_EXPORT bool DecodeDirect(const std::vector<unsigned char>& bytes, QString& value);
LUMORA_EXPORT bool DecodeDirect(const std::vector<unsigned char>& bytes, QColor& value);
template <class T>
bool DecodeDirect(const std::vector<unsigned char>&, T&)
{
    return false;
}

/// Writes what Qt's stream writer writes for \a value into \a bytes, for the
/// forms that are simple enough (rectangles, sizes, strings, RGB colours);
/// false, writing nothing, for every other value and type.
LUMORA_EXPORT bool EncodeDirect(const QRect& value, std::vector<unsigned char>& bytes);
LUMORA_EXPORT bool EncodeDirect(const QSize& value, std::vector<unsigned char>& bytes);
LUMORA_EXPORT bool EncodeDirect(const QString& value, std::vector<unsigned char>& bytes);
LUMORA_EXPORT bool EncodeDirect(const QColor& value, std::vector<unsigned char>& bytes);
template <class T>
bool EncodeDirect(const T&, std::vector<unsigned char>&)
{
    return false;
}

/// The string list of \a bytes read string by string with a QDataStream.
LUMORA_EXPORT QStringList DecodeStringListWithStream(const std::vector<unsigned char>& bytes);

/// A value a person wrote into the settings file under \a key, a setting
/// stored as bytes, in its text form instead (the manager's WrittenText):
/// a text; a text list as a comma-separated list (a single empty text is the
/// empty list); a colour "#AARRGGBB" or "#RRGGBB"; a rectangle
/// "x,y,width,height"; a size "WIDTHxHEIGHT"; rectangles separated by ";".
/// True, setting \a value, when the key holds such a text that reads in
/// that form; false, leaving \a value alone, otherwise (no text, bytes,
/// text that does not read). Asked only where the stored bytes are the
/// default's, which is what the manager answers for a text. \a updating is
/// what the manager offers for updates (its WrittenText), null where it
/// offers none. Never throws.
LUMORA_EXPORT bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key,
                                   QString& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key,
                                   QStringList& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key,
                                   QColor& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key,
                                   QRect& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key,
                                   QSize& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key,
                                   QList<QRect>& value);
template <class T>
bool ReadWrittenText(const ISettingsUpdating*, const std::string&, T&)
{
    return false;
}

/// The same for an int setting that holds the number of the enumeration
/// whose Qt meta-type id is \a enumerationMetaType: the number of the
/// enumerator whose name is written under \a key, in any case.
LUMORA_EXPORT bool ReadWrittenName(const ISettingsUpdating* updating, const std::string& key,
                                   int enumerationMetaType, int& value);

/// Whether T is one of \a Types.
template <class T, class... Types>
constexpr bool IsOneOf = (std::is_same<T, Types>::value || ...);

/// Which converter a serialized type goes through: Qt's own stream form for
/// the simple Qt values, a dedicated ByteArrayConverter for everything else.
template <class T>
struct SettingsConverter
{
    using type =
        std::conditional_t<IsOneOf<T, QString, QColor, QRect, QSize>,
                           ByteArrayConverterQDataStreamSerializer<T>, ByteArrayConverter<T>>;
};

/// Whether a T read back from the default's bytes may be handed out again:
/// true for plain values, false for types that hold shared objects (every get
/// of those must give objects of its own).
template <class T>
struct IsPlainValue
    : std::integral_constant<bool,
                             IsOneOf<T, QString, QColor, QRect, QSize, QStringList, QList<QRect>>>
{
};

/// The setter of the types stored as bytes: writes \a encoded, the bytes of
/// \a value, unless the stored value equals \a value. The bytes are compared
/// first: for plain values, whose bytes read back as the value itself, equal
/// bytes are an equal value and nothing is decoded. Otherwise the stored
/// bytes are decoded (\a decode, or the prepared default for the default's
/// bytes) and compared by T's ==, as get() gives the value. Returns whether
/// it wrote.
template <class T, class Decode>
bool SetEncodedIfChanged(ISettingsManager& manager, const ISettingsUpdating* updating,
                         const std::string& key, const T& value,
                         const std::vector<unsigned char>& encoded,
                         const StoredDefault<T>& prepared, Decode decode)
{
    const std::vector<unsigned char> stored = manager.GetBytes(key, prepared.bytes);
    if (stored == prepared.bytes) {
        T written{};
        if (ReadWrittenText(updating, key, written)) {
            if (written == value) {
                return false;
            }
            manager.SetBytes(key, encoded);
            return true;
        }
    }
    if (IsPlainValue<T>::value && stored == encoded) {
        return false;
    }
    const bool same = IsPlainValue<T>::value && stored == prepared.bytes ? prepared.decoded == value
                                                                         : decode(stored) == value;
    if (same) {
        return false;
    }
    manager.SetBytes(key, encoded);
    return true;
}

/// How a T reaches the settings manager. Types the manager stores directly
/// have a specialisation; every other type is stored as bytes.
template <class T>
struct SettingsAccess
{
    using Converter = typename SettingsConverter<T>::type;
    using Prepared = StoredDefault<T>;

    static Prepared Prepare(const T& defaultValue)
    {
        const Converter converter;
        Prepared prepared;
        prepared.bytes = converter(defaultValue);
        if (IsPlainValue<T>::value) {
            prepared.decoded = converter(prepared.bytes);
        }
        return prepared;
    }
    static T get(const ISettingsManager& manager, const ISettingsUpdating* updating,
                 const std::string& key, const T& defaultValue, const Prepared& prepared)
    {
        (void)defaultValue;
        const std::vector<unsigned char> bytes = manager.GetBytes(key, prepared.bytes);
        if (bytes == prepared.bytes) {
            // What a manager answers for no value, and for one written as text.
            T written{};
            if (ReadWrittenText(updating, key, written)) {
                return written;
            }
            if (IsPlainValue<T>::value) {
                return prepared.decoded;
            }
        }
        return Converter()(bytes);
    }
    static T get(const ISettingsManager& manager, const std::string& key, const T& defaultValue)
    {
        return get(manager, Updating(manager), key, defaultValue, Prepare(defaultValue));
    }
    static void set(ISettingsManager& manager, const std::string& key, const T& value)
    {
        manager.SetBytes(key, Converter()(value));
    }
    static bool setIfChanged(ISettingsManager& manager, const ISettingsUpdating* updating,
                             const std::string& key, const T& value, const T& defaultValue,
                             const Prepared& prepared)
    {
        (void)defaultValue;
        return SetEncodedIfChanged(
            manager, updating, key, value, Converter()(value), prepared,
            [](const std::vector<unsigned char>& stored) { return Converter()(stored); });
    }
};

/// The stored form of a colour setting checked before it is used. Bytes that
/// hold no usable colour (shorter than a colour, a color model QColor does
/// not have, extended-RGB components that are not finite numbers) give
/// \a fallback: QColor would otherwise carry an unknown model (undefined
/// behaviour once copied) or components no drawing can use.
LUMORA_EXPORT QColor DecodeStoredColor(const std::vector<unsigned char>& bytes,
                                       const QColor& fallback);

/// The stored form of \a value under \a key. Throws std::invalid_argument,
/// naming the key, for a colour whose bytes the reader would refuse (an
/// extended-RGB colour with infinite or NaN components), instead of storing
/// something that reads back as the default.
LUMORA_EXPORT std::vector<unsigned char> EncodeStoredColor(const std::string& key,
                                                           const QColor& value);

template <>
struct SettingsAccess<QColor>
{
    using Prepared = StoredDefault<QColor>;

    static Prepared Prepare(const QColor& defaultValue)
    {
        Prepared prepared;
        prepared.bytes = ByteArrayConverterQDataStreamSerializer<QColor>()(defaultValue);
        prepared.decoded = DecodeStoredColor(prepared.bytes, defaultValue);
        return prepared;
    }
    static QColor get(const ISettingsManager& manager, const ISettingsUpdating* updating,
                      const std::string& key, const QColor& defaultValue, const Prepared& prepared)
    {
        const std::vector<unsigned char> bytes = manager.GetBytes(key, prepared.bytes);
        if (bytes == prepared.bytes) {
            QColor written;
            return ReadWrittenText(updating, key, written) ? written : prepared.decoded;
        }
        return DecodeStoredColor(bytes, defaultValue);
    }
    static QColor get(const ISettingsManager& manager, const std::string& key,
                      const QColor& defaultValue)
    {
        return get(manager, Updating(manager), key, defaultValue, Prepare(defaultValue));
    }
    static void set(ISettingsManager& manager, const std::string& key, const QColor& value)
    {
        manager.SetBytes(key, EncodeStoredColor(key, value));
    }
    static bool setIfChanged(ISettingsManager& manager, const ISettingsUpdating* updating,
                             const std::string& key, const QColor& value,
                             const QColor& defaultValue, const Prepared& prepared)
    {
        return SetEncodedIfChanged(manager, updating, key, value, EncodeStoredColor(key, value),
                                   prepared,
                                   [&defaultValue](const std::vector<unsigned char>& stored) {
                                       return DecodeStoredColor(stored, defaultValue);
                                   });
    }
};

#define LUMORA_DIRECT_SETTINGS_ACCESS(Type, Getter, Setter)                                   \
    template <>                                                                               \
    struct SettingsAccess<Type>                                                               \
    {                                                                                         \
        using Prepared = StoredDefault<Type>;                                                 \
        static Prepared Prepare(const Type&) { return {}; }                                   \
        static Type get(const ISettingsManager& manager, const ISettingsUpdating*,            \
                        const std::string& key, const Type& defaultValue, const Prepared&)    \
        {                                                                                     \
            return manager.Getter(key, defaultValue);                                         \
        }                                                                                     \
        static Type get(const ISettingsManager& manager, const std::string& key,              \
                        const Type& defaultValue)                                             \
        {                                                                                     \
            return manager.Getter(key, defaultValue);                                         \
        }                                                                                     \
        static void set(ISettingsManager& manager, const std::string& key, const Type& value) \
        {                                                                                     \
            manager.Setter(key, value);                                                       \
        }                                                                                     \
        static bool setIfChanged(ISettingsManager& manager, const ISettingsUpdating*,         \
                                 const std::string& key, const Type& value,                   \
                                 const Type& defaultValue, const Prepared&)                   \
        {                                                                                     \
            if (manager.Getter(key, defaultValue) == value) {                                 \
                return false;                                                                 \
            }                                                                                 \
            manager.Setter(key, value);                                                       \
            return true;                                                                      \
        }                                                                                     \
    };

LUMORA_DIRECT_SETTINGS_ACCESS(bool, GetBool, SetBool)
LUMORA_DIRECT_SETTINGS_ACCESS(std::string, GetString, SetString)
LUMORA_DIRECT_SETTINGS_ACCESS(double, GetDouble, SetDouble)
LUMORA_DIRECT_SETTINGS_ACCESS(std::vector<unsigned char>, GetBytes, SetBytes)

#undef LUMORA_DIRECT_SETTINGS_ACCESS

/// An int setting; one that holds an enumeration's number also reads an
/// enumerator's name written in its place (ReadWrittenName), asked only where
/// the manager answers with the default.
template <>
struct SettingsAccess<int>
{
    using Prepared = StoredDefault<int>;
    static Prepared Prepare(const int&) { return {}; }
    static int get(const ISettingsManager& manager, const ISettingsUpdating* updating,
                   const std::string& key, const int& defaultValue, const Prepared& prepared)
    {
        const int value = manager.GetInt(key, defaultValue);
        int named = value;
        if (prepared.enumerationMetaType != 0 && value == defaultValue &&
            ReadWrittenName(updating, key, prepared.enumerationMetaType, named)) {
            return named;
        }
        return value;
    }
    static int get(const ISettingsManager& manager, const std::string& key, const int& defaultValue)
    {
        return manager.GetInt(key, defaultValue);
    }
    static void set(ISettingsManager& manager, const std::string& key, const int& value)
    {
        manager.SetInt(key, value);
    }
    static bool setIfChanged(ISettingsManager& manager, const ISettingsUpdating* updating,
                             const std::string& key, const int& value, const int& defaultValue,
                             const Prepared& prepared)
    {
        if (get(manager, updating, key, defaultValue, prepared) == value) {
            return false;
        }
        manager.SetInt(key, value);
        return true;
    }
};

}  // namespace Detail

}  // namespace App
}  // namespace Tavrel
