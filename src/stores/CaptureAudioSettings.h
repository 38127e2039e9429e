#pragma once

#include "LumoraExport.h"
#include "platform/AudioQuality.h"

#include <QStringList>

#include <memory>
#include <string>

namespace Tavrel {
namespace Lumora {

/// The audio choices of a capture: sample format, chosen input devices and
/// whether system audio and the input devices are recorded. Reads and writes
/// go straight to the application's settings manager.
///
/// The audio-quality operations are virtual so that an embedding application
/// can impose a format; everything that holds the store, the settings
/// controller included, then sees the override.
class LUMORA_EXPORT CaptureAudioSettings
{
public:
    /// Other code may address the audio-quality setting directly under this key.
    static const std::string keyAudioQuality;
    static constexpr AudIO::AudioQuality defaultAudioQuality =
        AudIO::AudioQuality::AQ_44_STEREO_16BIT;

    /// Takes the settings manager from the running application object.
    /// Throws std::logic_error ("NotNull can not initialized by null ...")
    /// when there is none.
    CaptureAudioSettings();

    CaptureAudioSettings(const CaptureAudioSettings&) = delete;
    CaptureAudioSettings& operator=(const CaptureAudioSettings&) = delete;

    /// A stored number outside AudioQuality is returned as it is.
    virtual AudIO::AudioQuality GetAudioQuality() const;
    virtual void SetAudioQuality(AudIO::AudioQuality quality);

    // Declared after the two operations above so that they keep the first
    // two virtual slots; virtual because the class is made to be derived from.
    virtual ~CaptureAudioSettings();

    /// Device unique identifiers, in the order they were given.
    QStringList GetAudioDeviceUids() const;
    void SetAudioDeviceUids(const QStringList& uids);

    bool IsSystemAudioEnabled() const;
    void SetSystemAudioEnabled(bool enabled);

    bool IsAudioDeviceEnabled() const;
    void SetAudioDeviceEnabled(bool enabled);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
