#pragma once

#include "LumoraExport.h"
#include "platform/SettingsManager.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {

/// Thrown when a value cannot be saved to the settings file. The message names
/// the file, the key and the reason. The failed write has no effect: the key
/// keeps reading as it did before the call.
class LUMORA_EXPORT SettingsWriteError : public std::runtime_error
{
public:
    SettingsWriteError(const QString& filePath, const std::string& key, const QString& reason);
    ~SettingsWriteError() override;

    /// The settings file that could not be written.
    const QString& FilePath() const { return filePath; }
    /// The key whose value was not saved.
    const std::string& Key() const { return key; }

private:
    QString filePath;
    std::string key;
};

/// The file-backed settings manager: an INI file written through QSettings.
///
/// Every setter saves the file before it returns (atomically: a reader sees
/// the old file or the new one, never a mix) and throws SettingsWriteError
/// when the file cannot be written, so a value is never lost silently.
///
/// Each value is stored with its type, so it reads back as the type it was
/// written with, also in another process:
///   bool    "bool:true" / "bool:false"
///   int     "int:-42" (decimal)
///   double  "double:0.1" (shortest text that reads back to the same bits;
///           "inf", "-inf", "-0"; "nan", or "nan(0x<16 hex digits>)" for a
///           NaN other than the default quiet NaN, so NaN payloads survive)
///   string  "string:<text>" when the bytes are valid UTF-8, otherwise
///           "string-bytes:<percent-encoded bytes>", so no byte is lost
///   bytes   QSettings' own "@ByteArray(...)" form
/// A getter returns the default when the key is absent, when it holds another
/// type (GetInt on a string "42" included) or when its text does not parse.
///
/// Keys are UTF-8; a slash separates groups ("capture/stream_write_mode" is
/// key "stream_write_mode" in section [capture]). Leading, trailing and
/// repeated slashes are ignored, so "a//b" and "a/b" are the same key. A
/// setter throws std::invalid_argument for a key that is empty, consists of
/// slashes only or is not valid UTF-8; getters treat such a key as absent.
///
/// Lines of the file that cannot be parsed read as absent. QSettings drops
/// them when it rewrites the file, so before the first write over such a
/// file a copy of it is kept beside it as "<file>.corrupt-<UTC
/// yyyyMMddTHHmmssZ>" (with "-2", "-3", ... appended if that name is taken;
/// an existing copy is never overwritten). If no copy can be made, the write
/// throws instead.
///
/// Changes made to the file by another process become visible after this
/// manager's next write. Use the manager on one thread.
class LUMORA_EXPORT QSettingsManager : public ISettingsManager
{
public:
    /// Opens (or, at the first write, creates) the INI file. Throws
    /// std::invalid_argument for an empty path.
    explicit QSettingsManager(const QString& iniFilePath);
    ~QSettingsManager() override;

    QSettingsManager(const QSettingsManager&) = delete;
    QSettingsManager& operator=(const QSettingsManager&) = delete;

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

    /// Whether the file holds an entry under the key, whatever its type and
    /// even if its value does not parse.
    bool Contains(const std::string& key) const;

    /// Every key the file holds an entry under, in the file's order, as
    /// "section/key" ("key" for entries of [General]).
    std::vector<std::string> Keys() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace App
}  // namespace Tavrel
