#pragma once

#include "LumoraExport.h"
#include "core/StreamVersion.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsManager.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Tavrel {
namespace App {

/// Holds a share of the application's settings manager for whatever derives
/// from it.
class LUMORA_EXPORT SettingsManagerKeeper
{
public:
    virtual ~SettingsManagerKeeper();

    void setSettingsManager(std::shared_ptr<ISettingsManager> manager)
    {
        settingsManager = std::move(manager);
    }
    const std::shared_ptr<ISettingsManager>& getSettingsManager() const { return settingsManager; }

protected:
    std::shared_ptr<ISettingsManager> settingsManager;
};

/// Turns a T into the bytes the settings manager keeps, and back. Stateless.
/// Specialised per stored type; see below and beside the types that need one.
template <class T>
struct ByteArrayConverter;

/// Byte for byte.
template <>
struct LUMORA_EXPORT ByteArrayConverter<QByteArray>
{
    std::vector<unsigned char> operator()(const QByteArray& value) const;
    QByteArray operator()(const std::vector<unsigned char>& bytes) const;
};

namespace Detail {

/// Reads \a bytes, a T in Qt's stream form, with Qt's own reader, starting
/// from a default-constructed T: bytes that are short or damaged give
/// whatever Qt's reader leaves in it.
template <class T>
T DecodeWithStream(const std::vector<unsigned char>& bytes)
{
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<int>(bytes.size()));
    QDataStream stream(data);
    stream.setVersion(StoredStreamVersion);
    T value{};
    stream >> value;
    return value;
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

}  // namespace Detail

/// Exactly Qt's stream form of T: no header, no magic, big-endian. Decoding
/// starts from a default-constructed T, so bytes that are short or damaged
/// give whatever Qt's reader left in it. The forms of rectangles, sizes,
/// strings and colours are read and written directly, with the same result.
template <class T>
struct ByteArrayConverterQDataStreamSerializer
{
    std::vector<unsigned char> operator()(const T& value) const
    {
        std::vector<unsigned char> direct;
        if (Detail::EncodeDirect(value, direct)) {
            return direct;
        }
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(StoredStreamVersion);
            stream << value;
        }
        return ByteArrayConverter<QByteArray>()(bytes);
    }

    T operator()(const std::vector<unsigned char>& bytes) const
    {
        T value{};
        if (Detail::DecodeDirect(bytes, value)) {
            return value;
        }
        return Detail::DecodeWithStream<T>(bytes);
    }
};

/// A qint32 count, then each rectangle as a length-prefixed byte array of its
/// 16-byte stream form. A stored count larger than what follows reads the
/// rectangles that are there and stops at the end of the data.
template <>
struct LUMORA_EXPORT ByteArrayConverter<QList<QRect>>
{
    std::vector<unsigned char> operator()(const QList<QRect>& value) const;
    QList<QRect> operator()(const std::vector<unsigned char>& bytes) const;
};

/// Qt's stream form of a QStringList (a quint32 count, then the strings),
/// read without trusting the count: Qt's own reader reserves whatever count it
/// finds, which damaged data turns into an allocation failure. Reading stops
/// at the first string that cannot be read whole. Read directly; the result
/// is that of reading string by string with a QDataStream
/// (DecodeStringListWithStream) for every input.
template <>
struct LUMORA_EXPORT ByteArrayConverter<QStringList>
{
    std::vector<unsigned char> operator()(const QStringList& value) const;
    QStringList operator()(const std::vector<unsigned char>& bytes) const;
};

namespace Detail {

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
/// default's, which is what the manager answers for a text. Never throws.
LUMORA_EXPORT bool ReadWrittenText(const ISettingsManager& manager, const std::string& key,
                                   QString& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsManager& manager, const std::string& key,
                                   QStringList& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsManager& manager, const std::string& key,
                                   QColor& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsManager& manager, const std::string& key,
                                   QRect& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsManager& manager, const std::string& key,
                                   QSize& value);
LUMORA_EXPORT bool ReadWrittenText(const ISettingsManager& manager, const std::string& key,
                                   QList<QRect>& value);
template <class T>
bool ReadWrittenText(const ISettingsManager&, const std::string&, T&)
{
    return false;
}

/// The same for an int setting that holds the number of the enumeration
/// whose Qt meta-type id is \a enumerationMetaType: the number of the
/// enumerator whose name is written under \a key, in any case.
LUMORA_EXPORT bool ReadWrittenName(const ISettingsManager& manager, const std::string& key,
                                   int enumerationMetaType, int& value);

}  // namespace Detail

