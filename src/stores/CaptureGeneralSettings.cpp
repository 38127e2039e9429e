#include "stores/CaptureGeneralSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "stores/SettingTable_p.h"
#include "stores/SettingsWrapper.h"

namespace Tavrel {
namespace Lumora {

namespace {

using Store = CaptureGeneralSettings;

struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("general") {}

    // The only store key with a "capture/" prefix.
    const Internal::Setting<int> streamsWriteMode = AddNumbered(
        "capture/stream_write_mode", Store::StreamsWriteMode::DEFAULT,
        "how recorded streams are written; 0 is the default way, other numbers belong to the "
        "capture engine",
        &Store::GetStreamsWriteMode, &Store::SetStreamsWriteMode);
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureGeneralSettings>> StoreSettingTable<CaptureGeneralSettings>()
{
    return TheTable().Rows();
}

struct CaptureGeneralSettings::Impl
{
    explicit Impl(const Table& table = TheTable())
        : settingsManager(App::GetSettingsManager()),
          streamsWriteMode(Internal::MakeWrapper(settingsManager.get(), table.streamsWriteMode))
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
