// The fallback reader of the stream form (see StreamFallbackReader_p.h),
// and the generic reader and writer of the records built on it.

#include "io/StreamFallbackReader_p.h"

#include "core/WireTypeIds_p.h"
#include "io/CaptureSettingsDirectStream_p.h"
#include "io/CaptureSettingsIO.h"
#include "io/StoredVariantWriter_p.h"
#include "io/StreamFormKeys_p.h"
#include "io/VariantMapForm_p.h"
#include "model/RecordFields_p.h"
#include "model/StoredColor_p.h"
#include "model/StoredTypeNames_p.h"

#include <QColor>
#include <QIODevice>
#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <new>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

// Qt reads unchecked lengths in steps of this size; we do the same where the
// remaining data cannot be known (sequential devices).
constexpr quint32 readStep = 1024 * 1024;

// The format nests at most four levels (preset, settings, record, list).
// Anything much deeper is not this format, and unlimited recursion on
// hostile data would overflow the stack.
constexpr int maxNestingDepth = 16;

/// Bytes left in the stream's device, or -1 when that cannot be known.
qint64 RemainingBytes(const QDataStream& stream)
{
    const QIODevice* device = stream.device();
    if (!device || device->isSequential()) {
        return -1;
    }
    return device->bytesAvailable();
}

}  // namespace

bool CountFits(const QDataStream& stream, quint32 count, qint64 minSize)
{
    const qint64 remaining = RemainingBytes(stream);
    return remaining < 0 || static_cast<qint64>(count) <= remaining / minSize;
}

void FailAtEnd(QDataStream& stream, QDataStream::Status status)
{
    stream.setStatus(status);
    QIODevice* device = stream.device();
    if (device && !device->isSequential()) {
        device->seek(device->size());
    }
}

bool ReadRaw(QDataStream& stream, quint32 length, QByteArray& bytes)
{
    const qint64 remaining = RemainingBytes(stream);
    if (remaining >= 0 && static_cast<qint64>(length) > remaining) {
        FailAtEnd(stream, QDataStream::ReadPastEnd);
        return false;
    }
    bytes.resize(0);
    quint32 done = 0;
    while (done < length) {
        const int step = static_cast<int>(qMin(readStep, length - done));
        bytes.resize(static_cast<int>(done) + step);
        if (stream.readRawData(bytes.data() + done, step) != step) {
            bytes.clear();
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        done += static_cast<quint32>(step);
    }
    return true;
}

QByteArray ReadByteArray(QDataStream& stream)
{
    quint32 length = 0;
    stream >> length;
    if (length == nullLength) {
        return QByteArray();
    }
    QByteArray bytes("");
    if (!ReadRaw(stream, length, bytes)) {
        return QByteArray();
    }
    return bytes;
}

QString ReadString(QDataStream& stream)
{
    quint32 length = 0;
    stream >> length;
    if (length == nullLength) {
        return QString();
    }
    if (length % 2 != 0) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return QString();
    }
    QByteArray bytes;
    if (!ReadRaw(stream, length, bytes)) {
        return QString();
    }
    const bool bigEndian = stream.byteOrder() == QDataStream::BigEndian;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    QString text(static_cast<int>(length / 2), Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < text.size(); ++i) {
        const uchar first = data[2 * i];
        const uchar second = data[2 * i + 1];
        out[i] = QChar(bigEndian ? ushort(first << 8 | second) : ushort(second << 8 | first));
    }
    return length == 0 ? QString(QLatin1String("")) : text;
}

