// Backups beside the settings file: made before an import or a restore, at
// most ten kept, listed and restored.

#include "ToolProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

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

QStringList listedBackups(const ToolFixture& f)
{
    const ToolResult result =
        f.RunOk({QStringLiteral("--json"), QStringLiteral("backups"), QStringLiteral("list")});
    QStringList names;
    const QJsonArray backups =
        QJsonDocument::fromJson(result.out.toUtf8()).object().value("backups").toArray();
    for (const QJsonValue& backup : backups) {
        names << backup.toObject().value(QStringLiteral("name")).toString();
    }
    return names;
}

}  // namespace

class tst_ToolBackups : public QObject
{
    Q_OBJECT

private slots:
    void atMostTenAreKeptOldestRemovedFirst()
    {
        ToolFixture f;
        QVector<QByteArray> states;
        QStringList made;
        for (int i = 0; i < 13; ++i) {
            const QString document = f.Path(QStringLiteral("in%1.json").arg(i));
            write(document, onePreset(QStringLiteral("P%1").arg(i)));
            states << FileBytes(f.File());
            const ToolResult result =
                f.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document});
            if (i == 0) {
                // Nothing to keep before the file exists.
                QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
                continue;
            }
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
        QCOMPARE(text.out.count(QLatin1Char('\n')), 11);
        QVERIFY(text.out.contains(listed.first()));
    }

    void restoreKeepsTheFileItReplaces()
    {
        ToolFixture f;
        write(f.File(), "[General]\nstream_write_mode=1\n");
        const QString document = f.Path(QStringLiteral("in.json"));
        write(document, onePreset(QStringLiteral("Mine")));
        f.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document});
        const QString first = listedBackups(f).value(0);
        QCOMPARE(FileBytes(f.Path(first)), QByteArray("[General]\nstream_write_mode=1\n"));
        const QByteArray imported = FileBytes(f.File());

        const ToolResult result =
            f.RunOk({QStringLiteral("backups"), QStringLiteral("restore"), first});
        QVERIFY(result.out.contains(QStringLiteral("restored")));
        QCOMPARE(FileBytes(f.File()), QByteArray("[General]\nstream_write_mode=1\n"));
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
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(QStringLiteral("backups: none")), qPrintable(result.err));
        QCOMPARE(FileBytes(f.File()), QByteArray("[General]\nstream_write_mode=1\n"));
        QVERIFY(listedBackups(f).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ToolBackups)
#include "tst_ToolBackups.moc"
