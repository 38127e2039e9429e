// The former include form, with the folder of the library's headers itself
// on the include path: deprecated, and kept working until the next major
// version.
#include <LumoraCaptureSettings.h>
#include <LumoraExport.h>
#include <stores/CaptureGeneralSettings.h>

// The stream write mode the stores read, through headers included this way.
int DeprecatedIncludesStreamWriteMode()
{
    return static_cast<int>(Tavrel::Lumora::CaptureGeneralSettings().GetStreamsWriteMode());
}
