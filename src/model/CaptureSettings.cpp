/*
 * Checks and compares the parts of a capture's settings. Each part judges its own values;
 * CaptureSettings gathers the failures into a bit set, limited to the parts the caller asks for,
 * and its IsValid picks those parts by mode. Equality is built from the parts too, but leaves out
 * two recording switches, so equal settings are not always identical.
 */
#include "model/CaptureSettings.h"

#include <cstdint>

namespace Tavrel {
namespace Lumora {

bool AreaSettings::IsValid() const
{
    /* QRect::isNull computes left - 1, which overflows for INT_MIN. The
       same test in unsigned arithmetic wraps around instead. */
    const auto left = static_cast<std::uint32_t>(rect.left());
    const auto top = static_cast<std::uint32_t>(rect.top());
    const auto right = static_cast<std::uint32_t>(rect.right());
    const auto bottom = static_cast<std::uint32_t>(rect.bottom());
    // A default QRect has left 0 and right -1: 0 - 1u is 0xffffffff, the same bits as -1, so that
    // axis is empty. Both axes must be empty for a null result; a rectangle of zero width and
    // height 5 still passes.
    const bool isNull = right == left - 1u && bottom == top - 1u;
    return !isNull;
}

bool AreaSettings::operator==(const AreaSettings& other) const
{
    return rect == other.rect && scaleFactor == other.scaleFactor;
}

bool VideoSettings::IsValid() const
{
    // A frame rate of zero, a negative one and NaN all fail the comparison. The frame size and
    // capture method are not checked.
    return codecId != VideoCodecId::INVALID && frameRate > 0.0;
}

bool VideoSettings::operator==(const VideoSettings& other) const
{
    return codecId == other.codecId && frameRate == other.frameRate &&
           frameSizeId == other.frameSizeId && videoCaptureMethod == other.videoCaptureMethod;
}

bool AudioSettings::IsValid() const
{
    return true;
}

bool AudioSettings::operator==(const AudioSettings& other) const
{
    // systemAudioEnabled is a recording switch, not part of the identity.
    return quality == other.quality && deviceUids == other.deviceUids;
}

bool EffectsSettings::IsValid() const
{
    // Checked even when highlightCursor is off, as the volume below is checked even when click
    // sounds are off.
    if (highlightCursorSize < 1) {
        return false;
    }
    if (useClickSounds && customClickDownSound.isEmpty()) {
        return false;
    }
    // Written as a positive test so that NaN fails.
    return volumeClickSound >= 0.0f;
}

bool EffectsSettings::operator==(const EffectsSettings& other) const
{
    return typeRecordKeystrokes == other.typeRecordKeystrokes &&
           translationRecordKeystrokes == other.translationRecordKeystrokes &&
           showCursor == other.showCursor && highlightCursor == other.highlightCursor &&
           highlightCursorSize == other.highlightCursorSize &&
           highlightCursorColor == other.highlightCursorColor &&
           highlightClicks == other.highlightClicks &&
           highlightClicksColorLeft == other.highlightClicksColorLeft &&
           highlightClicksColorRight == other.highlightClicksColorRight &&
           useClickSounds == other.useClickSounds &&
           customClickDownSound == other.customClickDownSound &&
           volumeClickSound == other.volumeClickSound;
}

bool WebCameraSettings::IsValid() const
{
    // A camera that is off passes whatever its other values, so leftover or unset ones cannot make
    // a movie invalid.
    if (!enabled) {
        return true;
    }
    // A resolution of 0 x 0 passes, while -1 in either direction fails.
    return !deviceUid.empty() && captureResolution.width() >= 0 &&
           captureResolution.height() >= 0 && fps > 0.0 && PiPProcentSize > 0;
}

bool WebCameraSettings::operator==(const WebCameraSettings& other) const
{
    // enabled is a recording switch, not part of the identity.
    return deviceUid == other.deviceUid && captureResolution == other.captureResolution &&
           fps == other.fps && cameraPosition == other.cameraPosition &&
           PiPProcentSize == other.PiPProcentSize;
}

bool SequenceSettings::IsValid() const
{
    return quantity > 0 || seconds.count() >= 0;
}

bool SequenceSettings::operator==(const SequenceSettings& other) const
{
    return seconds == other.seconds && quantity == other.quantity;
}

CaptureSettings::Fields CaptureSettings::FindInvalidFields(Fields fields) const
{
    // Testing goes on after a failure, because CapturePreset::IsValid needs the whole set to tell
    // excusable failures from others.
    Fields invalid;
    if (fields.testFlag(MODE) && mode == CaptureMode::INVALID) {
        invalid |= MODE;
    }
    if (fields.testFlag(AREA) && !area.IsValid()) {
        invalid |= AREA;
    }
    if (fields.testFlag(VIDEO) && !video.IsValid()) {
        invalid |= VIDEO;
    }
    if (fields.testFlag(AUDIO) && !audio.IsValid()) {
        invalid |= AUDIO;
    }
    if (fields.testFlag(EFFECTS) && !effects.IsValid()) {
        invalid |= EFFECTS;
    }
    if (fields.testFlag(WEB_CAMERA) && !webCamera.IsValid()) {
        invalid |= WEB_CAMERA;
    }
    if (fields.testFlag(SEQUENCE) && !sequence.IsValid()) {
        invalid |= SEQUENCE;
    }
    return invalid;
}

bool CaptureSettings::AreFieldsValid(Fields fields) const
{
    return !FindInvalidFields(fields);
}

bool CaptureSettings::IsValid() const
{
    switch (mode) {
        case CaptureMode::MOVIE:
            return AreFieldsValid(MOVIE_FIELDS);
        case CaptureMode::IMAGE:
            return AreFieldsValid(IMAGE_FIELDS);
        // Catches INVALID and also any stored number that names no mode.
        default:
            return false;
    }
}

bool CaptureSettings::operator==(const CaptureSettings& other) const
{
    // Parts the mode does not use count as well: two image settings with different frame rates are
    // unequal.
    return mode == other.mode && area == other.area && video == other.video &&
           audio == other.audio && effects == other.effects && webCamera == other.webCamera &&
           sequence == other.sequence;
}

}  // namespace Lumora
}  // namespace Tavrel
