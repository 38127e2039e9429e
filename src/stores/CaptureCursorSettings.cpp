/*
 * Keeps the cursor and click effects of a capture in the settings manager and announces their
 * changes through Qt signals. One shared table ties each key to its default, accessors and change
 * signal, and the accessors reach their entry through Impl by a pointer to a Table member.
 * Construction has a fixed order: Impl is made, sound files that have disappeared are removed from
 * the stored list, and only then does the store start to listen. Resetting goes through the public
 * setters, so it behaves like a series of single changes.
 */
#include "stores/CaptureCursorSettings.h"

#include "platform/SettingsBatch.h"
#include "stores/StoreAccess_p.h"
#include "stores/StoreSettings_p.h"

#include <QFile>

#include <algorithm>

namespace Tavrel {
namespace Lumora {

namespace {

// QColor::setRgb takes components from 0 to 255 and makes the colour invalid when one lies
// outside, so the defaults below must stay in that range.
QColor rgb(int red, int green, int blue, int alpha)
{
    QColor color;
    color.setRgb(red, green, blue, alpha);
    return color;
}

using Store = CaptureCursorSettings;

// A member here is the handle by which Impl finds the entry. A new effect needs its member, its
// accessors and its signal, and a line in ResetCursorEffectsSettingsToDefaults if a reset is to
// cover it.
struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("cursor") {}

    const Setting<bool> showCursor =
        Add("show_cursor", true, "whether the mouse cursor is drawn in the capture",
            &Store::IsCursorEnabled, &Store::SetCursorEnabled, &Store::CursorEnabledChanged);
    const Setting<bool> highlightCursor =
        Add("highlight_cursor", false, "whether a highlight is drawn around the cursor",
            &Store::IsCursorHighlightEnabled, &Store::SetCursorHighlightEnabled,
            &Store::CursorHighlightEnabledChanged);
    // The Range belongs to the table entry; SetCursorHighlightSize does not consult it and passes
    // on whatever int it is given.
    const Setting<int> highlightCursorSize =
        Add("highlight_cursor_size", 60, "size of the cursor highlight, in pixels",
            &Store::GetCursorHighlightSize, &Store::SetCursorHighlightSize, Range{1.0, false, {}},
            &Store::CursorHighlightSizeChanged);
    // An alpha of 200 out of 255 makes the highlight about 78 percent opaque, so what lies under
    // it still shows, while the click colours below are fully opaque.
    const Setting<QColor> highlightCursorColor =
        Add("highlight_cursor_color", rgb(154, 189, 222, 200), "colour of the cursor highlight",
            &Store::GetCursorHighlightColor, &Store::SetCursorHighlightColor,
            &Store::CursorHighlightColorChanged);
    const Setting<bool> highlightClicks =
        Add("highlight_clicks", false, "whether mouse clicks are highlighted",
            &Store::IsClicksHighlightEnabled, &Store::SetClicksHighlightEnabled,
            &Store::ClicksHighlightEnabledChanged);
    const Setting<QColor> highlightClicksColorLeft =
        Add("highlight_clicks_color_left", rgb(255, 0, 0, 255), "highlight colour of left clicks",
            &Store::GetLeftClicksHighlightColor, &Store::SetLeftClicksHighlightColor,
            &Store::LeftClicksHighlightColorChanged);
    const Setting<QColor> highlightClicksColorRight =
        Add("highlight_clicks_color_right", rgb(0, 0, 255, 255), "highlight colour of right clicks",
            &Store::GetRightClicksHighlightColor, &Store::SetRightClicksHighlightColor,
            &Store::RightClicksHighlightColorChanged);
    const Setting<bool> useClickSounds = Add(
        "use_click_sounds", false, "whether a sound plays when a mouse button goes down",
        &Store::IsUseClickSoundsEnabled, &Store::SetUseClickSounds, &Store::UseClickSoundsChanged);
    // Independent of the list below: choosing a file does not add it there, and dropping a file
    // from the list does not clear the choice.
    const Setting<QString> customClickDownSound =
        Add("custom_click_down_sound", QString(),
            "file of the click sound; none for the built-in one", &Store::GetCustomClickDownSound,
            &Store::SetCustomClickDownSound, &Store::CustomClickDownSoundChanged);
    const Setting<QStringList> customClickDownSoundList =
        Add("custom_click_down_sound_list", QStringList(),
            "the user's click sound files; files that are gone are dropped when the store is made",
            &Store::GetCustomClickDownSoundList, &Store::SetCustomClickDownSoundList,
            &Store::CustomClickDownSoundListChanged);
    const Setting<int> volumeSoundClick = Add(
        "volume_sound_click", 100, "volume of the click sound, in percent", &Store::GetVolumeClick,
        &Store::SetVolumeClick, Range{0.0, false, {}}, &Store::VolumeClickChanged);
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    // Initialised on the first call, once even with several threads, and constant afterwards, so
    // stores can share it without a lock.
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureCursorSettings>> StoreSettingTable<CaptureCursorSettings>()
{
    return TheTable().Rows();
}

struct CaptureCursorSettings::Impl : Internal::StoreSettings<Table>
{
    using StoreSettings::StoreSettings;

