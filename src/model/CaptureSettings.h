#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"
#include "model/CaptureMode.h"
#include "model/FrameSizeId.h"
#include "model/PIPWebCamPos.h"
#include "model/Seconds.h"
#include "model/StdStringMetaType.h"
#include "model/TypeRecordKeystrokes.h"
#include "model/VideoCaptureMethod.h"
#include "model/VideoCodecId.h"
#include "platform/AudioQuality.h"

#include <QColor>
#include <QFlags>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <string>

namespace Tavrel {
namespace Lumora {

// The records accept any field values; validity is asked for with IsValid
// where it matters, never enforced on assignment.

/// Which part of the screen is captured.
struct LUMORA_EXPORT AreaSettings
{
    QRect rect;
    double scaleFactor = 1.0;

    /// False for the null rectangle (null in both directions); the scale
    /// factor is not examined.
    bool IsValid() const;
    bool operator==(const AreaSettings& other) const;
};

/// Codec, frame rate, frame size and grabbing method of a video capture.
struct LUMORA_EXPORT VideoSettings
{
    VideoCodecId codecId = VideoCodecId::H264;
    double frameRate = 30.0;
    FrameSizeId frameSizeId = FrameSizeId::ORIGIN;
    VideoCaptureMethod videoCaptureMethod = VideoCaptureMethod::DEFAULT;

    /// A codec other than INVALID and a frame rate above 0 (NaN fails).
    bool IsValid() const;
    bool operator==(const VideoSettings& other) const;
};

/// Audio input devices, system audio and sample format.
struct LUMORA_EXPORT AudioSettings
{
    QVector<std::string> deviceUids;  ///< UTF-8 device identifiers, in order
    bool systemAudioEnabled = false;
    AudIO::AudioQuality quality = AudIO::AudioQuality::AQ_44_STEREO_16BIT;

    /// Always true.
    bool IsValid() const;
    /// Ignores systemAudioEnabled.
    bool operator==(const AudioSettings& other) const;
};

/// Keystroke display, cursor and click effects, click sounds.
struct LUMORA_EXPORT EffectsSettings
{
    TypeRecordKeystrokes typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_DISABLED;
    bool translationRecordKeystrokes = false;
    bool showCursor = true;
    bool highlightCursor = false;
    /// In pixels.
    int highlightCursorSize = 16;
    QColor highlightCursorColor;
    bool highlightClicks = false;
    QColor highlightClicksColorLeft;
    QColor highlightClicksColorRight;
    bool useClickSounds = false;
    QString customClickDownSound;
    /// 1 is the full volume (the cursor store's 100 percent).
    float volumeClickSound = 0.0f;

    /// A highlight size of at least 1, a non-negative volume (NaN fails) and,
    /// while click sounds are on, a non-empty sound file name. Colours are not
    /// examined.
    bool IsValid() const;
    bool operator==(const EffectsSettings& other) const;
};

/// Web-camera picture-in-picture overlay.
struct LUMORA_EXPORT WebCameraSettings
{
    bool enabled = false;
    std::string deviceUid;
    QSize captureResolution;
    /// Frames per second of the camera.
    double fps = 30.0;
    PIPWebCamPos cameraPosition = PIPWebCamPos::BOTTOM_RIGHT;
    /// Size of the overlay, in percent.
    int PiPProcentSize = 20;

    /// True while disabled; when enabled it needs a device, a resolution of
    /// at least 0 x 0, a frame rate above 0 and a positive overlay size.
    bool IsValid() const;
    /// Ignores enabled.
    bool operator==(const WebCameraSettings& other) const;
};

/// A series of screenshots.
struct LUMORA_EXPORT SequenceSettings
{
    Time::Seconds seconds{0};
    int quantity = 1;

    /// Invalid only when both the quantity is not positive and the seconds
    /// are negative.
    bool IsValid() const;
    bool operator==(const SequenceSettings& other) const;
};

/// One whole capture: the mode and the six records. Which records matter
/// depends on the mode, so validity is asked for part by part.
class LUMORA_EXPORT CaptureSettings
{
public:
    /// One bit per part (the mode and each record), for FindInvalidFields and
    /// AreFieldsValid.
    enum Field : std::int32_t
    {
        MODE = 1,
        AREA = 2,
        VIDEO = 4,
        AUDIO = 8,
        EFFECTS = 16,
        WEB_CAMERA = 32,
        SEQUENCE = 64,
    };
    Q_DECLARE_FLAGS(Fields, Field)

    /// The parts that every mode uses.
    static constexpr Fields COMMON_FIELDS = Fields(MODE) | AREA | EFFECTS;
    /// The parts a video capture uses.
    static constexpr Fields MOVIE_FIELDS =
        Fields(MODE) | AREA | VIDEO | AUDIO | EFFECTS | WEB_CAMERA;
    /// The parts a screenshot capture uses.
    static constexpr Fields IMAGE_FIELDS = Fields(MODE) | AREA | EFFECTS | SEQUENCE;

    CaptureMode mode = CaptureMode::MOVIE;
    AreaSettings area;
    VideoSettings video;
    AudioSettings audio;
    EffectsSettings effects;
    WebCameraSettings webCamera;
    SequenceSettings sequence;

    /// The parts named in \a fields that fail their test. Parts not named are
    /// not tested; bits without a part are ignored. MODE fails only for
    /// INVALID, so a mode outside the enumeration passes here.
    Fields FindInvalidFields(Fields fields) const;
    /// True when no part named in \a fields fails (also for an empty set).
    bool AreFieldsValid(Fields fields) const;
    /// Tests the parts the mode uses; false for any mode other than MOVIE
    /// and IMAGE.
    bool IsValid() const;
    /// Compares the mode and each record by its own equality.
    bool operator==(const CaptureSettings& other) const;
};

}  // namespace Lumora
}  // namespace Tavrel

Q_DECLARE_OPERATORS_FOR_FLAGS(Tavrel::Lumora::CaptureSettings::Fields)

// Stream form of a record: one QVariant holding its variant map (see
// io/CaptureSettingsIO.h, which defines them). Declared beside the records
// so that every use of their meta types sees them.
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::AreaSettings& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::AreaSettings& value);
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::VideoSettings& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::VideoSettings& value);
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::AudioSettings& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::AudioSettings& value);
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::EffectsSettings& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::EffectsSettings& value);
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::WebCameraSettings& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream,
                                      Tavrel::Lumora::WebCameraSettings& value);
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::SequenceSettings& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::SequenceSettings& value);
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream,
                                      const Tavrel::Lumora::CaptureSettings& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Lumora::CaptureSettings& value);

LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::AreaSettings, AreaSettings)
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::VideoSettings, VideoSettings)
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::AudioSettings, AudioSettings)
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::EffectsSettings, EffectsSettings)
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::WebCameraSettings, WebCameraSettings)
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::SequenceSettings, SequenceSettings)
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Lumora::CaptureSettings, CaptureSettings)
