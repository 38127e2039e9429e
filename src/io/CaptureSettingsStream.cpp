// Stream form of the values: the global QDataStream operators.
//
// Records are read through a guarded variant reader instead of Qt's
// QVariant reader. Qt's list readers reserve whatever element count the data
// claims (a stored count of 0x7fffffff throws std::bad_alloc, smaller ones
// reserve up to gigabytes), an unknown type id leaves its payload unread and
// misaligns everything after it, and nesting has no limit. The guarded
// reader knows the encodings this format uses, plus a few fixed-size
// built-in types that it leaves to the map reader to judge per entry, and
// checks every count and length against the data that is left.
//
// Damage is kept as small as the bytes allow. A value whose extent is known
// but whose contents cannot be used (a colour in a color model QColor does
// not have, or with components that are not finite numbers), and a
// well-formed value of a built-in type that this format never holds (a
// QDateTime, a QUrl, a short, as another writer or a later version may
// store), is skipped: that entry reads as absent and the rest of the record
// is read. Everything whose extent cannot be known (an unknown type, a
// truncated value, an impossible count) is corrupt data and gives the
// record's defaults and a stream error, never a crash or a huge allocation.

#include "io/CaptureSettingsDirectStream_p.h"
#include "io/CaptureSettingsIO.h"
#include "io/CaptureSettingsNames_p.h"
#include "model/StoredColor_p.h"

#include <QBuffer>
#include <QColor>
#include <QIODevice>
#include <QMetaType>
#include <QMultiMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariant>

#include <cstring>
#include <new>

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::EnumToName;
using Tavrel::Lumora::Internal::NameToEnum;

namespace {

// QDataStream's marker for a null QString or QByteArray.
constexpr quint32 nullLength = 0xffffffffu;

// Qt reads unchecked lengths in steps of this size; we do the same where the
// remaining data cannot be known (sequential devices).
constexpr quint32 readStep = 1024 * 1024;

// The format nests at most four levels (preset, settings, record, list).
// Anything much deeper is not this format, and unlimited recursion on
// hostile data would overflow the stack.
constexpr int maxNestingDepth = 16;

// Smallest encoded sizes, to bound element counts by the remaining data.
constexpr qint64 minStringSize = 4;   // length only
constexpr qint64 minVariantSize = 5;  // type id and null flag
constexpr qint64 minMapEntrySize = minStringSize + minVariantSize;

/// Bytes left in the stream's device, or -1 when that cannot be known.
qint64 RemainingBytes(const QDataStream& stream)
{
    const QIODevice* device = stream.device();
    if (!device || device->isSequential()) {
        return -1;
    }
    return device->bytesAvailable();
}

/// Whether \a count elements of at least \a minSize bytes each can follow.
/// Where the remaining size is unknown, the readers go element by element
/// and stop at the first error instead.
bool CountFits(const QDataStream& stream, quint32 count, qint64 minSize)
{
    const qint64 remaining = RemainingBytes(stream);
    return remaining < 0 || static_cast<qint64>(count) <= remaining / minSize;
}

bool Failed(const QDataStream& stream)
{
    return stream.status() != QDataStream::Ok;
}

/// Sets \a status unless an earlier error is already recorded (QDataStream
/// keeps the first one) and moves to the end of the data, where Qt's own
/// readers are left after running out.
void FailAtEnd(QDataStream& stream, QDataStream::Status status)
{
    stream.setStatus(status);
    QIODevice* device = stream.device();
    if (device && !device->isSequential()) {
        device->seek(device->size());
    }
}

/// Reads \a length raw bytes, never allocating more than is there.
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

/// A QByteArray as QDataStream encodes it (null and empty kept apart).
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

/// A QString as QDataStream encodes it from version Qt_4_0 on: a byte length,
/// then UTF-16 in the stream's byte order.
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
    if (!ReadRaw(stream, Internal::storedColorSize, bytes)) {
        return QVariant();
    }
    if (!Internal::IsUsableColorBytes(bytes, stream.byteOrder())) {
        absent = true;
        return QVariant();
    }
    QDataStream colorStream(bytes);
    colorStream.setVersion(stream.version());
    colorStream.setByteOrder(stream.byteOrder());
    return ReadValue<QColor>(colorStream);
}