namespace {

/// Mirrors Qt's container readers: an earlier error on the stream does not
/// stop this read, errors of this read are seen, and the first error stays
/// recorded on the stream afterwards.
class StatusScope
{
public:
    explicit StatusScope(QDataStream& stream) : stream_(stream), outer_(stream.status())
    {
        // A stream inside a transaction keeps its error: reads are disabled
        // there until the transaction is rolled back.
        const QIODevice* device = stream.device();
        if (!device || !device->isTransactionStarted()) {
            stream.resetStatus();
        }
    }
    ~StatusScope()
    {
        if (outer_ != QDataStream::Ok) {
            stream_.resetStatus();
            stream_.setStatus(outer_);
        }
    }
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;

private:
    QDataStream& stream_;
    const QDataStream::Status outer_;
};

template <typename T>
QVariant ReadValue(QDataStream& stream)
{
    T value{};
    stream >> value;
    return QVariant::fromValue(value);
}

/// A QColor, checked in its stream form before Qt decodes it: a colour that
/// cannot be used is skipped (\a absent), its bytes consumed.
QVariant ReadColor(QDataStream& stream, bool& absent)
{
    QByteArray bytes;
    if (!ReadRaw(stream, storedColorSize, bytes)) {
        return QVariant();
    }
    if (!IsUsableColorBytes(bytes, stream.byteOrder())) {
        absent = true;
        return QVariant();
    }
    QDataStream colorStream(bytes);
    colorStream.setVersion(stream.version());
    colorStream.setByteOrder(stream.byteOrder());
    return ReadValue<QColor>(colorStream);
}

QVariant ReadVariantList(QDataStream& stream, int depth)
{
    quint32 count = 0;
    stream >> count;
    if (!CountFits(stream, count, minVariantSize)) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return QVariantList();
    }
    QVariantList list;
    for (quint32 i = 0; i < count && !Failed(stream); ++i) {
        // A skipped element keeps its place, as an invalid variant.
        bool absent = false;
        list.append(ReadVariant(stream, depth + 1, absent));
    }
    return Failed(stream) ? QVariantList() : list;
}

QVariant ReadStringList(QDataStream& stream)
{
    quint32 count = 0;
    stream >> count;
    if (!CountFits(stream, count, minStringSize)) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return QStringList();
    }
    QStringList list;
    for (quint32 i = 0; i < count && !Failed(stream); ++i) {
        list.append(ReadString(stream));
    }
    return Failed(stream) ? QStringList() : list;
}

QVariant ReadVariantMap(QDataStream& stream, int depth)
{
    quint32 count = 0;
    stream >> count;
    if (!CountFits(stream, count, minMapEntrySize)) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return QVariantMap();
    }
    // A key stored twice reads as its later value, as lookups in Qt 5's map
    // of both give it (Qt 6 keeps only one): the records are built by key.
    QVariantMap entries;
    for (quint32 i = 0; i < count && !Failed(stream); ++i) {
        const QString key = ReadString(stream);
        bool absent = false;
        const QVariant value = ReadVariant(stream, depth + 1, absent);
        // A skipped entry is left out, so that it reads as an absent key.
        if (!absent) {
            entries.insert(key, value);
        }
    }
    return Failed(stream) ? QVariantMap() : entries;
}

/// A variant of one of the leaf types that this format nests in record maps,
/// found by its stored name. Records themselves never travel as typed
/// variants inside a record, so their names are rejected here.
QVariant ReadUserValue(QDataStream& stream, const QByteArray& name)
{
    // The name as a C string (Qt writes its terminating zero), matched
    // against the stored names themselves, never through Qt's
    // registry, which may know a type by another name.
    QVariant value;
    bool known = false;
#define LUMORA_READ_STORED_VALUE(Type, Name)                                    \
    if (!known && qstrcmp(name.constData(), StoredTypeName<Type>::name) == 0) { \
        known = true;                                                           \
        value = ReadValue<Type>(stream);                                        \
    }
    LUMORA_FOR_EACH_STORED_VALUE_TYPE(LUMORA_READ_STORED_VALUE)
#undef LUMORA_READ_STORED_VALUE
    if (known) {
        return value;
    }
    FailAtEnd(stream, QDataStream::ReadCorruptData);
    return QVariant();
}

}  // namespace

