// Variant map form of the records: writers and readers.

#include "io/CaptureSettingsIO.h"
#include "io/WrappingRect_p.h"
#include "model/StoredColor_p.h"

#include <QLatin1String>
#include <QVariantList>

namespace Tavrel {
namespace Lumora {

namespace {

using Internal::WrappingEdge;
using Internal::WrappingSpan;

// Keys are stored data (they are written into the stream form too): never
// rename one.
const QLatin1String keyRect("rect");
const QLatin1String keyScaleFactor("scaleFactor");

const QLatin1String keyCodecId("codecId");
const QLatin1String keyFrameRate("frameRate");
const QLatin1String keyFrameSizeId("frameSizeId");
const QLatin1String keyVideoCaptureMethod("videoCaptureMethod");

const QLatin1String keyDeviceUids("deviceUids");
const QLatin1String keySystemAudioEnabled("systemAudioEnabled");
const QLatin1String keyQuality("quality");

const QLatin1String keyTypeRecordKeystrokes("typeRecordKeystrokes");
const QLatin1String keyTranslationRecordKeystrokes("translationRecordKeystrokes");
const QLatin1String keyShowCursor("showCursor");
const QLatin1String keyHighlightCursor("highlightCursor");
const QLatin1String keyHighlightCursorSize("highlightCursorSize");
const QLatin1String keyHighlightCursorColor("highlightCursorColor");
const QLatin1String keyHighlightClicks("highlightClicks");
const QLatin1String keyHighlightClicksColorLeft("highlightClicksColorLeft");
const QLatin1String keyHighlightClicksColorRight("highlightClicksColorRight");
const QLatin1String keyUseClickSounds("useClickSounds");
const QLatin1String keyCustomClickDownSound("customClickDownSound");
const QLatin1String keyVolumeClickSound("volumeClickSound");

const QLatin1String keyEnabled("enabled");
const QLatin1String keyDeviceUid("deviceUid");
const QLatin1String keyCaptureResolution("captureResolution");
const QLatin1String keyFps("fps");
const QLatin1String keyCameraPosition("cameraPosition");
const QLatin1String keyPiPProcentSize("PiPProcentSize");

const QLatin1String keySeconds("seconds");
const QLatin1String keyQuantity("quantity");

const QLatin1String keyMode("mode");
const QLatin1String keyArea("area");
const QLatin1String keyVideo("video");
const QLatin1String keyAudio("audio");
const QLatin1String keyEffects("effects");
const QLatin1String keyWebCamera("webCamera");
const QLatin1String keySequence("sequence");

const QLatin1String keyName("name");
const QLatin1String keyModifiers("modifiers");
const QLatin1String keySettings("settings");

QVariantList ToQVariantList(const QRect& rect)
{
    return {rect.left(), rect.top(), WrappingSpan(rect.left(), rect.right()),
            WrappingSpan(rect.top(), rect.bottom())};
}

QVariantList ToQVariantList(const QSize& size)
{
    return {size.width(), size.height()};
}

QVariantList ToQVariantList(const QVector<std::string>& uids)
{
    QVariantList list;
    list.reserve(uids.size());
    for (const std::string& uid : uids) {
        list.append(QVariant::fromValue(uid));
    }
    return list;
}

/// The entry under \a key converted to T (the zero value of T when it does
/// not convert), or \a fallback when the key is absent.
template <typename T>
T Entry(const QVariantMap& map, QLatin1String key, const T& fallback)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() ? fallback : it->value<T>();
}

/// The colour under \a key, or \a fallback when the key is absent or the
/// colour cannot be used, which is damaged data.
QColor ColorEntry(const QVariantMap& map, QLatin1String key, const QColor& fallback)
{
    const QColor color = Entry(map, key, fallback);
    return Internal::IsUsableColor(color) ? color : fallback;
}

/// The list under \a key when it holds at least \a minimumSize elements;
/// otherwise (absent, too short, or not a list) nothing, which readers treat
/// like an absent key.
bool ListEntry(const QVariantMap& map, QLatin1String key, int minimumSize, QVariantList& list)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return false;
    }
    list = it->value<QVariantList>();
    return list.size() >= minimumSize;
}

QVariantMap MapEntry(const QVariantMap& map, QLatin1String key)
{
    return map.value(key).toMap();
}

}  // namespace

QVariantMap ToQVariantMap(const AreaSettings& value)
{
    QVariantMap map;
    map.insert(keyRect, ToQVariantList(value.rect));
    map.insert(keyScaleFactor, value.scaleFactor);
    return map;
}

