#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// Corner of the picture-in-picture web-camera overlay. The numbers are
/// stored in users' settings and must never be renumbered.
enum class PIPWebCamPos : std::int32_t
{
    TOP_RIGHT = 0,
    BOTTOM_RIGHT = 1,
    BOTTOM_LEFT = 2,
    TOP_LEFT = 3,
};

}  // namespace Lumora
}  // namespace Tavrel

// Stream form: the canonical name as one QByteArray, a value without a
// name as the null byte array; an unknown name reads as 0. Declared
// beside the type so that every use of its meta type sees them (the
// definitions are in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream, Tavrel::Lumora::PIPWebCamPos value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::PIPWebCamPos& value);

LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::PIPWebCamPos, PIPWebCamPos)