namespace Detail {

/// Which converter a serialized type goes through: Qt's own stream form for
/// the simple Qt values, a dedicated ByteArrayConverter for everything else.
template <class T>
struct SettingsConverter
{
    using type = ByteArrayConverter<T>;
};
template <>
struct SettingsConverter<QString>
{
    using type = ByteArrayConverterQDataStreamSerializer<QString>;
};
template <>
struct SettingsConverter<QColor>
{
    using type = ByteArrayConverterQDataStreamSerializer<QColor>;
};
template <>
struct SettingsConverter<QRect>
{
    using type = ByteArrayConverterQDataStreamSerializer<QRect>;
};
template <>
struct SettingsConverter<QSize>
{
    using type = ByteArrayConverterQDataStreamSerializer<QSize>;
};

/// Whether a T read back from the default's bytes may be handed out again:
/// true for plain values, false for types that hold shared objects (every get
/// of those must give objects of its own).
template <class T>
struct IsPlainValue : std::false_type
{
};
template <>
struct IsPlainValue<QString> : std::true_type
{
};
template <>
struct IsPlainValue<QColor> : std::true_type
{
};
template <>
struct IsPlainValue<QRect> : std::true_type
{
};
template <>
struct IsPlainValue<QSize> : std::true_type
{
};
template <>
struct IsPlainValue<QStringList> : std::true_type
{
};
template <>
struct IsPlainValue<QList<QRect>> : std::true_type
{
};

/// What a wrapper of a type stored as bytes works out once from its
/// default: the default's bytes, and for plain values what they read back
/// as, which is what get gives whenever the manager answers with those bytes.
template <class T>
struct EncodedDefault
{
    std::vector<unsigned char> bytes;
    T decoded{};
};

/// The setter of the types stored as bytes: writes \a encoded, the bytes of
/// \a value, unless the stored value equals \a value. The bytes are compared
/// first: for plain values, whose bytes read back as the value itself, equal
/// bytes are an equal value and nothing is decoded. Otherwise the stored
/// bytes are decoded (\a decode, or the prepared default for the default's
/// bytes) and compared by T's ==, as get() gives the value. Returns whether
/// it wrote.
template <class T, class Decode>
bool SetEncodedIfChanged(ISettingsManager& manager, const std::string& key, const T& value,
                         const std::vector<unsigned char>& encoded,
                         const EncodedDefault<T>& prepared, Decode decode)
{
    const std::vector<unsigned char> stored = manager.GetBytes(key, prepared.bytes);
    if (stored == prepared.bytes) {
        T written{};
        if (ReadWrittenText(manager, key, written)) {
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
    using Prepared = EncodedDefault<T>;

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
    static T get(const ISettingsManager& manager, const std::string& key, const T& defaultValue,
                 const Prepared& prepared)
    {
        (void)defaultValue;
        const std::vector<unsigned char> bytes = manager.GetBytes(key, prepared.bytes);
        if (bytes == prepared.bytes) {
            // What a manager answers for no value, and for one written as text.
            T written{};
            if (ReadWrittenText(manager, key, written)) {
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
        return get(manager, key, defaultValue, Prepare(defaultValue));
    }
    static void set(ISettingsManager& manager, const std::string& key, const T& value)
    {
        manager.SetBytes(key, Converter()(value));
    }
    static bool setIfChanged(ISettingsManager& manager, const std::string& key, const T& value,
                             const T& defaultValue, const Prepared& prepared)
    {
        (void)defaultValue;
        return SetEncodedIfChanged(
            manager, key, value, Converter()(value), prepared,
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
    using Prepared = EncodedDefault<QColor>;

    static Prepared Prepare(const QColor& defaultValue)
    {
        Prepared prepared;
        prepared.bytes = ByteArrayConverterQDataStreamSerializer<QColor>()(defaultValue);
        prepared.decoded = DecodeStoredColor(prepared.bytes, defaultValue);
        return prepared;
    }
    static QColor get(const ISettingsManager& manager, const std::string& key,
                      const QColor& defaultValue, const Prepared& prepared)
    {
        const std::vector<unsigned char> bytes = manager.GetBytes(key, prepared.bytes);
        if (bytes == prepared.bytes) {
            QColor written;
            return ReadWrittenText(manager, key, written) ? written : prepared.decoded;
        }
        return DecodeStoredColor(bytes, defaultValue);
    }
    static QColor get(const ISettingsManager& manager, const std::string& key,
                      const QColor& defaultValue)
    {
        return get(manager, key, defaultValue, Prepare(defaultValue));
    }
    static void set(ISettingsManager& manager, const std::string& key, const QColor& value)
    {
        manager.SetBytes(key, EncodeStoredColor(key, value));
    }
    static bool setIfChanged(ISettingsManager& manager, const std::string& key, const QColor& value,
                             const QColor& defaultValue, const Prepared& prepared)
    {
        return SetEncodedIfChanged(manager, key, value, EncodeStoredColor(key, value), prepared,
                                   [&defaultValue](const std::vector<unsigned char>& stored) {
                                       return DecodeStoredColor(stored, defaultValue);
                                   });
    }
};

#define LUMORA_DIRECT_SETTINGS_ACCESS(Type, Getter, Setter)                                    \
    template <>                                                                                \
    struct SettingsAccess<Type>                                                                \
    {                                                                                          \
        struct Prepared                                                                        \
        {                                                                                      \
        };                                                                                     \
        static Prepared Prepare(const Type&) { return {}; }                                    \
        static Type get(const ISettingsManager& manager, const std::string& key,               \
                        const Type& defaultValue, const Prepared&)                             \
        {                                                                                      \
            return manager.Getter(key, defaultValue);                                          \
        }                                                                                      \
        static Type get(const ISettingsManager& manager, const std::string& key,               \
                        const Type& defaultValue)                                              \
        {                                                                                      \
            return manager.Getter(key, defaultValue);                                          \
        }                                                                                      \
        static void set(ISettingsManager& manager, const std::string& key, const Type& value)  \
        {                                                                                      \
            manager.Setter(key, value);                                                        \
        }                                                                                      \
        static bool setIfChanged(ISettingsManager& manager, const std::string& key,            \
                                 const Type& value, const Type& defaultValue, const Prepared&) \
        {                                                                                      \
            if (manager.Getter(key, defaultValue) == value) {                                  \
                return false;                                                                  \
            }                                                                                  \
            manager.Setter(key, value);                                                        \
            return true;                                                                       \
        }                                                                                      \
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
    struct Prepared
    {
        /// The Qt meta-type id of the enumeration; 0 for a plain number.
        int enumerationMetaType = 0;
    };
    static Prepared Prepare(const int&) { return {}; }
    static int get(const ISettingsManager& manager, const std::string& key, const int& defaultValue,
                   const Prepared& prepared)
    {
        const int value = manager.GetInt(key, defaultValue);
        int named = value;
        if (prepared.enumerationMetaType != 0 && value == defaultValue &&
            ReadWrittenName(manager, key, prepared.enumerationMetaType, named)) {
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
    static bool setIfChanged(ISettingsManager& manager, const std::string& key, const int& value,
                             const int& defaultValue, const Prepared& prepared)
    {
        if (get(manager, key, defaultValue, prepared) == value) {
            return false;
        }
        manager.SetInt(key, value);
        return true;
    }
};

}  // namespace Detail

/// One persisted setting: a key and a typed default over the settings
/// manager. No value is cached: every get reads the manager, every write goes
/// to it at once. Only what follows from the default alone (its stored bytes)
/// is worked out once, when the wrapper is made.
template <class T>
class SettingsWrapper : public SettingsManagerKeeper
{
public:
    SettingsWrapper(const std::shared_ptr<ISettingsManager>& manager, const std::string& key,
                    const T& defaultValue)
        : defaultValue(defaultValue), key(key), prepared(Access::Prepare(defaultValue))
    {
        settingsManager = manager;
    }

    /// Byte-vector settings only: the manager is assigned later, through
    /// setSettingsManager, before the first get or forceSet.
    template <class U = T,
              class = std::enable_if_t<std::is_same<U, std::vector<unsigned char>>::value>>
    SettingsWrapper(const std::string& key, const T& defaultValue)
        : defaultValue(defaultValue), key(key), prepared(Access::Prepare(defaultValue))
    {
    }

    /// The stored value, or the default when none is stored. For types
    /// stored as bytes that default has been through one encoding.
    T get() const
    {
        const std::shared_ptr<ISettingsManager> manager = settingsManager;
        return Access::get(*manager, key, defaultValue, prepared);
    }

    /// Writes only when the stored value differs (by T's own ==; a NaN
    /// always differs) from what is stored now, also by another process.
    /// Returns whether it wrote.
    bool set(const T& value)
    {
        const std::shared_ptr<ISettingsManager> manager = settingsManager;
        RefreshIfWatched(manager);
        return Access::setIfChanged(*manager, key, value, defaultValue, prepared);
    }

    /// Writes unconditionally.
    void forceSet(const T& value)
    {
        const std::shared_ptr<ISettingsManager> manager = settingsManager;
        Access::set(*manager, key, value);
    }

    /// Int settings that hold the number of an enumeration (\a metaType, its
    /// Qt meta-type id): get also reads an enumerator's name written in the
    /// file in place of the number.
    template <class U = T, class = std::enable_if_t<std::is_same<U, int>::value>>
    void readEnumeratorNames(int metaType)
    {
        prepared.enumerationMetaType = metaType;
    }

    const std::string& getKey() const { return key; }
    const T& getDefault() const { return defaultValue; }

private:
    using Access = Detail::SettingsAccess<T>;

    T defaultValue;
    std::string key;
    /// Worked out from the default once, at construction: for types stored
    /// as bytes, the default's bytes and what they read back as.
    typename Access::Prepared prepared;
};

}  // namespace App
}  // namespace Tavrel
