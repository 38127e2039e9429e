#include "stores/CaptureCursorSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "stores/SettingsWrapper.h"

#include <QFile>

#include <algorithm>

namespace Tavrel {
namespace Lumora {

namespace {

QColor rgb(int red, int green, int blue, int alpha)
{
    QColor color;
    color.setRgb(red, green, blue, alpha);
    return color;
}

const std::string keyShowCursor = "show_cursor";
const bool defaultShowCursor = true;
const std::string keyHighlightCursor = "highlight_cursor";
const bool defaultHighlightCursor = false;
const std::string keyHighlightCursorSize = "highlight_cursor_size";
const int defaultHighlightCursorSize = 60;
const std::string keyHighlightCursorColor = "highlight_cursor_color";
const QColor defaultHighlightCursorColor = rgb(154, 189, 222, 200);
const std::string keyHighlightClicks = "highlight_clicks";
const bool defaultHighlightClicks = false;
const std::string keyHighlightClicksColorLeft = "highlight_clicks_color_left";
const QColor defaultHighlightClicksColorLeft = rgb(255, 0, 0, 255);
const std::string keyHighlightClicksColorRight = "highlight_clicks_color_right";
const QColor defaultHighlightClicksColorRight = rgb(0, 0, 255, 255);
const std::string keyUseClickSounds = "use_click_sounds";
const bool defaultUseClickSounds = false;
const std::string keyCustomClickDownSound = "custom_click_down_sound";
const QString defaultCustomClickDownSound;
const std::string keyCustomClickDownSoundList = "custom_click_down_sound_list";
const QStringList defaultCustomClickDownSoundList;
const std::string keyVolumeSoundClick = "volume_sound_click";
const int defaultVolumeSoundClick = 100;

}  // namespace

struct CaptureCursorSettings::Impl
{
    Impl()
        : settingsManager(App::GetSettingsManager()),
          showCursor(settingsManager.get(), keyShowCursor, defaultShowCursor),
          highlightCursor(settingsManager.get(), keyHighlightCursor, defaultHighlightCursor),
          highlightCursorSize(settingsManager.get(), keyHighlightCursorSize,
                              defaultHighlightCursorSize),
          highlightCursorColor(settingsManager.get(), keyHighlightCursorColor,
                               defaultHighlightCursorColor),
          highlightClicks(settingsManager.get(), keyHighlightClicks, defaultHighlightClicks),
          highlightClicksColorLeft(settingsManager.get(), keyHighlightClicksColorLeft,
                                   defaultHighlightClicksColorLeft),
          highlightClicksColorRight(settingsManager.get(), keyHighlightClicksColorRight,
                                    defaultHighlightClicksColorRight),
          useClickSounds(settingsManager.get(), keyUseClickSounds, defaultUseClickSounds),
          customClickDownSound(settingsManager.get(), keyCustomClickDownSound,
                               defaultCustomClickDownSound),
          customClickDownSoundList(settingsManager.get(), keyCustomClickDownSoundList,
                                   defaultCustomClickDownSoundList),
          volumeSoundClick(settingsManager.get(), keyVolumeSoundClick, defaultVolumeSoundClick)
    {
        ReloadCustomClickDownSoundList();
    }

