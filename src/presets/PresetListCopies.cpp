#include "presets/PresetListCopies_p.h"

#include "platform/SettingsManager.h"
#include "presets/CapturePresetStorage.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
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
    const std::string prefix = CopyKeyPrefix(listKey);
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
    const std::string prefix = CopyKeyPrefix(listKey);
    const std::string stamp = CopyKeyStamp();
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
    WriteStoredValue(manager, copy, value);
    plan.keptCopies.push_back(copy);
    // The new copy stays, whatever the clock made of its name.
    App::ISettingsUpdating* updating = App::Updating(manager);
    const std::size_t others = maxKeptCopies - 1;
    for (std::size_t i = 0; updating && copies.size() - i > others; ++i) {
        updating->RemoveStored(copies[i]);
    }
}

}  // namespace

std::string CopyKeyPrefix(const std::string& listKey)
{
    return listKey + CapturePresetStorage::UnreadableCopyInfix();
}

std::string CopyKeyStamp()
{
    return QDateTime::currentDateTimeUtc()
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
        .toStdString();
}

void WriteStoredValue(App::ISettingsManager& manager, const std::string& key,
                      const StoredValue& value)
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

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
