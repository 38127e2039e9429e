/*
 * Reads a settings file into memory along with the Identity of the file its bytes came from, and
 * supplies the descriptor-level reads and writes, path resolution and error texts that saving and
 * locking build on. The low-level helpers report through return values, an errno or an empty
 * string, and writeAll() and Read() turn failures into a thrown Error worded by describe().
 * ResolvedPath() also gives an answer where nothing exists yet, so a lock name or a save target
 * can be settled before the file is there.
 */
#include "platform/SettingsFile_p.h"

#include "platform/SettingsFilePosix_p.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace Tavrel {
namespace App {
namespace SettingsFile {

namespace {

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::int64_t nanoseconds(const struct timespec& time)
{
    // The cast comes before the multiplication, so the product is computed in 64 bits: 2 s and 5
    // ns give 2000000005.
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

Identity identityOf(const struct stat& info)
{
    Identity identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modifiedNs = nanoseconds(info.st_mtim);
    // The change time also moves when a writer sets the modification time back, so such an edit
    // still makes two identities differ.
    identity.changedNs = nanoseconds(info.st_ctim);
    return identity;
}

}  // namespace

// The reason behind a failed call, in the words a user needs.
QString describe(const QString& what, int error)
{
    QString why;
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            why = QStringLiteral("the disk is full");
            break;
        case EFBIG:
            why = QStringLiteral("the file would be larger than this process may write");
            break;
        case EACCES:
        case EPERM:
            why = QStringLiteral("no permission");
            break;
        case EROFS:
            why = QStringLiteral("the file system is read-only");
            break;
        default:
            // Without a plainer wording the system's text stands alone, as "what: system text";
            // the cases above put it in brackets after the plain reason.
            return QStringLiteral("%1: %2").arg(what, systemMessage(error));
    }
    return QStringLiteral("%1: %2 (%3)").arg(what, why, systemMessage(error));
}

Error ioError(const QString& what, int error)
{
    return Error{Error::Kind::Io, describe(what, error)};
}

QString KindOfFile(mode_t mode, const QString& otherwise)
{
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a FIFO");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("a character device");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("a block device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    // Matches only a mode from lstat(), as stat() reports what the link leads to.
    if (S_ISLNK(mode)) {
        return QStringLiteral("a symbolic link");
    }
    return otherwise;
}

Error notRegular(mode_t mode)
{
    return Error{Error::Kind::NotRegular,
                 QStringLiteral("it is %1, not a regular file")
                     .arg(KindOfFile(mode, QStringLiteral("not a regular file")))};
}

int WriteFully(int fd, const QByteArray& data)
{
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A write may take fewer bytes than asked: of 100 bytes with 60 written, the next pass
        // starts at byte 60 with 40 left.
        next += written;
        left -= written;
    }
    return 0;
}

void writeAll(int fd, const QByteArray& data, const QString& name)
{
    if (const int error = WriteFully(fd, data)) {
        throw ioError(QStringLiteral("cannot write \"%1\"").arg(name), error);
    }
}

int ReadRest(int fd, QByteArray& data, qint64 limit)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        // Checked before appending, and counting what `data` held on entry, so `data` never
        // exceeds `limit`. With a limit of 10 and 8 bytes held, reading 2 more is fine, while
        // reading 3 returns -1 and leaves the 8 as they were.
        if (data.size() + got > limit) {
            return -1;
        }
        data.append(buffer, int(got));
    }
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Makes the rename durable; the data itself is already on the disk.
        ::fsync(fd);
        ::close(fd);
    }
}

QString linkTarget(const QString& path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length =
        ::readlink(native(path).constData(), target.data(), size_t(target.size()));
    // readlink() cuts a long target short without an error, so a result that fills the buffer may
    // be incomplete and counts as no link: 4095 bytes pass, 4096 do not.
    if (length <= 0 || length >= target.size()) {
        return QString();
    }
    target.truncate(int(length));
    return QFile::decodeName(target);
}

bool Identity::operator==(const Identity& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

Identity Stat(const QString& path)
{
    struct stat info;
    if (::stat(native(path).constData(), &info) != 0) {
        // Any failure of stat() ends here, not just a missing file; a caller that needs the reason
        // has to use Read().
        return Identity();
    }
    return identityOf(info);
}

QString ResolvedPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) {
        return canonical;  // the file exists
    }
    // Follow the links by hand: the file they end at does not exist (yet).
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The bound ends the walk when links form a circle, such as a -> b -> a.
    for (int hops = 0; hops < 40; ++hops) {
        const QString target = linkTarget(current);
        if (target.isEmpty()) {
            break;
        }
        const QFileInfo link(current);
        // A relative target counts from the link's real folder, because cleanPath() removes ".."
        // by text alone. If /x leads to /real/deep and /x/conf links to ../other, the result must
        // be /real/other; starting from /x would give /other.
        const QString linkFolder = link.absoluteDir().canonicalPath();
        current = QDir::cleanPath(QDir::isAbsolutePath(target)
                                      ? target
                                      : (linkFolder.isEmpty() ? link.absolutePath() : linkFolder) +
                                            QLatin1Char('/') + target);
    }
    // Nothing is at `current`; the nearest folder above it that exists may
    // itself be reached through links.
    QString rest = QFileInfo(current).fileName();
    QString folder = QFileInfo(current).absolutePath();
    for (;;) {
        const QString existing = QFileInfo(folder).canonicalFilePath();
        if (!existing.isEmpty()) {
            return QDir::cleanPath(existing + QLatin1Char('/') + rest);
        }
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) {
            return current;
        }
        // Moves one missing folder from `folder` to the front of `rest`. For /a/sub/x.conf with
        // only /a present, `rest` grows from x.conf to sub/x.conf, and the result is the real path
        // of /a followed by that.
        rest = QFileInfo(folder).fileName() + QLatin1Char('/') + rest;
        folder = parent;
    }
}

Contents Read(const QString& path)
{
    Contents contents;
    struct stat info;
    // stat() first: opening a FIFO for reading can block, opening a device
    // can have effects of its own.
    if (::stat(native(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return contents;
        }
        throw ioError(QStringLiteral("cannot look at the file"), errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw notRegular(info.st_mode);
    }
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has taken the file's place
    // since stat(); the second type check then rejects it.
    Descriptor fd(::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return contents;
        }
        throw ioError(QStringLiteral("cannot open the file"), errno);
    }
    // The path may have been replaced between stat() and open().
    if (::fstat(fd.get(), &info) != 0) {
        throw ioError(QStringLiteral("cannot look at the file"), errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw notRegular(info.st_mode);
    }
    if (info.st_size > maxFileBytes) {
        throw Error{Error::Kind::Io, QStringLiteral("the file is %1 bytes, more than the %2 bytes "
                                                    "a settings file may hold")
                                         .arg(qint64(info.st_size))
                                         .arg(maxFileBytes)};
    }
    // Comes from the open descriptor, so it describes the very file being read, and is taken
    // before the reading, so a change during it that alters size or times shows against a later
    // Stat().
    contents.identity = identityOf(info);
    contents.data.reserve(int(info.st_size));
    // The limit applies again here because the file can grow after fstat().
    const int error = ReadRest(fd.get(), contents.data, maxFileBytes);
    if (error > 0) {
        throw ioError(QStringLiteral("cannot read the file"), error);
    }
    if (error < 0) {
        throw Error{Error::Kind::Io,
                    QStringLiteral("the file grows beyond the %1 bytes a settings file may hold")
                        .arg(maxFileBytes)};
    }
    return contents;
}

}  // namespace SettingsFile
}  // namespace App
}  // namespace Tavrel
