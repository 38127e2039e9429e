#include "Backup.h"

#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include "platform/QSettingsManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace LumoraSettings {

namespace {

const QString stampFormat = QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'");

QString backupPrefix(const QString& filePath)
{
    return QFileInfo(filePath).fileName() + QStringLiteral(".backup-");
}

struct BackupName
{
    QString path;
    QString stamp;
    int counter = 1;
};

// The backups of the file with their stamps, oldest first; names that do not
// have the form are not backups of this tool and are left alone.
QVector<BackupName> backups(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString prefix = backupPrefix(filePath);
    const QRegularExpression form(QStringLiteral("^%1(\\d{8}T\\d{6}\\.\\d{3}Z)(?:-(\\d+))?$")
                                      .arg(QRegularExpression::escape(prefix)));
    QVector<BackupName> found;
    const QDir folder = info.absoluteDir();
    for (const QString& name :
         folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = form.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        BackupName backup;
        backup.path = folder.filePath(name);
        backup.stamp = match.captured(1);
        if (match.capturedLength(2) > 0) {
            backup.counter = match.captured(2).toInt();
        }
        found << backup;
    }
    std::sort(found.begin(), found.end(), [](const BackupName& a, const BackupName& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.counter < b.counter;
    });
    return found;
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

QString MakeBackup(Context& context)
{
    const QString filePath = context.FilePath();
    const QFileInfo info(filePath);
    if (!info.exists()) {
        return QString();
    }
    const QString base = info.absoluteDir().filePath(
        backupPrefix(filePath) + QDateTime::currentDateTimeUtc().toString(stampFormat));
    QString target = base;
    for (int counter = 2; QFileInfo::exists(target); ++counter) {
        target = base + QLatin1Char('-') + QString::number(counter);
    }

    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly)) {
        throw OperationError(
            QStringLiteral("cannot back up %1: %2").arg(Quoted(filePath), source.errorString()));
    }
    const QByteArray bytes = source.readAll();
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit()) {
        throw OperationError(QStringLiteral("cannot back up %1 to %2: %3")
                                 .arg(Quoted(filePath), Quoted(target), copy.errorString()));
    }

    const QVector<BackupName> all = backups(filePath);
    for (int i = 0; i + MaxBackups < all.size(); ++i) {
        QFile::remove(all[i].path);
    }
    context.Err() << "lumora-settings: backed up " << filePath << " to " << target << '\n';
    context.Err().flush();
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
    throw UsageError(
        QStringLiteral("no backup %1 of %2; backups: %3")
            .arg(Quoted(name), Quoted(filePath),
                 names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
}

void RestoreBackup(const QString& filePath, const QString& backupPath)
{
    QFile backup(backupPath);
    if (!backup.open(QIODevice::ReadOnly)) {
        throw OperationError(QStringLiteral("cannot read backup %1: %2")
                                 .arg(Quoted(backupPath), backup.errorString()));
    }
    const QByteArray bytes = backup.readAll();
    const QFileInfo info(filePath);
    if (info.exists() && !info.isWritable()) {
        throw OperationError(
            QStringLiteral("cannot restore %1: the file is not writable").arg(Quoted(filePath)));
    }

    // The lock every writer of the file takes for its saves.
    QLockFile lock(Tavrel::App::QSettingsManager::LockFilePath(filePath));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(5000)) {
        throw OperationError(
            QStringLiteral("cannot restore %1: the file is locked by another process")
                .arg(Quoted(filePath)));
    }
    QSaveFile target(filePath);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
        !target.commit()) {
        throw OperationError(QStringLiteral("cannot restore %1 from %2: %3")
                                 .arg(Quoted(filePath), Quoted(backupPath), target.errorString()));
    }
}

}  // namespace LumoraSettings
