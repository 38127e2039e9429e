// The built-in Qt types the fallback reader passes over: values this format
// never writes, but whose extent their encoding gives.

#include "io/StreamFallbackReader_p.h"

#include "core/WireTypeIds_p.h"

#include <QMetaType>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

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

}  // namespace

bool SkipBuiltInValue(QDataStream& stream, quint32 type, int depth)
{
    switch (type) {
        case WireType::Char:
        case WireType::SChar:
        case WireType::UChar:
        case WireType::QCborSimpleType:
            Consume<quint8>(stream);
            return true;
        case WireType::Short:
        case WireType::UShort:
        case WireType::QChar:
            Consume<quint16>(stream);
            return true;
        case WireType::Long:  // written as 64 bits, whatever the platform's size
        case WireType::ULong:
        case WireType::QDate:
            Consume<qint64>(stream);
            return true;
        case WireType::QTime:
            Consume<quint32>(stream);
            return true;
        case WireType::QDateTime: {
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
        case WireType::QUuid: {
            QByteArray bytes;
            ReadRaw(stream, 16, bytes);
            return true;
        }
        case WireType::QBitArray: {
            quint32 bits = 0;
            stream >> bits;
            QByteArray bytes;
            ReadRaw(stream, static_cast<quint32>((qint64(bits) + 7) / 8), bytes);
            return true;
        }
        case WireType::QUrl:         // its encoded form
        case WireType::QJsonObject:  // the JSON text of each of these
        case WireType::QJsonArray:
        case WireType::QJsonDocument:
        case WireType::QCborValue:  // the CBOR bytes of each of these
        case WireType::QCborMap:
        case WireType::QCborArray:
            ReadByteArray(stream);
            return true;
        case WireType::QLocale:
            ReadString(stream);
            return true;
        case WireType::QRegExp:  // pattern, case sensitivity, syntax, minimal
            ReadString(stream);
            Consume<quint8>(stream, 3);
            return true;
        case WireType::QRegularExpression:  // pattern, options
            ReadString(stream);
            Consume<quint32>(stream);
            return true;
        case WireType::QJsonValue: {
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
        case WireType::Nullptr:
            return true;  // no payload
        case WireType::QLine:
            Consume<qint32>(stream, 4);
            return true;
        case WireType::QLineF:
            Consume<double>(stream, 4);
            return true;
        case WireType::QTextLength:  // type, value
            Consume<qint32>(stream);
            Consume<double>(stream);
            return true;
        case WireType::QMatrix:
            Consume<double>(stream, 6);
            return true;
        case WireType::QTransform:
            Consume<double>(stream, 9);
            return true;
        case WireType::QMatrix4x4:
            Consume<double>(stream, 16);
            return true;
        case WireType::QVector2D:
            Consume<float>(stream, 2);
            return true;
        case WireType::QVector3D:
            Consume<float>(stream, 3);
            return true;
        case WireType::QVector4D:
        case WireType::QQuaternion:
            Consume<float>(stream, 4);
            return true;
        case WireType::QKeySequence: {
            // A count, then at most four keys; Qt's reader stops at the end
            // of the data.
            quint32 count = 0;
            stream >> count;
            for (quint32 i = 0; i < qMin(count, 4u) && !stream.atEnd(); ++i) {
                Consume<quint32>(stream);
            }
            return true;
        }
        case WireType::QByteArrayList:
            SkipSequence(stream, minStringSize, [&] { ReadByteArray(stream); });
            return true;
        case WireType::QPolygon:
            SkipSequence(stream, 8, [&] { Consume<qint32>(stream, 2); });
            return true;
        case WireType::QPolygonF:
            // At single precision a coordinate takes four bytes.
            SkipSequence(stream, 8, [&] { Consume<double>(stream, 2); });
            return true;
        case WireType::QVariantHash:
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

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
