// The tool on paths that are not plain settings files: FIFOs, devices,
// folders, symbolic link loops, files it may not read, and export targets
// that are the settings file or its backups. Each is refused at once, with a
// reason, and nothing is changed.

#include "ToolProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

namespace {

/// Runs \a program, killed when it has not finished within ten seconds (a
/// read of a FIFO or of /dev/zero never ends by itself).
ToolResult RunBounded(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment)
{
    // There are three ways out: the program did not start, it ran too long, or it finished. The
    // first two explain themselves in err, so a failing test shows the cause.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted(30000)) {
        result.err = QStringLiteral("the tool did not start: ") + process.errorString();
        return result;
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        // The killed process is waited for, so that QProcess is not destroyed while its child
        // still runs.
        process.waitForFinished();
        result.err = QStringLiteral("the tool did not finish within 10 s");
        return result;
    }
    // The exit code means something only after a normal exit. A crash becomes -1, which cannot be
    // mistaken for the status 1 that the tests expect of a refusal.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

ToolResult RunOn(const ToolFixture& f, const QString& file, const QStringList& arguments)
{
    // --file goes before the command and may name a path outside the fixture, such as /dev/zero,
    // while the environment stays the fixture's.
    return RunBounded(QStringLiteral(LUMORA_SETTINGS_PATH),
                      QStringList{QStringLiteral("--file"), file} + arguments, f.Environment());
}

void write(const QString& path, const QByteArray& bytes)
{
    // The file is closed on return, before the tool runs. A failed check leaves this helper only,
    // not the calling test.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

/// The names in \a folder with their kinds and sizes, to see that nothing was
/// made, replaced or written there.
QStringList folderState(const QString& folder)
{
    QStringList state;
    // System brings in FIFOs, sockets, devices and broken links, which are what these tests put
    // there, and Hidden brings in dot files. Sorting by name makes two lists comparable.
    for (const QFileInfo& info : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        // lstat looks at a link itself and not at what it leads to, so a link replaced by a
        // regular file shows as a change.
        struct stat status;
        ::lstat(QFile::encodeName(info.filePath()).constData(), &status);
        // The mode is printed in octal with kind and permissions together: a 24-byte file with
        // mode 0644 gives "name 100644 24". Sizes of other kinds are written as 0, since the size
        // of a folder may change for reasons of its own.
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.fileName())
                     .arg(status.st_mode, 0, 8)
                     .arg(S_ISREG(status.st_mode) ? status.st_size : 0);
    }
    return state;
}

// A name in the form that the tool takes for a backup of settings.ini; restore is asked for it,
// and export must not write over it.
constexpr auto aBackupName = "settings.ini.backup-20260101T000000.000Z";

}  // namespace

class tst_ToolPaths : public QObject
{
    Q_OBJECT

    int socket = -1;

private slots:
    // Qt Test calls this after each row, also when a check returned early, so the socket is closed
    // even if the test fails halfway. That is why it is a member and not a local variable.
    void cleanup()
    {
        if (socket >= 0) {
            ::close(socket);
            socket = -1;
        }
    }

