#pragma once

// The two portable forms of the capture settings values, and their
// registration with Qt's meta-type system.
//
// Variant map form: one QVariantMap per record, keyed by field name; the
// library's own types travel as variants of their registered meta types.
//
// Stream form: a record, CaptureSettings or CapturePreset is written as one
// QVariant holding its variant map. An enumeration is written as its
// canonical name (a QByteArray), a std::string as a QByteArray of its bytes,
// a duration as a qint64 count and a modifier set as a qint32 count followed
// by the flag names. This is stored data (preset lists in users' settings):
// keys, names and registered type names must never change.
//
// The stream operators use the caller's stream as it is: they never set its
// version or byte order and never reset its status. Readers always leave a
// complete value, the defaults or a fallback when the data is missing or
// damaged; the stream's status then tells the caller.

#include "LumoraExport.h"
#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "model/FrameSizeId.h"
#include "model/PIPWebCamPos.h"
#include "model/Seconds.h"
#include "model/StdStringMetaType.h"
#include "model/TypeRecordKeystrokes.h"
#include "model/VideoCaptureMethod.h"
#include "model/VideoCodecId.h"
#include "platform/AudioQuality.h"

#include <QDataStream>
#include <QVariantMap>

#include <string>

namespace Tavrel {
namespace Lumora {

/// Registers the library's eighteen value types with Qt under their stored
/// names, with stream operations and text converters. Only the first call
/// does anything; later calls return at once. The record stream operators
/// call it themselves, so streaming never depends on the caller having done
/// so; converting text in variants does.
LUMORA_EXPORT void RegisterCaptureSettingsMetaTypes();

/// Variant map of a record: every key of the record is always written.
LUMORA_EXPORT QVariantMap ToQVariantMap(const AreaSettings& value);
LUMORA_EXPORT QVariantMap ToQVariantMap(const VideoSettings& value);
LUMORA_EXPORT QVariantMap ToQVariantMap(const AudioSettings& value);
LUMORA_EXPORT QVariantMap ToQVariantMap(const EffectsSettings& value);
LUMORA_EXPORT QVariantMap ToQVariantMap(const WebCameraSettings& value);
LUMORA_EXPORT QVariantMap ToQVariantMap(const SequenceSettings& value);
LUMORA_EXPORT QVariantMap ToQVariantMap(const CaptureSettings& value);
LUMORA_EXPORT QVariantMap ToQVariantMap(const CapturePreset& value);

// Readers of the variant map form. An empty map gives a copy of
// defaultValue; otherwise every field starts from the record's own default,
// a missing key gives its fallback (the field's default, except that a
// missing "codecId" gives MJPEG) and a value that does not convert to the
// field's type gives the zero value of that type. Nested records are read
// with the default-constructed parent's part as their defaultValue. Unknown
// keys are ignored. A colour that cannot be used (a color model QColor does
// not have, extended-RGB components that are not finite numbers) reads as
// if its key were absent. A "rect" list shorter than four elements or a
// "captureResolution" list shorter than two reads as if the key were absent.
LUMORA_EXPORT AreaSettings AreaSettingsFromQVariantMap(const QVariantMap& map,
                                                       const AreaSettings& defaultValue);
LUMORA_EXPORT VideoSettings VideoSettingsFromQVariantMap(const QVariantMap& map,
                                                         const VideoSettings& defaultValue);
LUMORA_EXPORT AudioSettings AudioSettingsFromQVariantMap(const QVariantMap& map,
                                                         const AudioSettings& defaultValue);
LUMORA_EXPORT EffectsSettings EffectsSettingsFromQVariantMap(const QVariantMap& map,
                                                             const EffectsSettings& defaultValue);
LUMORA_EXPORT WebCameraSettings
WebCameraSettingsFromQVariantMap(const QVariantMap& map, const WebCameraSettings& defaultValue);
LUMORA_EXPORT SequenceSettings
SequenceSettingsFromQVariantMap(const QVariantMap& map, const SequenceSettings& defaultValue);
LUMORA_EXPORT CaptureSettings CaptureSettingsFromQVariantMap(const QVariantMap& map,
                                                             const CaptureSettings& defaultValue);
LUMORA_EXPORT CapturePreset CapturePresetFromQVariantMap(const QVariantMap& map,
                                                         const CapturePreset& defaultValue);

}  // namespace Lumora
}  // namespace Tavrel

// Stream operators. They live in the global namespace beside Qt's own and
// are declared beside each type (model/*.h, model/Seconds.h,
// model/StdStringMetaType.h, platform/AudioQuality.h), all included above:
// they must be visible wherever these types are streamed or their meta types
// are used, or Qt's generic enum and QFlags operators would silently write
// plain numbers instead of names (and Qt 6 would write a value of the type
// without any payload).
//
// - std::string: the bytes unchanged as one QByteArray; the empty string
//   as length 0.
// - Tavrel::Time::Seconds: the count of seconds as one qint64.
// - An enumeration: its canonical name; a value without a name as the null
//   byte array. An unknown name reads as 0, for VideoCodecId as MJPEG.
// - CapturePreset::Modifiers: a qint32 count, then the names of the set
//   flags in ascending bit order. Reading replaces the value; unknown names
//   add nothing, and a count larger than the names that follow ends at the
//   end of the data with the flags read so far, leaving the status as it was
//   when the data ends after a name.
// - A record: one QVariant holding its variant map, in Qt 5's encoding on
//   every Qt. An entry whose value can be passed over but not used reads as
//   absent, and the record's other entries are read: a colour in a color
//   model QColor does not have, an extended-RGB colour with components that
//   are not finite numbers, a well-formed value of a built-in type the format
//   never holds (a QDateTime, a QUrl, a short, ...). Reading damaged data
//   whose extent cannot be known (truncated, an unknown type, a count larger
//   than the data can hold, nesting deeper than the format has) gives the
//   record's defaults and leaves the stream's status set; it never allocates
//   more than the data holds.
