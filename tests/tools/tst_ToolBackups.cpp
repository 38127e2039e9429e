// Backups beside the settings file: made before an import or a restore, at
// most ten kept, listed and restored; new files that never follow a link,
// with the settings file's mode and owner, unique under parallel runs, made
// only when a command changes something, and failing with the reason.

#include "ToolProcess.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The time the tool takes as now through LUMORA_SETTINGS_BACKUP_TIME, so
// that the name of the coming backup is known.
const QString fixedStamp = QStringLiteral("20240101T120000.000Z");
// The bare name for fixedStamp. When it is taken, the tests expect the tool to go on to the same
// name with "-2", "-3" and so on, so they build those candidates by appending to this string.
const QString fixedBackup = QStringLiteral("settings.ini.backup-") + fixedStamp;

/// The tool as a child process, optionally as nobody (through setpriv) and
/// with a limit on the size of the files it writes.
class ToolRun : public QProcess
{
public:
    // Has to be called before start(), because the limit is set in the child between fork and
    // exec. The test's own process keeps its limits. A negative value leaves the child unlimited,
    // so startTool can call this unconditionally.
    void limitFileSize(qint64 limit)
    {
        fileSizeLimit = limit;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Qt 6 takes a callable here where Qt 5 had a virtual function to override. The lambda
        // holds this, so the object must stay alive until the child has started.
        setChildProcessModifier([this] { applyFileSizeLimit(); });
#endif
    }

protected:
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 calls this in the child after the fork and before the tool is executed, the same moment
    // at which the Qt 6 modifier runs.
    void setupChildProcess() override
    {
        applyFileSizeLimit();
    }
#endif

private:
    void applyFileSizeLimit()
    {
        if (fileSizeLimit >= 0) {
            // The soft and hard limits are set alike, and they survive exec, so they also reach a
            // tool started through setpriv. RLIMIT_FSIZE bounds files, not pipes: the child can
            // still print its error in full.
            const struct rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    }

    // Only a negative value means no limit; 0 would be applied as a real limit under which no file
    // could grow at all.
    qint64 fileSizeLimit = -1;
};

// What ToolFixture::Run has no way to set for a single run. The defaults give a plain run: real
// clock, the caller's own user, no size limit.
struct RunOptions
{
    bool fixedClock = false;
    bool asNobody = false;
    qint64 fileSizeLimit = -1;
};

// Returns as soon as the start is requested, without waiting, so that several runs can overlap.
// The caller owns the process and must pass it to finish() while it still holds the pointer, since
// destroying a QProcess kills a child that is still running.
std::unique_ptr<ToolRun> startTool(const ToolFixture& f, const QStringList& arguments,
                                   const RunOptions& options)
{
    auto process = std::make_unique<ToolRun>();
    // A copy of the fixture's environment, so the fixed time set below reaches this run alone and
    // later runs on the same fixture are back on the real clock.
    QProcessEnvironment environment = f.Environment();
    if (options.fixedClock) {
        environment.insert(QStringLiteral("LUMORA_SETTINGS_BACKUP_TIME"), fixedStamp);
    }
    process->setProcessEnvironment(environment);
    process->limitFileSize(options.fileSizeLimit);
    // The same prefix as ToolFixture::Run puts in front, so both ways of running the tool work on
    // the same settings file.
    const QStringList toolArguments = QStringList{QStringLiteral("--file"), f.File()} + arguments;
    if (options.asNobody) {
        // Switching user this way needs root. setpriv executes the tool in its own place, so the
        // exit status and output collected later are the tool's. Clearing the supplementary groups
        // keeps the tool from reaching files through groups of root.
        process->start(
            QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                        QStringLiteral("--clear-groups"), QStringLiteral(LUMORA_SETTINGS_PATH)} +
                toolArguments);
    } else {
        process->start(QStringLiteral(LUMORA_SETTINGS_PATH), toolArguments);
    }
    return process;
}

