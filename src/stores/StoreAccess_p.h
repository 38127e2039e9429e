#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: what the settings controller needs to
// know of the stores beyond their public operations. It may change from
// version to version without notice.
//

#include "stores/StoresFwd.h"

#include <memory>

namespace Tavrel {
namespace App {
class ISettingsManager;
}  // namespace App

namespace Lumora {
namespace Internal {

/// The settings manager a store reads and writes: the one bound to the
/// application object when the store was built, whatever is bound now.
/// Never null.
struct StoreAccess
{
    static std::shared_ptr<App::ISettingsManager> SettingsManager(
        const CaptureCursorSettings& store);
    static std::shared_ptr<App::ISettingsManager> SettingsManager(
        const CaptureKeyboardSettings& store);
    static std::shared_ptr<App::ISettingsManager> SettingsManager(
        const CaptureVideoSettings& store);
    static std::shared_ptr<App::ISettingsManager> SettingsManager(
        const CaptureWebCameraSettings& store);
};

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
