#pragma once

#include "LumoraExport.h"
#include "platform/ISettingsBatching.h"
#include "platform/ISettingsPresence.h"
#include "platform/ISettingsUpdating.h"
#include "platform/ISettingsWatching.h"
#include "platform/SettingsManager.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {

/// Thrown when the settings file cannot be used at all: its path names a
/// FIFO, a device, a socket or a folder instead of a regular file. The
/// message names the file and the reason.
class LUMORA_EXPORT SettingsFileError : public std::runtime_error
{
public:
    SettingsFileError(const QString& filePath, const QString& reason);
    ~SettingsFileError() override;

    /// The settings file.
    const QString& FilePath() const { return filePath; }

protected:
    /// For derived errors, which compose the whole message themselves.
    SettingsFileError(const QString& filePath, const std::string& message);

private:
    QString filePath;
};

/// Thrown when a value cannot be saved to the settings file. The message names
/// the file, the key and the reason (the disk is full, no permission, the file
/// is locked by another process, ...). The failed write has no effect: the
/// file stays as it was and the key keeps reading as it did before the call.
class LUMORA_EXPORT SettingsWriteError : public SettingsFileError
{
public:
    SettingsWriteError(const QString& filePath, const std::string& key, const QString& reason);
    ~SettingsWriteError() override;

    /// The key whose value was not saved.
    const std::string& Key() const { return key; }

private:
    std::string key;
};

