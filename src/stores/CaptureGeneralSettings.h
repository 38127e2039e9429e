#pragma once

#include "LumoraExport.h"

#include <cstdint>
#include <memory>

namespace Tavrel {
namespace Lumora {

/// The capture setting that belongs to no other domain: how recorded streams
/// are written. Reads and writes go straight to the application's settings
/// manager; the store keeps no state of its own.
class LUMORA_EXPORT CaptureGeneralSettings
{
public:
    /// Stored as its number; any int32 value is kept as it is.
    enum class StreamsWriteMode : std::int32_t
    {
        DEFAULT = 0,
    };

    /// Takes the settings manager from the running application object.
    /// Throws std::logic_error ("NotNull can not initialized by null ...")
    /// when there is none.
    CaptureGeneralSettings();
    ~CaptureGeneralSettings();

    CaptureGeneralSettings(const CaptureGeneralSettings&) = delete;
    CaptureGeneralSettings& operator=(const CaptureGeneralSettings&) = delete;

    StreamsWriteMode GetStreamsWriteMode() const;
    /// Writes only when the mode differs from the stored one.
    void SetStreamsWriteMode(StreamsWriteMode mode);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
