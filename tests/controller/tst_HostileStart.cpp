// The application starts on a settings file it cannot write: read-only, on
// a full disk, or locked by another process. It reads the older keys
// carried over and leaves a vanished sound file out, without throwing; once
// the fault is gone, its next save stores what it carried over.

#include "platform/QSettingsManager.h"
#include "stores/SettingsWrapper.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using Tavrel::App::QSettingsManager;

namespace {

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool changeMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace

class tst_HostileStart : public QObject
{
    Q_OBJECT

private slots:
    void start_readsTheCarriedOverValuesAndStoresThemOnceItCan_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read-only file") << QStringLiteral("read-only");
        QTest::newRow("full disk") << QStringLiteral("full disk");
        QTest::newRow("lock held by another process") << QStringLiteral("locked");
    }

    void start_readsTheCarriedOverValuesAndStoresThemOnceItCan()
    {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The application may run as "nobody" (below): the folder is its.
        QVERIFY(changeMode(dir.path(), 0777));
        const QString file = dir.filePath(QStringLiteral("lumora.ini"));
        const QString kept = dir.filePath(QStringLiteral("kept.wav"));
        const QString gone = dir.filePath(QStringLiteral("gone.wav"));
        QVERIFY(touch(kept));
        {
            // What an older version left: keys since replaced, and a sound
            // file the user deleted.
            QSettingsManager older(file);
            older.SetBool("use_directX_for_capturing", true);
            older.SetBool("record_keystrokes", true);
            older.SetBytes("custom_click_down_sound_list",
                           Tavrel::App::ByteArrayConverter<QStringList>()({gone, kept}));
        }

        QStringList arguments{file};
        QString program = QStringLiteral(HOSTILE_START_APP_PATH);
        std::unique_ptr<QLockFile> otherProcess;
        if (fault == QLatin1String("read-only")) {
            QVERIFY(changeMode(file, 0444));
            if (::geteuid() == 0) {
                // File permissions do not stop root.
                arguments =
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), program} +
                    arguments;
                program = QStringLiteral("setpriv");
            }
        } else if (fault == QLatin1String("full disk")) {
            // Less than any save of the file needs.
            arguments << QStringLiteral("--file-size-limit") << QStringLiteral("16");
        } else {
            // This test is the other process: the application's manager is
            // its own, in a process of its own.
            otherProcess = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
            QVERIFY(otherProcess->tryLock(0));
        }

        QProcess application;
        application.start(program, arguments);
        QVERIFY2(application.waitForStarted(10000), qPrintable(application.errorString()));
        QByteArray output;
        while (!output.contains("ready\n") && !output.contains("threw")) {
            if (!application.waitForReadyRead(20000)) {
                break;
            }
            output += application.readAllStandardOutput();
        }
        const QString before = QString::fromUtf8(output);
        QString logged = QString::fromUtf8(application.readAllStandardError());
        QVERIFY2(before.contains(QLatin1String("ready\n")), qPrintable(before + logged));
        QVERIFY2(before.contains(QLatin1String("method 1\n")), qPrintable(before));
        QVERIFY2(before.contains(QLatin1String("keystrokes 1\n")), qPrintable(before));

        // The fault clears.
        if (fault == QLatin1String("read-only")) {
            QVERIFY(changeMode(file, 0666));
        }
        otherProcess.reset();
        application.write("go\n");
        QVERIFY(application.waitForFinished(20000));
        const QString after = QString::fromUtf8(application.readAllStandardOutput());
        logged += QString::fromUtf8(application.readAllStandardError());
        QVERIFY2(application.exitStatus() == QProcess::NormalExit && application.exitCode() == 0,
                 qPrintable(after + logged));
        QVERIFY2(after.contains(QLatin1String("saved\n")), qPrintable(after));
        // The fault was real: the carry-over could not be saved at first.
        QVERIFY2(logged.contains(QLatin1String("\"video_capture_method\"")), qPrintable(logged));
        QSettingsManager stored(file);
        QCOMPARE(stored.GetInt("capture/stream_write_mode", 0), 2);

        QVERIFY2(before.contains(QStringLiteral("sounds %1\n").arg(kept)), qPrintable(before));
        QCOMPARE(stored.GetInt("video_capture_method", 0), 1);
        QCOMPARE(stored.GetBool("use_directX_for_capturing", true), false);
        QCOMPARE(stored.GetInt("type_record_keystrokes", 0), 1);
        QCOMPARE(stored.GetBool("record_keystrokes", true), false);
        QCOMPARE(Tavrel::App::ByteArrayConverter<QStringList>()(
                     stored.GetBytes("custom_click_down_sound_list", {})),
                 QStringList{kept});
    }
};

QTEST_GUILESS_MAIN(tst_HostileStart)
#include "tst_HostileStart.moc"
