// Preset names with control characters, and the bounds of an import: names
// that hold escape sequences or line feeds are refused on import and save,
// and shown escaped where the stored lists (or other stored texts) already
// hold them, written by another program; an import over its bounds is
// refused whole.

#include "ToolProcess.h"
#include "ToolSeed.h"

#include "platform/QSettingsManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Tavrel::Lumora;

namespace {

// Opening with WriteOnly truncates, so a file already at the path is replaced. The QFile is local
// and closes on return, so the bytes are on disk before the tool is started to read them.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The modifier SELECT_REGION takes the place of a stored rectangle: a preset with neither is
// refused as not usable. The name is therefore the only part of this preset that can get it
// refused.
QJsonObject presetJson(const QString& name)
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("modifiers"), QJsonArray{QStringLiteral("SELECT_REGION")}},
                       {QStringLiteral("settings"),
                        QJsonObject{{QStringLiteral("mode"), QStringLiteral("IMAGE")}}}};
}

// Adds the format and version an import asks for. The order of the array matters to callers, since
// messages name a preset by its index, as in presets[1].
QByteArray document(const QJsonArray& presets)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), QStringLiteral("lumora-capture-presets")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("presets"), presets}})
        .toJson(QJsonDocument::Compact);
}

// A name another program stored: it recolours the terminal and, printed raw,
// begins a line that looks like a row of its own.
const QString plantedName =
    QStringLiteral("Evil\x1b[31m red\nimage  9    Fake  user  yes  SELECT_REGION\x07\u0085");

}  // namespace

