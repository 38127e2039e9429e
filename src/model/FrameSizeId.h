#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// Output frame size relative to the captured area. The numbers are stored in
/// users' settings and must never be renumbered.
enum class FrameSizeId : std::int32_t
{
    ORIGIN = 0,
    HALF = 1,
    QUARTER = 2,
};

}  // namespace Lumora
}  // namespace Tavrel

// Stream form: the canonical name as one QByteArray, a value without a
// name as the null byte array; an unknown name reads as 0. Declared
// beside the type so that every use of its meta type sees them (the
// definitions are in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream, Tavrel::Lumora::FrameSizeId value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::FrameSizeId& value);

LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::FrameSizeId, FrameSizeId)
