// The lock that serialises the writers of one settings file across
// processes, in the form QLockFile takes and recognises.

#include "platform/SettingsFile_p.h"

#include "platform/SettingsFilePosix_p.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace Tavrel {
namespace App {
namespace SettingsFile {

namespace {

// A lock file that names no process is taken over once it is this old: its
// creator writes its process id right after creating it.
constexpr qint64 unidentifiedLockAgeMs = 1000;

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
        what = KindOfFile(info.st_mode, QStringLiteral("not a regular file"));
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
