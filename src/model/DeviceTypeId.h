#pragma once

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// Type of the capture device. The numbers are stored in users' settings and
/// must never be renumbered. Only 0 is named here; the capture engine defines
/// the others, so any 32-bit value has to be kept as it is (the fixed
/// underlying type makes every such value a valid enumeration value).
enum class DeviceTypeId : std::int32_t
{
    DEFAULT = 0,
};

}  // namespace Lumora
}  // namespace Tavrel
