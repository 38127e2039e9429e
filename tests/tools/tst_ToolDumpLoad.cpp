// dump and load, run as a separate process on temporary files: a dump loaded
// into an empty file dumps the same bytes; a document with anything refused
// leaves the file byte for byte as it was; --dry-run changes nothing.

#include "ToolProcess.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Round-trips settings through dump and load and checks that a refused or dry-run load leaves no
// trace. A test first moves a ToolFixture's file away from its defaults with seedChanged, so that
// a value lost by dump or overwritten by load shows in the comparisons. The documents are either a
// real dump or JSON text built by hand, put on disk by write and handed to load by path. Verdicts
// rest on the tool's output, on the bytes of the settings file taken before and after, and on the
// backup files that backupsOf finds beside it.
void write(const QString& path, const QByteArray& bytes)
{
    // The file closes when this function returns, so the bytes are on disk before the tool is
    // started. QVERIFY and QCOMPARE return from this helper alone; the calling test goes on after
    // a failure here.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QJsonObject parsed(const QString& text)
{
    // Text that is not JSON gives an empty object, so later lookups compare as empty strings and
    // fail the test there.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QStringList backupsOf(const ToolFixture& f)
{
    // An empty name makes Path give the fixture's folder itself, where the backups lie beside
    // settings.ini.
    return QDir(f.Path(QString())).entryList({QStringLiteral("settings.ini.backup-*")});
}

/// A file with settings away from their defaults and a user preset.
void seedChanged(const ToolFixture& f)
{
    // The defaults of the first two are 30 and H264, so these are real changes;
    // dumpChanged_holdsOnlyTheChangedSettings expects exactly the three keys set here.
    f.RunOk({"set", "frame_rate", "42"});
    f.RunOk({"set", "video_codec_id", "MJPEG"});
    f.RunOk({"set", "highlight_cursor_color", "#80112233"});
    f.RunOk({"presets", "save", "Mine", "--mode", "movie", "--fullscreen"});
}

}  // namespace

class tst_ToolDumpLoad : public QObject
{
    Q_OBJECT

private slots:
    void dumpLoadedIntoAnEmptyFile_dumpsTheSameBytes()
    {
        ToolFixture from;
        seedChanged(from);
        const ToolResult first = from.RunOk({"dump"});
        const QJsonObject document = parsed(first.out);
        QCOMPARE(document.value("format").toString(), QString("lumora-settings"));
        QCOMPARE(document.value("settings").toObject().value("frame_rate").toString(),
                 QString("42"));
        // A saved user preset follows the standard ones, so Mine must be the last entry of the
        // movie list.
        const QJsonArray movie = document.value("presets").toObject().value("movie").toArray();
        QCOMPARE(movie.last().toObject().value("name").toString(), QString("Mine"));
        const QString dumped = from.Path("dump.json");
        write(dumped, first.out.toUtf8());

        // Nothing is set in this second fixture, so load starts from the defaults and must report
        // frame_rate going from 30 to 42.
        ToolFixture to;
        const ToolResult loaded = to.RunOk({"load", dumped});
        QVERIFY2(loaded.out.contains("frame_rate: 30 -> 42"), qPrintable(loaded.out));
        QCOMPARE(to.RunOk({"dump"}).out, first.out);

        // Loaded again, it changes nothing and keeps no backup.
        const QByteArray before = FileBytes(to.File());
        const ToolResult again = to.RunOk({"load", dumped});
        QVERIFY2(again.out.contains("0 settings and 0 preset lists changed"),
                 qPrintable(again.out));
        QCOMPARE(FileBytes(to.File()), before);
        // This covers both loads: the first one, into a fixture without a settings file, must not
        // leave a backup either.
        QVERIFY(backupsOf(to).isEmpty());
    }

    void dumpChanged_holdsOnlyTheChangedSettings()
    {
        ToolFixture f;
        seedChanged(f);
        const QJsonObject settings =
            parsed(f.RunOk({"dump", "--changed"}).out).value("settings").toObject();
        // QJsonObject keeps its keys sorted, so the expected list is alphabetical and not in the
        // order of the set calls.
        QCOMPARE(settings.keys(),
                 (QStringList{"frame_rate", "highlight_cursor_color", "video_codec_id"}));
    }

    void badDocument_leavesTheFileByteIdentical_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("names");
        // The head ends after a comma, so a row appends one more member and the brace that closes
        // the whole document.
        const QByteArray head = "{\"format\": \"lumora-settings\", \"version\": 1, ";
        // The first three presets of a list are its standard ones.
        QByteArray standardThree;
        for (const char* name : {"A", "B", "C"}) {
            // Each entry ends in a comma, ready for a fourth one. That fourth entry has index 3,
            // which is why the row below expects presets.movie[3].
            standardThree +=
                QByteArray("{\"name\": \"") + name + "\", \"settings\": {\"mode\": \"MOVIE\"}}, ";
        }
        // show_cursor is acceptable here and only frame_rate is not, so the row also shows that
        // the good half is not stored alone.
        QTest::newRow("value set refuses")
            << head + "\"settings\": {\"frame_rate\": \"fast\", \"show_cursor\": \"false\"}}"
            << "settings.frame_rate: ";
        QTest::newRow("unknown key") << head + "\"settings\": {\"frame_rat\": \"25\"}}"
                                     << "settings.frame_rat: unknown key";
        // The 25 is a JSON number; a document holds values as text, as dump writes them.
        QTest::newRow("not a text") << head + "\"settings\": {\"frame_rate\": 25}}"
                                    << "settings.frame_rate: not a text";
        QTest::newRow("preset of the other mode")
            << head +
                   "\"presets\": {\"image\": [{\"name\": \"X\", \"settings\": {\"mode\": "
                   "\"MOVIE\"}}]}}"
            << "presets.image[0].settings.mode";
        QTest::newRow("user preset value set refuses")
            << head + "\"presets\": {\"movie\": [" + standardThree +
                   "{\"name\": \"X\", \"modifiers\": [\"SELECT_REGION\"], \"settings\": "
                   "{\"mode\": \"MOVIE\", \"video\": {\"frameRate\": \"inf\"}}}]}}"
            << "presets.movie[3].settings.video.frameRate: inf is refused, as \"set "
               "frame_rate\" refuses it";
        QTest::newRow("unknown list") << head + "\"presets\": {\"audio\": []}}"
                                      << "presets.audio: unknown list";
        QTest::newRow("other format") << QByteArray("{\"format\": \"lumora-capture-presets\"}")
                                      << "is not a settings document";
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "is not JSON";
    }

    void badDocument_leavesTheFileByteIdentical()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, names);
        ToolFixture f;
        seedChanged(f);
        const QByteArray before = FileBytes(f.File());
        const QString path = f.Path("bad.json");
        write(path, document);

        const QStringList arguments{"load", path};
        const ToolResult result = f.Run(arguments);
        QVERIFY2(result.status == 1 && result.err.contains(names), Describe(arguments, result));
        QCOMPARE(FileBytes(f.File()), before);
        QVERIFY(backupsOf(f).isEmpty());
    }

    void dryRun_changesNothing_thenTheLoadBacksUpFirst()
    {
        ToolFixture f;
        seedChanged(f);
        const QByteArray before = FileBytes(f.File());
        const QString path = f.Path("part.json");
        // A document without presets leaves the lists as they are.
        write(path,
              "{\"format\": \"lumora-settings\", \"version\": 1, \"settings\": "
              "{\"frame_rate\": \"25\", \"video_codec_id\": \"MJPEG\"}}");

        // The document names two settings, but video_codec_id is already MJPEG, so one change is
        // counted: frame_rate from 42 to 25.
        const ToolResult dry = f.RunOk({"load", path, "--dry-run"});
        QCOMPARE(dry.out, "frame_rate: 42 -> 25\nwould load " + path +
                              ": 1 settings and 0 preset lists changed; nothing was changed\n");
        QCOMPARE(FileBytes(f.File()), before);
        QVERIFY(backupsOf(f).isEmpty());

        const QJsonObject loaded = parsed(f.RunOk({"--json", "load", path}).out);
        QCOMPARE(loaded.value("settings").toArray().size(), 1);
        // The backup holds the bytes from before the load, which shows it was taken before the
        // file was written.
        QCOMPARE(FileBytes(loaded.value("backup").toString()), before);
        QCOMPARE(f.RunOk({"get", "frame_rate"}).out, QString("25\n"));
        QCOMPARE(f.RunOk({"presets", "list", "movie"}).out.count("Mine"), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ToolDumpLoad)
#include "tst_ToolDumpLoad.moc"
