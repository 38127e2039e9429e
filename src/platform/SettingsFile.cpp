#include "platform/SettingsFile_p.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tavrel {
namespace App {
namespace SettingsFile {

namespace {

// A lock file that names no process is taken over once it is this old: its
// creator writes its process id right after creating it.
constexpr qint64 unidentifiedLockAgeMs = 1000;

const QString temporaryInfix = QStringLiteral(".save-");
constexpr int temporarySuffixLength = 8;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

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
            return QStringLiteral("%1: %2").arg(what, systemMessage(error));
    }
    return QStringLiteral("%1: %2 (%3)").arg(what, why, systemMessage(error));
}

Error ioError(const QString& what, int error)
{
    return Error{Error::Kind::Io, describe(what, error)};
}

std::int64_t nanoseconds(const struct timespec& time)
{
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
    identity.changedNs = nanoseconds(info.st_ctim);
    return identity;
}

QString kindOfFile(mode_t mode)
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
    return QStringLiteral("not a regular file");
}

Error notRegular(mode_t mode)
{
    return Error{Error::Kind::NotRegular,
                 QStringLiteral("it is %1, not a regular file").arg(kindOfFile(mode))};
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd; }
    // Closes and reports whether the close succeeded (a deferred write error
    // shows here on some file systems).
    bool close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

void writeAll(int fd, const QByteArray& data, const QString& name)
{
    const char* next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ioError(QStringLiteral("cannot write \"%1\"").arg(name), errno);
        }
        next += written;
        left -= written;
    }
}

// Flushes what was written and checks that the file holds exactly `data`.
void flushAndVerify(int fd, const QByteArray& data, const QString& name)
{
    if (::fdatasync(fd) != 0) {
        throw ioError(QStringLiteral("cannot flush \"%1\" to the disk").arg(name), errno);
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        throw ioError(QStringLiteral("cannot check \"%1\"").arg(name), errno);
    }
    if (info.st_size != data.size()) {
        throw Error{Error::Kind::Io, QStringLiteral("\"%1\" holds %2 bytes after saving %3")
                                         .arg(name)
                                         .arg(qint64(info.st_size))
                                         .arg(data.size())};
    }
    QByteArray chunk(qMin(data.size(), 1 << 20), Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < data.size()) {
        const ssize_t got =
            ::pread(fd, chunk.data(),
                    static_cast<size_t>(qMin<qint64>(chunk.size(), data.size() - offset)), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw ioError(QStringLiteral("cannot read back \"%1\"").arg(name),
                          got < 0 ? errno : EIO);
        }
        if (std::memcmp(chunk.constData(), data.constData() + offset, size_t(got)) != 0) {
            throw Error{Error::Kind::Io,
                        QStringLiteral("\"%1\" does not read back as it was written").arg(name)};
        }
        offset += got;
    }
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Makes the rename durable; the data itself is already on the disk.
        ::fsync(fd);
        ::close(fd);
    }
}

// The target of the symbolic link at `path`; empty if it is none.
QString linkTarget(const QString& path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length =
        ::readlink(native(path).constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size()) {
        return QString();
    }
    target.truncate(int(length));
    return QFile::decodeName(target);
}

QString writeTarget(const QString& path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return ResolvedPath(path);
    }
    return path;
}

