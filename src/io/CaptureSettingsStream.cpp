// Stream form of the values: the global QDataStream operators. Each record
// goes one way: the direct codec where the stream takes its form, the
// fallback (the bounded reader of StreamFallbackReader_p.h, the writer of
// Qt 5's QVariant encoding in StoredVariantWriter_p.h) for everything else.

#include "io/CaptureSettingsDirectStream_p.h"
#include "io/CaptureSettingsIO.h"
#include "io/CaptureSettingsNames_p.h"
#include "io/StreamFallbackReader_p.h"
#include "model/RecordFields_p.h"

#include <QBuffer>

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::EnumToName;
using Tavrel::Lumora::Internal::NameToEnum;

namespace {

template <typename Record>
QDataStream& WriteRecord(QDataStream& stream, const Record& value)
{
    if (!Internal::TakesDirectForm(stream)) {
        Internal::WriteWithGenericWriter(stream, value);
        return stream;
    }
    QByteArray bytes;
    Internal::AppendStreamForm(bytes, value);
    stream.writeRawData(bytes.constData(), bytes.size());
    return stream;
}

/// Reads the record directly from a buffer's bytes where the stream takes
/// the direct form and the bytes are exactly that form; false, having read
/// nothing, where the fallback reader is to read them.
template <typename Record>
bool ReadDirect(QDataStream& stream, Record& value)
{
    auto* buffer = qobject_cast<QBuffer*>(stream.device());
    if (!buffer || !buffer->isReadable() || buffer->isTransactionStarted() ||
        Internal::Failed(stream) || !Internal::TakesDirectForm(stream)) {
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

template <typename Record>
QDataStream& ReadRecord(QDataStream& stream, Record& value)
{
    if (!ReadDirect(stream, value)) {
        Internal::ReadWithGenericReader(stream, value);
    }
    return stream;
}

template <typename Enum>
QDataStream& WriteEnum(QDataStream& stream, Enum value)
{
    return stream << EnumToName(value);
}

template <typename Enum>
QDataStream& ReadEnum(QDataStream& stream, Enum& value)
{
    value = NameToEnum(Internal::ReadByteArray(stream), Internal::UnknownStreamName<Enum>());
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
    const QByteArray bytes = Internal::ReadByteArray(stream);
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

// An unknown name reads as UnknownStreamName: 0, for VideoCodecId MJPEG.
#define LUMORA_STREAM_OPERATORS(WrittenType, ReadType, write, read) \
    QDataStream& operator<<(QDataStream& stream, WrittenType value) \
    {                                                               \
        return write(stream, value);                                \
    }                                                               \
    QDataStream& operator>>(QDataStream& stream, ReadType& value)   \
    {                                                               \
        return read(stream, value);                                 \
    }
#define LUMORA_ENUM_STREAM_OPERATORS(Enum) LUMORA_STREAM_OPERATORS(Enum, Enum, WriteEnum, ReadEnum)
LUMORA_ENUM_STREAM_OPERATORS(Tavrel::AudIO::AudioQuality)
LUMORA_ENUM_STREAM_OPERATORS(CaptureMode)
LUMORA_ENUM_STREAM_OPERATORS(VideoCodecId)
LUMORA_ENUM_STREAM_OPERATORS(FrameSizeId)
LUMORA_ENUM_STREAM_OPERATORS(PIPWebCamPos)
LUMORA_ENUM_STREAM_OPERATORS(TypeRecordKeystrokes)
LUMORA_ENUM_STREAM_OPERATORS(VideoCaptureMethod)
#undef LUMORA_ENUM_STREAM_OPERATORS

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
        modifiers |= NameToEnum(Internal::ReadByteArray(stream), CapturePreset::NONE);
        if (stream.atEnd() || stream.status() != before ||
            (Internal::Failed(stream) && stream.device() &&
             stream.device()->isTransactionStarted())) {
            break;
        }
    }
    value = modifiers;
    return stream;
}

#define LUMORA_RECORD_STREAM_OPERATORS(Record) \
    LUMORA_STREAM_OPERATORS(const Record&, Record, WriteRecord, ReadRecord)
LUMORA_FOR_EACH_RECORD(LUMORA_RECORD_STREAM_OPERATORS)
#undef LUMORA_RECORD_STREAM_OPERATORS
#undef LUMORA_STREAM_OPERATORS
