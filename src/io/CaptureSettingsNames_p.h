#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the serialization unit and its tests use
// these lookups. It may change from version to version without notice.
//

#include "LumoraExport.h"
#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "model/FrameSizeId.h"
#include "model/PIPWebCamPos.h"
#include "model/TypeRecordKeystrokes.h"
#include "model/VideoCaptureMethod.h"
#include "model/VideoCodecId.h"
#include "platform/AudioQuality.h"

#include <QByteArray>
#include <QList>

namespace Tavrel {
namespace Lumora {
namespace Internal {

// Canonical names of the enumerators, as streams and text converters carry
// them. Names are compared byte for byte: no case folding, no trimming.

/// The canonical name of \a value, or a null byte array when it has none
/// (a number outside the enumeration).
LUMORA_EXPORT QByteArray EnumToName(AudIO::AudioQuality value);
LUMORA_EXPORT QByteArray EnumToName(CaptureMode value);
LUMORA_EXPORT QByteArray EnumToName(VideoCodecId value);
LUMORA_EXPORT QByteArray EnumToName(FrameSizeId value);
LUMORA_EXPORT QByteArray EnumToName(PIPWebCamPos value);
LUMORA_EXPORT QByteArray EnumToName(TypeRecordKeystrokes value);
LUMORA_EXPORT QByteArray EnumToName(VideoCaptureMethod value);
/// Names single flags only; a combination of flags has no name here.
LUMORA_EXPORT QByteArray EnumToName(CapturePreset::Modifier value);

/// The enumerator named exactly \a name, or \a fallback when no name matches
/// (also for an empty or null \a name). The fallback's type picks the table.
LUMORA_EXPORT AudIO::AudioQuality NameToEnum(const QByteArray& name, AudIO::AudioQuality fallback);
LUMORA_EXPORT CaptureMode NameToEnum(const QByteArray& name, CaptureMode fallback);
LUMORA_EXPORT VideoCodecId NameToEnum(const QByteArray& name, VideoCodecId fallback);
LUMORA_EXPORT FrameSizeId NameToEnum(const QByteArray& name, FrameSizeId fallback);
LUMORA_EXPORT PIPWebCamPos NameToEnum(const QByteArray& name, PIPWebCamPos fallback);
LUMORA_EXPORT TypeRecordKeystrokes NameToEnum(const QByteArray& name,
                                              TypeRecordKeystrokes fallback);
LUMORA_EXPORT VideoCaptureMethod NameToEnum(const QByteArray& name, VideoCaptureMethod fallback);
LUMORA_EXPORT CapturePreset::Modifier NameToEnum(const QByteArray& name,
                                                 CapturePreset::Modifier fallback);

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

/// The same lookups for a name given as \a size bytes at \a name, which
/// readers use on the bytes of the data they read.
LUMORA_EXPORT AudIO::AudioQuality NameToEnum(const char* name, int size,
                                             AudIO::AudioQuality fallback);
LUMORA_EXPORT CaptureMode NameToEnum(const char* name, int size, CaptureMode fallback);
LUMORA_EXPORT VideoCodecId NameToEnum(const char* name, int size, VideoCodecId fallback);
LUMORA_EXPORT FrameSizeId NameToEnum(const char* name, int size, FrameSizeId fallback);
LUMORA_EXPORT PIPWebCamPos NameToEnum(const char* name, int size, PIPWebCamPos fallback);
LUMORA_EXPORT TypeRecordKeystrokes NameToEnum(const char* name, int size,
                                              TypeRecordKeystrokes fallback);
LUMORA_EXPORT VideoCaptureMethod NameToEnum(const char* name, int size,
                                            VideoCaptureMethod fallback);
LUMORA_EXPORT CapturePreset::Modifier NameToEnum(const char* name, int size,
                                                 CapturePreset::Modifier fallback);

/// The names of the flags in \a modifiers, in ascending bit order. Bits
/// without a name are dropped; NONE is never listed.
LUMORA_EXPORT QList<QByteArray> ModifiersToNames(CapturePreset::Modifiers modifiers);

/// The OR of the flags named in \a names. Unknown names and NONE add nothing,
/// so neither order nor repetition matters.
LUMORA_EXPORT CapturePreset::Modifiers NamesToModifiers(const QList<QByteArray>& names);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