// Each test runs the tool as a process of its own on the settings file of a fresh ToolFixture.
// Refusals are checked by exit status 1, the text on stderr and a byte comparison of the settings
// file before and after. Names the tool itself would refuse are planted through the controller or
// the settings manager instead, and then read back through the tool.
class tst_ToolPresetNames : public QObject
{
    Q_OBJECT

private slots:
    void controlCharactersInNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("escape sequence") << QStringLiteral("Red\x1b[31m") << QStringLiteral("\\e");
        QTest::newRow("line feed") << QStringLiteral("two\nlines") << QStringLiteral("\\n");
        QTest::newRow("bell") << QStringLiteral("ring\x07") << QStringLiteral("\\x07");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("\\t");
        QTest::newRow("delete") << QStringLiteral("del\x7f") << QStringLiteral("\\x7f");
        QTest::newRow("C1 next line")
            << QStringLiteral("next\u0085line") << QStringLiteral("\\u0085");
        // U+009B is the single character form of ESC [, so a check for 0x1b alone would let it
        // through.
        QTest::newRow("C1 CSI") << QStringLiteral("csi\u009b31m") << QStringLiteral("\\u009b");
    }

    void controlCharactersInNamesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        ToolFixture f;
        // Makes the tool write a settings file first, so that the byte comparisons below have
        // contents to compare.
        f.RunOk({QStringLiteral("set"), QStringLiteral("frame_rate"), QStringLiteral("25")});
        const QByteArray before = FileBytes(f.File());

        const QString path = f.Path(QStringLiteral("import.json"));
        // The valid preset comes first. It must not be added either, and the message has to count
        // from 0 and name the second entry as presets[1].
        write(path, document({presetJson(QStringLiteral("Fine")), presetJson(name)}));
        const QStringList import{QStringLiteral("presets"), QStringLiteral("import"), path};
        ToolResult result = f.Run(import);
        QVERIFY2(result.status == 1, Describe(import, result));
        // The escaped form must be there and the raw name must not: a message that quoted the name
        // as it came would pass the control characters on to the terminal.
        QVERIFY2(result.err.contains(QStringLiteral("presets[1].name")) &&
                     result.err.contains(shown) && !result.err.contains(name),
                 Describe(import, result));
        QCOMPARE(FileBytes(f.File()), before);

        const QStringList save{
            QStringLiteral("presets"), QStringLiteral("save"),  name,
            QStringLiteral("--mode"),  QStringLiteral("image"), QStringLiteral("--fullscreen")};
        result = f.Run(save);
        QVERIFY2(result.status == 1, Describe(save, result));
        // One line feed means one line of message. In the "line feed" row a name printed raw would
        // make it two.
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(result.err.contains(shown) && !result.err.contains(name), Describe(save, result));
        QCOMPARE(FileBytes(f.File()), before);
    }

    void storedControlCharactersAreShownEscaped()
    {
        ToolFixture f;
        // The controller stores the name directly, because "presets save" refuses it.
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            auto preset = std::make_shared<CapturePreset>(plantedName);
            preset->settings.mode = CaptureMode::IMAGE;
            preset->modifiers = CapturePreset::SELECT_REGION;
            controller.GetCapturePresetManager()->AddCapturePreset(preset);
        });
        // The backslashes are doubled, so this is the visible text: the planted name with its four
        // control characters, 0x1b, line feed, 0x07 and U+0085, each replaced by an escape.
        const QString escaped = QStringLiteral(
            "Evil\\e[31m red\\nimage  9    Fake  user  yes  SELECT_REGION\\x07\\u0085");

        // JSON stays exact, and tells the position.
        const QJsonArray listed =
            QJsonDocument::fromJson(f.RunOk({QStringLiteral("--json"), QStringLiteral("presets"),
                                             QStringLiteral("list"), QStringLiteral("image")})
                                        .out.toUtf8())
                .object()
                .value(QStringLiteral("presets"))
                .toArray();
        // Stays -1 when no entry matches, which the check after the loop turns into a failure.
        int position = -1;
        for (const QJsonValue& entry : listed) {
            // Comparing with the raw name also proves that the JSON output gives the name back
            // unchanged once parsed.
            if (entry.toObject().value(QStringLiteral("name")).toString() == plantedName) {
                position = entry.toObject().value(QStringLiteral("position")).toInt();
            }
        }
        QVERIFY(position >= 0);

        // The table holds the list's rows and its header, no more.
        const ToolResult table =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("list"), QStringLiteral("image")});
        // One line for the header and one for each entry: 5 entries make 6 line feeds. A raw line
        // feed in the planted name would add another.
        QCOMPARE(table.out.count(QLatin1Char('\n')), listed.size() + 1);

        // The position was read once, so it has to stay valid for every command that uses it. That
        // is why the removal stands at the end.
        const QVector<QStringList> commands{
            {QStringLiteral("presets"), QStringLiteral("list"), QStringLiteral("image")},
            {QStringLiteral("presets"), QStringLiteral("show"), QString::number(position),
             QStringLiteral("--mode"), QStringLiteral("image")},
            {QStringLiteral("presets"), QStringLiteral("mark-last"), QString::number(position),
             QStringLiteral("--mode"), QStringLiteral("image")},
            // Last: it removes the preset.
            {QStringLiteral("presets"), QStringLiteral("remove"), QString::number(position),
             QStringLiteral("--mode"), QStringLiteral("image")},
        };
        for (const QStringList& command : commands) {
            const ToolResult result = f.Run(command);
            // Both streams are joined, so the name is checked wherever a command prints it.
            const QString printed = result.out + result.err;
            QVERIFY2(printed.contains(escaped), Describe(command, result));
            // The line feed is not in this list because ordinary output contains it. The check
            // after the loop looks for the forged row instead.
            for (const QChar raw : {QChar(0x1b), QChar(0x07), QChar(0x85)}) {
                QVERIFY2(!printed.contains(raw), Describe(command, result));
            }
            QVERIFY2(!printed.contains(QStringLiteral("\nimage  9")), Describe(command, result));
        }
    }

    void storedControlCharactersInValuesAreShownEscaped()
    {
        ToolFixture f;
        // Puts the value into the settings file without the tool. The manager is a temporary and
        // is destroyed at the end of this statement, before the tool starts.
        Tavrel::App::QSettingsManager(f.File()).SetString("web_camera_device_uid",
                                                          "cam\x1b[31m\nfake");
        const ToolResult text =
            f.RunOk({QStringLiteral("get"), QStringLiteral("web_camera_device_uid")});
        // The whole output is compared: the line feed inside the value is escaped, and the one
        // real line feed ends the line.
        QCOMPARE(text.out, QStringLiteral("cam\\e[31m\\nfake\n"));
        const ToolResult json = f.RunOk({QStringLiteral("--json"), QStringLiteral("get"),
                                         QStringLiteral("web_camera_device_uid")});
        // JSON has its own escaping, so the parsed value must equal the stored one, control
        // characters included.
        QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).object().value("value").toString(),
                 QStringLiteral("cam\x1b[31m\nfake"));
        const ToolResult table =
            f.RunOk({QStringLiteral("list-keys"), QStringLiteral("web_camera")});
        QVERIFY2(table.out.contains(QStringLiteral("cam\\e[31m\\nfake")) &&
                     !table.out.contains(QChar(0x1b)),
                 qPrintable(table.out));
    }

    void importOverItsBoundsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("bound");
        QJsonArray many;
        // The names P0 to P9999 are all different. The 10000 presets alone would just fit the
        // bound, and those already in the image list take it over.
        for (int i = 0; i < 10000; ++i) {
            many.append(presetJson(QStringLiteral("P%1").arg(i)));
        }
        // The image list holds its standard presets already.
        QTest::newRow("presets in a list") << document(many) << QStringLiteral("at most 10000");
        QByteArray huge = document({presetJson(QStringLiteral("Fine"))});
        // Pads a valid document with spaces to 67108865 bytes, one more than 64 MiB. JSON allows
        // trailing white space, so the size is the only reason left to refuse it.
        huge.append(QByteArray((64 << 20) + 1 - huge.size(), ' '));
        QTest::newRow("bytes") << huge << QStringLiteral("larger than 64 MiB");
    }

    void importOverItsBoundsIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, bound);
        ToolFixture f;
        f.RunOk({QStringLiteral("set"), QStringLiteral("frame_rate"), QStringLiteral("25")});
        const QByteArray before = FileBytes(f.File());
        const QString path = f.Path(QStringLiteral("import.json"));
        write(path, bytes);
        const QStringList import{QStringLiteral("presets"), QStringLiteral("import"), path};
        const ToolResult result = f.Run(import);
        QVERIFY2(result.status == 1, Describe(import, result));
        // The message must name both the bound that was passed and the file that passed it.
        QVERIFY2(result.err.contains(bound) && result.err.contains(path), Describe(import, result));
        QCOMPARE(FileBytes(f.File()), before);
    }

    void importHelpStatesTheBounds()
    {
        // The temporary fixture lives until the end of this full expression, so it outlasts the
        // run that uses its environment.
        const ToolResult help =
            RunTool({QStringLiteral("presets"), QStringLiteral("import"), QStringLiteral("--help")},
                    ToolFixture().Environment());
        QCOMPARE(help.status, 0);
        // Turns each run of white space into one space, so a bound is found even where the help
        // text wraps between "64" and "MiB".
        const QString text = help.out.simplified();
        QVERIFY2(text.contains(QStringLiteral("64 MiB")) && text.contains(QStringLiteral("10000")),
                 qPrintable(help.out));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ToolPresetNames)
#include "tst_ToolPresetNames.moc"
