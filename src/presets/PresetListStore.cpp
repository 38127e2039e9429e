/*
 * Reads what a mode's keys hold and builds the update that stores the merged list over it. When
 * the update runs, it reads the state afresh, merges the snapshot into it, and writes the list
 * and, for IMAGE, the position. The outcome leaves through the shared plan, which the caller may
 * read once the update has run.
 */
#include "presets/PresetListStore_p.h"

#include "platform/SettingsManager.h"
#include "presets/CapturePresetStorage.h"
#include "presets/PresetListCopies_p.h"
#include "presets/PresetWebPage_p.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

Plan StoreMerged(App::ISettingsManager& manager, const Snapshot& own, const Operation& operation,
                 const ScrollRecognition& recognition)
{
    const StoredState state = ReadStored(manager, own.mode);
    Plan plan = Merge(own, state, operation, recognition);
    // Nothing is written here, so stored stays false and the caller remembers the matched entries
    // instead of written forms.
    if (plan.adopted) {
        plan.synced = state.bytes;
        return plan;
    }
    ListBytes list = ListOf(plan);
    // Equal bytes need neither a copy nor a write, but the position below is still handled, as it
    // can differ while the list does not.
    if (list != state.bytes) {
        const std::string key = CapturePresetStorage::ListKey(own.mode);
        // Must precede SetBytes, after which the key no longer holds the old value.
        KeepBeforeStoringOver(manager, key, state, plan);
        manager.SetBytes(key, list);
    }
    if (own.mode == CaptureMode::IMAGE) {
        StorePosition(manager, state, plan.positions.scroll, list);
    }
    plan.stored = true;
    // Moved only now, because StorePosition still needs the list.
    plan.synced = std::move(list);
    return plan;
}

}  // namespace

StoredState ReadStored(const App::ISettingsManager& manager, CaptureMode mode)
{
    StoredState state;
    state.bytes = manager.GetBytes(CapturePresetStorage::ListKey(mode), {});
    if (mode == CaptureMode::IMAGE) {
        ReadScrollPosition(manager, state);
    }
    return state;
}

std::optional<StoredValue> ReadOtherValue(const App::ISettingsManager& manager,
                                          const std::string& key)
{
    // A getter gives its default for a value of another type, so a value of
    // its own type reads the same whatever the default.
    const std::string text = manager.GetString(key, {});
    if (text == manager.GetString(key, "-")) {
        return StoredValue(text);
    }
    const int number = manager.GetInt(key, 0);
    if (number == manager.GetInt(key, 1)) {
        return StoredValue(number);
    }
    const double real = manager.GetDouble(key, 0.0);
    const double other = manager.GetDouble(key, 1.0);
    // Compares bits, not values: a stored NaN is unequal to itself under == and would be taken for
    // no number.
    if (std::memcmp(&real, &other, sizeof real) == 0) {
        return StoredValue(real);
    }
    const bool flag = manager.GetBool(key, false);
    if (flag == manager.GetBool(key, true)) {
        return StoredValue(flag);
    }
    return std::nullopt;
}

bool HoldsValue(const App::ISettingsManager& manager, const std::string& key)
{
    if (const App::ISettingsUpdating* updating = App::Updating(manager)) {
        const std::vector<std::string> keys = updating->StoredKeys();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    // A missing key gives back each default, so the first read is empty and the second holds one
    // byte. A stored empty list is empty both times, which the second test catches.
    return !manager.GetBytes(key, {}).empty() || manager.GetBytes(key, {0}).empty() ||
           ReadOtherValue(manager, key);
}

App::ISettingsUpdating::Update MakeListUpdate(Snapshot own, Operation operation,
                                              ScrollRecognition recognition,
                                              std::shared_ptr<Plan> plan)
{
    // The captures are const inside the lambda, so each run starts from the same snapshot, and
    // assigning the whole plan replaces the outcome of an earlier run.
    return [own = std::move(own), operation = std::move(operation),
            recognition = std::move(recognition),
            plan = std::move(plan)](App::ISettingsManager& stored) {
        *plan = StoreMerged(stored, own, operation, recognition);
    };
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
