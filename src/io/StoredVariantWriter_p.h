#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the stream operators use it. It may
// change from version to version without notice.
//

#include <QDataStream>
#include <QVariant>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// Writes \a value as Qt 5 writes a QVariant, on whatever Qt the library is
/// built with: Qt 5's type ids (core/WireTypeIds_p.h, at a Qt 4 stream
/// version Qt 4's numbering as Qt 5 maps it), the null flag, for the
/// library's types the stored name (model/StoredTypeNames_p.h), a
/// QVariantMap's entries from the last key to the first, and every payload
/// through the stream operators at the stream's own settings. Qt's own
/// QVariant writer differs on Qt 6 in all of these but the payloads.
///
/// It knows the types the variant map form holds and a few built-in values
/// of a fixed form; any other type (never held by the format) is written by
/// Qt's own writer, as is everything at a stream version before Qt 4.0.
void WriteStoredVariant(QDataStream& stream, const QVariant& value);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