QVariantMap ToQVariantMap(const VideoSettings& value)
{
    QVariantMap map;
    map.insert(keyCodecId, QVariant::fromValue(value.codecId));
    map.insert(keyFrameRate, value.frameRate);
    map.insert(keyFrameSizeId, QVariant::fromValue(value.frameSizeId));
    map.insert(keyVideoCaptureMethod, QVariant::fromValue(value.videoCaptureMethod));
    return map;
}

QVariantMap ToQVariantMap(const AudioSettings& value)
{
    QVariantMap map;
    map.insert(keyDeviceUids, ToQVariantList(value.deviceUids));
    map.insert(keySystemAudioEnabled, value.systemAudioEnabled);
    map.insert(keyQuality, QVariant::fromValue(value.quality));
    return map;
}

QVariantMap ToQVariantMap(const EffectsSettings& value)
{
    QVariantMap map;
    map.insert(keyTypeRecordKeystrokes, QVariant::fromValue(value.typeRecordKeystrokes));
    map.insert(keyTranslationRecordKeystrokes, value.translationRecordKeystrokes);
    map.insert(keyShowCursor, value.showCursor);
    map.insert(keyHighlightCursor, value.highlightCursor);
    map.insert(keyHighlightCursorSize, value.highlightCursorSize);
    map.insert(keyHighlightCursorColor, QVariant::fromValue(value.highlightCursorColor));
    map.insert(keyHighlightClicks, value.highlightClicks);
    map.insert(keyHighlightClicksColorLeft, QVariant::fromValue(value.highlightClicksColorLeft));
    map.insert(keyHighlightClicksColorRight, QVariant::fromValue(value.highlightClicksColorRight));
    map.insert(keyUseClickSounds, value.useClickSounds);
    map.insert(keyCustomClickDownSound, value.customClickDownSound);
    // A float variant, not a double one: kept for compatibility with stored
    // data (the stream carries the type id).
    map.insert(keyVolumeClickSound, QVariant::fromValue(value.volumeClickSound));
    return map;
}

QVariantMap ToQVariantMap(const WebCameraSettings& value)
{
    QVariantMap map;
    map.insert(keyEnabled, value.enabled);
    map.insert(keyDeviceUid, QVariant::fromValue(value.deviceUid));
    map.insert(keyCaptureResolution, ToQVariantList(value.captureResolution));
    map.insert(keyFps, value.fps);
    map.insert(keyCameraPosition, QVariant::fromValue(value.cameraPosition));
    map.insert(keyPiPProcentSize, value.PiPProcentSize);
    return map;
}

QVariantMap ToQVariantMap(const SequenceSettings& value)
{
    QVariantMap map;
    map.insert(keySeconds, QVariant::fromValue(value.seconds));
    map.insert(keyQuantity, value.quantity);
    return map;
}

QVariantMap ToQVariantMap(const CaptureSettings& value)
{
    QVariantMap map;
    map.insert(keyMode, QVariant::fromValue(value.mode));
    map.insert(keyArea, ToQVariantMap(value.area));
    map.insert(keyVideo, ToQVariantMap(value.video));
    map.insert(keyAudio, ToQVariantMap(value.audio));
    map.insert(keyEffects, ToQVariantMap(value.effects));
    map.insert(keyWebCamera, ToQVariantMap(value.webCamera));
    map.insert(keySequence, ToQVariantMap(value.sequence));
    return map;
}

QVariantMap ToQVariantMap(const CapturePreset& value)
{
    QVariantMap map;
    map.insert(keyName, value.name);
    map.insert(keyModifiers, QVariant::fromValue(value.modifiers));
    map.insert(keySettings, ToQVariantMap(value.settings));
    return map;
}

// Readers. An absent key gives the field's default as the writer would have
// written it; converting that fallback back is the identity, so the default
// is returned directly.

AreaSettings AreaSettingsFromQVariantMap(const QVariantMap& map, const AreaSettings& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    AreaSettings value;
    QVariantList rect;
    if (ListEntry(map, keyRect, 4, rect)) {
        const int left = rect.at(0).toInt();
        const int top = rect.at(1).toInt();
        value.rect = QRect(QPoint(left, top), QPoint(WrappingEdge(left, rect.at(2).toInt()),
                                                     WrappingEdge(top, rect.at(3).toInt())));
    }
    value.scaleFactor = Entry(map, keyScaleFactor, value.scaleFactor);
    return value;
}

VideoSettings VideoSettingsFromQVariantMap(const QVariantMap& map,
                                           const VideoSettings& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    VideoSettings value;
    // A missing codec reads as MJPEG (the plain number 1), not as the
    // record's default H264: kept for compatibility with existing readers.
    value.codecId = Entry(map, keyCodecId, VideoCodecId::MJPEG);
    value.frameRate = Entry(map, keyFrameRate, value.frameRate);
    value.frameSizeId = Entry(map, keyFrameSizeId, value.frameSizeId);
    value.videoCaptureMethod = Entry(map, keyVideoCaptureMethod, value.videoCaptureMethod);
    return value;
}

