#pragma once

#include "LumoraExport.h"

#include <cstdint>
#include <functional>

namespace Tavrel {
namespace Lumora {

/// Which kind of accessibility access is asked for. The stores ask for
/// INPUT_EVENTS, the permission to observe keyboard and mouse events.
enum class AccessibilityType : std::int32_t
{
    INPUT_EVENTS = 0,
};

/// Whether the operating system lets the application observe input events.
LUMORA_EXPORT bool IsAccessibilityEventsAccessGranted();
/// Asks the operating system for the given access; the answer arrives later,
/// through IsAccessibilityEventsAccessGranted.
LUMORA_EXPORT void RequestAccessibilityEventsAccess(AccessibilityType type);
/// Operating-system version tests; false on every system but Windows.
LUMORA_EXPORT bool IsWinVistaOrNewer();
LUMORA_EXPORT bool IsWin8OrNewer();

/// Replacement answers for the functions above, for tests and for embedding
/// applications that know better. An empty member keeps the system's own
/// answer.
struct CaptureUtilities
{
    std::function<bool()> isAccessibilityEventsAccessGranted;
    std::function<void(AccessibilityType)> requestAccessibilityEventsAccess;
    std::function<bool()> isWinVistaOrNewer;
    std::function<bool()> isWin8OrNewer;
};

/// Installs the replacements; SetCaptureUtilities({}) restores the system's
/// own answers. Not thread-safe: install before the stores are used.
LUMORA_EXPORT void SetCaptureUtilities(CaptureUtilities utilities);

}  // namespace Lumora
}  // namespace Tavrel