    // Sound files the user deleted since the last run would otherwise stay
    // offered forever. The store is still being built, so nobody can be
    // listening yet and no signal is sent.
    void ReloadCustomClickDownSoundList()
    {
        QStringList sounds = customClickDownSoundList.get();
        sounds.erase(
            std::remove_if(sounds.begin(), sounds.end(),
                           [](const QString& fileName) { return !QFile::exists(fileName); }),
            sounds.end());
        customClickDownSoundList.set(sounds);
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<bool> showCursor;
    App::SettingsWrapper<bool> highlightCursor;
    App::SettingsWrapper<int> highlightCursorSize;
    App::SettingsWrapper<QColor> highlightCursorColor;
    App::SettingsWrapper<bool> highlightClicks;
    App::SettingsWrapper<QColor> highlightClicksColorLeft;
    App::SettingsWrapper<QColor> highlightClicksColorRight;
    App::SettingsWrapper<bool> useClickSounds;
    App::SettingsWrapper<QString> customClickDownSound;
    App::SettingsWrapper<QStringList> customClickDownSoundList;
    App::SettingsWrapper<int> volumeSoundClick;
};

CaptureCursorSettings::CaptureCursorSettings() : QObject(nullptr), impl(std::make_unique<Impl>()) {}

CaptureCursorSettings::~CaptureCursorSettings() = default;

bool CaptureCursorSettings::IsCursorEnabled() const
{
    return impl->showCursor.get();
}

void CaptureCursorSettings::SetCursorEnabled(bool enabled)
{
    if (impl->showCursor.set(enabled)) {
        emit CursorEnabledChanged(enabled);
    }
}

bool CaptureCursorSettings::IsCursorHighlightEnabled() const
{
    return impl->highlightCursor.get();
}

void CaptureCursorSettings::SetCursorHighlightEnabled(bool enabled)
{
    if (impl->highlightCursor.set(enabled)) {
        emit CursorHighlightEnabledChanged(enabled);
    }
}

int CaptureCursorSettings::GetCursorHighlightSize() const
{
    return impl->highlightCursorSize.get();
}

void CaptureCursorSettings::SetCursorHighlightSize(int size)
{
    if (impl->highlightCursorSize.set(size)) {
        emit CursorHighlightSizeChanged(size);
    }
}

QColor CaptureCursorSettings::GetCursorHighlightColor() const
{
    return impl->highlightCursorColor.get();
}

void CaptureCursorSettings::SetCursorHighlightColor(const QColor& color)
{
    if (impl->highlightCursorColor.set(color)) {
        emit CursorHighlightColorChanged(color);
    }
}

bool CaptureCursorSettings::IsClicksHighlightEnabled() const
{
    return impl->highlightClicks.get();
}

void CaptureCursorSettings::SetClicksHighlightEnabled(bool enabled)
{
    if (impl->highlightClicks.set(enabled)) {
        emit ClicksHighlightEnabledChanged(enabled);
    }
}

QColor CaptureCursorSettings::GetLeftClicksHighlightColor() const
{
    return impl->highlightClicksColorLeft.get();
}

void CaptureCursorSettings::SetLeftClicksHighlightColor(const QColor& color)
{
    if (impl->highlightClicksColorLeft.set(color)) {
        emit LeftClicksHighlightColorChanged(color);
    }
}

QColor CaptureCursorSettings::GetRightClicksHighlightColor() const
{
    return impl->highlightClicksColorRight.get();
}

void CaptureCursorSettings::SetRightClicksHighlightColor(const QColor& color)
{
    if (impl->highlightClicksColorRight.set(color)) {
        emit RightClicksHighlightColorChanged(color);
    }
}

bool CaptureCursorSettings::IsUseClickSoundsEnabled() const
{
    return impl->useClickSounds.get();
}

void CaptureCursorSettings::SetUseClickSounds(bool enabled)
{
    if (impl->useClickSounds.set(enabled)) {
        emit UseClickSoundsChanged(enabled);
    }
}

QString CaptureCursorSettings::GetCustomClickDownSound() const
{
    return impl->customClickDownSound.get();
}

void CaptureCursorSettings::SetCustomClickDownSound(const QString& fileName)
{
    if (impl->customClickDownSound.set(fileName)) {
        emit CustomClickDownSoundChanged(fileName);
    }
}

QStringList CaptureCursorSettings::GetCustomClickDownSoundList() const
{
    return impl->customClickDownSoundList.get();
}

void CaptureCursorSettings::SetCustomClickDownSoundList(const QStringList& sounds)
{
    if (impl->customClickDownSoundList.set(sounds)) {
        emit CustomClickDownSoundListChanged(sounds);
    }
}

int CaptureCursorSettings::GetVolumeClick() const
{
    return impl->volumeSoundClick.get();
}

void CaptureCursorSettings::SetVolumeClick(int volume)
{
    if (impl->volumeSoundClick.set(volume)) {
        emit VolumeClickChanged(volume);
    }
}

void CaptureCursorSettings::ResetCursorEffectsSettingsToDefaults()
{
    // The click volume is deliberately left out: it keeps the user's level.
    SetCursorEnabled(defaultShowCursor);
    SetCursorHighlightEnabled(defaultHighlightCursor);
    SetCursorHighlightSize(defaultHighlightCursorSize);
    SetCursorHighlightColor(defaultHighlightCursorColor);
    SetClicksHighlightEnabled(defaultHighlightClicks);
    SetLeftClicksHighlightColor(defaultHighlightClicksColorLeft);
    SetRightClicksHighlightColor(defaultHighlightClicksColorRight);
    SetUseClickSounds(defaultUseClickSounds);
    SetCustomClickDownSound(defaultCustomClickDownSound);
    SetCustomClickDownSoundList(defaultCustomClickDownSoundList);
}

}  // namespace Lumora
}  // namespace Tavrel
