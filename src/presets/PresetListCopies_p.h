#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the preset manager and the tool keep
// what a list key holds, where it is no list read whole, through this. It
// may change from version to version without notice.
//

#include "LumoraExport.h"
#include "presets/PresetListStore_p.h"

#include <string>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// At most this many copies of values that could not be read are kept per
/// list key; the oldest go first.
constexpr int maxKeptCopies = 10;

/// The prefix of the keys the copies of \a listKey's values are kept under:
/// "<list key>.unreadable-".
LUMORA_EXPORT std::string CopyKeyPrefix(const std::string& listKey);

/// The time a copy kept now is named by, after the prefix: the UTC time as
/// yyyyMMddTHHmmssZ.
LUMORA_EXPORT std::string CopyKeyStamp();

/// Writes \a value under \a key through the setter of its type.
LUMORA_EXPORT void WriteStoredValue(App::ISettingsManager& manager, const std::string& key,
                                    const StoredValue& value);

/// Before the list is stored over what \a key holds (read as \a state):
/// bytes that do not read back whole, or a value of another form, are kept
/// under a key of their own, unless a kept copy holds them already; the
/// oldest copies beyond maxKeptCopies are dropped. The keys written go to
/// \a plan. Throws for a value that cannot be read to be kept.
void KeepBeforeStoringOver(App::ISettingsManager& manager, const std::string& key,
                           const StoredState& state, Plan& plan);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
