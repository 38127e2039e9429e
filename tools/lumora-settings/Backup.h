#pragma once

// Backups of the settings file, kept beside it as
// "<file>.backup-<UTC yyyyMMddTHHmmss.zzz>Z" ("-2", "-3", ... appended when
// two are made within one millisecond). At most MaxBackups are kept per
// file; making one more removes the oldest.

#include <QString>
#include <QStringList>

namespace LumoraSettings {

class Context;

constexpr int MaxBackups = 10;

/// Copies the settings file to a new backup beside it, removes the oldest
/// backups beyond MaxBackups and says on stderr where the copy is. Returns
/// the backup's path, or an empty string when the file does not exist yet
/// (there is nothing to keep). Throws OperationError naming the file and the
/// reason when the copy cannot be made, before anything is changed.
QString MakeBackup(Context& context);

/// The backups of \a filePath, oldest first, as full paths.
QStringList ListBackups(const QString& filePath);

/// The backup of \a filePath that \a name names: a file name as ListBackups
/// gives it, or a path to one of them. Throws UsageError listing the
/// backups when there is none of that name.
QString FindBackup(const QString& filePath, const QString& name);

/// Replaces the settings file by the backup's bytes, atomically, under the
/// file's lock. Throws OperationError on failure, leaving the file as it was.
void RestoreBackup(const QString& filePath, const QString& backupPath);

}  // namespace LumoraSettings
