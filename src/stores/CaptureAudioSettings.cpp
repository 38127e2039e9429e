/*
 * Keeps the audio choices of a capture as entries in the settings manager, described by a single
 * table that all stores of this class share. An entry joins a key, a default and a description to
 * the getter and setter of the store. The constructor hands the store and the table to Impl, and
 * the accessors then name an entry by a pointer to a Table member, which Impl reads or writes.
 * StoreSettingTable gives out the same rows without needing a store.
 */
#include "stores/CaptureAudioSettings.h"

#include "stores/StoreSettings_p.h"

namespace Tavrel {
namespace Lumora {

// Table reads this string while it is being built, so TheTable must not run before this definition
// has been initialised.
const std::string CaptureAudioSettings::keyAudioQuality = "audio_quality_id";

namespace {

using Store = CaptureAudioSettings;
using AudIO::AudioQuality;

// The initialisers run in the order of declaration, after the base constructor, so moving a member
// changes the order of the Add calls.
struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("audio") {}

    // Stored as an int. The accessors are virtual and a call through a member pointer dispatches
    // to the override, so a format imposed by a derived class also holds for users of the table.
    const Setting<int> audioQuality =
        AddEnumeration(Store::keyAudioQuality, Store::defaultAudioQuality,
                       {AudioQuality::AQ_11_MONO_16BIT, AudioQuality::AQ_11_STEREO_16BIT,
                        AudioQuality::AQ_22_MONO_16BIT, AudioQuality::AQ_22_STEREO_16BIT,
                        AudioQuality::AQ_44_MONO_16BIT, AudioQuality::AQ_44_STEREO_16BIT,
                        AudioQuality::AQ_48_MONO_16BIT, AudioQuality::AQ_48_STEREO_16BIT,
                        AudioQuality::AQ_96_MONO_16BIT, AudioQuality::AQ_96_STEREO_16BIT},
                       "sample rate, channels and sample width of recorded audio",
                       &Store::GetAudioQuality, &Store::SetAudioQuality);
    const Setting<QStringList> audioDeviceUids =
        Add("audio_device_uids", QStringList(),
            "unique identifiers of the audio input devices to record, in order",
            &Store::GetAudioDeviceUids, &Store::SetAudioDeviceUids);
    const Setting<bool> systemAudioEnabled =
        Add("system_audio_enabled", true, "whether the sound the system plays is recorded",
            &Store::IsSystemAudioEnabled, &Store::SetSystemAudioEnabled);
    const Setting<bool> audioDeviceEnabled =
        Add("audio_device_enabled", false, "whether the chosen audio input devices are recorded",
            &Store::IsAudioDeviceEnabled, &Store::SetAudioDeviceEnabled);
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    // Built on the first call; the language guarantees a single initialisation even when several
    // threads arrive together.
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureAudioSettings>> StoreSettingTable<CaptureAudioSettings>()
{
    return TheTable().Rows();
}

struct CaptureAudioSettings::Impl : Internal::StoreSettings<Table>
{
    using StoreSettings::StoreSettings;
};

CaptureAudioSettings::CaptureAudioSettings() : impl(std::make_unique<Impl>(*this, TheTable())) {}

// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
CaptureAudioSettings::~CaptureAudioSettings() = default;

AudIO::AudioQuality CaptureAudioSettings::GetAudioQuality() const
{
    // The cast does not check the number against the list in the table, so callers must cope with
    // values outside the enumeration.
    return static_cast<AudIO::AudioQuality>(impl->Get(&Table::audioQuality));
}

void CaptureAudioSettings::SetAudioQuality(AudIO::AudioQuality quality)
{
    impl->Set(&Table::audioQuality, static_cast<int>(quality));
}

QStringList CaptureAudioSettings::GetAudioDeviceUids() const
{
    return impl->Get(&Table::audioDeviceUids);
}

void CaptureAudioSettings::SetAudioDeviceUids(const QStringList& uids)
{
    impl->Set(&Table::audioDeviceUids, uids);
}

bool CaptureAudioSettings::IsSystemAudioEnabled() const
{
    return impl->Get(&Table::systemAudioEnabled);
}

void CaptureAudioSettings::SetSystemAudioEnabled(bool enabled)
{
    impl->Set(&Table::systemAudioEnabled, enabled);
}

bool CaptureAudioSettings::IsAudioDeviceEnabled() const
{
    return impl->Get(&Table::audioDeviceEnabled);
}

void CaptureAudioSettings::SetAudioDeviceEnabled(bool enabled)
{
    impl->Set(&Table::audioDeviceEnabled, enabled);
}

}  // namespace Lumora
}  // namespace Tavrel