// Waits for a run begun by startTool and collects it as RunTool does for a plain one. A run that
// does not start within 30 seconds or end within 240 keeps status -1, which no normal exit code
// equals.
ToolResult finish(ToolRun& process)
{
    ToolResult result;
    if (!process.waitForStarted(30000) || !process.waitForFinished(240000)) {
        result.err = QStringLiteral("the tool did not run: ") + process.errorString();
        // kill() only sends the signal; the wait after it lets the child end before the caller
        // destroys the process object.
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A tool killed by a signal has no exit status.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Reading after the end loses nothing and cannot stall the tool: QProcess drains both pipes
    // into its buffers while it waits.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

ToolResult run(const ToolFixture& f, const QStringList& arguments, const RunOptions& options)
{
    // The temporary pointer lives until the end of this full expression, so the process outlasts
    // finish(), and the result is returned by value.
    return finish(*startTool(f, arguments, options));
}

/// The backups the tool says it made ("backed up FILE to BACKUP").
QStringList reportedBackups(const ToolResult& result)
{
    QStringList made;
    // With the multiline option ^ and $ match at each line, so other messages on stderr are passed
    // over. The first .* is greedy, so the split falls at the last " to " of the line: "backed up
    // /t/settings.ini to /t/settings.ini.backup-X" yields "/t/settings.ini.backup-X".
    const QRegularExpression line(QStringLiteral("^lumora-settings: backed up .* to (.*)$"),
                                  QRegularExpression::MultilineOption);
    auto matches = line.globalMatch(result.err);
    while (matches.hasNext()) {
        made << matches.next().captured(1);
    }
    return made;
}

// Uses lstat, so a link is described itself and not the file it leads to; the link tests depend on
// that. A path that cannot be examined comes back with mode 0, which is neither a regular file nor
// a link.
struct stat statOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        info.st_mode = 0;
    }
    return info;
}

// False for a link even when it leads to a regular file, unlike QFileInfo::isFile(), which would
// follow it.
bool isRegular(const QString& path)
{
    return S_ISREG(statOf(path).st_mode);
}

bool isLink(const QString& path)
{
    return S_ISLNK(statOf(path).st_mode);
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. The text is octal
// without a leading zero, so 0600 reads "600", and expected values must be written the same way.
QString modeText(const QString& path)
{
    return QString::number(statOf(path).st_mode & 07777, 8);
}

// Numeric ids as "uid:gid", so a change of either shows up in one comparison. A path that does not
// exist reads as "0:0", the same as a file of root.
QString ownerText(const QString& path)
{
    const struct stat info = statOf(path);
    return QStringLiteral("%1:%2").arg(info.st_uid).arg(info.st_gid);
}

struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
};

// The same user and group names that startTool hands to setpriv, so files given away here belong
// to the account the tool then runs as. A name the system does not know leaves its id at 0.
Account nobody()
{
    Account account;
    if (const struct passwd* user = ::getpwnam("nobody")) {
        account.uid = user->pw_uid;
    }
    if (const struct group* group = ::getgrnam("nogroup")) {
        account.gid = group->gr_gid;
    }
    return account;
}

/// Gives the folder of \a f and everything in it to nobody, the way a
/// user's own folder is theirs.
void giveToNobody(const ToolFixture& f)
{
    // Call this after the last file or link has been put in the folder: it changes what is there
    // now, one level deep, and nothing that is added later.
    const Account account = nobody();
    const QString folder = f.Path(QString());
    QVERIFY(::lchown(QFile::encodeName(folder).constData(), account.uid, account.gid) == 0);
    // QDir::System makes the listing include dangling links, which would otherwise be left out.
    // lchown then changes the link itself, so a target outside the folder keeps its owner.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot)) {
        QVERIFY(::lchown(QFile::encodeName(f.Path(name)).constData(), account.uid, account.gid) ==
                0);
    }
}

// The target need not exist; a dangling link is what several tests want. As in the other helpers,
// a failed QVERIFY2 marks the test as failed but by default only returns from the helper, and the
// calling test goes on.
void plantLink(const QString& link, const QString& target)
{
    QVERIFY2(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
        qPrintable(link));
}

/// A settings file with one key away from its default, so that a reset
/// changes something.
void seedChangedFile(const ToolFixture& f)
{
    // After this, one reset --all has something to undo and makes a backup, while a second one
    // directly after it finds nothing to reset. Tests that need another backup from a reset must
    // seed again first.
    f.RunOk({QStringLiteral("set"), QStringLiteral("video_codec_id"), QStringLiteral("MJPEG")});
}

