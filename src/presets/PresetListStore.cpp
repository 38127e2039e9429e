#include "presets/PresetListStore_p.h"

#include "platform/SettingsManager.h"
#include "presets/CapturePresetStorage.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

constexpr int maxCopiesPerSecond = 1000;

/// The keys of a manager that lists them; empty for one that does not.
std::vector<std::string> ListedKeys(const App::ISettingsManager& manager)
{
    const App::ISettingsUpdating* updating = App::Updating(manager);
    return updating ? updating->StoredKeys() : std::vector<std::string>();
}

/// What the key holds: bytes, or a value of another form; none for nothing
/// (and for empty bytes, which hold no list).
std::optional<StoredValue> ReadValue(const App::ISettingsManager& manager, const std::string& key)
{
    ListBytes bytes = manager.GetBytes(key, {});
    if (!bytes.empty()) {
        return StoredValue(std::move(bytes));
    }
    return ReadOtherValue(manager, key);
}

void Write(App::ISettingsManager& manager, const std::string& key, const StoredValue& value)
{
    struct Writer
    {
        App::ISettingsManager& manager;
        const std::string& key;
        void operator()(const ListBytes& v) const { manager.SetBytes(key, v); }
        void operator()(const std::string& v) const { manager.SetString(key, v); }
        void operator()(int v) const { manager.SetInt(key, v); }
        void operator()(double v) const { manager.SetDouble(key, v); }
        void operator()(bool v) const { manager.SetBool(key, v); }
    };
    std::visit(Writer{manager, key}, value);
}

std::string CopyPrefix(const std::string& listKey)
{
    return listKey + CapturePresetStorage::UnreadableCopyInfix();
}

/// How old a kept copy is: the UTC time in its name, then the number added
/// to a time already taken (1 for none).
std::pair<std::string, long> AgeOf(const std::string& copy, const std::string& prefix)
{
    const std::string suffix = copy.substr(prefix.size());
    const std::size_t dash = suffix.find('-');
    const long n = dash == std::string::npos ? 1 : std::strtol(&suffix[dash + 1], nullptr, 10);
    return std::make_pair(suffix.substr(0, dash), n);
}

/// The copies kept of \a listKey's values, oldest first.
std::vector<std::string> KeptCopies(const std::vector<std::string>& keys,
                                    const std::string& listKey)
{
    const std::string prefix = CopyPrefix(listKey);
    std::vector<std::string> copies;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(copies),
                 [&prefix](const std::string& key) { return key.rfind(prefix, 0) == 0; });
    std::sort(copies.begin(), copies.end(), [&prefix](const std::string& a, const std::string& b) {
        return AgeOf(a, prefix) < AgeOf(b, prefix);
    });
    return copies;
}

bool IsTaken(const App::ISettingsManager& manager, const std::vector<std::string>& keys,
             const std::string& key)
{
    if (App::Updating(manager)) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }
    return HoldsValue(manager, key);
}

/// A key for a new copy: the list's key, the infix and the UTC time, with
/// "-2", "-3", ... where copies of that second are kept already, numbered
/// after the newest of them so that the new copy is the newest. An existing
/// copy is never written over.
std::string FreeCopyKey(const App::ISettingsManager& manager, const std::vector<std::string>& keys,
                        const std::vector<std::string>& copies, const std::string& listKey)
{
    const std::string prefix = CopyPrefix(listKey);
    const std::string stamp = QDateTime::currentDateTimeUtc()
                                  .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
                                  .toStdString();
    long first = 1;
    if (!copies.empty() && AgeOf(copies.back(), prefix).first == stamp) {
        first = AgeOf(copies.back(), prefix).second + 1;
    }
    for (long n = first; n <= maxCopiesPerSecond; ++n) {
        const std::string key = prefix + stamp + (n == 1 ? "" : "-" + std::to_string(n));
        if (!IsTaken(manager, keys, key)) {
            return key;
        }
    }
    throw std::runtime_error("no free key to keep the unreadable list \"" + listKey + "\" under");
}

