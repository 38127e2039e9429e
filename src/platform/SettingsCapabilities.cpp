#include "platform/ISettingsBatching.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsManager.h"

namespace Tavrel {
namespace App {

ISettingsBatching::~ISettingsBatching() = default;

ISettingsWatching::~ISettingsWatching() = default;

void RefreshIfWatched(ISettingsManager& manager)
{
    if (auto* watching = dynamic_cast<ISettingsWatching*>(&manager)) {
        watching->RefreshNow();
    }
}

}  // namespace App
}  // namespace Tavrel
