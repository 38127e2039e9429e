#include "stores/CaptureGeneralSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "stores/SettingsWrapper.h"

namespace Tavrel {
namespace Lumora {

namespace {
const std::string keyStreamsWriteMode = "capture/stream_write_mode";
}  // namespace

struct CaptureGeneralSettings::Impl
{
    Impl()
        : settingsManager(App::GetSettingsManager()),
          streamsWriteMode(settingsManager.get(), keyStreamsWriteMode,
                           static_cast<int>(StreamsWriteMode::DEFAULT))
    {
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<int> streamsWriteMode;
};

CaptureGeneralSettings::CaptureGeneralSettings() : impl(std::make_unique<Impl>()) {}

CaptureGeneralSettings::~CaptureGeneralSettings() = default;

CaptureGeneralSettings::StreamsWriteMode CaptureGeneralSettings::GetStreamsWriteMode() const
{
    return static_cast<StreamsWriteMode>(impl->streamsWriteMode.get());
}

void CaptureGeneralSettings::SetStreamsWriteMode(StreamsWriteMode mode)
{
    impl->streamsWriteMode.set(static_cast<int>(mode));
}

}  // namespace Lumora
}  // namespace Tavrel
