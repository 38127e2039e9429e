#include "stores/CaptureCursorSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "platform/SettingsBatch.h"
#include "stores/SettingTable_p.h"
#include "stores/SettingsWrapper.h"
#include "stores/StoreAccess_p.h"
#include "stores/StoreWatch_p.h"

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

using Store = CaptureCursorSettings;
using Internal::Setting;

struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("cursor") {}

    const Setting<bool> showCursor =
        Add("show_cursor", true, "whether the mouse cursor is drawn in the capture",
            &Store::IsCursorEnabled, &Store::SetCursorEnabled);
    const Setting<bool> highlightCursor =
        Add("highlight_cursor", false, "whether a highlight is drawn around the cursor",
            &Store::IsCursorHighlightEnabled, &Store::SetCursorHighlightEnabled);
    const Setting<int> highlightCursorSize =
        Add("highlight_cursor_size", 60, "size of the cursor highlight, in pixels",
            &Store::GetCursorHighlightSize, &Store::SetCursorHighlightSize, Range{1.0, false, {}});
    const Setting<QColor> highlightCursorColor =
        Add("highlight_cursor_color", rgb(154, 189, 222, 200), "colour of the cursor highlight",
            &Store::GetCursorHighlightColor, &Store::SetCursorHighlightColor);
    const Setting<bool> highlightClicks =
        Add("highlight_clicks", false, "whether mouse clicks are highlighted",
            &Store::IsClicksHighlightEnabled, &Store::SetClicksHighlightEnabled);
    const Setting<QColor> highlightClicksColorLeft =
        Add("highlight_clicks_color_left", rgb(255, 0, 0, 255), "highlight colour of left clicks",
            &Store::GetLeftClicksHighlightColor, &Store::SetLeftClicksHighlightColor);
    const Setting<QColor> highlightClicksColorRight =
        Add("highlight_clicks_color_right", rgb(0, 0, 255, 255), "highlight colour of right clicks",
            &Store::GetRightClicksHighlightColor, &Store::SetRightClicksHighlightColor);
    const Setting<bool> useClickSounds =
        Add("use_click_sounds", false, "whether a sound plays when a mouse button goes down",
            &Store::IsUseClickSoundsEnabled, &Store::SetUseClickSounds);
    const Setting<QString> customClickDownSound = Add(
        "custom_click_down_sound", QString(), "file of the click sound; none for the built-in one",
        &Store::GetCustomClickDownSound, &Store::SetCustomClickDownSound);
    const Setting<QStringList> customClickDownSoundList =
        Add("custom_click_down_sound_list", QStringList(),
            "the user's click sound files; files that are gone are dropped when the store is made",
            &Store::GetCustomClickDownSoundList, &Store::SetCustomClickDownSoundList);
    const Setting<int> volumeSoundClick =
        Add("volume_sound_click", 100, "volume of the click sound, in percent",
            &Store::GetVolumeClick, &Store::SetVolumeClick, Range{0.0, false, {}});
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureCursorSettings>> StoreSettingTable<CaptureCursorSettings>()
{
    return TheTable().Rows();
}

struct CaptureCursorSettings::Impl
{
    explicit Impl(const Table& table = TheTable())
        : settingsManager(App::GetSettingsManager()),
          showCursor(Internal::MakeWrapper(settingsManager.get(), table.showCursor)),
          highlightCursor(Internal::MakeWrapper(settingsManager.get(), table.highlightCursor)),
          highlightCursorSize(
              Internal::MakeWrapper(settingsManager.get(), table.highlightCursorSize)),
          highlightCursorColor(
              Internal::MakeWrapper(settingsManager.get(), table.highlightCursorColor)),
          highlightClicks(Internal::MakeWrapper(settingsManager.get(), table.highlightClicks)),
          highlightClicksColorLeft(
              Internal::MakeWrapper(settingsManager.get(), table.highlightClicksColorLeft)),
          highlightClicksColorRight(
              Internal::MakeWrapper(settingsManager.get(), table.highlightClicksColorRight)),
          useClickSounds(Internal::MakeWrapper(settingsManager.get(), table.useClickSounds)),
          customClickDownSound(
              Internal::MakeWrapper(settingsManager.get(), table.customClickDownSound)),
          customClickDownSoundList(
              Internal::MakeWrapper(settingsManager.get(), table.customClickDownSoundList)),
          volumeSoundClick(Internal::MakeWrapper(settingsManager.get(), table.volumeSoundClick))
    {
        ReloadCustomClickDownSoundList();
    }

