#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the serialization unit, the settings
// stores and the tools' text forms use these lookups. It may change from
// version to version without notice.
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
#include <QString>

#include <optional>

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

/// The canonical name of enumerator \a number of the enumeration whose Qt
/// meta-type id is \a metaType (one of the settings' enumerations above,
/// CaptureMode included); empty when it has none or the meta type is none
/// of them.
LUMORA_EXPORT QString EnumeratorName(int metaType, int number);

/// The number of the enumerator of that enumeration that \a text names: the
/// name exactly, or else in another case ("h264") as long as only one name
/// matches that way; nullopt when none does, and for another meta type.
LUMORA_EXPORT std::optional<int> EnumeratorNumber(int metaType, const QString& text);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
