#pragma once

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// Corner of the picture-in-picture web-camera overlay. The numbers are
/// stored in users' settings and must never be renumbered.
enum class PIPWebCamPos : std::int32_t
{
    TOP_RIGHT = 0,
    BOTTOM_RIGHT = 1,
    BOTTOM_LEFT = 2,
    TOP_LEFT = 3,
};

}  // namespace Lumora
}  // namespace Tavrel

Q_DECLARE_METATYPE(Tavrel::Lumora::PIPWebCamPos)