    // Sound files the user deleted since the last run would otherwise stay
    // offered forever. The store is still being built, so it is not
    // listening yet and sends no signal. Building a store must not fail: a
    // list that cannot be saved now is saved with the next save that
    // succeeds.
    void ReloadCustomClickDownSoundList()
    {
        QStringList sounds = customClickDownSoundList.get();
        const auto gone = std::remove_if(sounds.begin(), sounds.end(), [](const QString& fileName) {
            return !QFile::exists(fileName);
        });
        if (gone == sounds.end()) {
            return;
        }
        sounds.erase(gone, sounds.end());
        App::WriteWhenPossible(*settingsManager.get(), [&](App::ISettingsManager&) {
            customClickDownSoundList.set(sounds);
        });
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
    std::unique_ptr<Internal::StoreWatch> watch;
};

CaptureCursorSettings::CaptureCursorSettings() : QObject(nullptr), impl(std::make_unique<Impl>())
{
    // Where the manager offers watching, every stored change of a value is
    // signalled from here as its setter stands for, this process's own
    // writes included; elsewhere the setters signal their own writes.
    const Table table;
    auto& watch = impl->watch = std::make_unique<Internal::StoreWatch>(impl->settingsManager.get());
    watch->On(table.showCursor.key, [this] { emit CursorEnabledChanged(IsCursorEnabled()); });
    watch->On(table.highlightCursor.key,
              [this] { emit CursorHighlightEnabledChanged(IsCursorHighlightEnabled()); });
    watch->On(table.highlightCursorSize.key,
              [this] { emit CursorHighlightSizeChanged(GetCursorHighlightSize()); });
    watch->On(table.highlightCursorColor.key,
              [this] { emit CursorHighlightColorChanged(GetCursorHighlightColor()); });
    watch->On(table.highlightClicks.key,
              [this] { emit ClicksHighlightEnabledChanged(IsClicksHighlightEnabled()); });
    watch->On(table.highlightClicksColorLeft.key,
              [this] { emit LeftClicksHighlightColorChanged(GetLeftClicksHighlightColor()); });
    watch->On(table.highlightClicksColorRight.key,
              [this] { emit RightClicksHighlightColorChanged(GetRightClicksHighlightColor()); });
    watch->On(table.useClickSounds.key,
              [this] { emit UseClickSoundsChanged(IsUseClickSoundsEnabled()); });
    watch->On(table.customClickDownSound.key,
              [this] { emit CustomClickDownSoundChanged(GetCustomClickDownSound()); });
    watch->On(table.customClickDownSoundList.key,
              [this] { emit CustomClickDownSoundListChanged(GetCustomClickDownSoundList()); });
    watch->On(table.volumeSoundClick.key, [this] { emit VolumeClickChanged(GetVolumeClick()); });
}

CaptureCursorSettings::~CaptureCursorSettings() = default;

std::shared_ptr<App::ISettingsManager> Internal::StoreAccess::SettingsManager(
    const CaptureCursorSettings& store)
{
    return store.impl->settingsManager.get();
}

bool CaptureCursorSettings::IsCursorEnabled() const
{
    return impl->showCursor.get();
}

void CaptureCursorSettings::SetCursorEnabled(bool enabled)
{
    impl->watch->AfterWrite(impl->showCursor.set(enabled),
                            [&] { emit CursorEnabledChanged(enabled); });
}

bool CaptureCursorSettings::IsCursorHighlightEnabled() const
{
    return impl->highlightCursor.get();
}

void CaptureCursorSettings::SetCursorHighlightEnabled(bool enabled)
{
    impl->watch->AfterWrite(impl->highlightCursor.set(enabled),
                            [&] { emit CursorHighlightEnabledChanged(enabled); });
}

int CaptureCursorSettings::GetCursorHighlightSize() const
{
    return impl->highlightCursorSize.get();
}

void CaptureCursorSettings::SetCursorHighlightSize(int size)
{
    impl->watch->AfterWrite(impl->highlightCursorSize.set(size),
                            [&] { emit CursorHighlightSizeChanged(size); });
}

QColor CaptureCursorSettings::GetCursorHighlightColor() const
{
    return impl->highlightCursorColor.get();
}

void CaptureCursorSettings::SetCursorHighlightColor(const QColor& color)
{
    impl->watch->AfterWrite(impl->highlightCursorColor.set(color),
                            [&] { emit CursorHighlightColorChanged(color); });
}

bool CaptureCursorSettings::IsClicksHighlightEnabled() const
{
    return impl->highlightClicks.get();
}

void CaptureCursorSettings::SetClicksHighlightEnabled(bool enabled)
{
    impl->watch->AfterWrite(impl->highlightClicks.set(enabled),
                            [&] { emit ClicksHighlightEnabledChanged(enabled); });
}

QColor CaptureCursorSettings::GetLeftClicksHighlightColor() const
{
    return impl->highlightClicksColorLeft.get();
}

void CaptureCursorSettings::SetLeftClicksHighlightColor(const QColor& color)
{
    impl->watch->AfterWrite(impl->highlightClicksColorLeft.set(color),
                            [&] { emit LeftClicksHighlightColorChanged(color); });
}

QColor CaptureCursorSettings::GetRightClicksHighlightColor() const
{
    return impl->highlightClicksColorRight.get();
}

void CaptureCursorSettings::SetRightClicksHighlightColor(const QColor& color)
{
    impl->watch->AfterWrite(impl->highlightClicksColorRight.set(color),
                            [&] { emit RightClicksHighlightColorChanged(color); });
}

bool CaptureCursorSettings::IsUseClickSoundsEnabled() const
{
    return impl->useClickSounds.get();
}

void CaptureCursorSettings::SetUseClickSounds(bool enabled)
{
    impl->watch->AfterWrite(impl->useClickSounds.set(enabled),
                            [&] { emit UseClickSoundsChanged(enabled); });
}

QString CaptureCursorSettings::GetCustomClickDownSound() const
{
    return impl->customClickDownSound.get();
}

void CaptureCursorSettings::SetCustomClickDownSound(const QString& fileName)
{
    impl->watch->AfterWrite(impl->customClickDownSound.set(fileName),
                            [&] { emit CustomClickDownSoundChanged(fileName); });
}

QStringList CaptureCursorSettings::GetCustomClickDownSoundList() const
{
    return impl->customClickDownSoundList.get();
}

void CaptureCursorSettings::SetCustomClickDownSoundList(const QStringList& sounds)
{
    impl->watch->AfterWrite(impl->customClickDownSoundList.set(sounds),
                            [&] { emit CustomClickDownSoundListChanged(sounds); });
}

int CaptureCursorSettings::GetVolumeClick() const
{
    return impl->volumeSoundClick.get();
}

void CaptureCursorSettings::SetVolumeClick(int volume)
{
    impl->watch->AfterWrite(impl->volumeSoundClick.set(volume),
                            [&] { emit VolumeClickChanged(volume); });
}

void CaptureCursorSettings::ResetCursorEffectsSettingsToDefaults()
{
    // The click volume is deliberately left out: it keeps the user's level.
    SetCursorEnabled(impl->showCursor.getDefault());
    SetCursorHighlightEnabled(impl->highlightCursor.getDefault());
    SetCursorHighlightSize(impl->highlightCursorSize.getDefault());
    SetCursorHighlightColor(impl->highlightCursorColor.getDefault());
    SetClicksHighlightEnabled(impl->highlightClicks.getDefault());
    SetLeftClicksHighlightColor(impl->highlightClicksColorLeft.getDefault());
    SetRightClicksHighlightColor(impl->highlightClicksColorRight.getDefault());
    SetUseClickSounds(impl->useClickSounds.getDefault());
    SetCustomClickDownSound(impl->customClickDownSound.getDefault());
    SetCustomClickDownSoundList(impl->customClickDownSoundList.getDefault());
}

}  // namespace Lumora
}  // namespace Tavrel
