#pragma once

#include "LumoraExport.h"
#include "core/StreamVersion.h"
#include "platform/SettingsCapabilities.h"
#include "platform/SettingsManager.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QIODevice>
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
/// from it, with what the manager offers beyond its getters and setters,
/// found out when the manager is given.
class LUMORA_EXPORT SettingsManagerKeeper
{
public:
    virtual ~SettingsManagerKeeper();

    void setSettingsManager(std::shared_ptr<ISettingsManager> manager)
    {
        settingsManager = std::move(manager);
        capabilities = SettingsCapabilities::Of(settingsManager.get());
    }
    const std::shared_ptr<ISettingsManager>& getSettingsManager() const { return settingsManager; }

protected:
    std::shared_ptr<ISettingsManager> settingsManager;
    SettingsCapabilities capabilities;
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

/// Exactly Qt's stream form of T: no header, no magic, big-endian. Decoding
/// starts from a default-constructed T, so bytes that are short or damaged
/// give whatever Qt's reader left in it.
template <class T>
struct ByteArrayConverterQDataStreamSerializer
{
    std::vector<unsigned char> operator()(const T& value) const
    {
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
        const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<int>(bytes.size()));
        QDataStream stream(data);
        stream.setVersion(StoredStreamVersion);
        T value{};
        stream >> value;
        return value;
    }
};

/// The forms of rectangles, sizes, strings and colours are read and written
/// without a stream, with exactly the stream's result for every input
/// (short, oversized or damaged bytes included).
#define LUMORA_DIRECT_STREAM_FORM(Type)                                 \
    template <>                                                         \
    struct LUMORA_EXPORT ByteArrayConverterQDataStreamSerializer<Type>  \
    {                                                                   \
        std::vector<unsigned char> operator()(const Type& value) const; \
        Type operator()(const std::vector<unsigned char>& bytes) const; \
    };
LUMORA_DIRECT_STREAM_FORM(QRect)
LUMORA_DIRECT_STREAM_FORM(QSize)
LUMORA_DIRECT_STREAM_FORM(QString)
LUMORA_DIRECT_STREAM_FORM(QColor)
#undef LUMORA_DIRECT_STREAM_FORM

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
/// is that of reading string by string with a QDataStream, for every input.
template <>
struct LUMORA_EXPORT ByteArrayConverter<QStringList>
{
    std::vector<unsigned char> operator()(const QStringList& value) const;
    QStringList operator()(const std::vector<unsigned char>& bytes) const;
};

/// What a setting works out once from its default: for types stored as
/// bytes, the default's bytes and what they read back as (what a get gives
/// whenever the manager answers with those bytes); for an int that holds an
/// enumeration's number, the enumeration's Qt meta-type id.
template <class T>
struct StoredDefault
{
    std::vector<unsigned char> bytes;
    T decoded{};
    /// The Qt meta-type id of the enumeration; 0 for a plain number and for
    /// every other type.
    int enumerationMetaType = 0;
};

/// One persisted setting: a key and a typed default over the settings
/// manager. No value is cached: every get reads the manager, every write goes
/// to it at once. Only what follows from the default alone (its stored bytes)
/// and what the manager offers are worked out once, when the wrapper is made.
///
/// T is one of bool, int, double, std::string, std::vector<unsigned char>
/// (stored as they are), QString, QStringList, QColor, QRect, QList<QRect>
/// and QSize (stored as bytes, in the forms of the converters above). A
/// value a person wrote in the settings file in a setting's text form
/// ("#AARRGGBB", "x,y,width,height", an enumerator's name) reads as that
/// value where the stored bytes are the default's.
template <class T>
class SettingsWrapper : public SettingsManagerKeeper
{
public:
    SettingsWrapper(const std::shared_ptr<ISettingsManager>& manager, const std::string& key,
                    const T& defaultValue)
        : defaultValue(defaultValue), key(key), prepared(Prepare(defaultValue))
    {
        setSettingsManager(manager);
    }

    /// Byte-vector settings only: the manager is assigned later, through
    /// setSettingsManager, before the first get or forceSet.
    template <class U = T,
              class = std::enable_if_t<std::is_same<U, std::vector<unsigned char>>::value>>
    SettingsWrapper(const std::string& key, const T& defaultValue)
        : defaultValue(defaultValue), key(key), prepared(Prepare(defaultValue))
    {
    }

    /// The stored value, or the default when none is stored. For types
    /// stored as bytes that default has been through one encoding.
    T get() const;

    /// Writes only when the stored value differs (by T's own ==; a NaN
    /// always differs) from what is stored now, also by another process.
    /// Returns whether it wrote.
    bool set(const T& value);

    /// Writes unconditionally.
    void forceSet(const T& value);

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
    static StoredDefault<T> Prepare(const T& defaultValue);

    T defaultValue;
    std::string key;
    StoredDefault<T> prepared;
};

extern template class LUMORA_EXPORT SettingsWrapper<bool>;
extern template class LUMORA_EXPORT SettingsWrapper<int>;
extern template class LUMORA_EXPORT SettingsWrapper<double>;
extern template class LUMORA_EXPORT SettingsWrapper<std::string>;
extern template class LUMORA_EXPORT SettingsWrapper<std::vector<unsigned char>>;
extern template class LUMORA_EXPORT SettingsWrapper<QString>;
extern template class LUMORA_EXPORT SettingsWrapper<QStringList>;
extern template class LUMORA_EXPORT SettingsWrapper<QColor>;
extern template class LUMORA_EXPORT SettingsWrapper<QRect>;
extern template class LUMORA_EXPORT SettingsWrapper<QList<QRect>>;
extern template class LUMORA_EXPORT SettingsWrapper<QSize>;

}  // namespace App
}  // namespace Tavrel
