#pragma once

#include "LumoraExport.h"

#include <memory>

namespace Tavrel {
namespace App {

class ISettingsManager;

/// Binds the settings manager to the running application object
/// (QCoreApplication::instance(), whatever its class). Every store and the
/// preset manager copy it from there when they are built. The binding ends
/// with the application object. Without an application object nothing is
/// bound and the call returns false.
LUMORA_EXPORT bool SetSettingsManager(std::shared_ptr<ISettingsManager> manager);

/// The settings manager bound to the running application object; an empty
/// pointer when there is no application object or none is bound.
LUMORA_EXPORT std::shared_ptr<ISettingsManager> GetSettingsManager();

}  // namespace App
}  // namespace Tavrel
