#pragma once

#include "platform/SettingsManager.h"

#include <QStringList>

#include <string>
#include <vector>

namespace LumoraTest {

/// An in-memory settings manager that records every call, in order, as
/// "Set<Kind> <key>" or "Get<Kind> <key>", so tests can see what was written,
/// what was read and in which order.
class RecordingSettingsManager : public Tavrel::App::MemorySettingsManager
{
public:
    using Base = Tavrel::App::MemorySettingsManager;
    using Bytes = std::vector<unsigned char>;

    void SetBool(const std::string& key, bool value) override
    {
        note("SetBool", key);
        Base::SetBool(key, value);
    }
    void SetInt(const std::string& key, int value) override
    {
        note("SetInt", key);
        Base::SetInt(key, value);
    }
    void SetString(const std::string& key, const std::string& value) override
    {
        note("SetString", key);
        Base::SetString(key, value);
    }
    void SetBytes(const std::string& key, const Bytes& value) override
    {
        note("SetBytes", key);
        Base::SetBytes(key, value);
    }
    void SetDouble(const std::string& key, double value) override
    {
        note("SetDouble", key);
        Base::SetDouble(key, value);
    }

    bool GetBool(const std::string& key, bool defaultValue) const override
    {
        note("GetBool", key);
        return Base::GetBool(key, defaultValue);
    }
    int GetInt(const std::string& key, int defaultValue) const override
    {
        note("GetInt", key);
        return Base::GetInt(key, defaultValue);
    }
    std::string GetString(const std::string& key, const std::string& defaultValue) const override
    {
        note("GetString", key);
        return Base::GetString(key, defaultValue);
    }
    Bytes GetBytes(const std::string& key, const Bytes& defaultValue) const override
    {
        note("GetBytes", key);
        return Base::GetBytes(key, defaultValue);
    }
    double GetDouble(const std::string& key, double defaultValue) const override
    {
        note("GetDouble", key);
        return Base::GetDouble(key, defaultValue);
    }

    /// Calls since the last clear, e.g. {"GetInt frame_size_id", "SetInt frame_size_id"}.
    QStringList calls() const { return log; }
    /// Only the writes, as their keys in order.
    QStringList writtenKeys() const
    {
        QStringList keys;
        for (const QString& entry : log) {
            if (entry.startsWith(QLatin1String("Set"))) {
                keys.append(entry.section(QLatin1Char(' '), 1));
            }
        }
        return keys;
    }
    /// Only the reads, as their keys in order.
    QStringList readKeys() const
    {
        QStringList keys;
        for (const QString& entry : log) {
            if (entry.startsWith(QLatin1String("Get"))) {
                keys.append(entry.section(QLatin1Char(' '), 1));
            }
        }
        return keys;
    }
    void clear() { log.clear(); }

private:
    void note(const char* op, const std::string& key) const
    {
        log.append(QLatin1String(op) + QLatin1Char(' ') + QString::fromStdString(key));
    }

    mutable QStringList log;
};

}  // namespace LumoraTest
