#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the preset manager and the stored-list
// reader use this. It may change from version to version without notice.
//

#include "platform/ISettingsUpdating.h"
#include "presets/PresetListMerge_p.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Tavrel {
namespace App {
class ISettingsManager;
}
namespace Lumora {
namespace Internal {

/// A stored value of any of the types a settings manager holds.
using StoredValue = std::variant<ListBytes, std::string, int, double, bool>;

/// What a mode's keys hold now.
StoredState ReadStored(const App::ISettingsManager& manager, CaptureMode mode);

/// A value of another form than bytes under \a key (a hand edit, another
/// program), as the first type that reads it the same whatever default it
/// is given; none where no getter reads it.
std::optional<StoredValue> ReadOtherValue(const App::ISettingsManager& manager,
                                          const std::string& key);

/// Whether \a key holds a value of any form: listed by a manager that lists
/// its keys, read as bytes or another type by one that does not.
bool HoldsValue(const App::ISettingsManager& manager, const std::string& key);

/// The update that merges this instance's list with the one stored when it
/// runs (Merge), keeps a copy of what it would store over where that does
/// not read back whole, stores the merged list and, with the IMAGE list, the
/// web-page preset's position and the digest of the list it describes. Its
/// outcome goes to \a plan, and it touches nothing else: everything it needs
/// it holds by value, so it may run again later, after the manager is gone.
App::ISettingsUpdating::Update MakeListUpdate(Snapshot own, Operation operation,
                                              ScrollRecognition recognition,
                                              std::shared_ptr<Plan> plan);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