bool isLeftoverName(const QString& name, const QString& fileName)
{
    if (name.size() != fileName.size() + temporaryInfix.size() + temporarySuffixLength ||
        !name.startsWith(fileName + temporaryInfix)) {
        return false;
    }
    for (int i = name.size() - temporarySuffixLength; i < name.size(); ++i) {
        const QChar ch = name.at(i);
        if (!((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
              (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Identity::operator==(const Identity& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

Identity Stat(const QString& path)
{
    struct stat info;
    if (::stat(native(path).constData(), &info) != 0) {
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
    for (int hops = 0; hops < 40; ++hops) {
        const QString target = linkTarget(current);
        if (target.isEmpty()) {
            break;
        }
        const QFileInfo link(current);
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
    contents.identity = identityOf(info);
    contents.data.reserve(int(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ioError(QStringLiteral("cannot read the file"), errno);
        }
        if (got == 0) {
            break;
        }
        if (contents.data.size() + got > maxFileBytes) {
            throw Error{
                Error::Kind::Io,
                QStringLiteral("the file grows beyond the %1 bytes a settings file may hold")
                    .arg(maxFileBytes)};
        }
        contents.data.append(buffer, int(got));
    }
    return contents;
}

void Save(const QString& path, const QByteArray& data)
{
    const QString target = writeTarget(path);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();

    struct stat old;
    const bool existed = ::stat(native(target).constData(), &old) == 0;
    if (existed) {
        if (!S_ISREG(old.st_mode)) {
            throw notRegular(old.st_mode);
        }
        // Replacing the file through its folder would get around its own
        // permissions: a file the user made read-only stays as it is.
        if (::access(native(target).constData(), W_OK) != 0) {
            throw ioError(QStringLiteral("the file is read-only"), errno);
        }
    } else if (!QDir().mkpath(folder)) {
        throw Error{Error::Kind::Io, QStringLiteral("cannot create the folder \"%1\"").arg(folder)};
    }

    QString temporary;
    int rawFd = -1;
    for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
        temporary = targetInfo.absoluteFilePath() + temporaryInfix +
                    QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                             QLatin1Char('0'));
        rawFd = ::open(native(temporary).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                       existed ? (old.st_mode & 07777) : 0666);
        if (rawFd < 0 && errno != EEXIST) {
            throw ioError(QStringLiteral("cannot create a file in \"%1\"").arg(folder), errno);
        }
    }
    if (rawFd < 0) {
        throw Error{Error::Kind::Io,
                    QStringLiteral("no free temporary name in \"%1\"").arg(folder)};
    }
    Descriptor fd(rawFd);
    try {
        if (existed) {
            // Keep the file's permissions (umask applied to the new one) and,
            // where allowed, its owner.
            if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
                throw ioError(QStringLiteral("cannot set the permissions of \"%1\"").arg(temporary),
                              errno);
            }
            if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
                // Only root may give a file away; anyone else keeps it.
            }
        }
        writeAll(fd.get(), data, temporary);
        flushAndVerify(fd.get(), data, temporary);
        if (!fd.close()) {
            throw ioError(QStringLiteral("cannot close \"%1\"").arg(temporary), errno);
        }
        if (::rename(native(temporary).constData(), native(target).constData()) != 0) {
            throw ioError(QStringLiteral("cannot replace the file"), errno);
        }
    } catch (...) {
        ::unlink(native(temporary).constData());
        throw;
    }
    syncFolder(folder);
}

bool WriteNewFile(const QString& copyPath, const QByteArray& data)
{
    Descriptor fd(
        ::open(native(copyPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw ioError(QStringLiteral("cannot create \"%1\"").arg(copyPath), errno);
    }
    try {
        writeAll(fd.get(), data, copyPath);
        flushAndVerify(fd.get(), data, copyPath);
        if (!fd.close()) {
            throw ioError(QStringLiteral("cannot close \"%1\"").arg(copyPath), errno);
        }
    } catch (...) {
        ::unlink(native(copyPath).constData());
        throw;
    }
    syncFolder(QFileInfo(copyPath).absolutePath());
    return true;
}

void RemoveLeftovers(const QString& path)
{
    const QFileInfo target(writeTarget(path));
    const QString fileName = target.fileName();
    const QString folderPath = target.absolutePath();
    // Read straight from the folder: a name filter would build a pattern
    // for every save, and sort the names.
    DIR* folder = ::opendir(native(folderPath).constData());
    if (!folder) {
        return;
    }
    const QByteArray prefix = native(fileName + temporaryInfix);
    QStringList leftovers;
    while (const struct dirent* entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0) {
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (isLeftoverName(name, fileName)) {
            leftovers.append(name);
        }
    }
    ::closedir(folder);
    for (const QString& name : leftovers) {
        struct stat info;
        const QByteArray leftover = native(folderPath + QLatin1Char('/') + name);
        // Only files: a folder of that name is nobody's interrupted save.
        if (::lstat(leftover.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(leftover.constData());
        }
    }
}

namespace {

// Removes a lock file that names no process and is old enough that its
// creator cannot still be about to fill it in. Returns true if the lock is
// gone, so that taking it can be tried again at once.
bool removeUnidentifiedLock(const QString& lockPath)
{
    const QFileInfo info(lockPath);
    if (!info.exists()) {
        return true;
    }
    const auto unidentified = [&lockPath] {
        QLockFile probe(lockPath);
        qint64 pid = 0;
        QString host;
        QString application;
        return !probe.getLockInfo(&pid, &host, &application);
    };
    if (!unidentified() ||
        info.lastModified().msecsTo(QDateTime::currentDateTime()) < unidentifiedLockAgeMs) {
        return false;
    }
    // The same guard QLockFile takes before it removes a stale lock, so that
    // two processes never remove each other's fresh lock.
    QLockFile guard(lockPath + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0)) {
        return false;
    }
    const QFileInfo again(lockPath);
    if (!again.exists()) {
        return true;
    }
    if (!unidentified() ||
        again.lastModified().msecsTo(QDateTime::currentDateTime()) < unidentifiedLockAgeMs) {
        return false;
    }
    return QFile::remove(lockPath);
}

// Why nothing can be locked at `lockPath`: it is there and not a regular
// file. Empty if it is a regular file, or nothing.
QString unusableLockReason(const QString& lockPath)
{
    struct stat info;
    if (::lstat(native(lockPath).constData(), &info) != 0 || S_ISREG(info.st_mode)) {
        return QString();
    }
    QString what;
    if (S_ISLNK(info.st_mode)) {
        struct stat target;
        const bool dangling = ::stat(native(lockPath).constData(), &target) != 0;
        what = QStringLiteral("a symbolic link to \"%1\"%2")
                   .arg(linkTarget(lockPath),
                        dangling ? QStringLiteral(" that does not exist") : QString());
    } else {
        what = kindOfFile(info.st_mode);
    }
    return QStringLiteral(
               "the lock path \"%1\" holds %2, not a lock file: nothing can lock the "
               "file until it is removed")
        .arg(lockPath, what);
}

// Why the lock file cannot be created: QLockFile does not tell, so a file of
// another name is created beside it, which fails for the same reason.
QString lockCreationFailure(const QString& lockPath)
{
    const QString what = QStringLiteral("cannot create the lock file \"%1\"").arg(lockPath);
    const QString probe =
        lockPath + QStringLiteral(".probe-%1")
                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const int fd = ::open(native(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return describe(what, errno);
    }
    ::close(fd);
    ::unlink(native(probe).constData());
    return what + QStringLiteral(", though a file can be created beside it");
}

}  // namespace

QString Lock::PathFor(const QString& path)
{
    return ResolvedPath(path) + QStringLiteral(".lock");
}

namespace {

// What QLockFile writes into a lock file: the process id, the program's file
// name, the host, the machine and the boot, a line each. The part after the
// process id is worked out once per process.
QByteArray lockFileContents()
{
    static std::once_flag once;
    static QByteArray rest;
    std::call_once(once, [] {
        QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        const QString deleted = QStringLiteral(" (deleted)");
        if (program.endsWith(deleted)) {
            program.chop(deleted.size());
        }
        if (program.isEmpty()) {
            program = QCoreApplication::applicationFilePath();
        }
        rest = QFileInfo(program).fileName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
               QSysInfo::bootUniqueId() + '\n';
    });
    return QByteArray::number(qint64(::getpid())) + '\n' + rest;
}

// The locks QLockFile takes on the file it created, so that nobody removes
// it as stale while it is held. A file system without them still has the
// lock file itself.
void lockNatively(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    struct flock whole;
    std::memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
    ::fcntl(fd, F_SETLK, &whole);
}

}  // namespace

bool Lock::tryCreate()
{
    const QByteArray name = native(lockPath);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(lockPath).absolutePath());
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw ioError(QStringLiteral("cannot create the lock file \"%1\"").arg(lockPath), errno);
    }
    lockNatively(fd);
    try {
        writeAll(fd, lockFileContents(), lockPath);
    } catch (const Error& error) {
        ::unlink(name.constData());
        ::close(fd);
        throw Error{
            error.kind,
            QStringLiteral("cannot create the lock file \"%1\": %2").arg(lockPath, error.reason)};
    }
    created = fd;
    return true;
}

Lock::Lock(const QString& path, std::chrono::milliseconds timeout)
    : lockPath(PathFor(path)), file(lockPath)
{
    // Nobody holds it, most of the time.
    if (tryCreate()) {
        return;
    }
    // Never by age: a live holder is waited for (up to the timeout), a dead
    // one is recognised by its process id.
    file.setStaleLockTime(0);
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    QElapsedTimer timer;
    timer.start();
    for (int attempt = 0;; ++attempt) {
        // Before QLockFile looks: it would open a FIFO and wait for a writer,
        // and take a dangling link for a lock that is gone, again and again.
        const QString unusable = unusableLockReason(lockPath);
        if (!unusable.isEmpty()) {
            throw Error{Error::Kind::Io, unusable};
        }
        // QLockFile takes over the lock of a process that is gone.
        if (file.tryLock(0)) {
            return;
        }
        switch (file.error()) {
            case QLockFile::PermissionError:
            case QLockFile::UnknownError:
                throw Error{Error::Kind::Io, lockCreationFailure(lockPath)};
            case QLockFile::NoError:
            case QLockFile::LockFailedError:
                break;
        }
        // A lock that went away is tried again at once, a few times; after
        // that the loop waits like for a held one, so it never spins.
        if (removeUnidentifiedLock(lockPath) && attempt < 3) {
            continue;
        }
        if (timer.elapsed() >= timeout.count()) {
            qint64 pid = 0;
            QString host;
            QString application;
            if (file.getLockInfo(&pid, &host, &application)) {
                throw Error{
                    Error::Kind::Locked,
                    QStringLiteral("the file is locked by process %1%2%3, which has held "
                                   "it for more than %4 ms (lock file \"%5\")")
                        .arg(pid)
                        .arg(application.isEmpty() ? QString()
                                                   : QStringLiteral(" (%1)").arg(application))
                        .arg(host.isEmpty() ? QString() : QStringLiteral(" on ") + host)
                        .arg(timeout.count())
                        .arg(lockPath)};
            }
            throw Error{Error::Kind::Locked,
                        QStringLiteral("the file is locked (lock file \"%1\")").arg(lockPath)};
        }
        QThread::msleep(10);
        // The holder may be gone by now.
        if (tryCreate()) {
            return;
        }
    }
}

Lock::~Lock()
{
    if (created >= 0) {
        // Removed while still held, so that nobody takes it for stale.
        ::unlink(native(lockPath).constData());
        ::close(created);
        return;
    }
    file.unlock();
}

}  // namespace SettingsFile
}  // namespace App
}  // namespace Tavrel