AudioSettings AudioSettingsFromQVariantMap(const QVariantMap& map,
                                           const AudioSettings& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    AudioSettings value;
    const auto uids = map.constFind(keyDeviceUids);
    if (uids != map.constEnd()) {
        // An element that does not convert still takes its place, as an
        // empty identifier.
        for (const QVariant& uid : uids->toList()) {
            value.deviceUids.append(uid.value<std::string>());
        }
    }
    value.systemAudioEnabled = Entry(map, keySystemAudioEnabled, value.systemAudioEnabled);
    value.quality = Entry(map, keyQuality, value.quality);
    return value;
}

EffectsSettings EffectsSettingsFromQVariantMap(const QVariantMap& map,
                                               const EffectsSettings& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    EffectsSettings value;
    value.typeRecordKeystrokes = Entry(map, keyTypeRecordKeystrokes, value.typeRecordKeystrokes);
    value.translationRecordKeystrokes =
        Entry(map, keyTranslationRecordKeystrokes, value.translationRecordKeystrokes);
    value.showCursor = Entry(map, keyShowCursor, value.showCursor);
    value.highlightCursor = Entry(map, keyHighlightCursor, value.highlightCursor);
    value.highlightCursorSize = Entry(map, keyHighlightCursorSize, value.highlightCursorSize);
    value.highlightCursorColor =
        ColorEntry(map, keyHighlightCursorColor, value.highlightCursorColor);
    value.highlightClicks = Entry(map, keyHighlightClicks, value.highlightClicks);
    value.highlightClicksColorLeft =
        ColorEntry(map, keyHighlightClicksColorLeft, value.highlightClicksColorLeft);
    value.highlightClicksColorRight =
        ColorEntry(map, keyHighlightClicksColorRight, value.highlightClicksColorRight);
    value.useClickSounds = Entry(map, keyUseClickSounds, value.useClickSounds);
    value.customClickDownSound = Entry(map, keyCustomClickDownSound, value.customClickDownSound);
    value.volumeClickSound = Entry(map, keyVolumeClickSound, value.volumeClickSound);
    return value;
}

WebCameraSettings WebCameraSettingsFromQVariantMap(const QVariantMap& map,
                                                   const WebCameraSettings& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    WebCameraSettings value;
    value.enabled = Entry(map, keyEnabled, value.enabled);
    value.deviceUid = Entry(map, keyDeviceUid, value.deviceUid);
    QVariantList resolution;
    if (ListEntry(map, keyCaptureResolution, 2, resolution)) {
        value.captureResolution = QSize(resolution.at(0).toInt(), resolution.at(1).toInt());
    }
    value.fps = Entry(map, keyFps, value.fps);
    value.cameraPosition = Entry(map, keyCameraPosition, value.cameraPosition);
    value.PiPProcentSize = Entry(map, keyPiPProcentSize, value.PiPProcentSize);
    return value;
}

SequenceSettings SequenceSettingsFromQVariantMap(const QVariantMap& map,
                                                 const SequenceSettings& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    SequenceSettings value;
    value.seconds = Entry(map, keySeconds, value.seconds);
    value.quantity = Entry(map, keyQuantity, value.quantity);
    return value;
}

CaptureSettings CaptureSettingsFromQVariantMap(const QVariantMap& map,
                                               const CaptureSettings& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    // Nested records fall back to the parts of a default-constructed
    // aggregate, never to the caller's defaultValue.
    CaptureSettings value;
    value.mode = Entry(map, keyMode, value.mode);
    value.area = AreaSettingsFromQVariantMap(MapEntry(map, keyArea), value.area);
    value.video = VideoSettingsFromQVariantMap(MapEntry(map, keyVideo), value.video);
    value.audio = AudioSettingsFromQVariantMap(MapEntry(map, keyAudio), value.audio);
    value.effects = EffectsSettingsFromQVariantMap(MapEntry(map, keyEffects), value.effects);
    value.webCamera =
        WebCameraSettingsFromQVariantMap(MapEntry(map, keyWebCamera), value.webCamera);
    value.sequence = SequenceSettingsFromQVariantMap(MapEntry(map, keySequence), value.sequence);
    return value;
}

CapturePreset CapturePresetFromQVariantMap(const QVariantMap& map,
                                           const CapturePreset& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    CapturePreset value;
    value.name = Entry(map, keyName, value.name);
    value.modifiers = Entry(map, keyModifiers, value.modifiers);
    value.settings = CaptureSettingsFromQVariantMap(MapEntry(map, keySettings), value.settings);
    return value;
}

}  // namespace Lumora
}  // namespace Tavrel
