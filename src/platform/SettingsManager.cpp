#include "platform/SettingsManager.h"

namespace Tavrel {
namespace App {

namespace {

template <class T, class Map>
T lookup(const Map& values, const std::string& key, const T& defaultValue)
{
    const auto it = values.find(key);
    if (it == values.end()) {
        return defaultValue;
    }
    if (const T* stored = std::get_if<T>(&it->second)) {
        return *stored;
    }
    return defaultValue;
}

}  // namespace

ISettingsManager::~ISettingsManager() = default;

MemorySettingsManager::MemorySettingsManager() = default;
MemorySettingsManager::~MemorySettingsManager() = default;

void MemorySettingsManager::SetBool(const std::string& key, bool value)
{
    values[key] = value;
}
void MemorySettingsManager::SetInt(const std::string& key, int value)
{
    values[key] = value;
}
void MemorySettingsManager::SetString(const std::string& key, const std::string& value)
{
    values[key] = value;
}
void MemorySettingsManager::SetBytes(const std::string& key,
                                     const std::vector<unsigned char>& value)
{
    values[key] = value;
}
void MemorySettingsManager::SetDouble(const std::string& key, double value)
{
    values[key] = value;
}

bool MemorySettingsManager::GetBool(const std::string& key, bool defaultValue) const
{
    return lookup(values, key, defaultValue);
}
int MemorySettingsManager::GetInt(const std::string& key, int defaultValue) const
{
    return lookup(values, key, defaultValue);
}
std::string MemorySettingsManager::GetString(const std::string& key,
                                             const std::string& defaultValue) const
{
    return lookup(values, key, defaultValue);
}
std::vector<unsigned char> MemorySettingsManager::GetBytes(
    const std::string& key, const std::vector<unsigned char>& defaultValue) const
{
    return lookup(values, key, defaultValue);
}
double MemorySettingsManager::GetDouble(const std::string& key, double defaultValue) const
{
    return lookup(values, key, defaultValue);
}

bool MemorySettingsManager::Contains(const std::string& key) const
{
    return values.count(key) != 0;
}

}  // namespace App
}  // namespace Tavrel
