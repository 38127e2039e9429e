#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// Codec of a video capture. The numbers are stored in users' settings and
/// must never be renumbered; INVALID means that no codec has been chosen.
enum class VideoCodecId : std::int32_t
{
    INVALID = -1,
    H264 = 0,
    MJPEG = 1,
};

}  // namespace Lumora
}  // namespace Tavrel

// Stream form: the canonical name as one QByteArray, a value without a
// name as the null byte array; an unknown name reads as MJPEG (not 0), kept
// for compatibility with the stored data. Declared beside the type so that
// every use of its meta type sees them (the definitions are in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream, Tavrel::Lumora::VideoCodecId value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::VideoCodecId& value);

LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::VideoCodecId, VideoCodecId)
