#pragma once

// Backups of the settings file, kept beside it as
// "<file>.backup-<UTC yyyyMMddTHHmmss.zzz>Z" ("-2", "-3", ... appended when
// the name is taken: two made within one millisecond, or anything else at
// that name). At most MaxBackups are kept per file; making one more removes
// the oldest.
//
// A backup is a new regular file: it is created only where nothing is (a
// symbolic link there is never followed, an existing file never
// overwritten), with the settings file's permissions and, where the tool may
// give it one (run as root), the settings file's owner and group. Only
// regular files count as backups; links and anything else at a backup's name
// are neither listed, restored nor removed.
//
// Oldest means the earliest stamp, except that a stamp more than a minute
// later than now (made while the clock was ahead, or copied from another
// machine) says nothing true about when the backup was made: such backups
// count as older than every other, so they are the first to go. A backup
// just made is never removed by the rotation that follows it.
//
// LUMORA_SETTINGS_BACKUP_TIME, when set to a stamp of the form above, is the
// time taken as now for the names and the order, so that tests can know the
// name of the coming backup.

#include <QString>
#include <QStringList>

namespace LumoraSettings {

class Context;

constexpr int MaxBackups = 10;

/// Copies the settings file to a new backup beside it, removes the oldest
/// backups beyond MaxBackups (never the new one, nor \a keep) and says on
/// stderr where the copy is. Returns the backup's path, or an empty string
/// when the file does not exist yet (there is nothing to keep). Throws
/// OperationError naming the file and the reason when the copy cannot be
/// made, before anything is changed (a partly written backup is removed).
/// Call it only when the command is about to change the file.
QString MakeBackup(Context& context, const QString& keep = QString());

/// The backups of \a filePath, oldest first (the first is the next to be
/// removed), as full paths.
QStringList ListBackups(const QString& filePath);

/// The backup of \a filePath that \a name names: a file name as ListBackups
/// gives it, or a path to one of them. Throws UsageError listing the
/// backups when there is none of that name.
QString FindBackup(const QString& filePath, const QString& name);

struct RestoreOutcome
{
    /// Whether the file changed; false when it already held the backup's bytes.
    bool changed = false;
    /// The backup made of the file before it was replaced; empty when the
    /// file did not exist or did not change.
    QString backup;
};

/// Replaces the settings file by the backup's bytes, atomically, under the
/// file's lock, after backing the file up (MakeBackup, keeping \a
/// backupPath). The file keeps its permissions and, where the tool may give
/// it one, its owner and group; a file that did not exist takes the
/// backup's. Throws OperationError on failure, leaving the file as it was.
RestoreOutcome RestoreBackup(Context& context, const QString& backupPath);

}  // namespace LumoraSettings
