// The writer of Qt 5's QVariant encoding (see StoredVariantWriter_p.h).

#include "io/StoredVariantWriter_p.h"

#include "core/WireTypeIds_p.h"
#include "io/CaptureSettingsIO.h"
#include "model/StoredTypeNames_p.h"

#include <QColor>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QStringList>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

/// The id Qt 5 writes for a value of wire type \a type at the stream's
/// version: its own, or at a Qt 4 version Qt 4's (the user types under 127,
/// the former extended core types, float among them, 97 higher).
quint32 IdAtVersion(const QDataStream& stream, quint32 type)
{
    if (stream.version() >= QDataStream::Qt_5_0) {
        return type;
    }
    if (type == WireType::User) {
        return 127;
    }
    if (type >= 128 - 97 && type <= WireType::QCborMap) {
        return type + 97;
    }
    return type;
}

void WriteHeader(QDataStream& stream, quint32 type, bool isNull = false)
{
    stream << IdAtVersion(stream, type);
    if (stream.version() >= QDataStream::Qt_4_2) {
        stream << qint8(isNull ? 1 : 0);
    }
}

template <typename T>
void WriteBuiltIn(QDataStream& stream, quint32 type, const QVariant& value)
{
    WriteHeader(stream, type);
    stream << value.value<T>();
}

/// A value of one of the library's types, found by its meta type; false
/// for any other type.
bool WriteLibraryValue(QDataStream& stream, const QVariant& value)
{
    const int type = value.userType();
    bool known = false;
    // The global operators by name, never Qt's generic enum or QFlags ones.
#define LUMORA_WRITE_STORED_VALUE(Type, Name)                               \
    if (!known && type == qMetaTypeId<Type>()) {                            \
        known = true;                                                       \
        WriteHeader(stream, WireType::User);                                \
        stream << StoredTypeName<Type>::name;                               \
        ::operator<<(stream, *static_cast<const Type*>(value.constData())); \
    }
    LUMORA_FOR_EACH_STORED_VALUE_TYPE(LUMORA_WRITE_STORED_VALUE)
#define LUMORA_WRITE_STORED_RECORD(Record) LUMORA_WRITE_STORED_VALUE(Record, )
    LUMORA_FOR_EACH_RECORD(LUMORA_WRITE_STORED_RECORD)
#undef LUMORA_WRITE_STORED_RECORD
#undef LUMORA_WRITE_STORED_VALUE
    return known;
}

}  // namespace

void WriteStoredVariant(QDataStream& stream, const QVariant& value)
{
    if (stream.version() < QDataStream::Qt_4_0) {
        stream << value;
        return;
    }
    // In-process type ids below, compared with Qt's own numbering of this
    // build; what is written is always the wire id.
    switch (value.userType()) {
        case QMetaType::UnknownType:
            // Qt 5 writes an invalid variant as null, without payload (an
            // empty string at a Qt 4 version).
            WriteHeader(stream, WireType::UnknownType, true);
            if (stream.version() < QDataStream::Qt_5_0) {
                stream << QString();
            }
            return;
        case QMetaType::Bool:
            return WriteBuiltIn<bool>(stream, WireType::Bool, value);
        case QMetaType::Int:
            return WriteBuiltIn<qint32>(stream, WireType::Int, value);
        case QMetaType::UInt:
            return WriteBuiltIn<quint32>(stream, WireType::UInt, value);
        case QMetaType::LongLong:
            return WriteBuiltIn<qint64>(stream, WireType::LongLong, value);
        case QMetaType::ULongLong:
            return WriteBuiltIn<quint64>(stream, WireType::ULongLong, value);
        case QMetaType::Double:
            return WriteBuiltIn<double>(stream, WireType::Double, value);
        case QMetaType::Float:
            // At the stream's floating-point precision, eight bytes by default.
            return WriteBuiltIn<float>(stream, WireType::Float, value);
        case QMetaType::QString:
            return WriteBuiltIn<QString>(stream, WireType::QString, value);
        case QMetaType::QByteArray:
            return WriteBuiltIn<QByteArray>(stream, WireType::QByteArray, value);
        case QMetaType::QStringList:
            return WriteBuiltIn<QStringList>(stream, WireType::QStringList, value);
        case QMetaType::QRect:
            return WriteBuiltIn<QRect>(stream, WireType::QRect, value);
        case QMetaType::QSize:
            return WriteBuiltIn<QSize>(stream, WireType::QSize, value);
        case QMetaType::QColor:
            return WriteBuiltIn<QColor>(stream, WireType::QColor, value);
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            WriteHeader(stream, WireType::QVariantList);
            stream << quint32(list.size());
            for (const QVariant& element : list) {
                WriteStoredVariant(stream, element);
            }
            return;
        }
        case QMetaType::QVariantMap: {
            // Qt 5 writes a map from its last key to its first (Qt 6 from
            // the first to the last).
            const QVariantMap map = value.toMap();
            WriteHeader(stream, WireType::QVariantMap);
            stream << quint32(map.size());
            for (auto it = map.constEnd(); it != map.constBegin();) {
                --it;
                stream << it.key();
                WriteStoredVariant(stream, it.value());
            }
            return;
        }
        default:
            if (!WriteLibraryValue(stream, value)) {
                stream << value;
            }
            return;
    }
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
