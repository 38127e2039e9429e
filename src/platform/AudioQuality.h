#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace AudIO {

/// Sample format of recorded audio: sampling rate in kHz, channel layout,
/// sample width. The numbers are stored in users' settings and streams and
/// must never be renumbered.
enum class AudioQuality : std::int32_t
{
    AQ_11_MONO_16BIT = 0,
    AQ_11_STEREO_16BIT = 1,
    AQ_22_MONO_16BIT = 2,
    AQ_22_STEREO_16BIT = 3,
    AQ_44_MONO_16BIT = 4,
    AQ_44_STEREO_16BIT = 5,
    AQ_48_MONO_16BIT = 6,
    AQ_48_STEREO_16BIT = 7,
    AQ_96_MONO_16BIT = 8,
    AQ_96_STEREO_16BIT = 9,
};

}  // namespace AudIO
}  // namespace Tavrel

// Stream form: the canonical name as one QByteArray, a value without a
// name as the null byte array; an unknown name reads as 0. Declared
// beside the type so that every use of its meta type sees them (the
// definitions are in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream, Tavrel::AudIO::AudioQuality value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::AudIO::AudioQuality& value);

LUMORA_DECLARE_STORED_METATYPE(Tavrel::AudIO::AudioQuality, AudioQuality)
