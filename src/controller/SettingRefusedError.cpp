/*
 * Builds the refusal's message once and keeps key and reason readable apart from it.
 */
#include "controller/SettingRefusedError.h"

namespace Tavrel {
namespace Lumora {

// The names in this list's expressions are the parameters; the members do not exist yet when the
// base takes the message.
SettingRefusedError::SettingRefusedError(const std::string& key, const std::string& reason)
    : std::runtime_error("setting \"" + key + "\" was refused: " + reason), key(key), reason(reason)
{
}

SettingRefusedError::~SettingRefusedError() = default;

}  // namespace Lumora
}  // namespace Tavrel