/// The file-backed settings manager: an INI file in the form QSettings reads
/// and writes, so that files written by either read the same in both.
///
/// Every setter saves the file before it returns and throws SettingsWriteError
/// when the new value did not reach the disk whole, so a value is never lost
/// silently. A save writes the new text to a temporary file beside the old
/// one, flushes it, reads it back and compares it, and only then renames it
/// over the old file: a reader sees the old file or the new one, never a mix,
/// and a full disk or a size limit leaves the old file as it was.
///
/// Saves take the file's lock, "<resolved file>.lock" (LockFilePath): the
/// file's absolute path with every symbolic link resolved, so that a link and
/// its target, or a relative and an absolute path, take one lock and exclude
/// each other; for a path without links it is the lock QSettings takes. A
/// lock left by a process that is gone is taken over at once, one held by a
/// live process is waited for at most LockTimeout() before the write throws,
/// naming the holder. Anything but a lock file at the lock path (a symbolic
/// link, a folder, a FIFO) makes the write throw at once, naming the path and
/// what is there, and so does a lock file that cannot be created, with the
/// system's reason. A save reads the file again under the lock and merges
/// what is on disk at that moment, so keys written by other processes are
/// kept.
///
/// Values are stored in the plain forms QSettings itself writes, so that a
/// person can read and edit the file, and QSettings reads back each value as
/// it was written; each setter names its form. A getter reads a value as
/// QSettings 5.15 hands it back (a QString, or a QByteArray for
/// "@ByteArray(...)") converted as QVariant converts it, except where the
/// getter says otherwise. Lists and the other "@" forms ("@Variant(...)",
/// "@Rect(...)", ...) read as the default from every getter, and as their
/// text from StoredText. Files written with type tags by our earlier
/// versions ("frame_rate=double:25", "show_cursor=bool:true",
/// "name=string:int:5") read as they always did through the getter of the
/// tag's type ("string:" and "string-bytes:" through GetString); through
/// another getter a tagged text is plain text. A string or bytes value of
/// more than MaxValueBytes is refused.
///
/// Keys are UTF-8; a slash separates groups ("capture/stream_write_mode" is
/// key "stream_write_mode" in section [capture]). Leading, trailing and
/// repeated slashes are ignored, so "a//b" and "a/b" are the same key. A
/// setter throws std::invalid_argument for a key that is empty, consists of
/// slashes only or is not valid UTF-8; getters treat such a key as absent.
///
/// A rewrite keeps every entry it does not change with the text it had, but
/// not comments, lines that cannot be parsed or the earlier of two entries
/// under one key. Before the first rewrite of a file that has any of these, a
/// copy of it is kept beside it as "<file>.corrupt-<UTC yyyyMMddTHHmmssZ>"
/// (with "-2", "-3", ... appended within one second; an existing copy is
/// never overwritten), unless one of the kept copies already holds the same
/// bytes. At most 10 copies are kept: the oldest are removed first. If no
/// copy can be made, the write throws instead.
///
/// A file that cannot be read (no permission, an I/O error, larger than
/// 1 GiB) reads as empty, which is logged once, and is never written over:
/// every setter throws until it can be read. A path that names anything but
/// a regular file (or nothing yet) is refused by the constructor.
///
/// Inside a batch (SettingsBatch, or BeginBatch ... CommitBatch) writes and
/// removals are held in memory, read back from there, and saved together at
/// the end: one lock, one temporary file, one rename. If that save fails,
/// CommitBatch throws SettingsWriteError naming every key of the batch, and
/// none of them is saved. Batches nest; an inner batch that is abandoned (a
/// SettingsBatch left by an exception) drops what it held since it began,
/// and the outer batch saves the rest. CommitBatchWhenPossible never throws:
/// when the outermost batch cannot be saved, its writes are kept (logged
/// once, naming the file, the keys and the reason), read back on top of what
/// the file holds, also after reloads, and saved first by the next save that
/// succeeds (a setter, a batch, an update); a later write of a key replaces
/// the kept one.
///
/// UpdateStored(update) is a read-modify-write that no other writer can come
/// between: it takes the file's lock, reads the file again, runs `update`
/// on it (reads see the file and the update's own writes, which are held)
/// and saves what it wrote before the lock is released; listeners are told
/// after. If `update` throws, nothing of it is kept and the exception passes
/// through; if the save fails, it throws SettingsWriteError naming the keys
/// the update writes, and the manager reads as before. Inside a batch it
/// runs at once on what the batch reads (its writes go into the batch), and
/// the outermost commit runs the batch's updates again, in order, under the
/// lock on the file read then, before the batch's plain writes to the keys
/// the updates did not write: a plain write to a key that an update also
/// writes is dropped. An update inside an update runs inline, as part of it.
///
/// Changes that another process makes to the file become visible at this
/// manager's next save, and, once a change listener is added, as soon as the
/// thread's event loop runs: the manager watches the file (also across
/// atomic replaces, and a file deleted and created again), re-reads it and
/// calls the listeners with the keys whose values changed. While the file's
/// folder does not exist yet (a fresh account), it watches the nearest
/// folder above it that does, and follows the folders down as they appear.
///
/// Threads: any number of threads may call the getters, Contains, Keys and
/// StoredKeys at once, beside one thread that writes (setters, RemoveStored,
/// batches, UpdateStored, RefreshNow and the reloads of its event loop, where
/// the listeners are added and called). Other threads read what is stored
/// (and kept): a batch's held writes are seen only by the thread whose batch
/// is open, and by the others once it is saved, all at once. Reads take a
/// shared lock, so they do not wait for each other.
class LUMORA_EXPORT QSettingsManager : public ISettingsManager,
                                       public ISettingsBatching,
                                       public ISettingsWatching,
                                       public ISettingsUpdating,
                                       public ISettingsPresence
{
public:
    /// The largest string or bytes value a setting holds.
    static constexpr std::size_t MaxValueBytes = std::size_t(256) << 20;

    /// Opens (or, at the first write, creates) the INI file. Throws
    /// std::invalid_argument for an empty path and SettingsFileError for a
    /// path that is not a regular file.
    explicit QSettingsManager(const QString& iniFilePath);
    ~QSettingsManager() override;

    QSettingsManager(const QSettingsManager&) = delete;
    QSettingsManager& operator=(const QSettingsManager&) = delete;

    // Per type, the form a setter saves and how its getter reads.

    /// Saves "true" or "false". Reads false for "", "0" and "false", and
    /// unlike QVariant also for "no" and "off" (each in any case); true for
    /// any other text.
    void SetBool(const std::string& key, bool value) override;
    bool GetBool(const std::string& key, bool defaultValue) const override;

    /// Saves the number in decimal ("-42"). Reads "frame_rate=+25" and " 5"
    /// as 25 and 5; unlike QVariant, a number it would wrap into an int
    /// ("4294967297") as the default.
    void SetInt(const std::string& key, int value) override;
    int GetInt(const std::string& key, int defaultValue) const override;

    /// Saves the shortest text that reads back to the same bits ("0.1", "25",
    /// "-0"); "inf", "-inf"; every NaN as "nan" (QSettings reads no sign or
    /// payload of a NaN). Reads "+25" and " 5" as 25 and 5, and "inf" and
    /// "nan".
    void SetDouble(const std::string& key, double value) override;
    double GetDouble(const std::string& key, double defaultValue) const override;

    /// Saves the text itself (a leading "@" doubled, as QSettings does);
    /// QSettings' "@String(<text>)" if the text begins with a type tag
    /// ("int:", "string:", ...); "@ByteArray(...)" if the bytes are not valid
    /// UTF-8, so that no byte is lost. A U+FEFF is kept. Reads
    /// "@ByteArray(...)" too, as its bytes.
    void SetString(const std::string& key, const std::string& value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;

    /// Saves QSettings' own "@ByteArray(...)" form, and reads only that.
    void SetBytes(const std::string& key, const std::vector<unsigned char>& value) override;
    std::vector<unsigned char> GetBytes(
        const std::string& key, const std::vector<unsigned char>& defaultValue) const override;

    /// Whether the file holds an entry under the key, whatever its type and
    /// even if its value does not parse (or a batch or a kept write does).
    bool Contains(const std::string& key) const override;

    /// An entry that none of the getters reads: a value QSettings wrote in a
    /// form of its own, or a comma-separated list (a hand edit, another
    /// program).
    struct UnreadEntry
    {
        /// A comma-separated list; text holds its items joined by ", ".
        bool list = false;
        /// The value's text: the "@..." form as the file holds it
        /// ("@Rect(1 2 3 4)", "@Variant(...)", "@Invalid()"), or the list.
        QString text;
    };
    /// The entry under the key when it is one that no getter reads; nullopt
    /// for no entry and for one a getter reads (text and bytes).
    std::optional<UnreadEntry> FindUnreadEntry(const std::string& key) const;

    /// Every key the file holds an entry under, in the file's order, as
    /// "section/key" ("key" for entries of [General]); entries without a
    /// name are kept in the file but not listed.
    std::vector<std::string> Keys() const;

    void BeginBatch() override;
    void CommitBatch() override;
    void CommitBatchWhenPossible() override;
    void AbandonBatch() override;

    void UpdateStored(const Update& update) override;
    /// Keys().
    std::vector<std::string> StoredKeys() const override;
    /// Removes the key's entry, saved and told like a setter's write (held
    /// in a batch or an update); nothing is saved when the file holds none.
    /// Throws std::invalid_argument for a key no setter takes.
    void RemoveStored(const std::string& key) override;
    std::optional<std::string> StoredText(const std::string& key) const override;
    /// A text entry as GetString reads it, or a comma-separated list's items.
    std::optional<std::vector<std::string>> WrittenText(const std::string& key) const override;

    int AddChangeListener(Listener listener) override;
    void RemoveChangeListener(int id) override;
    void RefreshNow() override;

    /// The lock file that every writer of the file at `iniFilePath` takes:
    /// "<resolved file>.lock", the file's absolute path with every symbolic
    /// link resolved (also for a file that does not exist yet), so that two
    /// paths to one file take one lock. For a path without links it is the
    /// lock QSettings takes. Another program that replaces the file takes
    /// this lock (a QLockFile) while it does.
    static QString LockFilePath(const QString& iniFilePath);

    /// How long a write waits for a lock held by another live process
    /// (5 seconds unless set).
    std::chrono::milliseconds LockTimeout() const;
    void SetLockTimeout(std::chrono::milliseconds timeout);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace App
}  // namespace Tavrel
