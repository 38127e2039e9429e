// monitor, run as a separate process: it sees a set made by another process
// within 2 s, only for the keys it was given, and ends with exit 0 when
// terminated.

#include "ToolProcess.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

class tst_ToolMonitor : public QObject
{
    Q_OBJECT

private slots:
    void seesAnotherProcesssSet_thenEndsWhenTerminated_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }

    void seesAnotherProcesssSet_thenEndsWhenTerminated()
    {
        QFETCH(bool, json);
        ToolFixture f;
        f.RunOk({"set", "show_cursor", "false"});

        QProcess monitor;
        monitor.setProcessEnvironment(f.Environment());
        QStringList arguments{"--file", f.File()};
        if (json) {
            arguments << "--json";
        }
        monitor.start(QStringLiteral(LUMORA_SETTINGS_PATH), arguments << "monitor"
                                                                      << "frame_rate");
        QVERIFY(monitor.waitForStarted(30000));
        // It says so on stderr once its listener is in place.
        QByteArray err;
        QElapsedTimer waited;
        waited.start();
        while (!err.contains("monitoring") && waited.elapsed() < 30000 &&
               monitor.state() == QProcess::Running) {
            monitor.waitForReadyRead(100);
            err += monitor.readAllStandardError();
        }
        QVERIFY2(err.contains("monitoring"), err.constData());

        f.RunOk({"set", "show_cursor", "true"});  // not watched: no line
        f.RunOk({"set", "frame_rate", "42"});
        QByteArray out;
        QElapsedTimer seen;
        seen.start();
        while (!out.contains('\n') && seen.elapsed() < 2000) {
            monitor.waitForReadyRead(50);
            out += monitor.readAllStandardOutput();
        }
        if (json) {
            const QJsonObject line = QJsonDocument::fromJson(out).object();
            QCOMPARE(line.value("key").toString(), QString("frame_rate"));
            QCOMPARE(line.value("value").toDouble(), 42.0);
            QCOMPARE(line.value("text").toString(), QString("42"));
        } else {
            QCOMPARE(out, QByteArray("frame_rate 42\n"));
        }

        monitor.terminate();
        QVERIFY(monitor.waitForFinished(10000));
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 0);
        QCOMPARE(monitor.readAllStandardOutput(), QByteArray());
    }

    // Refused as every command refuses an unknown key, naming the closest.
    void unknownKey_isRefused()
    {
        ToolFixture f;
        const ToolResult result = f.Run({"monitor", "frame_rat"});
        QVERIFY2(result.status == 1 && result.err.contains("did you mean \"frame_rate\""),
                 Describe({"monitor", "frame_rat"}, result));
    }
};

QTEST_GUILESS_MAIN(tst_ToolMonitor)
#include "tst_ToolMonitor.moc"
