#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface. It may change from version to version
// without notice.
//

#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "model/RecordFields_p.h"
#include "model/Seconds.h"
#include "model/StdStringMetaType.h"
#include "platform/AudioQuality.h"

#include <string>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// The name under which each of the library's value types is registered
/// and written into streams (a QVariant of a user type carries its name).
/// Stored data holds these names: never rename one. They are given here,
/// not taken from Qt, which on Qt 6 names a type after the compiler's
/// spelling ("std::__cxx11::basic_string<char>").
template <class T>
struct StoredTypeName;

// clang-format off
#define LUMORA_FOR_EACH_STORED_VALUE_TYPE(X)                                      \
    X(std::string, "std::string")                                                 \
    X(Tavrel::Time::Seconds, "Tavrel::Time::Seconds")                             \
    X(Tavrel::AudIO::AudioQuality, "Tavrel::AudIO::AudioQuality")                 \
    X(CaptureMode, "Tavrel::Lumora::CaptureMode")                                 \
    X(VideoCodecId, "Tavrel::Lumora::VideoCodecId")                               \
    X(FrameSizeId, "Tavrel::Lumora::FrameSizeId")                                 \
    X(PIPWebCamPos, "Tavrel::Lumora::PIPWebCamPos")                               \
    X(TypeRecordKeystrokes, "Tavrel::Lumora::TypeRecordKeystrokes")               \
    X(VideoCaptureMethod, "Tavrel::Lumora::VideoCaptureMethod")                   \
    X(CapturePreset::Modifiers, "Tavrel::Lumora::CapturePreset::Modifiers")
// clang-format on

#define LUMORA_STORED_TYPE_NAME(Type, Name)          \
    template <>                                      \
    struct StoredTypeName<Type>                      \
    {                                                \
        static constexpr const char name[] = (Name); \
    };
LUMORA_FOR_EACH_STORED_VALUE_TYPE(LUMORA_STORED_TYPE_NAME)
#define LUMORA_STORED_RECORD_NAME(Record) \
    LUMORA_STORED_TYPE_NAME(Record, "Tavrel::Lumora::" #Record)
LUMORA_FOR_EACH_RECORD(LUMORA_STORED_RECORD_NAME)
#undef LUMORA_STORED_RECORD_NAME
#undef LUMORA_STORED_TYPE_NAME

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