QVariant ReadVariant(QDataStream& stream, int depth, bool& absent);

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
    // Like Qt's reader, a key stored twice is kept twice; lookups give the
    // later one.
    QMultiMap<QString, QVariant> entries;
    for (quint32 i = 0; i < count && !Failed(stream); ++i) {
        const QString key = ReadString(stream);
        bool absent = false;
        const QVariant value = ReadVariant(stream, depth + 1, absent);
        // A skipped entry is left out, so that it reads as an absent key.
        if (!absent) {
            entries.insert(key, value);
        }
    }
    return Failed(stream) ? QVariantMap() : QVariantMap(entries);
}

template <typename T>
void Consume(QDataStream& stream, int count = 1)
{
    for (int i = 0; i < count && !Failed(stream); ++i) {
        T value{};
        stream >> value;
    }
}

/// A QTimeZone as QDataStream encodes it: its id, and for a zone made from
/// an offset the word "OffsetFromUtc" followed by the id, the offset, the
/// name, the abbreviation, the country and a comment.
void SkipTimeZone(QDataStream& stream)
{
    const QString id = ReadString(stream);
    if (id == QLatin1String("OffsetFromUtc")) {
        ReadString(stream);
        Consume<qint32>(stream);
        ReadString(stream);
        ReadString(stream);
        Consume<qint32>(stream);
        ReadString(stream);
    }
}

/// A counted sequence of elements of at least \a minSize bytes each, every
/// one consumed by \a skipElement.
template <typename SkipElement>
void SkipSequence(QDataStream& stream, qint64 minSize, SkipElement skipElement)
{
    quint32 count = 0;
    stream >> count;
    if (!CountFits(stream, count, minSize)) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return;
    }
    for (quint32 i = 0; i < count && !Failed(stream); ++i) {
        skipElement();
    }
}

