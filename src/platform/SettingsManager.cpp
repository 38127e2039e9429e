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
    lastRead.store(&*it, std::memory_order_relaxed);
    if (const T* stored = std::get_if<T>(&it->second)) {
        return *stored;
    }
    return defaultValue;
}

template <class T>
void MemorySettingsManager::set(const std::string& key, T&& value)
{
    const Values::value_type* last = lastRead.load(std::memory_order_relaxed);
    if (last && last->first == key) {
        // The entry lives in the map, which this non-const call may change.
        const_cast<Value&>(last->second) = std::forward<T>(value);
        return;
    }
    values[key] = std::forward<T>(value);
}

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
    lastRead.store(nullptr, std::memory_order_relaxed);
    values.erase(key);
}

void MemorySettingsManager::UpdateStored(const Update& update)
{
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

void MemorySettingsManager::SetBool(const std::string& key, bool value)
{
    set(key, value);
}
void MemorySettingsManager::SetInt(const std::string& key, int value)
{
    set(key, value);
}
void MemorySettingsManager::SetString(const std::string& key, const std::string& value)
{
    set(key, value);
}
void MemorySettingsManager::SetBytes(const std::string& key,
                                     const std::vector<unsigned char>& value)
{
    set(key, value);
}
void MemorySettingsManager::SetDouble(const std::string& key, double value)
{
    set(key, value);
}

bool MemorySettingsManager::GetBool(const std::string& key, bool defaultValue) const
{
    return get(key, defaultValue);
}
int MemorySettingsManager::GetInt(const std::string& key, int defaultValue) const
{
    return get(key, defaultValue);
}
std::string MemorySettingsManager::GetString(const std::string& key,
                                             const std::string& defaultValue) const
{
    return get(key, defaultValue);
}
std::vector<unsigned char> MemorySettingsManager::GetBytes(
    const std::string& key, const std::vector<unsigned char>& defaultValue) const
{
    return get(key, defaultValue);
}
double MemorySettingsManager::GetDouble(const std::string& key, double defaultValue) const
{
    return get(key, defaultValue);
}

bool MemorySettingsManager::Contains(const std::string& key) const
{
    return values.count(key) != 0;
}

}  // namespace App
}  // namespace Tavrel
