// The tool's command line: help, version, the choice of the settings file,
// and usage errors that leave the file as it was.

#include "ToolProcess.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class tst_ToolCommandLine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString configHome() const { return dir.filePath(QStringLiteral("config")); }
    QString file() const { return dir.filePath(QStringLiteral("settings.ini")); }
    ToolResult run(const QStringList& arguments) const
    {
        return RunTool(arguments, ToolEnvironment(configHome()));
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void toolHelpListsCommandsAndTheDefaultFile()
    {
        const ToolResult result = run({QStringLiteral("--help")});
        QVERIFY2(result.status == 0, Describe({"--help"}, result));
        QVERIFY(result.out.contains(QStringLiteral("backups list")));
        QVERIFY(result.out.contains(QStringLiteral("LUMORA_SETTINGS_FILE")));
        QVERIFY(
            result.out.contains(QDir(configHome()).filePath(QStringLiteral("Lumora/Lumora.ini"))));
        QVERIFY(result.err.isEmpty());
    }

    void commandHelpShowsItsUsage()
    {
        const QStringList arguments{QStringLiteral("backups"), QStringLiteral("restore"),
                                    QStringLiteral("--help")};
        const ToolResult result = run(arguments);
        QVERIFY2(result.status == 0, Describe(arguments, result));
        QVERIFY(result.out.startsWith(QStringLiteral(
            "Usage: lumora-settings [--file PATH] [--json] backups restore NAME\n")));
        QVERIFY(!QFile::exists(file()));
    }

    void version()
    {
        const ToolResult result = run({QStringLiteral("--version")});
        QCOMPARE(result.status, 0);
        QVERIFY(result.out.startsWith(QStringLiteral("lumora-settings ")));
    }

    void theFileIsChosen_data()
    {
        QTest::addColumn<QString>("fromOption");
        QTest::addColumn<QString>("fromEnvironment");
        QTest::addColumn<QString>("expected");
        const QString a = dir.filePath(QStringLiteral("a.ini"));
        const QString b = dir.filePath(QStringLiteral("b.ini"));
        const QString user = QDir(configHome()).filePath(QStringLiteral("Lumora/Lumora.ini"));
        QTest::newRow("option over environment") << a << b << a;
        QTest::newRow("environment") << QString() << b << b;
        QTest::newRow("per-user file") << QString() << QString() << user;
    }

    void theFileIsChosen()
    {
        QFETCH(QString, fromOption);
        QFETCH(QString, fromEnvironment);
        QFETCH(QString, expected);
        QStringList arguments{QStringLiteral("--json"), QStringLiteral("backups"),
                              QStringLiteral("list")};
        if (!fromOption.isEmpty()) {
            arguments << QStringLiteral("--file") << fromOption;
        }
        QProcessEnvironment environment = ToolEnvironment(configHome());
        if (!fromEnvironment.isEmpty()) {
            environment.insert(QStringLiteral("LUMORA_SETTINGS_FILE"), fromEnvironment);
        }
        const ToolResult result = RunTool(arguments, environment);
        QVERIFY2(result.status == 0, Describe(arguments, result));
        const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(report.value(QStringLiteral("file")).toString(), expected);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("no command") << QStringList() << QStringLiteral("no command");
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("frobnicate")} << QStringLiteral("\"frobnicate\"");
        QTest::newRow("group without command")
            << QStringList{QStringLiteral("backups")} << QStringLiteral("list, restore");
        QTest::newRow("unknown command of a group")
            << QStringList{QStringLiteral("backups"), QStringLiteral("burn")}
            << QStringLiteral("\"backups burn\"");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("backups"), QStringLiteral("list"),
                           QStringLiteral("--bogus")}
            << QStringLiteral("bogus");
        QTest::newRow("extra argument")
            << QStringList{QStringLiteral("backups"), QStringLiteral("list"),
                           QStringLiteral("extra")}
            << QStringLiteral("\"extra\"");
        QTest::newRow("unknown backup")
            << QStringList{QStringLiteral("backups"), QStringLiteral("restore"),
                           QStringLiteral("nope")}
            << QStringLiteral("\"nope\"");
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const QByteArray before("[General]\nstream_write_mode=int:2\n");
        {
            QFile seed(file());
            QVERIFY(seed.open(QIODevice::WriteOnly));
            seed.write(before);
        }
        const ToolResult result = run(QStringList{QStringLiteral("--file"), file()} + arguments);
        QVERIFY2(result.status == 2, Describe(arguments, result));
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.count(QLatin1Char('\n')) == 1, qPrintable(result.err));
        QVERIFY2(result.err.contains(named), qPrintable(result.err));
        QCOMPARE(FileBytes(file()), before);
    }
};

QTEST_GUILESS_MAIN(tst_ToolCommandLine)
#include "tst_ToolCommandLine.moc"
