#include "stores/CaptureAudioSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "stores/SettingTable_p.h"
#include "stores/SettingsWrapper.h"

namespace Tavrel {
namespace Lumora {

const std::string CaptureAudioSettings::keyAudioQuality = "audio_quality_id";

namespace {

using Store = CaptureAudioSettings;
using AudIO::AudioQuality;

struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("audio") {}

    const Internal::Setting<int> audioQuality =
        AddEnumeration(Store::keyAudioQuality, Store::defaultAudioQuality,
                       {AudioQuality::AQ_11_MONO_16BIT, AudioQuality::AQ_11_STEREO_16BIT,
                        AudioQuality::AQ_22_MONO_16BIT, AudioQuality::AQ_22_STEREO_16BIT,
                        AudioQuality::AQ_44_MONO_16BIT, AudioQuality::AQ_44_STEREO_16BIT,
                        AudioQuality::AQ_48_MONO_16BIT, AudioQuality::AQ_48_STEREO_16BIT,
                        AudioQuality::AQ_96_MONO_16BIT, AudioQuality::AQ_96_STEREO_16BIT},
                       "sample rate, channels and sample width of recorded audio",
                       &Store::GetAudioQuality, &Store::SetAudioQuality);
    const Internal::Setting<QStringList> audioDeviceUids =
        Add("audio_device_uids", QStringList(),
            "unique identifiers of the audio input devices to record, in order",
            &Store::GetAudioDeviceUids, &Store::SetAudioDeviceUids);
    const Internal::Setting<bool> systemAudioEnabled =
        Add("system_audio_enabled", true, "whether the sound the system plays is recorded",
            &Store::IsSystemAudioEnabled, &Store::SetSystemAudioEnabled);
    const Internal::Setting<bool> audioDeviceEnabled =
        Add("audio_device_enabled", false, "whether the chosen audio input devices are recorded",
            &Store::IsAudioDeviceEnabled, &Store::SetAudioDeviceEnabled);
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureAudioSettings>> StoreSettingTable<CaptureAudioSettings>()
{
    return TheTable().Rows();
}

struct CaptureAudioSettings::Impl
{
    explicit Impl(const Table& table = TheTable())
        : settingsManager(App::GetSettingsManager()),
          audioQuality(Internal::MakeWrapper(settingsManager.get(), table.audioQuality)),
          audioDeviceUids(Internal::MakeWrapper(settingsManager.get(), table.audioDeviceUids)),
          systemAudioEnabled(
              Internal::MakeWrapper(settingsManager.get(), table.systemAudioEnabled)),
          audioDeviceEnabled(Internal::MakeWrapper(settingsManager.get(), table.audioDeviceEnabled))
    {
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<int> audioQuality;
    App::SettingsWrapper<QStringList> audioDeviceUids;
    App::SettingsWrapper<bool> systemAudioEnabled;
    App::SettingsWrapper<bool> audioDeviceEnabled;
};

CaptureAudioSettings::CaptureAudioSettings() : impl(std::make_unique<Impl>()) {}

CaptureAudioSettings::~CaptureAudioSettings() = default;

AudIO::AudioQuality CaptureAudioSettings::GetAudioQuality() const
{
    return static_cast<AudIO::AudioQuality>(impl->audioQuality.get());
}

void CaptureAudioSettings::SetAudioQuality(AudIO::AudioQuality quality)
{
    impl->audioQuality.set(static_cast<int>(quality));
}

QStringList CaptureAudioSettings::GetAudioDeviceUids() const
{
    return impl->audioDeviceUids.get();
}

void CaptureAudioSettings::SetAudioDeviceUids(const QStringList& uids)
{
    impl->audioDeviceUids.set(uids);
}

bool CaptureAudioSettings::IsSystemAudioEnabled() const
{
    return impl->systemAudioEnabled.get();
}

void CaptureAudioSettings::SetSystemAudioEnabled(bool enabled)
{
    impl->systemAudioEnabled.set(enabled);
}

bool CaptureAudioSettings::IsAudioDeviceEnabled() const
{
    return impl->audioDeviceEnabled.get();
}

void CaptureAudioSettings::SetAudioDeviceEnabled(bool enabled)
{
    impl->audioDeviceEnabled.set(enabled);
}

}  // namespace Lumora
}  // namespace Tavrel
