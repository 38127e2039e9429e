#pragma once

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

Q_DECLARE_METATYPE(Tavrel::Lumora::CaptureMode)