QVariant ReadVariant(QDataStream& stream, int depth, bool& absent)
{
    if (depth > maxNestingDepth) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return QVariant();
    }
    quint32 type = WireType::UnknownType;
    qint8 isNull = 0;
    stream >> type >> isNull;
    if (Failed(stream)) {
        return QVariant();
    }
    // The null flag is 0 in everything this format writes; like Qt's
    // reader, the payload is read whatever the flag says.
    switch (type) {
        case WireType::UnknownType:
            return QVariant();  // Qt 5 writes no payload for an invalid variant
        case WireType::Bool:
            return ReadValue<bool>(stream);
        case WireType::Int:
            return ReadValue<qint32>(stream);
        case WireType::Double:
            return ReadValue<double>(stream);
        case WireType::Float:
            // At the stream's floating-point precision, eight bytes by default.
            return ReadValue<float>(stream);
        // Never written by this format, but well formed and of a fixed size:
        // read them, so that the map reader can decide per entry, as it does
        // for any other value of an unexpected type.
        case WireType::UInt:
            return ReadValue<quint32>(stream);
        case WireType::LongLong:
            return ReadValue<qint64>(stream);
        case WireType::ULongLong:
            return ReadValue<quint64>(stream);
        case WireType::QRect:
            return ReadValue<QRect>(stream);
        case WireType::QRectF:
            return ReadValue<QRectF>(stream);
        case WireType::QSize:
            return ReadValue<QSize>(stream);
        case WireType::QSizeF:
            return ReadValue<QSizeF>(stream);
        case WireType::QPoint:
            return ReadValue<QPoint>(stream);
        case WireType::QPointF:
            return ReadValue<QPointF>(stream);
        case WireType::QString:
            return ReadString(stream);
        case WireType::QByteArray:
            return ReadByteArray(stream);
        case WireType::QColor:
            return ReadColor(stream, absent);
        case WireType::QStringList:
            return ReadStringList(stream);
        case WireType::QVariantList:
            return ReadVariantList(stream, depth);
        case WireType::QVariantMap:
            return ReadVariantMap(stream, depth);
        case WireType::User:
            return ReadUserValue(stream, ReadByteArray(stream));
        default:
            if (type < WireType::User && SkipBuiltInValue(stream, type, depth)) {
                absent = true;
                return QVariant();
            }
            // Includes raw ids above User, which Qt would take as whatever type
            // has that id in the running process.
            FailAtEnd(stream, QDataStream::ReadCorruptData);
            return QVariant();
    }
}

namespace {

/// The top-level variant of a record. The guarded reader speaks Qt 5's
/// variant encoding; a caller's stream set to a Qt 4 version is read with
/// Qt's own reader, where at least an exhausted allocation is caught.
QVariant ReadRecordVariant(QDataStream& stream)
{
    if (stream.version() < QDataStream::Qt_5_0) {
        QVariant variant;
        try {
            stream >> variant;
        } catch (const std::bad_alloc&) {
            FailAtEnd(stream, QDataStream::ReadCorruptData);
            return QVariant();
        }
        return variant;
    }
    // A record that is a skipped value reads as an empty map.
    bool absent = false;
    return ReadVariant(stream, 0, absent);
}

}  // namespace

QVariantMap ReadRecordMap(QDataStream& stream)
{
    RegisterCaptureSettingsMetaTypes();
    StatusScope scope(stream);
    const QVariant variant = ReadRecordVariant(stream);
    // Any error inside gives the defaults, as Qt's map reader does when it
    // clears a map on error.
    return Failed(stream) ? QVariantMap() : variant.toMap();
}

template <class Record>
void ReadWithGenericReader(QDataStream& stream, Record& value)
{
    value = RecordFromMap(ReadRecordMap(stream), Record());
}

template <class Record>
void WriteWithGenericWriter(QDataStream& stream, const Record& value)
{
    // Without the registration the typed variants inside the map would be
    // written without payload while the stream still reports Ok.
    RegisterCaptureSettingsMetaTypes();
    WriteStoredVariant(stream, QVariant(RecordToMap(value)));
}

#define LUMORA_INSTANTIATE(Record)                                           \
    template void ReadWithGenericReader(QDataStream& stream, Record& value); \
    template void WriteWithGenericWriter(QDataStream& stream, const Record& value);
LUMORA_FOR_EACH_RECORD(LUMORA_INSTANTIATE)
#undef LUMORA_INSTANTIATE

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