    void notRegularFileIsRefusedBeforeReading_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("arguments");
        // The commands cover reading, writing, repairing and restoring. With the five kinds below
        // they make 35 rows.
        const QVector<QStringList> commands{
            {QStringLiteral("get"), QStringLiteral("frame_rate")},
            {QStringLiteral("reset"), QStringLiteral("--all")},
            {QStringLiteral("reset"), QStringLiteral("video")},
            {QStringLiteral("check")},
            {QStringLiteral("check"), QStringLiteral("--fix")},
            {QStringLiteral("set"), QStringLiteral("frame_rate"), QStringLiteral("25")},
            {QStringLiteral("backups"), QStringLiteral("restore"),
             QString::fromLatin1(aBackupName)},
        };
        for (const QString& kind : {QStringLiteral("FIFO"), QStringLiteral("character device"),
                                    QStringLiteral("link to a device"), QStringLiteral("folder"),
                                    QStringLiteral("socket")}) {
            for (const QStringList& command : commands) {
                QTest::addRow("%s: %s", qPrintable(kind), qPrintable(command.join(' ')))
                    << kind << command;
            }
        }
    }

    void notRegularFileIsRefusedBeforeReading()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, arguments);
        ToolFixture f;
        QString path = f.Path(QStringLiteral("settings.ini"));
        // This holds for the folder row, which is the last branch below; the other branches
        // replace it.
        QString named = QStringLiteral("a folder");
        if (kind == QLatin1String("FIFO")) {
            // Opening a FIFO for reading blocks until someone writes to it, so a tool that opened
            // the path before checking its kind would hang until RunBounded kills it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            named = QStringLiteral("a FIFO");
        } else if (kind == QLatin1String("character device")) {
            // Reading this device never reaches an end. The path lies outside the fixture's
            // folder, which is why /dev is compared as well.
            path = QStringLiteral("/dev/zero");
            named = QStringLiteral("a character device");
        } else if (kind == QLatin1String("link to a device")) {
            // The link is followed: the message must name the device it leads to and not the link.
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
            named = QStringLiteral("a character device");
        } else if (kind == QLatin1String("socket")) {
            // The leading colons are needed, because the member named socket hides the system
            // call.
            socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(socket >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            // sun_path is a short fixed array. The strict comparison leaves room for the closing
            // zero, which the zeroed address already holds.
            QVERIFY(std::size_t(name.size()) < sizeof(address.sun_path));
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            // bind is what creates the socket file at the path; no listener is needed for the tool
            // to find it there.
            QCOMPARE(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            named = QStringLiteral("a socket");
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        // A backup the restore could take, beside the path.
        write(f.Path(QString::fromLatin1(aBackupName)), "[General]\nframe_rate=12\n");
        const QStringList before = folderState(f.Path(QString()));
        // A lock file, a backup or a temporary file made beside the device would show up as a new
        // entry here.
        const QStringList devBefore = folderState(QStringLiteral("/dev"));

        const ToolResult result = RunOn(f, path, arguments);
        QVERIFY2(result.status == 1, Describe(arguments, result));
        // One line on stderr names the path, its kind and the reason, and nothing else is
        // reported.
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(result.err.contains(path) && result.err.contains(named) &&
                     result.err.contains(QStringLiteral("not a regular file")),
                 Describe(arguments, result));
        QCOMPARE(folderState(f.Path(QString())), before);
        QCOMPARE(folderState(QStringLiteral("/dev")), devBefore);
    }

    void checkSaysWhyItCannotRead_data()
    {
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no permission") << true << QStringLiteral("Permission denied");
        QTest::newRow("link loop") << false << QStringLiteral("Too many levels of symbolic links");
    }

    void checkSaysWhyItCannotRead()
    {
        QFETCH(bool, asNobody);
        QFETCH(QString, reason);
        ToolFixture f;
        const QString path = f.File();
        QStringList arguments{QStringLiteral("--file"), path, QStringLiteral("check")};
        ToolResult result;
        if (asNobody) {
            // A file of root's that the user nobody may see but not read.
            write(path, "[General]\nframe_rate=25\n");
            // Others get no right to the file, so reading it as nobody fails with a permission
            // error.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
            // The folder stays open to others for listing and entering. Without that, nobody would
            // be stopped at the folder and the test would not reach the file's own permissions.
            QVERIFY(QFile::setPermissions(f.Path(QString()),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther));
            // setpriv changes the user and then runs the tool. Changing to another user takes
            // root's rights, so this row depends on the test running as root.
            result = RunBounded(
                QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"),
                            QStringLiteral(LUMORA_SETTINGS_PATH)} +
                    arguments,
                f.Environment());
        } else {
            // The two links lead to each other, settings.ini to other.ini and back, so resolving
            // either one never ends and the system gives up with an error. A link can be made
            // before its target exists.
            QVERIFY(QFile::link(f.Path(QStringLiteral("other.ini")), path));
            QVERIFY(QFile::link(path, f.Path(QStringLiteral("other.ini"))));
            result = RunBounded(QStringLiteral(LUMORA_SETTINGS_PATH), arguments, f.Environment());
        }
        QVERIFY2(result.status == 1, Describe(arguments, result));
        QVERIFY2(result.err.contains(path) && result.err.contains(reason),
                 Describe(arguments, result));
        // A file that could not be read must not be reported as one without problems.
        QVERIFY2(!result.out.contains(QStringLiteral("no problems")), Describe(arguments, result));
        // In the link loop row there is no file behind the path whose bytes could be compared.
        if (asNobody) {
            QCOMPARE(FileBytes(path), QByteArray("[General]\nframe_rate=25\n"));
        }
    }

    void exportOntoTheSettingsFileOrABackupIsRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("link");  // made first, leading to target, if given
        QTest::newRow("the file") << QStringLiteral("settings.ini") << QString();
        // The path is spelled differently but leads to the same file, so comparing the texts of
        // the two paths would miss it. The folder sub is made by the test, as the path passes
        // through it.
        QTest::newRow("the file by another path")
            << QStringLiteral("sub/../settings.ini") << QString();
        QTest::newRow("a link to the file")
            << QStringLiteral("link.json") << QStringLiteral("settings.ini");
        QTest::newRow("a backup") << QString::fromLatin1(aBackupName) << QString();
        QTest::newRow("a link to a backup")
            << QStringLiteral("link.json") << QString::fromLatin1(aBackupName);
        // No such file exists here, so the refusal has to come from the form of the name. The same
        // goes for the two rows below.
        QTest::newRow("a backup's name not yet taken")
            << QStringLiteral("settings.ini.backup-20270101T000000.000Z") << QString();
        QTest::newRow("a kept copy's name")
            << QStringLiteral("settings.ini.corrupt-20270101T000000Z") << QString();
        QTest::newRow("the lock file") << QStringLiteral("settings.ini.lock") << QString();
    }

    void exportOntoTheSettingsFileOrABackupIsRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, link);
        ToolFixture f;
        f.RunOk({QStringLiteral("set"), QStringLiteral("frame_rate"), QStringLiteral("25")});
        QVERIFY(QDir().mkpath(f.Path(QStringLiteral("sub"))));
        write(f.Path(QString::fromLatin1(aBackupName)), "[General]\nframe_rate=12\n");
        if (!link.isEmpty()) {
            // QFile::link takes the file to point to first and the name of the new link second. So
            // target, link.json, becomes a link to settings.ini or to the backup.
            QVERIFY(QFile::link(f.Path(link), f.Path(target)));
        }
        const QByteArray file = FileBytes(f.File());
        // The state is taken after the folder, the backup and the link are made, so that it
        // differs later only through what the tool did.
        const QStringList before = folderState(f.Path(QString()));

        const QStringList arguments{QStringLiteral("presets"), QStringLiteral("export"),
                                    f.Path(target)};
        const ToolResult result = f.Run(arguments);
        QVERIFY2(result.status == 1, Describe(arguments, result));
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        // The message names the path as the user gave it and the settings file it would have
        // harmed, which matters when the two look unrelated, as with a link.
        QVERIFY2(result.err.contains(f.Path(target)) && result.err.contains(f.File()),
                 Describe(arguments, result));
        QCOMPARE(FileBytes(f.File()), file);
        // folderState holds sizes and not contents, so the bytes of the file and of the backup are
        // compared separately.
        QCOMPARE(FileBytes(f.Path(QString::fromLatin1(aBackupName))),
                 QByteArray("[General]\nframe_rate=12\n"));
        QCOMPARE(folderState(f.Path(QString())), before);
    }

    void exportBesideTheSettingsFileIsWritten()
    {
        ToolFixture f;
        f.RunOk({QStringLiteral("set"), QStringLiteral("frame_rate"), QStringLiteral("25")});
        const QByteArray file = FileBytes(f.File());
        // Names that only begin like the file's are other files.
        for (const QString& name :
             {QStringLiteral("settings.ini.json"), QStringLiteral("settings.ini-backup.json")}) {
            f.RunOk({QStringLiteral("presets"), QStringLiteral("export"), f.Path(name)});
            QVERIFY(FileBytes(f.Path(name)).contains("lumora-capture-presets"));
        }
        QCOMPARE(FileBytes(f.File()), file);
    }
};

QTEST_GUILESS_MAIN(tst_ToolPaths)
#include "tst_ToolPaths.moc"