// Looks at the folder directly instead of asking the tool, so it also shows links and leftovers
// that the tool's own list would omit. Sorted by name, which makes two calls comparable.
QStringList backupFiles(const ToolFixture& f)
{
    return QDir(f.Path(QString()))
        .entryList({QStringLiteral("settings.ini.backup-*")},
                   QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

// Replaces whatever the file held. The file is closed when this returns, so the bytes are on disk
// before a tool run that follows.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The smallest import document these tests need: one image preset. Importing it under a name not
// used before changes the settings file, which is what makes the tool keep a backup.
QByteArray onePreset(const QString& name)
{
    return QJsonDocument(
               QJsonObject{
                   {QStringLiteral("format"), QStringLiteral("lumora-capture-presets")},
                   {QStringLiteral("version"), 1},
                   {QStringLiteral("presets"),
                    QJsonArray{QJsonObject{
                        {QStringLiteral("name"), name},
                        {QStringLiteral("modifiers"), QJsonArray{QStringLiteral("SELECT_REGION")}},
                        {QStringLiteral("settings"),
                         QJsonObject{{QStringLiteral("mode"), QStringLiteral("IMAGE")}}}}}}})
        .toJson();
}

// Asks the tool for its list, in the order it prints, oldest first. The order depends on what the
// tool takes as now, because stamps later than that are put first; tests that made backups at the
// fixed stamp can therefore list them under the same clock.
QStringList listedBackups(const ToolFixture& f, bool fixedClock = false)
{
    RunOptions options;
    options.fixedClock = fixedClock;
    const QStringList arguments{QStringLiteral("--json"), QStringLiteral("backups"),
                                QStringLiteral("list")};
    const ToolResult result = run(f, arguments, options);
    if (result.status != 0) {
        // qFail records the failure without leaving the function, so parsing goes on and the
        // caller may get an empty list.
        QTest::qFail(Describe(arguments, result).constData(), __FILE__, __LINE__);
    }
    QStringList names;
    // Each step falls back to an empty value on text that is not JSON or lacks the key, so bad
    // output gives an empty list and not a crash.
    const QJsonArray backups =
        QJsonDocument::fromJson(result.out.toUtf8()).object().value("backups").toArray();
    for (const QJsonValue& backup : backups) {
        names << backup.toObject().value(QStringLiteral("name")).toString();
    }
    return names;
}

}  // namespace

// Each test that runs the tool builds its own ToolFixture, so neither files nor backups carry over
// from one test or data row to the next. Rows that hand files to another user are skipped unless
// the tests run as root.
class tst_ToolBackups : public QObject
{
    Q_OBJECT

private slots:
    void atMostTenAreKeptOldestRemovedFirst()
    {
        // Thirteen imports make twelve backups, since the first finds no file to keep. Ten stay,
        // so the first two of made are gone and made.mid(2) is what the list must show.
        ToolFixture f;
        QVector<QByteArray> states;
        QStringList made;
        for (int i = 0; i < 13; ++i) {
            const QString document = f.Path(QStringLiteral("in%1.json").arg(i));
            write(document, onePreset(QStringLiteral("P%1").arg(i)));
            // Taken before import i, so states[i] is what the backup of that import must hold. The
            // backup of import 1 is made[0], hence the oldest one kept, made[2], pairs with
            // states[3] and the newest with states[12].
            states << FileBytes(f.File());
            const ToolResult result =
                f.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document});
            if (i == 0) {
                // Nothing to keep before the file exists.
                QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
                continue;
            }
            // Takes everything after the first " to ", four characters long, to the end of stderr,
            // so this also expects the backup line to be the only message.
            const int at = result.err.indexOf(QStringLiteral(" to "));
            QVERIFY2(result.err.startsWith(QStringLiteral("lumora-settings: backed up ")) && at > 0,
                     qPrintable(result.err));
            made << QFileInfo(result.err.mid(at + 4).trimmed()).fileName();
        }
        QCOMPARE(made.size(), 12);

        const QStringList listed = listedBackups(f);
        QCOMPARE(listed, made.mid(2));
        QCOMPARE(
            QDir(f.Path(QString())).entryList({QStringLiteral("settings.ini.backup-*")}).size(),
            10);
        // Each backup holds the file as it was before its command.
        QCOMPARE(FileBytes(f.Path(listed.first())), states[3]);
        QCOMPARE(FileBytes(f.Path(listed.last())), states[12]);

        const ToolResult text = f.RunOk({QStringLiteral("backups"), QStringLiteral("list")});
        // One line for each of the ten backups and one line more.
        QCOMPARE(text.out.count(QLatin1Char('\n')), 11);
        QVERIFY(text.out.contains(listed.first()));
    }

    void restoreKeepsTheFileItReplaces()
    {
        ToolFixture f;
        // Written by hand and not through the tool, so the backup and the restore can be compared
        // byte for byte: both must copy the file, not parse it and write it anew.
        write(f.File(), "[General]\nstream_write_mode=1\n");
        const QString document = f.Path(QStringLiteral("in.json"));
        write(document, onePreset(QStringLiteral("Mine")));
        f.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document});
        // value(0) gives an empty name when the list is empty, so the comparison below fails in
        // the ordinary way where first() would assert.
        const QString first = listedBackups(f).value(0);
        QCOMPARE(FileBytes(f.Path(first)), QByteArray("[General]\nstream_write_mode=1\n"));
        const QByteArray imported = FileBytes(f.File());

        const ToolResult result =
            f.RunOk({QStringLiteral("backups"), QStringLiteral("restore"), first});
        QVERIFY(result.out.contains(QStringLiteral("restored")));
        QCOMPARE(FileBytes(f.File()), QByteArray("[General]\nstream_write_mode=1\n"));
        // Two backups now: the one from the import, which restoring does not use up, and a newer
        // one holding the imported state. The restore can thus be undone in its turn.
        const QStringList after = listedBackups(f);
        QCOMPARE(after.size(), 2);
        QCOMPARE(FileBytes(f.Path(after.last())), imported);

        // A restored file reads like any other.
        const ToolResult presets =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("list"), QStringLiteral("image")});
        QVERIFY(!presets.out.contains(QStringLiteral("Mine")));
    }

    void restoreOfAnUnknownBackupChangesNothing()
    {
        ToolFixture f;
        write(f.File(), "[General]\nstream_write_mode=1\n");
        const ToolResult result =
            f.Run({QStringLiteral("backups"), QStringLiteral("restore"),
                   QStringLiteral("settings.ini.backup-19990101T000000.000Z")});
        // Run is used and not RunOk, since a refusal with status 1 is the expected result. The
        // message also tells which backups could have been named, here none.
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains(QStringLiteral("backups: none")), qPrintable(result.err));
        QCOMPARE(FileBytes(f.File()), QByteArray("[General]\nstream_write_mode=1\n"));
        QVERIFY(listedBackups(f).isEmpty());
    }

    // Links at the coming backup's names, dangling or to a file, as a user
    // can plant them in their own folder before root resets their settings.
    void backupsNeverFollowALink_data()
    {
        QTest::addColumn<bool>("usersFile");
        QTest::newRow("own file") << false;
        QTest::newRow("root on nobody's file") << true;
    }

    void backupsNeverFollowALink()
    {
        QFETCH(bool, usersFile);
        if (usersFile && ::geteuid() != 0) {
            QSKIP("giving a file to another user needs root");
        }
        ToolFixture f;
        seedChangedFile(f);
        // Sets the mode outright, so the "600" expected of the backup below does not depend on the
        // umask of whoever runs the tests.
        QVERIFY(QFile::setPermissions(f.File(), QFile::ReadOwner | QFile::WriteOwner));
        QTemporaryDir elsewhere;
        const QString existing = elsewhere.filePath(QStringLiteral("existing"));
        write(existing, "keep");
        const QStringList dangling{elsewhere.filePath(QStringLiteral("a")),
                                   elsewhere.filePath(QStringLiteral("b")),
                                   elsewhere.filePath(QStringLiteral("c"))};
        // The links take the first four names the tool will try, so the first free one ends in
        // "-5". The dangling ones matter most: a check that follows links would call such a name
        // free, and creating a file there without insisting on a new one would create the link's
        // target.
        plantLink(f.Path(fixedBackup), dangling[0]);
        plantLink(f.Path(fixedBackup + QStringLiteral("-2")), dangling[1]);
        plantLink(f.Path(fixedBackup + QStringLiteral("-3")), dangling[2]);
        plantLink(f.Path(fixedBackup + QStringLiteral("-4")), existing);
        // Done after planting, so that the links belong to nobody as well, as they would in that
        // user's own folder. Owner and contents are read only after this, as the values the backup
        // must match.
        if (usersFile) {
            giveToNobody(f);
        }
        const QString owner = ownerText(f.File());
        const QByteArray before = FileBytes(f.File());

        RunOptions fixedClock;
        fixedClock.fixedClock = true;
        const QStringList arguments{QStringLiteral("reset"), QStringLiteral("--all")};
        const ToolResult result = run(f, arguments, fixedClock);
        QVERIFY2(result.status == 0, Describe(arguments, result));
        const QString backup = f.Path(fixedBackup + QStringLiteral("-5"));
        QCOMPARE(reportedBackups(result), QStringList{backup});

        // These are the targets' own paths, outside the settings folder; one that exists now would
        // have been created through its link.
        for (const QString& target : dangling) {
            QVERIFY2(!QFileInfo::exists(target), qPrintable(target));
        }
        QCOMPARE(FileBytes(existing), QByteArray("keep"));
        for (const QString& suffix :
             {QString(), QStringLiteral("-2"), QStringLiteral("-3"), QStringLiteral("-4")}) {
            QVERIFY(isLink(f.Path(fixedBackup + suffix)));
        }
        QVERIFY(isRegular(backup));
        QCOMPARE(FileBytes(backup), before);
        QCOMPARE(modeText(backup), QStringLiteral("600"));
        QCOMPARE(ownerText(backup), owner);

        // Links are not backups: neither listed nor restored.
        QCOMPARE(listedBackups(f, true), QStringList{QFileInfo(backup).fileName()});
        // The file as the reset left it. Restoring by the name of the link to the existing file
        // must be refused, or the settings would be replaced by the bytes "keep".
        const QByteArray reset = FileBytes(f.File());
        const QStringList restore{QStringLiteral("backups"), QStringLiteral("restore"),
                                  fixedBackup + QStringLiteral("-4")};
        const ToolResult refused = run(f, restore, fixedClock);
        QVERIFY2(refused.status == 1, Describe(restore, refused));
        QCOMPARE(FileBytes(f.File()), reset);
        QCOMPARE(FileBytes(existing), QByteArray("keep"));
    }

    // The same with the real clock: links at the names of every millisecond
    // of the next seconds.
    void backupsNeverFollowALinkAtAnyStamp()
    {
        ToolFixture f;
        seedChangedFile(f);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("stolen"));
        // Taken before planting, so the 15000 names, one for each millisecond, cover 15 seconds
        // from here. The time spent planting counts against that span, and the tool's stamp has to
        // fall inside it.
        const QDateTime start = QDateTime::currentDateTimeUtc();
        const int span = 15000;
        for (int ms = 0; ms < span; ++ms) {
            plantLink(
                f.Path(QStringLiteral("settings.ini.backup-") +
                       start.addMSecs(ms).toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"))),
                target);
        }
        const ToolResult result = f.RunOk({QStringLiteral("reset"), QStringLiteral("--all")});
        const QStringList made = reportedBackups(result);
        QCOMPARE(made.size(), 1);
        // Whichever millisecond the tool hit, its bare name was a link, so the first free name is
        // that stamp with "-2".
        QVERIFY2(made.first().endsWith(QStringLiteral("-2")), qPrintable(made.first()));
        QVERIFY(isRegular(made.first()));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(listedBackups(f), QStringList{QFileInfo(made.first()).fileName()});
    }

    // Backups and restores keep the settings file's permissions exactly (not
    // as the umask would have them) and its owner, run by root or by the
    // file's owner.
    void backupsAndRestoresKeepModeAndOwner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("usersFile");
        QTest::addColumn<bool>("asNobody");
        QTest::newRow("0600") << 0600 << false << false;
        QTest::newRow("0640") << 0640 << false << false;
        // Under a umask of 022 a file created with 0660 comes out as 0640, so this row tells a
        // mode that was set exactly from one left to the umask.
        QTest::newRow("0660") << 0660 << false << false;
        QTest::newRow("0604") << 0604 << false << false;
        QTest::newRow("0600 nobody's, run as root") << 0600 << true << false;
        QTest::newRow("0640 nobody's, run as root") << 0640 << true << false;
        QTest::newRow("0600 nobody's, run as nobody") << 0600 << true << true;
    }

    void backupsAndRestoresKeepModeAndOwner()
    {
        QFETCH(int, mode);
        QFETCH(bool, usersFile);
        QFETCH(bool, asNobody);
        if (usersFile && ::geteuid() != 0) {
            QSKIP("giving a file to another user needs root");
        }
        ToolFixture f;
        seedChangedFile(f);
        // chmod, unlike creating a file, is not subject to the umask, so the file has precisely
        // the row's mode before the first run.
        QVERIFY(::chmod(QFile::encodeName(f.File()).constData(), mode_t(mode)) == 0);
        if (usersFile) {
            giveToNobody(f);
        }
        const QString owner = ownerText(f.File());
        const QString permissions = QString::number(mode, 8);
        RunOptions options;
        options.asNobody = asNobody;

        const QStringList reset{QStringLiteral("reset"), QStringLiteral("--all")};
        const ToolResult first = run(f, reset, options);
        QVERIFY2(first.status == 0, Describe(reset, first));
        QCOMPARE(reportedBackups(first).size(), 1);
        const QString backup = reportedBackups(first).first();
        QCOMPARE(modeText(backup), permissions);
        QCOMPARE(ownerText(backup), owner);

        // The restore is checked on two files: the settings file it replaces and the new backup it
        // makes of the reset state. Both must have the mode and owner the file had at the start.
        const QStringList restore{QStringLiteral("backups"), QStringLiteral("restore"),
                                  QFileInfo(backup).fileName()};
        const ToolResult restored = run(f, restore, options);
        QVERIFY2(restored.status == 0, Describe(restore, restored));
        QCOMPARE(FileBytes(f.File()), FileBytes(backup));
        QCOMPARE(modeText(f.File()), permissions);
        QCOMPARE(ownerText(f.File()), owner);
        QCOMPARE(reportedBackups(restored).size(), 1);
        const QString before = reportedBackups(restored).first();
        QCOMPARE(modeText(before), permissions);
        QCOMPARE(ownerText(before), owner);
        // Nothing is left of the restore's own temporary file.
        QCOMPARE(QDir(f.Path(QString())).entryList({QStringLiteral("settings.ini.save-*")}),
                 QStringList());
    }

    // Eight runs at once, all at the same millisecond, beside six older
    // backups: every backup a run names exists, as its own file.
    void parallelRunsLoseNoBackup_data()
    {
        QTest::addColumn<bool>("import");
        QTest::newRow("reset --all") << false;
        QTest::newRow("presets import") << true;
    }

    void parallelRunsLoseNoBackup()
    {
        QFETCH(bool, import);
        ToolFixture f;
        seedChangedFile(f);
        // Six older backups plus up to eight new ones go past the limit of ten, so the runs also
        // remove old files while others are still adding theirs.
        for (int i = 1; i <= 6; ++i) {
            write(f.Path(QStringLiteral("settings.ini.backup-20200101T00000%1.000Z").arg(i)),
                  "old");
        }
        RunOptions fixedClock;
        fixedClock.fixedClock = true;
        std::vector<std::unique_ptr<ToolRun>> runs;
        for (int i = 0; i < 8; ++i) {
            QStringList arguments{QStringLiteral("reset"), QStringLiteral("--all")};
            if (import) {
                const QString document = f.Path(QStringLiteral("in%1.json").arg(i));
                write(document, onePreset(QStringLiteral("Parallel %1").arg(i)));
                arguments =
                    QStringList{QStringLiteral("presets"), QStringLiteral("import"), document};
            }
            // Started in one loop and collected in the next, so the runs overlap. With one fixed
            // stamp they compete for the same names, which a real clock would rarely bring about.
            runs.push_back(startTool(f, arguments, fixedClock));
        }
        QStringList made;
        for (const auto& process : runs) {
            const ToolResult result = finish(*process);
            QVERIFY2(result.status == 0, qPrintable(result.err));
            made << reportedBackups(result);
        }
        // A reset that finds another's reset done has nothing to keep.
        QVERIFY(!made.isEmpty());
        // Each import brings a preset name of its own, so each changes the file and must report a
        // backup.
        if (import) {
            QCOMPARE(made.size(), 8);
        }
        // A set drops duplicates: a smaller size would mean that two runs claimed the same file
        // and one backup was overwritten.
        QCOMPARE(QSet<QString>(made.begin(), made.end()).size(), made.size());
        const QStringList listed = listedBackups(f, true);
        // With eight made, 6 + 8 = 14 is cut to 10, leaving two of the old ones; with one made,
        // all 7 remain. As at most eight are made, none of them has to be removed.
        QCOMPARE(listed.size(), qMin(10, 6 + made.size()));
        for (const QString& backup : made) {
            QVERIFY2(isRegular(backup), qPrintable(backup));
            QVERIFY(QFileInfo(backup).fileName().startsWith(fixedBackup));
            QVERIFY(listed.contains(QFileInfo(backup).fileName()));
            // For the resets, the backup must hold the key that seeding wrote, so an empty or
            // cut-off copy would show. The imports are not held to this.
            QVERIFY(FileBytes(backup).contains("video_codec_id") || import);
        }
    }

    // Restoring the oldest of ten: the backup made first pushes out the next
    // oldest, never the one asked for.
    void restoreOfTheOldestKeepsIt()
    {
        ToolFixture f;
        seedChangedFile(f);
        QStringList planted;
        for (int i = 0; i < 10; ++i) {
            // The seconds are padded to two digits, giving 00 to 09, so name order is age order.
            planted << QStringLiteral("settings.ini.backup-20200101T0000%1.000Z")
                           .arg(i, 2, 10, QLatin1Char('0'));
            write(f.Path(planted.last()),
                  QStringLiteral("[General]\n; backup %1\n").arg(i).toUtf8());
        }
        const QByteArray replaced = FileBytes(f.File());
        const ToolResult result =
            f.RunOk({QStringLiteral("backups"), QStringLiteral("restore"), planted.first()});
        QCOMPARE(FileBytes(f.File()), QByteArray("[General]\n; backup 0\n"));
        const QStringList made = reportedBackups(result);
        QCOMPARE(made.size(), 1);
        QCOMPARE(FileBytes(made.first()), replaced);
        const QStringList listed = listedBackups(f);
        // Ten planted and one made are eleven, so one has to go. It is planted[1]: the name being
        // restored is spared although it is the oldest, which leaves planted[0], planted[2] to
        // planted[9] and the new one.
        QCOMPARE(listed, QStringList{planted.first()} + planted.mid(2) +
                             QStringList{QFileInfo(made.first()).fileName()});
    }

    // Stamps later than now (the clock was ahead, or the backups come from
    // another machine) go first; the backups made now stay.
    void stampsLaterThanNowGoFirst()
    {
        ToolFixture f;
        QStringList future;
        for (int i = 0; i < 10; ++i) {
            // Stamps in 2099 are later than any made here. If the lowest stamp were removed first,
            // a backup made now would be the one to go at once, and these would stay for good.
            future << QStringLiteral("settings.ini.backup-20990101T0000%1.000Z")
                          .arg(i, 2, 10, QLatin1Char('0'));
            write(f.Path(future.last()), "future");
        }
        QStringList made;
        for (int round = 0; round < 3; ++round) {
            // Needed in each round, because the reset of the round before left nothing to change
            // and a further reset would make no backup.
            seedChangedFile(f);
            const ToolResult result = f.RunOk({QStringLiteral("reset"), QStringLiteral("--all")});
            QCOMPARE(reportedBackups(result).size(), 1);
            made << QFileInfo(reportedBackups(result).first()).fileName();
            // Goes over the backups of earlier rounds too, so one pushed out by a later round is
            // noticed. Three rounds remove future[0] to future[2], leaving seven and three.
            for (const QString& backup : made) {
                QVERIFY2(isRegular(f.Path(backup)), qPrintable(backup));
            }
        }
        // Oldest first: the backups with stamps still to come, then those made.
        QCOMPARE(listedBackups(f), future.mid(3) + made);
    }

    // A command that changes nothing keeps no backup: ten of them would
    // otherwise push out every useful one.
    void commandsThatChangeNothingKeepNoBackup_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("reset --all")
            << QStringList{QStringLiteral("reset"), QStringLiteral("--all")};
        QTest::newRow("reset a store")
            << QStringList{QStringLiteral("reset"), QStringLiteral("video")};
        QTest::newRow("check --fix")
            << QStringList{QStringLiteral("check"), QStringLiteral("--fix")};
    }

    void commandsThatChangeNothingKeepNoBackup()
    {
        QFETCH(QStringList, arguments);
        ToolFixture f;
        seedChangedFile(f);
        // This reset makes the single backup and leaves the file at its defaults, so the command
        // of the row then finds nothing to do.
        f.RunOk({QStringLiteral("reset"), QStringLiteral("--all")});
        const QStringList kept = backupFiles(f);
        QCOMPARE(kept.size(), 1);
        const QByteArray before = FileBytes(f.File());

        const ToolResult result = f.RunOk(arguments);
        QVERIFY2(reportedBackups(result).isEmpty(), qPrintable(result.err));
        QCOMPARE(backupFiles(f), kept);
        QCOMPARE(FileBytes(f.File()), before);
        // Only the wording of reset is compared; the check --fix row is held to the files alone.
        if (arguments.first() == QLatin1String("reset")) {
            QVERIFY2(result.out.startsWith(QStringLiteral("Nothing to reset")),
                     qPrintable(result.out));
        }
    }

    void restoreOfWhatTheFileHoldsKeepsNoBackup()
    {
        ToolFixture f;
        seedChangedFile(f);
        const QByteArray changed = FileBytes(f.File());
        const QString backup =
            reportedBackups(f.RunOk({QStringLiteral("reset"), QStringLiteral("--all")})).value(0);
        const QStringList restore{QStringLiteral("backups"), QStringLiteral("restore"),
                                  QFileInfo(backup).fileName()};
        // The reset made the first backup and this restore makes the second, of the reset file.
        // The repeat below finds the file already equal to the backup, so the count stays at two.
        f.RunOk(restore);
        QCOMPARE(FileBytes(f.File()), changed);
        QCOMPARE(backupFiles(f).size(), 2);

        const ToolResult again = f.RunOk(restore);
        QVERIFY2(again.out.startsWith(QStringLiteral("Nothing was changed")),
                 qPrintable(again.out));
        QVERIFY(reportedBackups(again).isEmpty());
        QCOMPARE(backupFiles(f).size(), 2);
        QCOMPARE(FileBytes(f.File()), changed);
    }

    // A backup or a save past the file-size limit (a full disk, ulimit -f)
    // fails with the reason, leaves nothing behind and the file as it was.
    void writesPastTheFileSizeLimitNameTheLimit_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // reset fails while making its backup, before anything is saved; set makes no backup and
        // fails at the save itself.
        QTest::newRow("backup") << QStringList{QStringLiteral("reset"), QStringLiteral("--all")}
                                << QStringLiteral("cannot back up");
        QTest::newRow("save") << QStringList{QStringLiteral("set"),
                                             QStringLiteral("video_codec_id"),
                                             QStringLiteral("H264")}
                              << QString();
    }

    void writesPastTheFileSizeLimitNameTheLimit()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        ToolFixture f;
        seedChangedFile(f);
        // Both preset lists stored too, so that the file is larger than the
        // limit.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("mark-last"), QStringLiteral("1"),
                 QStringLiteral("--mode"), QStringLiteral("movie")});
        const QByteArray before = FileBytes(f.File());
        // Guards the setup: the file must be well over the 4096 bytes allowed below, so that
        // neither a copy of it nor a new version of it fits.
        QVERIFY(before.size() > 8192);
        RunOptions limited;
        limited.fileSizeLimit = 4096;

        const ToolResult result = run(f, arguments, limited);
        // Status 1 also shows that the tool ended by itself. Passing the limit raises a signal
        // that by default kills a process, and finish() would report that as -1.
        QVERIFY2(result.status == 1, Describe(arguments, result));
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(result.err.contains(f.File()), qPrintable(result.err));
        // The system's own text for this error. It can be compared because ToolEnvironment sets
        // LC_ALL to C.UTF-8, which keeps messages in English.
        QVERIFY2(result.err.contains(QStringLiteral("File too large")), qPrintable(result.err));
        QVERIFY2(!result.err.contains(QStringLiteral("Unknown error")), qPrintable(result.err));
        QVERIFY2(result.err.contains(reason), qPrintable(result.err));
        QCOMPARE(FileBytes(f.File()), before);
        QCOMPARE(backupFiles(f), QStringList());
        QCOMPARE(QDir(f.Path(QString())).entryList({QStringLiteral("settings.ini.save-*")}),
                 QStringList());
    }

    // A settings file reached through a link: the restore replaces the file
    // the link names, as every save does, and the link stays.
    void restoreThroughALinkReplacesItsTarget()
    {
        ToolFixture f;
        const QString real = f.Path(QStringLiteral("real.ini"));
        write(real, "[General]\n; now\n");
        // Differs from the mode that the backup planted below gets from a usual umask, so the
        // "640" expected afterwards can only come from the file being replaced and not from the
        // backup.
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
        plantLink(f.File(), real);
        const QString backup = f.Path(QStringLiteral("settings.ini.backup-20200101T000000.000Z"));
        write(backup, "[General]\n; then\n");

        const ToolResult result = f.RunOk(
            {QStringLiteral("backups"), QStringLiteral("restore"), QFileInfo(backup).fileName()});
        QVERIFY(isLink(f.File()));
        QCOMPARE(FileBytes(real), QByteArray("[General]\n; then\n"));
        QCOMPARE(modeText(real), QStringLiteral("640"));
        const QStringList made = reportedBackups(result);
        QCOMPARE(made.size(), 1);
        // The new backup holds the contents and mode of the file behind the link, and its name was
        // checked for nothing less than a real copy: a copied link would have led to the restored
        // text.
        QCOMPARE(FileBytes(made.first()), QByteArray("[General]\n; now\n"));
        QCOMPARE(modeText(made.first()), QStringLiteral("640"));
    }

    // A restore onto a path that is not a regular file is refused before
    // anything is read or made.
    void restoreOntoAFifoIsRefused()
    {
        ToolFixture f;
        // Opening a FIFO to read blocks until something opens it to write, so the tool has to look
        // at the type first; otherwise this run would hang until finish or RunTool gave up.
        QVERIFY(::mkfifo(QFile::encodeName(f.File()).constData(), 0600) == 0);
        const QString backup = f.Path(QStringLiteral("settings.ini.backup-20200101T000000.000Z"));
        write(backup, "[General]\n");
        const QStringList restore{QStringLiteral("backups"), QStringLiteral("restore"),
                                  QFileInfo(backup).fileName()};
        const ToolResult result = f.Run(restore);
        QVERIFY2(result.status == 1, Describe(restore, result));
        QVERIFY2(result.err.contains(QStringLiteral("FIFO")), qPrintable(result.err));
        QVERIFY(S_ISFIFO(statOf(f.File()).st_mode));
        // Only the planted backup is there: the refusal came before a backup of the current file
        // was attempted.
        QCOMPARE(backupFiles(f), QStringList{QFileInfo(backup).fileName()});
    }
};

// A main without a GUI application, so the tests run where there is no display.
QTEST_GUILESS_MAIN(tst_ToolBackups)
#include "tst_ToolBackups.moc"