/// Keeps \a value of \a listKey under a key of its own, unless a kept copy
/// holds it already; drops the oldest copies beyond the bound.
void KeepCopy(App::ISettingsManager& manager, const std::string& listKey, const StoredValue& value,
              Plan& plan)
{
    const std::vector<std::string> keys = ListedKeys(manager);
    std::vector<std::string> copies = KeptCopies(keys, listKey);
    for (const std::string& copy : copies) {
        if (ReadValue(manager, copy) == value) {
            return;
        }
    }
    const std::string copy = FreeCopyKey(manager, keys, copies, listKey);
    Write(manager, copy, value);
    plan.keptCopies.push_back(copy);
    // The new copy stays, whatever the clock made of its name.
    App::ISettingsUpdating* updating = App::Updating(manager);
    const std::size_t others = maxKeptCopies - 1;
    for (std::size_t i = 0; updating && copies.size() - i > others; ++i) {
        updating->RemoveStored(copies[i]);
    }
}

/// Before the list is stored over what \a key holds: bytes that do not read
/// back whole, or a value of another form, are kept first.
void KeepBeforeStoringOver(App::ISettingsManager& manager, const std::string& key,
                           const StoredState& state, Plan& plan)
{
    if (!state.bytes.empty()) {
        if (!plan.storedWhole) {
            KeepCopy(manager, key, state.bytes, plan);
        }
        return;
    }
    if (!HoldsValue(manager, key) || manager.GetBytes(key, {0}).empty()) {
        return;  // nothing, or empty bytes
    }
    std::optional<StoredValue> other = ReadOtherValue(manager, key);
    if (!other) {
        // A form no getter reads: kept as the text the storage holds.
        const App::ISettingsUpdating* updating = App::Updating(manager);
        if (const auto text = updating ? updating->StoredText(key) : std::nullopt) {
            other = StoredValue(*text);
        }
    }
    if (!other) {
        throw std::runtime_error("The stored list \"" + key +
                                 "\" holds a value of a form that cannot be read, so it cannot be "
                                 "kept; the list is not stored over it");
    }
    KeepCopy(manager, key, *other, plan);
}

/// Where the IMAGE list holds the web-page preset, and the digest of the
/// list that position describes: another writer that stores the list
/// without them leaves a digest that no longer matches.
void StorePosition(App::ISettingsManager& manager, const StoredState& state, int scroll,
                   const ListBytes& list)
{
    if (state.scrollPosition != scroll) {
        manager.SetInt(CapturePresetStorage::ScrollPositionKey(), scroll);
    }
    const std::string digest = CapturePresetStorage::ListDigest(list);
    if (state.digest != digest) {
        manager.SetString(CapturePresetStorage::ScrollPositionDigestKey(), digest);
    }
}

Plan StoreMerged(App::ISettingsManager& manager, const Snapshot& own, const Operation& operation,
                 const ScrollRecognition& recognition)
{
    const StoredState state = ReadStored(manager, own.mode);
    Plan plan = Merge(own, state, operation, recognition);
    if (plan.adopted) {
        plan.synced = state.bytes;
        return plan;
    }
    ListBytes list = ListOf(plan);
    if (list != state.bytes) {
        const std::string key = CapturePresetStorage::ListKey(own.mode);
        KeepBeforeStoringOver(manager, key, state, plan);
        manager.SetBytes(key, list);
    }
    if (own.mode == CaptureMode::IMAGE) {
        StorePosition(manager, state, plan.positions.scroll, list);
    }
    plan.stored = true;
    plan.synced = std::move(list);
    return plan;
}

}  // namespace

StoredState ReadStored(const App::ISettingsManager& manager, CaptureMode mode)
{
    StoredState state;
    state.bytes = manager.GetBytes(CapturePresetStorage::ListKey(mode), {});
    if (mode == CaptureMode::IMAGE) {
        state.scrollPosition =
            manager.GetInt(CapturePresetStorage::ScrollPositionKey(), noStoredPosition);
        state.digest = manager.GetString(CapturePresetStorage::ScrollPositionDigestKey(), {});
        if (!state.digest.empty()) {
            state.tie = state.digest == CapturePresetStorage::ListDigest(state.bytes)
                            ? StoredState::Tie::Tied
                            : StoredState::Tie::Stale;
        }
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
    return !manager.GetBytes(key, {}).empty() || manager.GetBytes(key, {0}).empty() ||
           ReadOtherValue(manager, key);
}

App::ISettingsUpdating::Update MakeListUpdate(Snapshot own, Operation operation,
                                              ScrollRecognition recognition,
                                              std::shared_ptr<Plan> plan)
{
    return [own = std::move(own), operation = std::move(operation),
            recognition = std::move(recognition),
            plan = std::move(plan)](App::ISettingsManager& stored) {
        *plan = StoreMerged(stored, own, operation, recognition);
    };
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
