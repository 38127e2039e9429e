#pragma once

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// Output frame size relative to the captured area. The numbers are stored in
/// users' settings and must never be renumbered.
enum class FrameSizeId : std::int32_t
{
    ORIGIN = 0,
    HALF = 1,
    QUARTER = 2,
};

}  // namespace Lumora
}  // namespace Tavrel

Q_DECLARE_METATYPE(Tavrel::Lumora::FrameSizeId)
