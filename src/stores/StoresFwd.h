#pragma once

// The six stores, declared for headers that only name them.

#include <memory>

namespace Tavrel {
namespace Lumora {

class CaptureAudioSettings;
class CaptureCursorSettings;
class CaptureGeneralSettings;
class CaptureKeyboardSettings;
class CaptureVideoSettings;
class CaptureWebCameraSettings;

namespace Internal {
/// The settings controller's access to a store's settings manager
/// (StoreAccess_p.h).
struct StoreAccess;
}  // namespace Internal

}  // namespace Lumora
}  // namespace Tavrel

/// The private part of a store the settings controller reaches into: its
/// Impl, and the controller's access to its settings manager.
#define LUMORA_STORE_PRIVATE_PART                          \
private:                                                   \
    friend struct ::Tavrel::Lumora::Internal::StoreAccess; \
    struct Impl;                                           \
    std::unique_ptr<Impl> impl;
