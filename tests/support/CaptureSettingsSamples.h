/*
 * Builds one fixed settings value and one preset that embeds it, and compares such values more
 * strictly than their own equality does. The preset comparison hands its settings to the settings
 * comparison, just as the preset sample takes its settings from the settings sample. Each call
 * builds a new value, so a test may change its copy freely.
 */
#pragma once

// Values with every field away from its default, for round trips.

#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

inline Tavrel::Lumora::CaptureSettings SampleCaptureSettings()
{
    using namespace Tavrel::Lumora;
    CaptureSettings value;
    value.mode = CaptureMode::IMAGE;
    value.area.rect = QRect(10, 20, 300, 200);
    value.area.scaleFactor = 2.0;
    value.video.codecId = VideoCodecId::MJPEG;
    value.video.frameRate = 25.0;
    value.video.frameSizeId = FrameSizeId::HALF;
    value.video.videoCaptureMethod = VideoCaptureMethod::GDI;
    // The second id is "Grüße" as UTF-8 bytes. The literal is split before the last letter because
    // a \x escape takes every hex digit after it: joined, \x9fe would be one escape.
    value.audio.deviceUids = {"mic-1", "Gr\xc3\xbc\xc3\x9f" "e"};
    value.audio.systemAudioEnabled = true;
    value.audio.quality = Tavrel::AudIO::AudioQuality::AQ_48_MONO_16BIT;
    value.effects.typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_HOTKEYS;
    value.effects.translationRecordKeystrokes = true;
    value.effects.showCursor = false;
    value.effects.highlightCursor = true;
    value.effects.highlightCursorSize = 24;
    value.effects.highlightCursorColor = QColor(255, 0, 0);
    value.effects.highlightClicks = true;
    // Alpha is 40 here, while the other two colours are opaque (255), so losing alpha shows up in
    // this field.
    value.effects.highlightClicksColorLeft = QColor(10, 20, 30, 40);
    value.effects.highlightClicksColorRight = QColor(0, 0, 255);
    value.effects.useClickSounds = true;
    value.effects.customClickDownSound = QStringLiteral("/sounds/click \u00e9.wav");
    // 0.75 is exact in binary, so passing through float or double does not change it.
    value.effects.volumeClickSound = 0.75f;
    value.webCamera.enabled = true;
    value.webCamera.deviceUid = "cam-0";
    value.webCamera.captureResolution = QSize(1280, 720);
    value.webCamera.fps = 15.0;
    value.webCamera.cameraPosition = PIPWebCamPos::TOP_LEFT;
    value.webCamera.PiPProcentSize = 35;
    value.sequence.seconds = Tavrel::Time::Seconds(-5);
    value.sequence.quantity = 7;
    return value;
}

inline Tavrel::Lumora::CapturePreset SampleCapturePreset()
{
    using Tavrel::Lumora::CapturePreset;
    CapturePreset value(QStringLiteral("R\u00e9gion 1"));
    value.settings = SampleCaptureSettings();
    value.modifiers = CapturePreset::SELECT_REGION | CapturePreset::REPLACE_EFFECTS |
                      CapturePreset::MANUAL;
    return value;
}

/// Equality plus the two fields that the records' own equality ignores.
inline bool SameCaptureSettings(const Tavrel::Lumora::CaptureSettings& a,
                                const Tavrel::Lumora::CaptureSettings& b)
{
    return a == b && a.audio.systemAudioEnabled == b.audio.systemAudioEnabled &&
           a.webCamera.enabled == b.webCamera.enabled;
}

inline bool SameCapturePreset(const Tavrel::Lumora::CapturePreset& a,
                              const Tavrel::Lumora::CapturePreset& b)
{
    // The settings are compared again because their own equality would let a difference in the two
    // ignored fields pass.
    return a == b && SameCaptureSettings(a.settings, b.settings);
}
