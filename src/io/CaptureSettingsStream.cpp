// Stream form of the values: the global QDataStream operators.
//
// Records are read through a guarded variant reader instead of Qt's
// QVariant reader. Qt's list readers reserve whatever element count the data
// claims (a stored count of 0x7fffffff throws std::bad_alloc, smaller ones
// reserve up to gigabytes), an unknown type id leaves its payload unread and
// misaligns everything after it, and nesting has no limit. The guarded
// reader knows the encodings this format uses (plus a few fixed-size
// built-in types, left to the map reader to judge per entry), checks every
// count and length against the data that is left, and rejects everything
// else as corrupt data, so damaged or hostile bytes give the defaults and a
// stream error, never a crash or a huge allocation.

#include "io/CaptureSettingsIO.h"
#include "io/CaptureSettingsNames_p.h"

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

/// A QColor: its color model as a qint8, then alpha, three components and a
/// fourth component or pad, each a quint16. Qt's reader takes the model
/// number as it is, and a QColor holding a number that is none of its models
/// is undefined behaviour as soon as it is copied; such a number is damaged
/// data. The bytes are checked first, then decoded by Qt.
QVariant ReadColor(QDataStream& stream)
{
    constexpr quint32 colorSize = 11;
    QByteArray bytes;
    if (!ReadRaw(stream, colorSize, bytes)) {
        return QVariant();
    }
    const auto model = static_cast<qint8>(bytes.at(0));
    if (model < QColor::Invalid || model > QColor::ExtendedRgb) {
        FailAtEnd(stream, QDataStream::ReadCorruptData);
        return QVariant();
    }
    QDataStream colorStream(bytes);
    colorStream.setVersion(stream.version());
    colorStream.setByteOrder(stream.byteOrder());
    return ReadValue<QColor>(colorStream);
}

QVariant ReadVariant(QDataStream& stream, int depth);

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
        list.append(ReadVariant(stream, depth + 1));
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
        const QVariant value = ReadVariant(stream, depth + 1);
        entries.insert(key, value);
    }
    return Failed(stream) ? QVariantMap() : QVariantMap(entries);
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
/// types, the payload), restricted to the types of this format.
QVariant ReadVariant(QDataStream& stream, int depth)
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
            return ReadColor(stream);
        case QMetaType::QStringList:
            return ReadStringList(stream);
        case QMetaType::QVariantList:
            return ReadVariantList(stream, depth);
        case QMetaType::QVariantMap:
            return ReadVariantMap(stream, depth);
        case QMetaType::User:
            return ReadUserValue(stream, ReadByteArray(stream));
        default:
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
    return ReadVariant(stream, 0);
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

template <typename Enum>
QDataStream& WriteEnum(QDataStream& stream, Enum value)
{
    return stream << EnumToName(value);
}

template <typename Enum>
QDataStream& ReadEnum(QDataStream& stream, Enum& value, Enum fallback)
{
    value = NameToEnum(ReadByteArray(stream), fallback);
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
    return ReadEnum(stream, value, Tavrel::AudIO::AudioQuality(0));
}

QDataStream& operator<<(QDataStream& stream, CaptureMode value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, CaptureMode& value)
{
    return ReadEnum(stream, value, CaptureMode(0));
}

QDataStream& operator<<(QDataStream& stream, VideoCodecId value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, VideoCodecId& value)
{
    // MJPEG, not 0, for an unknown name: kept for compatibility with the
    // readers that wrote the stored presets.
    return ReadEnum(stream, value, VideoCodecId::MJPEG);
}

QDataStream& operator<<(QDataStream& stream, FrameSizeId value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, FrameSizeId& value)
{
    return ReadEnum(stream, value, FrameSizeId(0));
}

QDataStream& operator<<(QDataStream& stream, PIPWebCamPos value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, PIPWebCamPos& value)
{
    return ReadEnum(stream, value, PIPWebCamPos(0));
}

QDataStream& operator<<(QDataStream& stream, TypeRecordKeystrokes value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, TypeRecordKeystrokes& value)
{
    return ReadEnum(stream, value, TypeRecordKeystrokes(0));
}

QDataStream& operator<<(QDataStream& stream, VideoCaptureMethod value)
{
    return WriteEnum(stream, value);
}

QDataStream& operator>>(QDataStream& stream, VideoCaptureMethod& value)
{
    return ReadEnum(stream, value, VideoCaptureMethod(0));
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
    // The flags are collected name by name rather than into a list of
    // names, so a huge stored count costs nothing: every name read consumes
    // data, and reading stops at the end of the data.
    CapturePreset::Modifiers modifiers;
    for (quint32 i = 0; i < count; ++i) {
        modifiers |= NameToEnum(ReadByteArray(stream), CapturePreset::NONE);
        if (i + 1 < count && stream.atEnd()) {
            // Fewer names than the count promised: truncated data.
            stream.setStatus(QDataStream::ReadPastEnd);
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
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, CaptureSettings& value)
{
    return ReadRecord(stream, value, &CaptureSettingsFromQVariantMap);
}

QDataStream& operator<<(QDataStream& stream, const CapturePreset& value)
{
    return WriteRecord(stream, value);
}

QDataStream& operator>>(QDataStream& stream, CapturePreset& value)
{
    return ReadRecord(stream, value, &CapturePresetFromQVariantMap);
}