    // Sound files the user deleted since the last run would otherwise stay
    // offered forever. The store is still being built, so it is not
    // listening yet and sends no signal. Building a store must not fail: a
    // list that cannot be saved now is saved with the next save that
    // succeeds.
    void ReloadCustomClickDownSoundList()
    {
        // A local copy, so the stored list stays as it is until the write below.
        QStringList sounds = Get(&Table::customClickDownSoundList);
        // remove_if moves the names to keep to the front in their old order: from a, b, c with b
        // missing it leaves a, c and returns the position after c. An empty name counts as
        // missing, and so does a file on a drive that is not mounted at the moment.
        const auto gone = std::remove_if(sounds.begin(), sounds.end(), [](const QString& fileName) {
            return !QFile::exists(fileName);
        });
        // Also the way out for an empty list; without a missing file nothing is written at
        // start-up.
        if (gone == sounds.end()) {
            return;
        }
        sounds.erase(gone, sounds.end());
        // The lambda refers to the local list, so it has to run before this method returns.
        App::WriteWhenPossible(Manager(), [&](App::ISettingsManager&) {
            Write(&Table::customClickDownSoundList, sounds);
        });
    }
};

// The object has no QObject parent, so whoever creates the store must also delete it.
CaptureCursorSettings::CaptureCursorSettings()
    : QObject(nullptr), impl(std::make_unique<Impl>(*this, TheTable()))
{
    impl->ReloadCustomClickDownSoundList();
    // Last on purpose: listening before the clean-up could announce the shortened list as if
    // someone had changed it.
    impl->Listen();
}

// Defaulted where Impl is complete, which unique_ptr needs in order to delete it.
CaptureCursorSettings::~CaptureCursorSettings() = default;

// Lets internal code get at the manager behind a store without a public accessor; the returned
// pointer shares ownership, so the manager outlives the store if the caller keeps it.
std::shared_ptr<App::ISettingsManager> Internal::StoreAccess::SettingsManager(
    const CaptureCursorSettings& store)
{
    return store.impl->SharedManager();
}

bool CaptureCursorSettings::IsCursorEnabled() const
{
    return impl->Get(&Table::showCursor);
}

void CaptureCursorSettings::SetCursorEnabled(bool enabled)
{
    impl->Set(&Table::showCursor, enabled);
}

bool CaptureCursorSettings::IsCursorHighlightEnabled() const
{
    return impl->Get(&Table::highlightCursor);
}

void CaptureCursorSettings::SetCursorHighlightEnabled(bool enabled)
{
    impl->Set(&Table::highlightCursor, enabled);
}

int CaptureCursorSettings::GetCursorHighlightSize() const
{
    return impl->Get(&Table::highlightCursorSize);
}

void CaptureCursorSettings::SetCursorHighlightSize(int size)
{
    // Zero and negative sizes are passed on too, so code that draws the highlight cannot rely on a
    // positive size.
    impl->Set(&Table::highlightCursorSize, size);
}

QColor CaptureCursorSettings::GetCursorHighlightColor() const
{
    return impl->Get(&Table::highlightCursorColor);
}

void CaptureCursorSettings::SetCursorHighlightColor(const QColor& color)
{
    impl->Set(&Table::highlightCursorColor, color);
}

bool CaptureCursorSettings::IsClicksHighlightEnabled() const
{
    return impl->Get(&Table::highlightClicks);
}

void CaptureCursorSettings::SetClicksHighlightEnabled(bool enabled)
{
    impl->Set(&Table::highlightClicks, enabled);
}

QColor CaptureCursorSettings::GetLeftClicksHighlightColor() const
{
    return impl->Get(&Table::highlightClicksColorLeft);
}

void CaptureCursorSettings::SetLeftClicksHighlightColor(const QColor& color)
{
    impl->Set(&Table::highlightClicksColorLeft, color);
}

QColor CaptureCursorSettings::GetRightClicksHighlightColor() const
{
    return impl->Get(&Table::highlightClicksColorRight);
}

void CaptureCursorSettings::SetRightClicksHighlightColor(const QColor& color)
{
    impl->Set(&Table::highlightClicksColorRight, color);
}

bool CaptureCursorSettings::IsUseClickSoundsEnabled() const
{
    return impl->Get(&Table::useClickSounds);
}

void CaptureCursorSettings::SetUseClickSounds(bool enabled)
{
    impl->Set(&Table::useClickSounds, enabled);
}

QString CaptureCursorSettings::GetCustomClickDownSound() const
{
    return impl->Get(&Table::customClickDownSound);
}

void CaptureCursorSettings::SetCustomClickDownSound(const QString& fileName)
{
    // The name is taken without looking for the file, which may also vanish later; the clean-up at
    // construction does not touch this entry.
    impl->Set(&Table::customClickDownSound, fileName);
}

QStringList CaptureCursorSettings::GetCustomClickDownSoundList() const
{
    return impl->Get(&Table::customClickDownSoundList);
}

void CaptureCursorSettings::SetCustomClickDownSoundList(const QStringList& sounds)
{
    // Missing files are not filtered here; they stay in the list until a store is next
    // constructed.
    impl->Set(&Table::customClickDownSoundList, sounds);
}

int CaptureCursorSettings::GetVolumeClick() const
{
    return impl->Get(&Table::volumeSoundClick);
}

void CaptureCursorSettings::SetVolumeClick(int volume)
{
    // Values above 100 or below 0 are not cut off here.
    impl->Set(&Table::volumeSoundClick, volume);
}

// The setters run one by one, not as one batch, so a slot sees a mixed state: when the size goes
// from 80 back to 60, CursorHighlightSizeChanged(60) arrives while the old highlight colour is
// still stored. An effect that already has its default sends nothing.
void CaptureCursorSettings::ResetCursorEffectsSettingsToDefaults()
{
    // The click volume is deliberately left out: it keeps the user's level.
    SetCursorEnabled(impl->Default(&Table::showCursor));
    SetCursorHighlightEnabled(impl->Default(&Table::highlightCursor));
    SetCursorHighlightSize(impl->Default(&Table::highlightCursorSize));
    SetCursorHighlightColor(impl->Default(&Table::highlightCursorColor));
    SetClicksHighlightEnabled(impl->Default(&Table::highlightClicks));
    SetLeftClicksHighlightColor(impl->Default(&Table::highlightClicksColorLeft));
    SetRightClicksHighlightColor(impl->Default(&Table::highlightClicksColorRight));
    SetUseClickSounds(impl->Default(&Table::useClickSounds));
    SetCustomClickDownSound(impl->Default(&Table::customClickDownSound));
    // This empties the user's list of sounds; the files themselves remain on disk.
    SetCustomClickDownSoundList(impl->Default(&Table::customClickDownSoundList));
}

}  // namespace Lumora
}  // namespace Tavrel