/// Consumes a well-formed value of a built-in Qt type that this format never
/// writes but whose extent its encoding gives, so that the entry holding it
/// can be skipped. Types whose encoding gives no safe extent (images, fonts,
/// brushes, easing curves and the like) are not among them. Returns false,
/// consuming nothing, for a type it does not know.
bool SkipBuiltInValue(QDataStream& stream, quint32 type, int depth)
{
    switch (type) {
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::QCborSimpleType:
            Consume<quint8>(stream);
            return true;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::QChar:
            Consume<quint16>(stream);
            return true;
        case QMetaType::Long:  // written as 64 bits, whatever the platform's size
        case QMetaType::ULong:
        case QMetaType::QDate:
            Consume<qint64>(stream);
            return true;
        case QMetaType::QTime:
            Consume<quint32>(stream);
            return true;
        case QMetaType::QDateTime: {
            Consume<qint64>(stream);
            Consume<quint32>(stream);
            qint8 timeSpec = 0;
            stream >> timeSpec;
            if (timeSpec == Qt::OffsetFromUTC) {
                Consume<qint32>(stream);
            } else if (timeSpec == Qt::TimeZone) {
                SkipTimeZone(stream);
            } else if (timeSpec != Qt::LocalTime && timeSpec != Qt::UTC) {
                FailAtEnd(stream, QDataStream::ReadCorruptData);
            }
            return true;
        }
        case QMetaType::QUuid: {
            QByteArray bytes;
            ReadRaw(stream, 16, bytes);
            return true;
        }
        case QMetaType::QBitArray: {
            quint32 bits = 0;
            stream >> bits;
            QByteArray bytes;
            ReadRaw(stream, static_cast<quint32>((qint64(bits) + 7) / 8), bytes);
            return true;
        }
        case QMetaType::QUrl:         // its encoded form
        case QMetaType::QJsonObject:  // the JSON text of each of these
        case QMetaType::QJsonArray:
        case QMetaType::QJsonDocument:
        case QMetaType::QCborValue:  // the CBOR bytes of each of these
        case QMetaType::QCborMap:
        case QMetaType::QCborArray:
            ReadByteArray(stream);
            return true;
        case QMetaType::QLocale:
            ReadString(stream);
            return true;
        case QMetaType::QRegExp:  // pattern, case sensitivity, syntax, minimal
            ReadString(stream);
            Consume<quint8>(stream, 3);
            return true;
        case QMetaType::QRegularExpression:  // pattern, options
            ReadString(stream);
            Consume<quint32>(stream);
            return true;
        case QMetaType::QJsonValue: {
            quint8 valueType = 0;
            stream >> valueType;
            switch (valueType) {
                case 0x00:  // null
                case 0x80:  // undefined
                    break;
                case 0x01:
                    Consume<bool>(stream);
                    break;
                case 0x02:
                    Consume<double>(stream);
                    break;
                case 0x03:
                    ReadString(stream);
                    break;
                case 0x04:  // array and object as their JSON text
                case 0x05:
                    ReadByteArray(stream);
                    break;
                default:
                    FailAtEnd(stream, QDataStream::ReadCorruptData);
                    break;
            }
            return true;
        }
        case QMetaType::Nullptr:
            return true;  // no payload
        case QMetaType::QLine:
            Consume<qint32>(stream, 4);
            return true;
        case QMetaType::QLineF:
            Consume<double>(stream, 4);
            return true;
        case QMetaType::QTextLength:  // type, value
            Consume<qint32>(stream);
            Consume<double>(stream);
            return true;
        case QMetaType::QMatrix:
            Consume<double>(stream, 6);
            return true;
        case QMetaType::QTransform:
            Consume<double>(stream, 9);
            return true;
        case QMetaType::QMatrix4x4:
            Consume<double>(stream, 16);
            return true;
        case QMetaType::QVector2D:
            Consume<float>(stream, 2);
            return true;
        case QMetaType::QVector3D:
            Consume<float>(stream, 3);
            return true;
        case QMetaType::QVector4D:
        case QMetaType::QQuaternion:
            Consume<float>(stream, 4);
            return true;
        case QMetaType::QKeySequence: {
            // A count, then at most four keys; Qt's reader stops at the end
            // of the data.
            quint32 count = 0;
            stream >> count;
            for (quint32 i = 0; i < qMin(count, 4u) && !stream.atEnd(); ++i) {
                Consume<quint32>(stream);
            }
            return true;
        }
        case QMetaType::QByteArrayList:
            SkipSequence(stream, minStringSize, [&] { ReadByteArray(stream); });
            return true;
        case QMetaType::QPolygon:
            SkipSequence(stream, 8, [&] { Consume<qint32>(stream, 2); });
            return true;
        case QMetaType::QPolygonF:
            // At single precision a coordinate takes four bytes.
            SkipSequence(stream, 8, [&] { Consume<double>(stream, 2); });
            return true;
        case QMetaType::QVariantHash:
            SkipSequence(stream, minMapEntrySize, [&] {
                ReadString(stream);
                bool absent = false;
                ReadVariant(stream, depth + 1, absent);
            });
            return true;
        default:
            return false;
    }
}

