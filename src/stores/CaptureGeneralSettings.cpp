/*
 * Keeps the stream write mode of a capture as one number in the settings manager. The getter and
 * setter convert between the enumeration and that number and leave the storage to Impl, which
 * finds the entry through the shared table.
 */
#include "stores/CaptureGeneralSettings.h"

#include "stores/StoreSettings_p.h"

namespace Tavrel {
namespace Lumora {

namespace {

using Store = CaptureGeneralSettings;

struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("general") {}

    // The only store key with a "capture/" prefix.
    const Setting<int> streamsWriteMode = AddNumbered(
        "capture/stream_write_mode", Store::StreamsWriteMode::DEFAULT,
        "how recorded streams are written; 0 is the default way, other numbers belong to the "
        "capture engine",
        &Store::GetStreamsWriteMode, &Store::SetStreamsWriteMode);
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    // Made on first use and constant from then on, so stores can share it.
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureGeneralSettings>> StoreSettingTable<CaptureGeneralSettings>()
{
    return TheTable().Rows();
}

struct CaptureGeneralSettings::Impl : Internal::StoreSettings<Table>
{
    using StoreSettings::StoreSettings;
};

CaptureGeneralSettings::CaptureGeneralSettings() : impl(std::make_unique<Impl>(*this, TheTable()))
{
}

CaptureGeneralSettings::~CaptureGeneralSettings() = default;

CaptureGeneralSettings::StreamsWriteMode CaptureGeneralSettings::GetStreamsWriteMode() const
{
    // The enumeration has a fixed underlying type, so a number without an enumerator, such as 3,
    // is a valid value and survives reading and writing back unchanged.
    return static_cast<StreamsWriteMode>(impl->Get(&Table::streamsWriteMode));
}

void CaptureGeneralSettings::SetStreamsWriteMode(StreamsWriteMode mode)
{
    impl->Set(&Table::streamsWriteMode, static_cast<int>(mode));
}

}  // namespace Lumora
}  // namespace Tavrel
