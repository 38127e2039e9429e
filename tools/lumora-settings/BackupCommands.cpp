// backups list, backups restore NAME

#include "Backup.h"
#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace LumoraSettings {

namespace {

// The usage check comes first, so a stray argument fails before the backups are looked up. JSON
// and text output are both built from the one list ListBackups returns, in the order it returns
// it.
int listBackups(Context& context, const QCommandLineParser&, const QStringList& arguments)
{
    if (!arguments.isEmpty()) {
        throw UsageError(QStringLiteral("backups list takes no arguments, got %1")
                             .arg(Quoted(arguments.first())));
    }
    const QStringList paths = ListBackups(context.FilePath());
    if (context.Json()) {
        QJsonArray backups;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            // JSON numbers are doubles, so the byte count is converted explicitly; sizes stay
            // exact up to 2^53 bytes.
            backups.append(QJsonObject{{QStringLiteral("name"), info.fileName()},
                                       {QStringLiteral("path"), info.absoluteFilePath()},
                                       {QStringLiteral("size"), double(info.size())}});
        }
        // With no backups this still prints a whole document with an empty "backups" array, so a
        // script need not handle a second form. The "no backups" sentence below belongs to the
        // text output alone.
        PrintJson(context.Out(), QJsonObject{{QStringLiteral("file"), context.FilePath()},
                                             {QStringLiteral("backups"), backups}});
        return ExitSuccess;
    }
    if (paths.isEmpty()) {
        context.Out() << "no backups of " << context.FilePath() << '\n';
        return ExitSuccess;
    }
    QVector<QStringList> rows;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        rows << QStringList{info.fileName(), QString::number(info.size())};
    }
    PrintTable(context.Out(), {QStringLiteral("NAME"), QStringLiteral("BYTES")}, rows);
    return ExitSuccess;
}

// Takes exactly one name, resolves it through FindBackup and leaves the replacing to
// RestoreBackup. What is printed afterwards follows from the returned outcome. An unchanged file
// also counts as success, so both results end in ExitSuccess.
int restoreBackup(Context& context, const QCommandLineParser&, const QStringList& arguments)
{
    if (arguments.size() != 1) {
        throw UsageError(
            QStringLiteral("backups restore needs one backup name (see \"backups list\")"));
    }
    const QString backup = FindBackup(context.FilePath(), arguments.first());
    const RestoreOutcome outcome = RestoreBackup(context, backup);
    if (context.Json()) {
        QJsonObject json{{QStringLiteral("file"), context.FilePath()},
                         {QStringLiteral("restored"), backup},
                         {QStringLiteral("changed"), outcome.changed}};
        // The key is present in either case: null when the outcome names no backup of the replaced
        // file, otherwise that backup. Readers can test for null instead of for a missing key.
        json.insert(QStringLiteral("backup"),
                    outcome.backup.isEmpty() ? QJsonValue() : outcome.backup);
        PrintJson(context.Out(), json);
    } else if (!outcome.changed) {
        context.Out() << "Nothing was changed: " << context.FilePath() << " already holds "
                      << backup << '\n';
    } else {
        context.Out() << "restored " << context.FilePath() << " from " << backup << '\n';
    }
    return ExitSuccess;
}

// The two-word name puts this command in the "backups" group, so
// CommandRegistry::InGroup("backups") yields "list". The null addOptions means there are no
// options or positional arguments to declare.
const CommandRegistrar listRegistrar({
    QStringLiteral("backups list"),
    QString(),
    QStringLiteral("List the backups kept beside the settings file, oldest first (the first is "
                   "the next to be removed)."),
    nullptr,
    listBackups,
});

// The positional argument declared here is for the help text; the count is enforced in
// restoreBackup, which throws unless it gets exactly one.
const CommandRegistrar restoreRegistrar({
    QStringLiteral("backups restore"),
    QStringLiteral("NAME"),
    QStringLiteral("Replace the settings file by a backup (the file is backed up first); the "
                   "file keeps its owner and permissions."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(
            QStringLiteral("NAME"),
            QStringLiteral("A backup's name as \"backups list\" shows it."));
    },
    restoreBackup,
});

}  // namespace

}  // namespace LumoraSettings
