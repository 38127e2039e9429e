// The durable save of a settings file: a temporary file beside it, written,
// flushed, read back and renamed over it; new files made the same way; the
// temporary files an interrupted save left.

#include "platform/SettingsFile_p.h"

#include "platform/SettingsFilePosix_p.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace Tavrel {
namespace App {
namespace SettingsFile {

namespace {

// Save() builds its temporary names from this infix and eight hexadecimal digits, and
// isLeftoverName() recognises them by the same two values; changing either leaves temporaries with
// the former pattern unrecognised.
const QString temporaryInfix = QStringLiteral(".save-");
constexpr int temporarySuffixLength = 8;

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
    // The loop below compares only the first data.size() bytes, so a file that is too long would
    // go unnoticed without this check.
    if (info.st_size != data.size()) {
        throw Error{Error::Kind::Io, QStringLiteral("\"%1\" holds %2 bytes after saving %3")
                                         .arg(name)
                                         .arg(qint64(info.st_size))
                                         .arg(data.size())};
    }
    // Reading back in pieces of at most 1 MiB avoids a second full copy in memory: 2.5 MiB take at
    // least three reads. pread() is given its offset, so it does not matter that writing left the
    // descriptor at the end.
    QByteArray chunk(qMin(data.size(), 1 << 20), Qt::Uninitialized);
    qint64 offset = 0;
    while (offset < data.size()) {
        const ssize_t got =
            ::pread(fd, chunk.data(),
                    static_cast<size_t>(qMin<qint64>(chunk.size(), data.size() - offset)), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before `offset` reached the expected size; read() sets no
        // errno for that, so EIO stands in.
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

// rename() replaces a link itself, not the file it leads to. Resolving the link first keeps it in
// place and puts the temporary file in the real file's folder.
QString writeTarget(const QString& path)
{
    struct stat info;
    if (::lstat(native(path).constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return ResolvedPath(path);
    }
    return path;
}

// The length is compared first, which makes the last eight characters exactly what follows the
// infix. For app.conf a match has 8 + 6 + 8 = 22 characters, as in app.conf.save-0012abcd; capital
// digits do not match, since Save() writes small ones.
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
    // Only a name already taken leads to another try; any other error would recur with every name
    // and is thrown at once.
    for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
        temporary = targetInfo.absoluteFilePath() + temporaryInfix +
                    QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                             QLatin1Char('0'));
        // O_EXCL guarantees that the file is this call's own, so removing it on failure cannot hit
        // someone else's. It is opened for reading too, because flushAndVerify() reads it back.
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
        // Everything that can fail on the new content happens before rename(), so until then the
        // target still holds its old bytes. The temporary file lies in the target's folder because
        // rename() cannot cross file systems and replaces the name in one step.
        writeAll(fd.get(), data, temporary);
        flushAndVerify(fd.get(), data, temporary);
        // An error that shows only on closing must also stop the save before the old file is
        // replaced.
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
    // Stands outside the try block: after the rename the temporary name is gone, and there is
    // nothing left to undo.
    SyncFolder(folder);
}

// False means only that the name is taken, which lets makeCopy() go on to the next number; every
// other failure throws. The file is readable and writable by its owner alone, whatever the mode of
// the settings file.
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
    // A failure removes the file, so no partial copy keeps the name occupied; O_EXCL has shown
    // that this call created it.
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
    SyncFolder(QFileInfo(copyPath).absolutePath());
    return true;
}

// A name does not tell an abandoned temporary file from one still being written, so no other save
// of the same file may be running meanwhile. Failures are passed over, and a file that cannot be
// removed stays for a later call.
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
    // Names are gathered first and removed after closedir(), so the folder does not change while
    // it is being read.
    QStringList leftovers;
    while (const struct dirent* entry = ::readdir(folder)) {
        // A cheap comparison of raw bytes, so that only names with the right beginning are decoded
        // and checked in full.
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

}  // namespace SettingsFile
}  // namespace App
}  // namespace Tavrel
