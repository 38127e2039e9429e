#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// What kind of capture is made. The numbers are stored in users' settings
/// and must never be renumbered.
enum class CaptureMode : std::int32_t
{
    INVALID = 0,
    MOVIE = 1,
    IMAGE = 2,
};

}  // namespace Lumora
}  // namespace Tavrel

// Stream form: the canonical name as one QByteArray, a value without a
// name as the null byte array; an unknown name reads as 0 (INVALID). Declared
// beside the type so that every use of its meta type sees them (the
// definitions are in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream, Tavrel::Lumora::CaptureMode value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::CaptureMode& value);

LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::CaptureMode, CaptureMode)
