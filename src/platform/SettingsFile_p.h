#pragma once

// The file operations of the file-backed settings manager: reading a file
// that must be a regular one (SettingsFile.cpp), taking the file's lock for a
// bounded time (SettingsFileLock.cpp), saving a new text so that the old file
// stays as it was unless the new one reached the disk whole
// (SettingsFileSave.cpp), and keeping copies of a file before a rewrite drops
// part of it (SettingsFileCopies.cpp).

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <chrono>
#include <cstdint>

namespace Tavrel {
namespace App {
namespace SettingsFile {

/// Thrown by the operations below; `reason` says what failed and why, for a
/// message that already names the file.
struct Error
{
    enum class Kind
    {
        Io,          ///< the operating system refused or failed
        NotRegular,  ///< the path is a FIFO, a device, a socket or a folder
        Locked,      ///< another process holds the lock
    };
    Kind kind;
    QString reason;
};

/// What tells one version of a file from another.
struct Identity
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const Identity& other) const;
    bool operator!=(const Identity& other) const { return !(*this == other); }
};

struct Contents
{
    Identity identity;
    QByteArray data;
};

/// Files larger than this are not read (and so never replaced).
constexpr std::int64_t maxFileBytes = std::int64_t(1) << 30;

/// The identity of the file at `path` (following symbolic links).
Identity Stat(const QString& path);

/// The absolute path of the file that `path` names, with every symbolic link
/// on the way resolved (a link to a file that does not exist yet resolves to
/// where that file would be), so that two paths to one file resolve alike.
QString ResolvedPath(const QString& path);

/// Reads the whole file; a missing file (or folder) reads as not existing.
/// Throws Error: NotRegular without opening the path, Io if it cannot be read.
Contents Read(const QString& path);

/// Replaces the file at `path` (the target, if it is a symbolic link) with
/// `data`: written to a temporary file beside it, flushed to the disk, read
/// back and compared, then renamed over the file. The file keeps its
/// permissions. On any failure the temporary file is removed, the old file
/// is untouched and Error is thrown.
void Save(const QString& path, const QByteArray& data);

/// Creates `copyPath` with `data`, checked like Save. Returns false, writing
/// nothing, if `copyPath` already exists; throws Error if it cannot be made.
bool WriteNewFile(const QString& copyPath, const QByteArray& data);

/// Keeps a copy of `fileBytes`, the file at `path` as it was read, beside
/// it as "<file>.corrupt-<UTC yyyyMMddTHHmmssZ>" ("-2", "-3", ... within one
/// second; an existing file is never overwritten), unless one of the kept
/// copies holds the same bytes; then removes all but the newest ten copies.
/// `reasons` says what a rewrite drops, for the log. Throws Error if no copy
/// can be made.
void KeepCopy(const QString& path, const QByteArray& fileBytes, const QString& reasons);

/// Removes temporary files that an interrupted Save left beside `path`.
/// Call it while holding the file's lock.
void RemoveLeftovers(const QString& path);

/// The lock that serialises writers of one file across processes:
/// "<resolved file>.lock" (see ResolvedPath), so that a symbolic link and its
/// target, or a relative and an absolute path, take the same lock; for a
/// path without links it is the one QSettings takes too. A lock whose process
/// is gone is taken over at once, and so is a lock file that holds no process
/// at all (left empty by a process killed while creating it) once it is a
/// second old. A lock held by a live process is waited for at most `timeout`,
/// then Error (Locked) names the holder. Anything but a regular file at the
/// lock path (a symbolic link, a folder, a FIFO) is Error (Io) at once, and
/// so is a lock file that cannot be created; both name the lock path and why.
///
/// The lock file holds what QLockFile writes (process id, program, host,
/// machine and boot), so that QLockFile users recognise its holder, but it is
/// not flushed to the disk: it only has to exclude live processes, and after
/// a crash it is taken over by its process id.
class Lock
{
public:
    Lock(const QString& path, std::chrono::milliseconds timeout);
    ~Lock();

    /// Where the lock of the file at `path` is kept.
    static QString PathFor(const QString& path);

    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    // Creates the lock file if nobody holds it; false if it exists.
    bool tryCreate();

    const QString lockPath;
    // The lock file this lock created (-1 if it was taken through `file`).
    int created = -1;
    QLockFile file;
};

}  // namespace SettingsFile
}  // namespace App
}  // namespace Tavrel