/// A variant of one of the leaf types that this format nests in record maps,
/// found by its stored name. Records themselves never travel as typed
/// variants inside a record, so their names are rejected here.
QVariant ReadUserValue(QDataStream& stream, const QByteArray& name)
{
    const int type = QMetaType::type(name.constData());
    if (type == QMetaType::UnknownType) {
        // Fall through to the error below.
    } else if (type == qMetaTypeId<std::string>()) {
        return ReadValue<std::string>(stream);
    } else if (type == qMetaTypeId<Tavrel::Time::Seconds>()) {
        return ReadValue<Tavrel::Time::Seconds>(stream);
    } else if (type == qMetaTypeId<Tavrel::AudIO::AudioQuality>()) {
        return ReadValue<Tavrel::AudIO::AudioQuality>(stream);
    } else if (type == qMetaTypeId<CaptureMode>()) {
        return ReadValue<CaptureMode>(stream);
    } else if (type == qMetaTypeId<VideoCodecId>()) {
        return ReadValue<VideoCodecId>(stream);
    } else if (type == qMetaTypeId<FrameSizeId>()) {
        return ReadValue<FrameSizeId>(stream);
    } else if (type == qMetaTypeId<PIPWebCamPos>()) {
        return ReadValue<PIPWebCamPos>(stream);
    } else if (type == qMetaTypeId<TypeRecordKeystrokes>()) {
        return ReadValue<TypeRecordKeystrokes>(stream);
    } else if (type == qMetaTypeId<VideoCaptureMethod>()) {
        return ReadValue<VideoCaptureMethod>(stream);
    } else if (type == qMetaTypeId<CapturePreset::Modifiers>()) {
        return ReadValue<CapturePreset::Modifiers>(stream);
    }
    FailAtEnd(stream, QDataStream::ReadCorruptData);
    return QVariant();
}

/// One QVariant in Qt 5's encoding (type id, null flag, the name for user
/// types, the payload), restricted to the types of this format. A value
/// that is read completely but is to be skipped sets \a absent and gives an
/// invalid variant.
QVariant ReadVariant(QDataStream& stream, int depth, bool& absent)
{
    if (depth > maxNestingDepth) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return QVariant();
    }
    quint32 type = QMetaType::UnknownType;
    qint8 isNull = 0;
    stream >> type >> isNull;
    if (Failed(stream)) {
        return QVariant();
    }
    // The null flag is 0 in everything this format writes; like Qt's
    // reader, the payload is read whatever the flag says.
    switch (type) {
        case QMetaType::UnknownType:
            return QVariant();  // Qt 5 writes no payload for an invalid variant
        case QMetaType::Bool:
            return ReadValue<bool>(stream);
        case QMetaType::Int:
            return ReadValue<qint32>(stream);
        case QMetaType::Double:
            return ReadValue<double>(stream);
        case QMetaType::Float:
            // At the stream's floating-point precision, eight bytes by default.
            return ReadValue<float>(stream);
        // Never written by this format, but well formed and of a fixed size:
        // read them, so that the map reader can decide per entry, as it does
        // for any other value of an unexpected type.
        case QMetaType::UInt:
            return ReadValue<quint32>(stream);
        case QMetaType::LongLong:
            return ReadValue<qint64>(stream);
        case QMetaType::ULongLong:
            return ReadValue<quint64>(stream);
        case QMetaType::QRect:
            return ReadValue<QRect>(stream);
        case QMetaType::QRectF:
            return ReadValue<QRectF>(stream);
        case QMetaType::QSize:
            return ReadValue<QSize>(stream);
        case QMetaType::QSizeF:
            return ReadValue<QSizeF>(stream);
        case QMetaType::QPoint:
            return ReadValue<QPoint>(stream);
        case QMetaType::QPointF:
            return ReadValue<QPointF>(stream);
        case QMetaType::QString:
            return ReadString(stream);
        case QMetaType::QByteArray:
            return ReadByteArray(stream);
        case QMetaType::QColor:
            return ReadColor(stream, absent);
        case QMetaType::QStringList:
            return ReadStringList(stream);
        case QMetaType::QVariantList:
            return ReadVariantList(stream, depth);
        case QMetaType::QVariantMap:
            return ReadVariantMap(stream, depth);
        case QMetaType::User:
            return ReadUserValue(stream, ReadByteArray(stream));
        default:
            if (type < QMetaType::User && SkipBuiltInValue(stream, type, depth)) {
                absent = true;
                return QVariant();
            }
            // Includes raw ids above User, which Qt would take as whatever type
            // has that id in the running process.
            FailAtEnd(stream, QDataStream::ReadCorruptData);
            return QVariant();
    }
}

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

template <typename Record>
QDataStream& WriteRecord(QDataStream& stream, const Record& value)
{
    // Without the registration the typed variants inside the map would be
    // written without payload while the stream still reports Ok.
    RegisterCaptureSettingsMetaTypes();
    return stream << QVariant(ToQVariantMap(value));
}

