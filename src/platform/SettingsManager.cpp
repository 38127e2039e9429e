/*
 * Keeps settings of five types as variants in a std::map. The typed getters and setters,
 * instantiated here, go through get and set. A getter that finds its key notes the entry in
 * lastRead, and a following set of the same key writes there without a second search. That pointer
 * must not outlive its entry, so removal and rollback reset it first.
 */
#include "platform/SettingsManager.h"

namespace Tavrel {
namespace App {

ISettingsManager::~ISettingsManager() = default;

template <class T>
T MemorySettingsManager::get(const std::string& key, const T& defaultValue) const
{
    const auto it = values.find(key);
    if (it == values.end()) {
        return defaultValue;
    }
    // Noted even when the stored type differs from T, since a set may replace a value of another
    // type.
    lastRead.store(&*it, std::memory_order_relaxed);
    if (const T* stored = std::get_if<T>(&it->second)) {
        return *stored;
    }
    return defaultValue;
}

template <class T>
void MemorySettingsManager::set(const std::string& key, const T& value)
{
    const Values::value_type* last = lastRead.load(std::memory_order_relaxed);
    if (last && last->first == key) {
        // The entry lives in the map, which this non-const call may change.
        const_cast<Value&>(last->second) = value;
        return;
    }
    // Inserting into a std::map moves no other entry, so lastRead stays valid.
    values[key] = value;
}

template class SettingsManagerByType<MemorySettingsManager>;

MemorySettingsManager::MemorySettingsManager() = default;

std::vector<std::string> MemorySettingsManager::StoredKeys() const
{
    std::vector<std::string> keys;
    for (const auto& entry : values) {
        keys.push_back(entry.first);
    }
    return keys;
}

std::optional<std::string> MemorySettingsManager::StoredText(const std::string&) const
{
    return std::nullopt;  // every value here is one a getter reads
}

void MemorySettingsManager::RemoveStored(const std::string& key)
{
    // The erased entry may be the one lastRead points to.
    lastRead.store(nullptr, std::memory_order_relaxed);
    values.erase(key);
}

void MemorySettingsManager::UpdateStored(const Update& update)
{
    // The update writes straight into the live map, so undoing it needs this full copy.
    Values before = values;
    try {
        update(*this);
    } catch (...) {
        lastRead.store(nullptr, std::memory_order_relaxed);
        values = std::move(before);
        throw;
    }
}
MemorySettingsManager::~MemorySettingsManager() = default;

bool MemorySettingsManager::Contains(const std::string& key) const
{
    return values.count(key) != 0;
}

}  // namespace App
}  // namespace Tavrel
