#include "platform/CaptureUtils.h"

#include <QOperatingSystemVersion>

namespace Tavrel {
namespace Lumora {

namespace {

CaptureUtilities& installed()
{
    static CaptureUtilities utilities;
    return utilities;
}

// On Linux and macOS builds of this library nobody gates input events for
// us, so access counts as granted and a request has nothing to do.
bool systemAccessGranted()
{
    return true;
}
void systemRequestAccess(AccessibilityType) {}

bool systemIsWinVistaOrNewer()
{
#ifdef Q_OS_WIN
    return QOperatingSystemVersion::current() >=
           QOperatingSystemVersion(QOperatingSystemVersion::Windows, 6, 0);
#else
    return false;
#endif
}

bool systemIsWin8OrNewer()
{
#ifdef Q_OS_WIN
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8;
#else
    return false;
#endif
}

}  // namespace

bool IsAccessibilityEventsAccessGranted()
{
    const auto& fn = installed().isAccessibilityEventsAccessGranted;
    return fn ? fn() : systemAccessGranted();
}

void RequestAccessibilityEventsAccess(AccessibilityType type)
{
    const auto& fn = installed().requestAccessibilityEventsAccess;
    if (fn) {
        fn(type);
    } else {
        systemRequestAccess(type);
    }
}

bool IsWinVistaOrNewer()
{
    const auto& fn = installed().isWinVistaOrNewer;
    return fn ? fn() : systemIsWinVistaOrNewer();
}

bool IsWin8OrNewer()
{
    const auto& fn = installed().isWin8OrNewer;
    return fn ? fn() : systemIsWin8OrNewer();
}

void SetCaptureUtilities(CaptureUtilities utilities)
{
    installed() = std::move(utilities);
}

}  // namespace Lumora
}  // namespace Tavrel