template <typename Record>
QDataStream& ReadRecord(QDataStream& stream, Record& value,
                        Record (*fromMap)(const QVariantMap&, const Record&))
{
    RegisterCaptureSettingsMetaTypes();
    QVariantMap map;
    {
        StatusScope scope(stream);
        const QVariant variant = ReadRecordVariant(stream);
        // Any error inside gives the defaults, as Qt's map reader does when
        // it clears a map on error.
        if (!Failed(stream)) {
            map = variant.toMap();
        }
    }
    value = fromMap(map, Record());
    return stream;
}

/// The record written directly where the stream takes the direct form:
/// the same bytes as the generic writer, without building a variant map.
template <typename Record>
QDataStream& WriteDirectOrGeneric(QDataStream& stream, const Record& value)
{
    if (!Internal::TakesDirectForm(stream)) {
        return WriteRecord(stream, value);
    }
    QByteArray bytes;
    Internal::AppendStreamForm(bytes, value);
    stream.writeRawData(bytes.constData(), bytes.size());
    return stream;
}

/// Reads the record directly from a buffer's bytes where the stream takes
/// the direct form and the bytes are exactly that form; false, having read
/// nothing, where the generic reader is to read them.
template <typename Record>
bool ReadDirect(QDataStream& stream, Record& value)
{
    auto* buffer = qobject_cast<QBuffer*>(stream.device());
    if (!buffer || !buffer->isReadable() || buffer->isTransactionStarted() || Failed(stream) ||
        !Internal::TakesDirectForm(stream)) {
        return false;
    }
    const QByteArray& data = buffer->data();
    const qint64 position = buffer->pos();
    if (position < 0 || position > data.size()) {
        return false;
    }
    const int used = Internal::ReadStreamFormDirect(
        data.constData() + position, static_cast<int>(data.size() - position), value);
    return used >= 0 && buffer->seek(position + used);
}

template <typename Enum>
QDataStream& WriteEnum(QDataStream& stream, Enum value)
{
    return stream << EnumToName(value);
}

template <typename Enum>
QDataStream& ReadEnum(QDataStream& stream, Enum& value)
{
    value = NameToEnum(ReadByteArray(stream), Internal::UnknownStreamName<Enum>());
    return stream;
}

}  // namespace

QDataStream& operator<<(QDataStream& stream, const std::string& value)
{
    // Never the null byte array, also for the empty string.
    return stream << QByteArray(value.data(), static_cast<int>(value.size()));
}

QDataStream& operator>>(QDataStream& stream, std::string& value)
{
    const QByteArray bytes = ReadByteArray(stream);
    value.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const Tavrel::Time::Seconds& value)
{
    return stream << static_cast<qint64>(value.count());
}

QDataStream& operator>>(QDataStream& stream, Tavrel::Time::Seconds& value)
{
    qint64 count = 0;
    stream >> count;
    value = Tavrel::Time::Seconds(count);
    return stream;
}

QDataStream& operator<<(QDataStream& stream, Tavrel::AudIO::AudioQuality value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, Tavrel::AudIO::AudioQuality& value)
{
    return ReadEnum(stream, value);
}

QDataStream& operator<<(QDataStream& stream, CaptureMode value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, CaptureMode& value)
{
    return ReadEnum(stream, value);
}

QDataStream& operator<<(QDataStream& stream, VideoCodecId value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, VideoCodecId& value)
{
    // MJPEG, not 0, for an unknown name (UnknownStreamName).
    return ReadEnum(stream, value);
}

QDataStream& operator<<(QDataStream& stream, FrameSizeId value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, FrameSizeId& value)
{
    return ReadEnum(stream, value);
}

QDataStream& operator<<(QDataStream& stream, PIPWebCamPos value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, PIPWebCamPos& value)
{
    return ReadEnum(stream, value);
}

QDataStream& operator<<(QDataStream& stream, TypeRecordKeystrokes value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, TypeRecordKeystrokes& value)
{
    return ReadEnum(stream, value);
}

