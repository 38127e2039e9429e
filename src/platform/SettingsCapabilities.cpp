#include "platform/ISettingsBatching.h"
#include "platform/ISettingsWatching.h"

namespace Tavrel {
namespace App {

ISettingsBatching::~ISettingsBatching() = default;

ISettingsWatching::~ISettingsWatching() = default;

}  // namespace App
}  // namespace Tavrel
