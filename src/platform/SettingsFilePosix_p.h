#pragma once

// The POSIX file operations under the settings file: the reasons of failed
// calls, a file descriptor that closes itself, whole writes and reads, and a
// folder made durable. The command-line tool uses them too, for its backups.

#include "LumoraExport.h"
#include "platform/SettingsFile_p.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

namespace Tavrel {
namespace App {
namespace SettingsFile {

inline QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The reason behind a failed call, in the words a user needs.
QString describe(const QString& what, int error);
Error ioError(const QString& what, int error);
// Error (NotRegular) for what is at a path of this mode.
Error notRegular(mode_t mode);

/// What is at a path of this mode, for a message ("a FIFO", "a folder",
/// ...); `otherwise` for a kind without a name here.
LUMORA_EXPORT QString KindOfFile(mode_t mode, const QString& otherwise);

/// A file descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd; }
    void reset(int other)
    {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = other;
    }
    // Closes and says whether the close succeeded (a deferred write error
    // shows here on some file systems); errno tells why not.
    bool close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

/// Writes `data` whole, again where a write is interrupted; 0, or the errno
/// of the write that failed.
LUMORA_EXPORT int WriteFully(int fd, const QByteArray& data);
// WriteFully, throwing Error naming `name`.
void writeAll(int fd, const QByteArray& data, const QString& name);

/// Appends what is left to read from `fd` to `data`, again where a read is
/// interrupted: 0 once it is all read, the errno of the read that failed, or
/// -1 where `data` would grow beyond `limit` bytes.
LUMORA_EXPORT int ReadRest(int fd, QByteArray& data, qint64 limit);

/// Flushes the folder, so that a new name in it is durable.
LUMORA_EXPORT void SyncFolder(const QString& folder);

// The target of the symbolic link at `path`; empty if it is none.
QString linkTarget(const QString& path);

}  // namespace SettingsFile
}  // namespace App
}  // namespace Tavrel
