#include "Backup.h"

#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include "platform/QSettingsManager.h"
#include "platform/SettingsFilePosix_p.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoraSettings {

namespace {

const QString stampFormat = QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'");
const QString stampPattern = QStringLiteral("\\d{8}T\\d{6}\\.\\d{3}Z");
const char* const timeVariable = "LUMORA_SETTINGS_BACKUP_TIME";

// Files larger than the library reads are neither backed up nor restored.
constexpr qint64 maxFileBytes = Tavrel::App::SettingsFile::maxFileBytes;

// How many suffixes are tried after the plain name is taken.
constexpr int maxSuffix = 1000;

// The library's saves use "<file>.save-<8 hex digits>" for their temporary
// file and remove such leftovers of an interrupted save under the lock; a
// restore uses the same form, so that its leftovers go the same way.
const QString temporaryInfix = QStringLiteral(".save-");

using Tavrel::App::SettingsFile::Descriptor;
using Tavrel::App::SettingsFile::native;
using Tavrel::App::SettingsFile::SyncFolder;

// The operating system's reason, with what it means here where that is not
// plain from the words alone.
QString reason(int error)
{
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    if (error == EFBIG) {
        return system + QStringLiteral(" (beyond the file-size limit of this process, ulimit -f)");
    }
    return system;
}

// What failed and why, for a message that names the file.
struct Failure
{
    QString why;
};

struct FileContents
{
    bool exists = false;
    struct stat info = {};
    QByteArray data;
};

// Reads a regular file whole. `followLink` false refuses a symbolic link at
// the path itself. A FIFO or a device is refused before it is opened, and
// again after (the path may change between the two), and is never read: the
// open does not wait for a writer and no read waits for data. Throws the
// reason, for a message that names the file.
FileContents readRegular(const QString& path, bool followLink)
{
    FileContents contents;
    struct stat info;
    const int looked = followLink ? ::stat(native(path).constData(), &info)
                                  : ::lstat(native(path).constData(), &info);
    if (looked != 0) {
        if (errno == ENOENT) {
            return contents;
        }
        throw Failure{reason(errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure{QStringLiteral("it is %1, not a regular file").arg(KindOfFile(info.st_mode))};
    }
    Descriptor fd(::open(native(path).constData(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    if (fd.get() < 0) {
        throw Failure{reason(errno)};
    }
    if (::fstat(fd.get(), &info) != 0) {
        throw Failure{reason(errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        throw Failure{QStringLiteral("it is %1, not a regular file").arg(KindOfFile(info.st_mode))};
    }
    if (info.st_size > maxFileBytes) {
        throw Failure{
            QStringLiteral("it is %1 bytes, more than the %2 bytes a settings file may hold")
                .arg(qint64(info.st_size))
                .arg(maxFileBytes)};
    }
    contents.data.reserve(int(info.st_size));
    const int error = Tavrel::App::SettingsFile::ReadRest(fd.get(), contents.data, maxFileBytes);
    if (error > 0) {
        throw Failure{reason(error)};
    }
    if (error < 0) {
        throw Failure{QStringLiteral("it grows beyond the %1 bytes a settings file may hold")
                          .arg(maxFileBytes)};
    }
    contents.exists = true;
    contents.info = info;
    return contents;
}

// Creates `path` for writing where nothing is at all: O_EXCL fails on a
// symbolic link too, dangling or not, so none is ever followed and nothing
// is overwritten. Readable by its creator only until its mode is set.
int createNew(const QString& path)
{
    return ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
}

// Gives the new file the owner, group and permissions of `like`. Only root
// may give a file away; anyone else keeps the new file as their own, and
// without the group permissions when it cannot have `like`'s group. Throws
// the reason when root cannot.
void takeOwnerAndMode(int fd, const struct stat& like)
{
    mode_t mode = like.st_mode & 0777;
    if (::fchown(fd, like.st_uid, like.st_gid) != 0) {
        if (::geteuid() == 0) {
            throw Failure{
                QStringLiteral("cannot give it the owner of the file: %1").arg(reason(errno))};
        }
        struct stat now;
        if (::fstat(fd, &now) != 0 || now.st_gid != like.st_gid) {
            mode &= ~mode_t(0070);
        }
    }
    if (::fchmod(fd, mode) != 0) {
        throw Failure{QStringLiteral("cannot set its permissions: %1").arg(reason(errno))};
    }
}

// Writes `data` whole, flushes it to the disk and closes: the file then
// holds exactly `data`, or the reason is thrown.
void writeAndClose(Descriptor& fd, const QByteArray& data)
{
    if (const int error = Tavrel::App::SettingsFile::WriteFully(fd.get(), data)) {
        throw Failure{reason(error)};
    }
    if (::fdatasync(fd.get()) != 0) {
        throw Failure{reason(errno)};
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) {
        throw Failure{reason(errno)};
    }
    if (info.st_size != data.size()) {
        throw Failure{QStringLiteral("it holds %1 bytes after writing %2")
                          .arg(qint64(info.st_size))
                          .arg(data.size())};
    }
    if (!fd.close()) {
        throw Failure{reason(errno)};
    }
}

// The time taken as now.
QDateTime now()
{
    const QString fixed = qEnvironmentVariable(timeVariable);
    if (fixed.isEmpty()) {
        return QDateTime::currentDateTimeUtc();
    }
    QDateTime time = QDateTime::fromString(fixed, stampFormat);
    time.setTimeSpec(Qt::UTC);
    if (!time.isValid() || time.toString(stampFormat) != fixed) {
        throw OperationError(QStringLiteral("%1 is %2, not a time of the form "
                                            "yyyyMMddTHHmmss.zzzZ")
                                 .arg(QString::fromLatin1(timeVariable), Quoted(fixed)));
    }
    return time;
}

// A stamp later than this is one the clock has not reached: the clock was
// ahead when it was made, or it was made elsewhere. The margin keeps a clock
// that steps back a little (a time service correcting it) from making the
// backups of the last seconds look like such.
QString latestTrueStamp()
{
    return now().addSecs(60).toString(stampFormat);
}

QString backupPrefix(const QString& filePath)
{
    return QFileInfo(filePath).fileName() + QStringLiteral(".backup-");
}

struct BackupName
{
    QString path;
    QString stamp;
    int counter = 1;
    bool future = false;
};

// The backups of the file, oldest first; names that do not have the form,
// and anything at such a name that is not a regular file, are not backups
// of this tool and are left alone. A stamp the clock has not reached counts
// as older than every other.
QVector<BackupName> backups(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString prefix = backupPrefix(filePath);
    const QRegularExpression form(QStringLiteral("^%1(%2)(?:-(\\d{1,9}))?$")
                                      .arg(QRegularExpression::escape(prefix), stampPattern));
    QVector<BackupName> found;
    const QDir folder = info.absoluteDir();
    for (const QString& name :
         folder.entryList({prefix + QLatin1Char('*')},
                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = form.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        BackupName backup;
        backup.path = folder.filePath(name);
        struct stat entry;
        if (::lstat(native(backup.path).constData(), &entry) != 0 || !S_ISREG(entry.st_mode)) {
            continue;
        }
        backup.stamp = match.captured(1);
        if (match.capturedLength(2) > 0) {
            backup.counter = match.captured(2).toInt();
        }
        found << backup;
    }
    // Taken after the listing, so that a backup another process made just
    // before it is not yet to come.
    const QString latest = latestTrueStamp();
    for (BackupName& backup : found) {
        backup.future = backup.stamp > latest;
    }
    std::sort(found.begin(), found.end(), [](const BackupName& a, const BackupName& b) {
        if (a.future != b.future) {
            return a.future;
        }
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.counter < b.counter;
    });
    return found;
}

// Removes the oldest backups beyond MaxBackups, passing over those in
// `keep`. Another process may be removing the same ones at the same time.
void rotate(const QString& filePath, const QStringList& keep)
{
    const QVector<BackupName> all = backups(filePath);
    int excess = all.size() - MaxBackups;
    for (int i = 0; i < all.size() && excess > 0; ++i) {
        const QString path = QFileInfo(all[i].path).absoluteFilePath();
        if (keep.contains(path)) {
            continue;
        }
        ::unlink(native(path).constData());
        --excess;
    }
}

// Why the lock at `lockPath` cannot be taken, in words for a message that
// names the file.
QString lockFailure(const QLockFile& lock, const QString& lockPath)
{
    if (lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock.getLockInfo(&pid, &host, &application)) {
            return QStringLiteral("the file is locked by process %1 (%2)")
                .arg(pid)
                .arg(application.isEmpty() ? QStringLiteral("unknown") : application);
        }
        return QStringLiteral("the file is locked by another process");
    }
    // QLockFile does not say why it cannot create the lock file; a file of
    // another name beside it fails for the same reason.
    const QString probe =
        lockPath + QStringLiteral(".probe-%1")
                       .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const int fd = createNew(probe);
    if (fd < 0) {
        return QStringLiteral("cannot create the lock file %1: %2")
            .arg(Quoted(lockPath), reason(errno));
    }
    ::close(fd);
    ::unlink(native(probe).constData());
    return QStringLiteral("cannot create the lock file %1").arg(Quoted(lockPath));
}

}  // namespace

QStringList ListBackups(const QString& filePath)
{
    QStringList paths;
    for (const BackupName& backup : backups(filePath)) {
        paths << backup.path;
    }
    return paths;
}

QString MakeBackup(Context& context, const QString& keep)
{
    const QString filePath = context.FilePath();
    FileContents source;
    try {
        source = readRegular(filePath, true);
    } catch (const Failure& failure) {
        throw OperationError(
            QStringLiteral("cannot back up %1: %2").arg(Quoted(filePath), failure.why));
    }
    if (!source.exists) {
        return QString();
    }

    const QString folder = QFileInfo(filePath).absolutePath();
    const QString base =
        QDir(folder).filePath(backupPrefix(filePath) + now().toString(stampFormat));
    QString target = base;
    Descriptor fd(createNew(target));
    for (int suffix = 2; fd.get() < 0 && errno == EEXIST && suffix <= maxSuffix; ++suffix) {
        target = base + QLatin1Char('-') + QString::number(suffix);
        fd.reset(createNew(target));
    }
    if (fd.get() < 0) {
        const QString why = errno == EEXIST
                                ? QStringLiteral("every name up to -%1 is taken").arg(maxSuffix)
                                : reason(errno);
        throw OperationError(QStringLiteral("cannot back up %1 to %2: %3")
                                 .arg(Quoted(filePath), Quoted(target), why));
    }
    try {
        takeOwnerAndMode(fd.get(), source.info);
        writeAndClose(fd, source.data);
    } catch (const Failure& failure) {
        ::unlink(native(target).constData());
        throw OperationError(QStringLiteral("cannot back up %1 to %2: %3")
                                 .arg(Quoted(filePath), Quoted(target), failure.why));
    }
    SyncFolder(folder);

    QStringList kept{QFileInfo(target).absoluteFilePath()};
    if (!keep.isEmpty()) {
        kept << QFileInfo(keep).absoluteFilePath();
    }
    rotate(filePath, kept);
    if (!context.Quiet()) {
        context.Err() << "lumora-settings: backed up " << filePath << " to " << target << '\n';
        context.Err().flush();
    }
    return target;
}

QString FindBackup(const QString& filePath, const QString& name)
{
    const QStringList all = ListBackups(filePath);
    for (const QString& path : all) {
        if (QFileInfo(path).fileName() == name ||
            QFileInfo(path).absoluteFilePath() == QFileInfo(name).absoluteFilePath()) {
            return path;
        }
    }
    QStringList names;
    for (const QString& path : all) {
        names << QFileInfo(path).fileName();
    }
    // A backup that is not there is a missing thing, not a usage error.
    throw OperationError(
        QStringLiteral("no backup %1 of %2; backups: %3")
            .arg(Quoted(name), Quoted(filePath),
                 names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
}

RestoreOutcome RestoreBackup(Context& context, const QString& backupPath)
{
    const QString filePath = context.FilePath();
    FileContents backup;
    try {
        backup = readRegular(backupPath, false);
    } catch (const Failure& failure) {
        throw OperationError(
            QStringLiteral("cannot read backup %1: %2").arg(Quoted(backupPath), failure.why));
    }
    if (!backup.exists) {
        throw OperationError(
            QStringLiteral("cannot read backup %1: %2").arg(Quoted(backupPath), reason(ENOENT)));
    }

    // The lock names the file every writer replaces: the target of the
    // settings file, when that is a symbolic link.
    const QString lockPath = Tavrel::App::QSettingsManager::LockFilePath(filePath);
    const QString target = lockPath.left(lockPath.size() - int(qstrlen(".lock")));
    const auto refuse = [&filePath](const QString& why) {
        return OperationError(QStringLiteral("cannot restore %1: %2").arg(Quoted(filePath), why));
    };

    QLockFile lock(lockPath);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(5000)) {
        throw refuse(lockFailure(lock, lockPath));
    }

    FileContents current;
    try {
        current = readRegular(target, false);
    } catch (const Failure& failure) {
        throw refuse(failure.why);
    }
    RestoreOutcome outcome;
    if (current.exists && current.data == backup.data) {
        return outcome;
    }
    if (current.exists && ::access(native(target).constData(), W_OK) != 0) {
        throw refuse(QStringLiteral("the file is not writable: %1").arg(reason(errno)));
    }
    outcome.backup = MakeBackup(context, backupPath);

    const QString folder = QFileInfo(target).absolutePath();
    QString temporary;
    Descriptor fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        temporary = target + temporaryInfix +
                    QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                             QLatin1Char('0'));
        fd.reset(createNew(temporary));
        if (fd.get() < 0 && errno != EEXIST) {
            throw refuse(QStringLiteral("cannot create a file in %1: %2")
                             .arg(Quoted(folder), reason(errno)));
        }
    }
    if (fd.get() < 0) {
        throw refuse(QStringLiteral("no free temporary name in %1").arg(Quoted(folder)));
    }
    try {
        takeOwnerAndMode(fd.get(), current.exists ? current.info : backup.info);
        writeAndClose(fd, backup.data);
        if (::rename(native(temporary).constData(), native(target).constData()) != 0) {
            throw Failure{reason(errno)};
        }
    } catch (const Failure& failure) {
        ::unlink(native(temporary).constData());
        throw OperationError(QStringLiteral("cannot restore %1 from %2: %3")
                                 .arg(Quoted(filePath), Quoted(backupPath), failure.why));
    }
    SyncFolder(folder);
    outcome.changed = true;
    return outcome;
}

}  // namespace LumoraSettings
