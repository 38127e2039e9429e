#pragma once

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

Q_DECLARE_METATYPE(Tavrel::Lumora::VideoCodecId)
