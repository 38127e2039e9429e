#include "PendingSettings.h"

#include "platform/SettingsBatch.h"

#include <algorithm>
#include <cstring>

namespace LumoraSettings {

namespace {

bool sameDouble(double a, double b)
{
    // Bit for bit, so that a NaN equals itself and -0 differs from 0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

PendingSettings::PendingSettings(std::shared_ptr<Tavrel::App::QSettingsManager> file)
    : file(std::move(file))
{
}

PendingSettings::~PendingSettings() = default;

void PendingSettings::put(const std::string& key, Value value)
{
    if (values.find(key) == values.end()) {
        order.push_back(key);
    }
    values[key] = std::move(value);
}

const PendingSettings::Value* PendingSettings::pending(const std::string& key) const
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

void PendingSettings::SetBool(const std::string& key, bool value)
{
    put(key, value);
}

void PendingSettings::SetInt(const std::string& key, int value)
{
    put(key, value);
}

void PendingSettings::SetString(const std::string& key, const std::string& value)
{
    put(key, value);
}

void PendingSettings::SetBytes(const std::string& key, const std::vector<unsigned char>& value)
{
    put(key, value);
}

void PendingSettings::SetDouble(const std::string& key, double value)
{
    put(key, value);
}

// A pending value of another type reads as the default, as a file entry of
// another type does.
bool PendingSettings::GetBool(const std::string& key, bool defaultValue) const
{
    if (const Value* value = pending(key)) {
        const bool* held = std::get_if<bool>(value);
        return held ? *held : defaultValue;
    }
    return file->GetBool(key, defaultValue);
}

int PendingSettings::GetInt(const std::string& key, int defaultValue) const
{
    if (const Value* value = pending(key)) {
        const int* held = std::get_if<int>(value);
        return held ? *held : defaultValue;
    }
    return file->GetInt(key, defaultValue);
}

std::string PendingSettings::GetString(const std::string& key,
                                       const std::string& defaultValue) const
{
    if (const Value* value = pending(key)) {
        const std::string* held = std::get_if<std::string>(value);
        return held ? *held : defaultValue;
    }
    return file->GetString(key, defaultValue);
}

std::vector<unsigned char> PendingSettings::GetBytes(
    const std::string& key, const std::vector<unsigned char>& defaultValue) const
{
    if (const Value* value = pending(key)) {
        const auto* held = std::get_if<std::vector<unsigned char>>(value);
        return held ? *held : defaultValue;
    }
    return file->GetBytes(key, defaultValue);
}

double PendingSettings::GetDouble(const std::string& key, double defaultValue) const
{
    if (const Value* value = pending(key)) {
        const double* held = std::get_if<double>(value);
        return held ? *held : defaultValue;
    }
    return file->GetDouble(key, defaultValue);
}

// The file holds exactly this value, with this type, when reading it with two
// different defaults gives the value both times.
bool PendingSettings::differsFromFile(const std::string& key, const Value& value) const
{
    if (!file->Contains(key)) {
        return true;
    }
    struct Compare
    {
        const Tavrel::App::QSettingsManager& file;
        const std::string& key;
        bool operator()(bool v) const
        {
            return file.GetBool(key, false) != v || file.GetBool(key, true) != v;
        }
        bool operator()(int v) const
        {
            return file.GetInt(key, 0) != v || file.GetInt(key, 1) != v;
        }
        bool operator()(const std::string& v) const
        {
            return file.GetString(key, std::string()) != v ||
                   file.GetString(key, std::string(1, '\0')) != v;
        }
        bool operator()(const std::vector<unsigned char>& v) const
        {
            return file.GetBytes(key, {}) != v || file.GetBytes(key, {0}) != v;
        }
        bool operator()(double v) const
        {
            return !sameDouble(file.GetDouble(key, 0.0), v) ||
                   !sameDouble(file.GetDouble(key, 1.0), v);
        }
    };
    return std::visit(Compare{*file, key}, value);
}

std::vector<std::string> PendingSettings::ChangedKeys() const
{
    std::vector<std::string> changed;
    for (const std::string& key : order) {
        if (differsFromFile(key, values.at(key))) {
            changed.push_back(key);
        }
    }
    return changed;
}

void PendingSettings::Commit()
{
    struct Write
    {
        Tavrel::App::QSettingsManager& file;
        const std::string& key;
        void operator()(bool v) const { file.SetBool(key, v); }
        void operator()(int v) const { file.SetInt(key, v); }
        void operator()(const std::string& v) const { file.SetString(key, v); }
        void operator()(const std::vector<unsigned char>& v) const { file.SetBytes(key, v); }
        void operator()(double v) const { file.SetDouble(key, v); }
    };
    // One save for all of them: every changed key reaches the file, or none.
    Tavrel::App::SettingsBatch batch(*file);
    for (const std::string& key : ChangedKeys()) {
        std::visit(Write{*file, key}, values.at(key));
    }
    batch.Commit();
    Discard();
}

void PendingSettings::Discard()
{
    order.clear();
    values.clear();
}

}  // namespace LumoraSettings
