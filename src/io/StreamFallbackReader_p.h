#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the stream operators use these. It may
// change from version to version without notice.
//

// The fallback reader of the stream form: QVariant's encoding (Qt 5) of the
// variant map form, read through a reader bounded by the data instead of
// Qt's QVariant reader. Qt's list readers reserve whatever element count the
// data claims (a stored count of 0x7fffffff throws std::bad_alloc, smaller
// ones reserve up to gigabytes), an unknown type id leaves its payload unread
// and misaligns everything after it, and nesting has no limit. This reader
// knows the encodings the format uses, plus a few fixed-size built-in types
// that it leaves to the map reader to judge per entry, and checks every
// count and length against the data that is left.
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

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace Tavrel {
namespace Lumora {
namespace Internal {

// Smallest encoded sizes, to bound element counts by the remaining data.
constexpr qint64 minStringSize = 4;   // length only
constexpr qint64 minVariantSize = 5;  // type id and null flag
constexpr qint64 minMapEntrySize = minStringSize + minVariantSize;

inline bool Failed(const QDataStream& stream)
{
    return stream.status() != QDataStream::Ok;
}

/// Whether \a count elements of at least \a minSize bytes each can follow.
/// Where the remaining size is unknown, the readers go element by element
/// and stop at the first error instead.
bool CountFits(const QDataStream& stream, quint32 count, qint64 minSize);

/// Sets \a status unless an earlier error is already recorded (QDataStream
/// keeps the first one) and moves to the end of the data, where Qt's own
/// readers are left after running out.
void FailAtEnd(QDataStream& stream, QDataStream::Status status);

/// Reads \a length raw bytes, never allocating more than is there.
bool ReadRaw(QDataStream& stream, quint32 length, QByteArray& bytes);

/// A QByteArray as QDataStream encodes it (null and empty kept apart).
QByteArray ReadByteArray(QDataStream& stream);

/// A QString as QDataStream encodes it from version Qt_4_0 on: a byte length,
/// then UTF-16 in the stream's byte order.
QString ReadString(QDataStream& stream);

/// One QVariant in Qt 5's encoding (type id, null flag, the name for user
/// types, the payload), restricted to the types of this format. A value
/// that is read completely but is to be skipped sets \a absent and gives an
/// invalid variant.
QVariant ReadVariant(QDataStream& stream, int depth, bool& absent);

/// Consumes a well-formed value of a built-in Qt type that this format never
/// writes but whose extent its encoding gives, so that the entry holding it
/// can be skipped. Types whose encoding gives no safe extent (images, fonts,
/// brushes, easing curves and the like) are not among them. Returns false,
/// consuming nothing, for a type it does not know.
bool SkipBuiltInValue(QDataStream& stream, quint32 type, int depth);

/// The variant map of one record: empty where the data is damaged, the
/// error then on the stream. The caller's status is kept as Qt's container
/// readers keep it.
QVariantMap ReadRecordMap(QDataStream& stream);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
