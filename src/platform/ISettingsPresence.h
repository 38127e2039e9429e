#pragma once

#include "LumoraExport.h"

#include <string>

namespace Tavrel {
namespace App {

class ISettingsManager;

/// What a settings manager offers when it can tell whether a key holds a
/// value without reading it: the memory manager and the file-backed one do.
/// Elsewhere presence is worked out from the typed getters (see Contains
/// below).
class LUMORA_EXPORT ISettingsPresence
{
public:
    virtual ~ISettingsPresence();

    /// Whether the key holds a value, whatever its type, even one that no
    /// getter reads (the file-backed manager: a value in a form of its own, or
    /// one that does not parse).
    virtual bool Contains(const std::string& key) const = 0;
};

/// Whether the key holds a value: ISettingsPresence::Contains where the
/// manager offers it; elsewhere, whether ISettingsUpdating::StoredKeys lists
/// the key or a typed getter asked with two different defaults answers the
/// same both times (which only a stored value does).
LUMORA_EXPORT bool Contains(const ISettingsManager& manager, const std::string& key);

}  // namespace App
}  // namespace Tavrel
