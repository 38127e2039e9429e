#include "stores/CaptureAudioSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "stores/SettingsWrapper.h"

namespace Tavrel {
namespace Lumora {

const std::string CaptureAudioSettings::keyAudioQuality = "audio_quality_id";

namespace {
const std::string keyAudioDeviceUids = "audio_device_uids";
const QStringList defaultAudioDeviceUids;
const std::string keySystemAudioEnabled = "system_audio_enabled";
const bool defaultSystemAudioEnabled = true;
const std::string keyAudioDeviceEnabled = "audio_device_enabled";
const bool defaultAudioDeviceEnabled = false;
}  // namespace

struct CaptureAudioSettings::Impl
{
    Impl()
        : settingsManager(App::GetSettingsManager()),
          audioQuality(settingsManager.get(), keyAudioQuality,
                       static_cast<int>(defaultAudioQuality)),
          audioDeviceUids(settingsManager.get(), keyAudioDeviceUids, defaultAudioDeviceUids),
          systemAudioEnabled(settingsManager.get(), keySystemAudioEnabled,
                             defaultSystemAudioEnabled),
          audioDeviceEnabled(settingsManager.get(), keyAudioDeviceEnabled,
                             defaultAudioDeviceEnabled)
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
