#pragma once

// The settings manager the tool binds to the application object: it reads
// through to the settings file and keeps every write in memory until the
// command commits. A command that fails half way, a read that carries an
// older key over, or the preset manager storing its lists at start and end
// therefore never change the file unless the command succeeds and asks for
// it; and a commit writes only the keys whose value really changed.

#include "platform/QSettingsManager.h"
#include "platform/SettingsManager.h"

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace LumoraSettings {

class PendingSettings : public Tavrel::App::ISettingsManager
{
public:
    explicit PendingSettings(std::shared_ptr<Tavrel::App::QSettingsManager> file);
    ~PendingSettings() override;

    void SetBool(const std::string& key, bool value) override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void SetBytes(const std::string& key, const std::vector<unsigned char>& value) override;
    void SetDouble(const std::string& key, double value) override;

    bool GetBool(const std::string& key, bool defaultValue) const override;
    int GetInt(const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;
    std::vector<unsigned char> GetBytes(
        const std::string& key, const std::vector<unsigned char>& defaultValue) const override;
    double GetDouble(const std::string& key, double defaultValue) const override;

    /// The keys written since the last commit whose value differs from what
    /// the file holds, in the order they were first written.
    std::vector<std::string> ChangedKeys() const;

    /// Writes the changed keys to the file in one save, and forgets them.
    /// Throws what the file-backed manager throws (SettingsWriteError); the
    /// file then stays as it was.
    void Commit();

    /// Forgets every pending write.
    void Discard();

    Tavrel::App::QSettingsManager& File() const { return *file; }

private:
    using Value = std::variant<bool, int, std::string, std::vector<unsigned char>, double>;

    void put(const std::string& key, Value value);
    const Value* pending(const std::string& key) const;
    bool differsFromFile(const std::string& key, const Value& value) const;

    std::shared_ptr<Tavrel::App::QSettingsManager> file;
    std::vector<std::string> order;
    std::map<std::string, Value> values;
};

}  // namespace LumoraSettings
