#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the serialization unit and its tests use
// these lookups. It may change from version to version without notice.
//

#include "model/EnumeratorNames_p.h"
#include "model/VideoCodecId.h"

namespace Tavrel {
namespace Lumora {
namespace Internal {

// The name tables themselves are in model/EnumeratorNames_p.h.

/// The enumerator the stream readers give for a name they do not know:
/// the zero value, but MJPEG for a codec, kept for compatibility with the
/// readers that wrote the stored presets.
template <typename Enum>
constexpr Enum UnknownStreamName()
{
    return Enum(0);
}
template <>
constexpr VideoCodecId UnknownStreamName<VideoCodecId>()
{
    return VideoCodecId::MJPEG;
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
