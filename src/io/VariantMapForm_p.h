#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the stream fallback uses these. It may
// change from version to version without notice.
//

#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"

#include <QVariantMap>

namespace Tavrel {
namespace Lumora {
namespace Internal {

// The variant map form of any record, as the public ToQVariantMap and
// <Record>FromQVariantMap give it; instantiated for every record.

template <class Record>
QVariantMap RecordToMap(const Record& value);
template <class Record>
Record RecordFromMap(const QVariantMap& map, const Record& defaultValue);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
