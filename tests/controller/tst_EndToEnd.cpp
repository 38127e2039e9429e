#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Uses the library the way the application does, across restarts: one
// process edits settings and presets and quits, a new process on the same
// settings file must find everything as it was left.
class tst_EndToEnd : public QObject
{
    Q_OBJECT

private:
    // Runs the application; `unprivileged` runs it as user "nobody" when the
    // test runs as root, whom file permissions do not stop.
    static QString run(const QString& file, const QString& mode, bool unprivileged = false)
    {
        QProcess process;
        if (unprivileged && ::geteuid() == 0) {
            process.start(
                QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral(E2E_APP_PATH), file, mode});
        } else {
            process.start(QStringLiteral(E2E_APP_PATH), {file, mode});
        }
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning() << "e2e_app" << mode << "failed:" << process.readAllStandardError();
            return QString();
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private slots:
    void restart_findsEverythingAsItWasLeft()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("lumora.ini"));
        const QString fresh = run(dir.filePath(QStringLiteral("untouched.ini")), "dump");

        const QString edited = run(file, QStringLiteral("edit"));
        const QString restarted = run(file, QStringLiteral("dump"));

        QVERIFY(!edited.isEmpty());
        QCOMPARE(restarted, edited);
        QVERIFY(edited != fresh);
        QVERIFY2(restarted.contains(QStringLiteral("preset 2 4 My burst \u2013 5 shots 4 ")),
                 qPrintable(restarted));
        QVERIFY(restarted.contains(QStringLiteral("preset 1 0 Repeat last recording 34 ")));
        QVERIFY(restarted.contains(QStringLiteral("audio devices mic-1|mic \u00fc\n")));
        QVERIFY(restarted.contains(QStringLiteral("stream write mode 3\n")));
        QVERIFY(restarted.contains(QStringLiteral("screen 1920,0 2560x1440\n")));
        QVERIFY(restarted.contains(QStringLiteral("valid 1\n")));
    }

    void readOnlySettingsFile_applicationStillStarts()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fresh = run(dir.filePath(QStringLiteral("untouched.ini")), "dump");
        // Nothing stored yet, so the preset manager wants to store its lists.
        const QString file = dir.filePath(QStringLiteral("lumora.ini"));
        const QByteArray content = "[General]\nunrelated=int:1\n";
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

        const QString started = run(file, QStringLiteral("dump"), true);

        QVERIFY(!fresh.isEmpty());
        QCOMPARE(started, fresh);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), content);
    }
};

QTEST_GUILESS_MAIN(tst_EndToEnd)
#include "tst_EndToEnd.moc"