QDataStream& operator<<(QDataStream& stream, VideoCaptureMethod value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, VideoCaptureMethod& value)
{
    return ReadEnum(stream, value);
}

QDataStream& operator<<(QDataStream& stream, CapturePreset::Modifiers value)
{
    const QList<QByteArray> names = Internal::ModifiersToNames(value);
    stream << static_cast<qint32>(names.size());
    for (const QByteArray& name : names) {
        stream << name;
    }
    return stream;
}

QDataStream& operator>>(QDataStream& stream, CapturePreset::Modifiers& value)
{
    quint32 count = 0;
    stream >> count;
    // As the stored form was always read: name by name, ending early at the
    // end of the data after a name. The flags are collected as they come
    // rather than into a list, so a huge stored count reserves nothing, and
    // a count larger than the names that follow is no error of its own.
    // A read that fails ends the list too (on a failed stream inside a
    // transaction reads consume nothing and the end would never come).
    const QDataStream::Status before = stream.status();
    CapturePreset::Modifiers modifiers;
    for (quint32 i = 0; i < count; ++i) {
        modifiers |= NameToEnum(ReadByteArray(stream), CapturePreset::NONE);
        if (stream.atEnd() || stream.status() != before ||
            (Failed(stream) && stream.device() && stream.device()->isTransactionStarted())) {
            break;
        }
    }
    value = modifiers;
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const AreaSettings& value)
{
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, AreaSettings& value)
{
    return ReadRecord(stream, value, &AreaSettingsFromQVariantMap);
}

QDataStream& operator<<(QDataStream& stream, const VideoSettings& value)
{
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, VideoSettings& value)
{
    return ReadRecord(stream, value, &VideoSettingsFromQVariantMap);
}

QDataStream& operator<<(QDataStream& stream, const AudioSettings& value)
{
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, AudioSettings& value)
{
    return ReadRecord(stream, value, &AudioSettingsFromQVariantMap);
}

QDataStream& operator<<(QDataStream& stream, const EffectsSettings& value)
{
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, EffectsSettings& value)
{
    return ReadRecord(stream, value, &EffectsSettingsFromQVariantMap);
}

QDataStream& operator<<(QDataStream& stream, const WebCameraSettings& value)
{
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, WebCameraSettings& value)
{
    return ReadRecord(stream, value, &WebCameraSettingsFromQVariantMap);
}

QDataStream& operator<<(QDataStream& stream, const SequenceSettings& value)
{
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, SequenceSettings& value)
{
    return ReadRecord(stream, value, &SequenceSettingsFromQVariantMap);
}

QDataStream& operator<<(QDataStream& stream, const CaptureSettings& value)
{
    return WriteDirectOrGeneric(stream, value);
}

QDataStream& operator>>(QDataStream& stream, CaptureSettings& value)
{
    if (!ReadDirect(stream, value)) {
        Internal::ReadWithGenericReader(stream, value);
    }
    return stream;
}

QDataStream& operator<<(QDataStream& stream, const CapturePreset& value)
{
    return WriteDirectOrGeneric(stream, value);
}

QDataStream& operator>>(QDataStream& stream, CapturePreset& value)
{
    if (!ReadDirect(stream, value)) {
        Internal::ReadWithGenericReader(stream, value);
    }
    return stream;
}

namespace Tavrel {
namespace Lumora {
namespace Internal {

void ReadWithGenericReader(QDataStream& stream, CapturePreset& value)
{
    ReadRecord(stream, value, &CapturePresetFromQVariantMap);
}

void ReadWithGenericReader(QDataStream& stream, CaptureSettings& value)
{
    ReadRecord(stream, value, &CaptureSettingsFromQVariantMap);
}

void WriteWithGenericWriter(QDataStream& stream, const CapturePreset& value)
{
    WriteRecord(stream, value);
}

void WriteWithGenericWriter(QDataStream& stream, const CaptureSettings& value)
{
    WriteRecord(stream, value);
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
