#pragma once

#include "LumoraExport.h"

#include <stdexcept>
#include <string>

namespace Tavrel {
namespace Lumora {

/// Thrown when a store does not take a value it was asked to store (the
/// keystroke mode while the operating system withholds the permission to
/// observe input events), or when a setting cannot be set at all (a key
/// that is only carried over into a newer one). The stored value is left as
/// it was. The message names the key and the reason.
class LUMORA_EXPORT SettingRefusedError : public std::runtime_error
{
public:
    SettingRefusedError(const std::string& key, const std::string& reason);
    ~SettingRefusedError() override;

    /// The key of the refused setting.
    const std::string& Key() const { return key; }
    /// Why it was refused, without the key.
    const std::string& Reason() const { return reason; }

private:
    std::string key;
    std::string reason;
};

}  // namespace Lumora
}  // namespace Tavrel
