#pragma once

#include "LumoraExport.h"
#include "platform/ISettingsUpdating.h"
#include "platform/ISettingsWatching.h"

#include <optional>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {

class ISettingsBatching;
class ISettingsManager;
class ISettingsPresence;

/// The optional capabilities of one settings manager, found out once (a
/// cross-cast each) and then used at every call: a store or a wrapper finds
/// them out when it is built. Each is null where the manager does not offer
/// it. Valid as long as the manager lives.
struct LUMORA_EXPORT SettingsCapabilities
{
    ISettingsManager* manager = nullptr;
    ISettingsWatching* watching = nullptr;
    ISettingsUpdating* updating = nullptr;
    ISettingsBatching* batching = nullptr;
    ISettingsPresence* presence = nullptr;

    /// What \a manager offers; all null for a null manager.
    static SettingsCapabilities Of(ISettingsManager* manager);

    /// ISettingsWatching::RefreshNow where the manager watches; else nothing.
    void RefreshIfWatched() const
    {
        if (watching) {
            watching->RefreshNow();
        }
    }
    /// ISettingsUpdating::WrittenText where the manager offers updates;
    /// nullopt elsewhere.
    std::optional<std::vector<std::string>> WrittenText(const std::string& key) const
    {
        return updating ? updating->WrittenText(key) : std::nullopt;
    }
};

}  // namespace App
}  // namespace Tavrel
