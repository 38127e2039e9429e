// show and the presets commands, run as a separate process: what they print,
// what they change in the settings file, and what they refuse.

#include "ToolProcess.h"
#include "ToolSeed.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <unistd.h>

using namespace Tavrel::Lumora;

namespace {

// Parses the tool's standard output as one JSON object. QFAIL would expand to a plain return,
// which does not compile in a function that returns a value, so qFail is called directly. It
// records the failure but does not stop the caller. After a parse error the document is null and
// the result an empty object, so look-ups in it give undefined values.
QJsonObject jsonOf(const ToolResult& result)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        QTest::qFail(qPrintable(QStringLiteral("not JSON: ") + error.errorString() +
                                QStringLiteral("\n") + result.out),
                     __FILE__, __LINE__);
    }
    return document.object();
}

// Replaces the content of the file at path. The QFile closes when it goes out of scope, so the
// bytes are written out before the caller starts the tool. A failed check leaves only this helper;
// the test is marked as failed but runs on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// Each test builds its own ToolFixture, so no test sees presets saved by another. The usual path
// is: prepare the settings file with SeedSettings or a "presets save" run, copy its bytes, run the
// tool, then compare output and bytes. Where the stored result matters, SeedSettings opens the
// file once more, this time to read it through the application's own controller. A slot ending in
// _data supplies the rows for the slot of the same name without the suffix.
class tst_ToolPresets : public QObject
{
    Q_OBJECT

private slots:
    // A number is a position, anything else a name: exact first, then in
    // any case; --name takes a number as a name.
    void addressing_data()
    {
        // The address is put between the command and --mode, so it may hold an option such as
        // --name as well as the position or name. What found means depends on status: with 0 it is
        // the preset name the JSON must report, with 1 a part of the error text.
        QTest::addColumn<QStringList>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("found");
        // The movie list starts with three standard presets at 0 to 2, and addressing() saves
        // "Whole", "2024" and "whole" after them. They get positions 3, 4 and 5, so 4 finds
        // "2024".
        QTest::newRow("position") << QStringList{QStringLiteral("4")} << 0
                                  << QStringLiteral("2024");
        // "Whole" and "whole" differ only in case. An exact match has to win before case is
        // ignored, or neither could be addressed by name.
        QTest::newRow("exact name beside one in another case")
            << QStringList{QStringLiteral("Whole")} << 0 << QStringLiteral("Whole");
        QTest::newRow("other exact name")
            << QStringList{QStringLiteral("whole")} << 0 << QStringLiteral("whole");
        QTest::newRow("name in another case")
            << QStringList{QStringLiteral("record REGION")} << 0 << QStringLiteral("Record region");
        QTest::newRow("number as a name")
            << QStringList{QStringLiteral("2024"), QStringLiteral("--name")} << 0
            << QStringLiteral("2024");
        // A preset has this very name, yet without --name the digits are read as a position. The
        // list ends at 5, so the command is refused and the message points to --name.
        QTest::newRow("a number is a position")
            << QStringList{QStringLiteral("2024")} << 1
            << QStringLiteral(
                   "no preset at position 2024 of MOVIE; positions: 0 to 5 (--name "
                   "takes \"2024\" as a name)");
        // No preset is spelled "WHOLE", and ignoring case gives two matches. The tool must not
        // pick one, since update and remove would then change a preset the user did not mean.
        QTest::newRow("ambiguous name")
            << QStringList{QStringLiteral("WHOLE")} << 1
            << QStringLiteral(
                   "the preset name \"WHOLE\" is ambiguous in MOVIE: \"Whole\" "
                   "(position 3), \"whole\" (position 5)");
        QTest::newRow("unknown name")
            << QStringList{QStringLiteral("Wole")} << 1
            << QStringLiteral(
                   "no preset named \"Wole\" in MOVIE; the closest: \"Whole\" "
                   "(position 3), \"whole\" (position 5)");
        // With no similar name to offer, the message names the command that lists them instead.
        QTest::newRow("unknown name, nothing close")
            << QStringList{QStringLiteral("Zebra crossing")} << 1
            << QStringLiteral("\"presets list movie\" shows the names");
    }

    // Runs four commands with the same address to show that they resolve it alike. They share one
    // fixture, so their order matters: remove comes last because the preset is gone afterwards.
    void addressing()
    {
        QFETCH(QStringList, address);
        QFETCH(int, status);
        QFETCH(QString, found);
        ToolFixture f;
        // The order of saving fixes the positions that the rows and their messages rely on.
        for (const QString& name :
             {QStringLiteral("Whole"), QStringLiteral("2024"), QStringLiteral("whole")}) {
            f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), name,
                     QStringLiteral("--mode"), QStringLiteral("movie"),
                     QStringLiteral("--fullscreen")});
        }
        // Used for the refused rows only, where the file has to stay the same after each of the
        // four commands.
        const QByteArray before = FileBytes(f.File());
        for (const QString& command : {QStringLiteral("show"), QStringLiteral("mark-last"),
                                       QStringLiteral("update"), QStringLiteral("remove")}) {
            // --mode follows the address because every row is about the movie list.
            const QStringList arguments =
                QStringList{QStringLiteral("--json"), QStringLiteral("presets"), command} +
                address + QStringList{QStringLiteral("--mode"), QStringLiteral("movie")};
            const ToolResult result = f.Run(arguments);
            QVERIFY2(result.status == status, Describe(arguments, result));
            if (status != 0) {
                QVERIFY2(result.err.contains(found), qPrintable(result.err));
                QCOMPARE(FileBytes(f.File()), before);
                continue;
            }
            const QJsonObject json = jsonOf(result);
            // Each command reports the preset under a key of its own. The value is the stored
            // name, so it shows which preset was found even when the address was a position or in
            // another case.
            const QString key = command == QLatin1String("show")        ? QStringLiteral("name")
                                : command == QLatin1String("mark-last") ? QStringLiteral("marked")
                                : command == QLatin1String("update")    ? QStringLiteral("updated")
                                                                        : QStringLiteral("removed");
            QCOMPARE(json.value(key).toString(), found);
            if (command == QLatin1String("update")) {
                // The presets were saved from these settings.
                QCOMPARE(json.value(QStringLiteral("changed")).toBool(), false);
            }
            // The break comes in the first pass, so this row checks show alone.
            if (found == QLatin1String("Record region")) {
                break;  // a standard preset, which update and remove refuse
            }
        }
    }

    // The preset is renamed between two checks of its position: the message must say 4, and the
    // stored list must still have it at 4 with its area and modifiers.
    void renameKeepsThePresetInItsPlace()
    {
        ToolFixture f;
        // Save takes the area from the current settings, so this rectangle becomes part of the
        // preset and can be looked for after the rename.
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            controller.GetVideoSettings()->SetUserCaptureSelectedArea(QRect(0, 0, 800, 600));
        });
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Draft"),
                 QStringLiteral("--mode"), QStringLiteral("image"), QStringLiteral("--region")});
        // A second preset behind the first makes a move visible. If rename removed the preset and
        // added it again at the end, "After" would slip to 4 and the renamed one would be at 5.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("After"),
                 QStringLiteral("--mode"), QStringLiteral("image")});
        // The address is "draft" in lower case, while the message must quote the stored name
        // "Draft". The accented letters check that a name outside ASCII passes through the
        // arguments, the output and the file.
        const ToolResult renamed =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("rename"), QStringLiteral("draft"),
                     QStringLiteral("Final \u00e9t\u00e9"), QStringLiteral("--mode"),
                     QStringLiteral("image")});
        QCOMPARE(renamed.out,
                 QStringLiteral("renamed IMAGE preset 4, \"Draft\", to \"Final \u00e9t\u00e9\"\n"));

        // Reads the list back through the controller. A failed QCOMPARE in here returns from the
        // lambda only, so it keeps the later checks from indexing a list that is too short.
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            const auto presets =
                controller.GetCapturePresetManager()->GetAllCapturePresets(CaptureMode::IMAGE);
            // Four standard image presets and the two saved here; the rename added none.
            QCOMPARE(presets.size(), 6);
            QCOMPARE(presets[4]->name, QStringLiteral("Final \u00e9t\u00e9"));
            QCOMPARE(presets[4]->modifiers, CapturePreset::SELECT_REGION);
            QCOMPARE(presets[4]->settings.area.rect, QRect(0, 0, 800, 600));
            QCOMPARE(presets[5]->name, QStringLiteral("After"));
        });
    }

    // Goes through three updates of one preset: one that changes it, one with nothing to change,
    // and one refused because the current settings are unusable. Each starts from the file the
    // step before it left.
    void updateTakesTheCurrentSettingsAndKeepsNameAndModifiers()
    {
        ToolFixture f;
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            controller.GetVideoSettings()->SetUserCaptureSelectedArea(QRect(0, 0, 800, 600));
            controller.GetVideoSettings()->SetFrameRate(24.0);
        });
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Film"),
                 QStringLiteral("--mode"), QStringLiteral("movie"), QStringLiteral("--region")});
        // The frame rate is now the one setting in which the preset (24) and the current settings
        // (50) differ, so the update has something to store.
        f.RunOk({QStringLiteral("set"), QStringLiteral("frame_rate"), QStringLiteral("50")});
        // Copied after the set command, which changes the file itself. Taken earlier, the copy
        // would differ even if update wrote nothing.
        const QByteArray before = FileBytes(f.File());

        const ToolResult updated =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("update"), QStringLiteral("Film"),
                     QStringLiteral("--mode"), QStringLiteral("movie")});
        QCOMPARE(updated.out,
                 QStringLiteral("updated MOVIE preset 3, \"Film\", with the current settings\n"));
        QVERIFY(FileBytes(f.File()) != before);
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            const auto presets =
                controller.GetCapturePresetManager()->GetAllCapturePresets(CaptureMode::MOVIE);
            // Three standard presets and "Film". A count of 5 would mean that update had added a
            // preset instead of replacing the one at 3.
            QCOMPARE(presets.size(), 4);
            QCOMPARE(presets[3]->name, QStringLiteral("Film"));
            // The update was run without --region, so this modifier can only have come from the
            // preset as it was saved.
            QCOMPARE(presets[3]->modifiers, CapturePreset::SELECT_REGION);
            QCOMPARE(presets[3]->settings.video.frameRate, 50.0);
            QCOMPARE(presets[3]->settings.mode, CaptureMode::MOVIE);
        });

        // Once more: nothing to change, nothing written.
        const QByteArray after = FileBytes(f.File());
        // Addressed by position this time; 3 is still "Film" because update left it in its place.
        const ToolResult again =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("update"), QStringLiteral("3"),
                     QStringLiteral("--mode"), QStringLiteral("movie")});
        QVERIFY2(again.out.contains(QStringLiteral("nothing was changed")), qPrintable(again.out));
        QCOMPARE(FileBytes(f.File()), after);

        // Settings that make no usable preset leave it as it was.
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            controller.GetVideoSettings()->SetFrameRate(0.0);
        });
        // Copied after the seeding, since storing the frame rate of 0 changes the file too. Only
        // what the refused update does is compared.
        const QByteArray unusable = FileBytes(f.File());
        // Run instead of RunOk, because this command is meant to fail.
        const ToolResult refused =
            f.Run({QStringLiteral("presets"), QStringLiteral("update"), QStringLiteral("Film"),
                   QStringLiteral("--mode"), QStringLiteral("movie")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("no usable MOVIE preset for \"Film\": "
                                                     "settings.video.frameRate is 0")),
                 qPrintable(refused.err));
        QCOMPARE(FileBytes(f.File()), unusable);
    }

    // One seeded file is shown as text and as JSON, and must be unchanged after both.
    void showPrintsTheSnapshotAndItsValidity()
    {
        ToolFixture f;
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            controller.GetVideoSettings()->SetUserCaptureSelectedArea(QRect(10, 20, 640, 480));
            // A frame rate of 0 spoils the snapshot for movies only. That gives one invalid and
            // one valid mode in the same output.
            controller.GetVideoSettings()->SetFrameRate(0.0);
            // QColor takes red, green, blue and alpha, while the text puts alpha first: 0x12,
            // 0x34, 0x56 with alpha 0x78 is printed as #78123456.
            controller.GetCursorSettings()->SetCursorHighlightColor(QColor(0x12, 0x34, 0x56, 0x78));
        });
        const QByteArray before = FileBytes(f.File());

        const ToolResult text = f.RunOk({QStringLiteral("show")});
        // The line names the field of the snapshot and, in brackets, the key of the setting it
        // comes from.
        QVERIFY2(text.out.contains(QStringLiteral("area.rect (user_capture_selected_area):")),
                 qPrintable(text.out));
        // A rectangle is printed as x, y, width and height, not as two corners; the JSON array
        // below has the same order.
        QVERIFY(text.out.contains(QStringLiteral("10,20,640,480")));
        QVERIFY(text.out.contains(QStringLiteral("#78123456")));
        QVERIFY(text.out.contains(QStringLiteral("MOVIE: invalid (VIDEO)")));
        QVERIFY(text.out.contains(QStringLiteral("video.frameRate is 0")));
        QVERIFY(text.out.contains(QStringLiteral("IMAGE: valid")));

        const QJsonObject json =
            jsonOf(f.RunOk({QStringLiteral("--json"), QStringLiteral("show")}));
        const QJsonObject settings = json.value(QStringLiteral("settings")).toObject();
        // Neither the mode nor the codec was seeded, so these are the values the settings have by
        // default. Both are printed as names, not as numbers.
        QCOMPARE(settings.value(QStringLiteral("mode")).toString(), QStringLiteral("MOVIE"));
        const QJsonObject video = settings.value(QStringLiteral("video")).toObject();
        QCOMPARE(video.value(QStringLiteral("codecId")).toString(), QStringLiteral("H264"));
        QCOMPARE(settings.value(QStringLiteral("area")).toObject().value(QStringLiteral("rect")),
                 QJsonValue(QJsonArray{10, 20, 640, 480}));
        const QJsonObject validity = json.value(QStringLiteral("validity")).toObject();
        const QJsonObject movie = validity.value(QStringLiteral("MOVIE")).toObject();
        QCOMPARE(movie.value(QStringLiteral("valid")).toBool(), false);
        // at(0) on an empty array gives an undefined value and not a crash, so a missing part
        // turns into an empty string and fails the comparison.
        QCOMPARE(movie.value(QStringLiteral("invalidParts"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("part"))
                     .toString(),
                 QStringLiteral("VIDEO"));
        // Compared as a QJsonValue, so a missing key, which is undefined, does not pass for true.
        QCOMPARE(validity.value(QStringLiteral("IMAGE")).toObject().value(QStringLiteral("valid")),
                 QJsonValue(true));

        QCOMPARE(FileBytes(f.File()), before);
    }

    // Each command has to succeed without a settings file. That is why "presets show" asks for
    // position 1, a standard preset that is there before anything is saved.
    void readingCommandsNeverWrite_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("show") << QStringList{QStringLiteral("show")};
        QTest::newRow("presets list")
            << QStringList{QStringLiteral("presets"), QStringLiteral("list")};
        QTest::newRow("presets show")
            << QStringList{QStringLiteral("presets"), QStringLiteral("show"), QStringLiteral("1"),
                           QStringLiteral("--mode"), QStringLiteral("image")};
        QTest::newRow("backups list")
            << QStringList{QStringLiteral("backups"), QStringLiteral("list")};
    }

    // Reading a file that does not exist yet does not create it (the preset
    // manager would store its built-in lists), and reading an existing one
    // leaves every byte.
    void readingCommandsNeverWrite()
    {
        QFETCH(QStringList, arguments);
        ToolFixture f;
        // The run without a file must come first, because write() below creates it.
        f.RunOk(arguments);
        QVERIFY(!QFile::exists(f.File()));

        // The file holds one key and no preset lists, so storing the built-in lists would show up
        // as changed bytes.
        write(f.File(), "[General]\nstream_write_mode=int:3\n");
        const QByteArray before = FileBytes(f.File());
        f.RunOk(arguments);
        QCOMPARE(FileBytes(f.File()), before);
        // An empty name gives the fixture's folder itself. One file means that the command put no
        // second one, such as a backup, beside the settings.
        QCOMPARE(QDir(f.Path(QString())).entryList(QDir::Files).size(), 1);
    }

    // Checks the same image list as a table and as JSON, where the rows carry the position and
    // kind of each preset.
    void listShowsStandardAndUserPresets()
    {
        ToolFixture f;
        // No area is seeded and none is needed: with --region the preset is saved and later listed
        // as valid.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Mine"),
                 QStringLiteral("--mode"), QStringLiteral("image"), QStringLiteral("--region")});

        const ToolResult text =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("list"), QStringLiteral("image")});
        const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A heading, four standard presets and "Mine". The heading shifts the rows by one, so the
        // preset at position 3 is on lines[4] and the one at 4 on lines[5]. Skipping empty parts
        // drops the piece after the last line break.
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines[0].startsWith(QStringLiteral("MODE")));
        QVERIFY2(lines[1].contains(QStringLiteral("Repeat last capture")), qPrintable(text.out));
        QVERIFY(lines[1].contains(QStringLiteral("standard")));
        // Modifiers are joined with a bar. INVALID is there because no capture has been marked as
        // the last one yet.
        QVERIFY(lines[1].contains(QStringLiteral("INVALID|MANUAL|SELECT_REGION|REPLACE_EFFECTS")));
        QVERIFY(lines[4].contains(QStringLiteral("Web-page screenshot")));
        QVERIFY(lines[5].contains(QStringLiteral("Mine")));
        QVERIFY(lines[5].contains(QStringLiteral("user")));
        QVERIFY(lines[5].contains(QStringLiteral("SELECT_REGION")));

        const QJsonArray presets =
            jsonOf(f.RunOk({QStringLiteral("--json"), QStringLiteral("presets"),
                            QStringLiteral("list")}))
                .value(QStringLiteral("presets"))
                .toArray();
        // Without a mode both lists are printed, the three movie presets first and then the five
        // image presets. The last entry is therefore at 3 + 4 = 7, while its position within its
        // own list is 4.
        QCOMPARE(presets.size(), 3 + 5);
        const QJsonObject mine = presets.at(7).toObject();
        QCOMPARE(mine.value(QStringLiteral("mode")).toString(), QStringLiteral("IMAGE"));
        QCOMPARE(mine.value(QStringLiteral("position")).toInt(), 4);
        QCOMPARE(mine.value(QStringLiteral("kind")).toString(), QStringLiteral("user"));
        QCOMPARE(mine.value(QStringLiteral("valid")).toBool(), true);
        QCOMPARE(mine.value(QStringLiteral("modifiers")).toArray(),
                 QJsonArray{QStringLiteral("SELECT_REGION")});
        // The first movie entry is the one that repeats the last recording. Nothing has been
        // marked in this file, so it is not valid.
        QCOMPARE(presets.at(0).toObject().value(QStringLiteral("valid")).toBool(), false);
    }

    // Saves the current settings as a preset and reads it back twice, through the tool and through
    // the controller.
    void saveTakesTheCurrentSettings()
    {
        ToolFixture f;
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            controller.GetVideoSettings()->SetUserCaptureSelectedArea(QRect(0, 0, 800, 600));
            controller.GetVideoSettings()->SetFrameRate(24.0);
        });
        // Saved without --region or --fullscreen, so the preset needs the seeded area; with a null
        // rectangle the save would be refused.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Film"),
                 QStringLiteral("--mode"), QStringLiteral("movie")});

        // The first user preset in the movie list gets position 3, right after the standard ones
        // at 0 to 2.
        const QJsonObject shown = jsonOf(
            f.RunOk({QStringLiteral("--json"), QStringLiteral("presets"), QStringLiteral("show"),
                     QStringLiteral("3"), QStringLiteral("--mode"), QStringLiteral("movie")}));
        QCOMPARE(shown.value(QStringLiteral("name")).toString(), QStringLiteral("Film"));
        const QJsonObject settings = shown.value(QStringLiteral("preset"))
                                         .toObject()
                                         .value(QStringLiteral("settings"))
                                         .toObject();
        QCOMPARE(
            settings.value(QStringLiteral("video")).toObject().value(QStringLiteral("frameRate")),
            QJsonValue(24.0));
        QCOMPARE(settings.value(QStringLiteral("area")).toObject().value(QStringLiteral("rect")),
                 QJsonValue(QJsonArray{0, 0, 800, 600}));

        // The application sees the preset after a restart.
        SeedSettings(f.File(), [](CaptureSettingsController& controller) {
            const auto presets =
                controller.GetCapturePresetManager()->GetAllCapturePresets(CaptureMode::MOVIE);
            QCOMPARE(presets.size(), 4);
            QCOMPARE(presets[3]->name, QStringLiteral("Film"));
            QCOMPARE(presets[3]->settings.video.frameRate, 24.0);
            // Neither area option was given, so the preset carries no modifiers and uses its
            // stored rectangle.
            QCOMPARE(presets[3]->modifiers, CapturePreset::Modifiers());
        });
    }

    // Marks a user preset as the last recording, looks at position 0 to see the effect, then
    // removes the user preset.
    void markLastAndRemove()
    {
        ToolFixture f;
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Whole"),
                 QStringLiteral("--mode"), QStringLiteral("movie"),
                 QStringLiteral("--fullscreen")});
        f.RunOk({QStringLiteral("presets"), QStringLiteral("mark-last"), QStringLiteral("3"),
                 QStringLiteral("--mode"), QStringLiteral("movie")});
        // Position 0 is the standard preset that mark-last fills. It keeps its own name and does
        // not become "Whole", but it turns valid.
        const QJsonObject last = jsonOf(
            f.RunOk({QStringLiteral("--json"), QStringLiteral("presets"), QStringLiteral("show"),
                     QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("movie")}));
        QCOMPARE(last.value(QStringLiteral("name")).toString(),
                 QStringLiteral("Repeat last recording"));
        QCOMPARE(last.value(QStringLiteral("valid")).toBool(), true);
        // SELECT_FULLSCREEN comes from "Whole", which was saved with --fullscreen. The extra
        // parentheses are needed because the preprocessor would take the comma between the braces
        // as the start of another QCOMPARE argument.
        QCOMPARE(last.value(QStringLiteral("modifiers")).toArray(),
                 (QJsonArray{QStringLiteral("MANUAL"), QStringLiteral("SELECT_FULLSCREEN")}));

        const ToolResult removed =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("remove"), QStringLiteral("3"),
                     QStringLiteral("--mode"), QStringLiteral("movie")});
        QVERIFY(removed.out.contains(QStringLiteral("\"Whole\"")));
        const QJsonArray presets =
            jsonOf(f.RunOk({QStringLiteral("--json"), QStringLiteral("presets"),
                            QStringLiteral("list"), QStringLiteral("movie")}))
                .value(QStringLiteral("presets"))
                .toArray();
        // Only the standard presets are left. Marking filled an entry that was already there and
        // did not add one.
        QCOMPARE(presets.size(), 3);
    }

    // The rows assume the list that refusals() prepares: movie has its standard presets at 0 to 2
    // and "Whole" at 3, image has only standard ones at 0 to 3. In these rows status 2 goes with a
    // missing, blank, unknown or contradictory argument, and 1 with a request that the presets,
    // the settings or the rules for names do not allow.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("named");
        const QString presets = QStringLiteral("presets");
        const QString mode = QStringLiteral("--mode");
        QTest::newRow("remove a standard preset")
            << QStringList{presets, QStringLiteral("remove"), QStringLiteral("1"), mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("\"Fullscreen recording\", is a standard preset");
        // The same number means different presets in the two lists: 3 is the user's "Whole" in
        // movie but a standard preset in image.
        QTest::newRow("remove the web-page preset")
            << QStringList{presets, QStringLiteral("remove"), QStringLiteral("3"), mode,
                           QStringLiteral("image")}
            << 1 << QStringLiteral("standard preset");
        QTest::newRow("position that does not exist")
            << QStringList{presets, QStringLiteral("show"), QStringLiteral("7"), mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("no preset at position 7 of MOVIE; positions: 0 to 3");
        // Position 4 is one past the end, the nearest position that has to be refused.
        QTest::newRow("remove at a position that does not exist")
            << QStringList{presets, QStringLiteral("remove"), QStringLiteral("4"), mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("position 4");
        QTest::newRow("name no preset has")
            << QStringList{presets, QStringLiteral("mark-last"), QStringLiteral("first"), mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("no preset named \"first\" in MOVIE");
        QTest::newRow("rename a standard preset")
            << QStringList{presets,
                           QStringLiteral("rename"),
                           QStringLiteral("1"),
                           QStringLiteral("Mine"),
                           mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("standard preset and keeps the name the application gives it");
        QTest::newRow("rename to a name the list has")
            << QStringList{presets,
                           QStringLiteral("rename"),
                           QStringLiteral("Whole"),
                           QStringLiteral("Record region"),
                           mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("already has a preset named \"Record region\" (position 2)");
        QTest::newRow("rename to its own name") << QStringList{presets,
                                                               QStringLiteral("rename"),
                                                               QStringLiteral("3"),
                                                               QStringLiteral("Whole"),
                                                               mode,
                                                               QStringLiteral("movie")}
                                                << 1 << QStringLiteral("already named \"Whole\"");
        // Positions in the name count from 0: R, e and d are 0 to 2, so the escape character is at
        // 3. The hexadecimal escape in the literal ends at the bracket, which is no hexadecimal
        // digit.
        QTest::newRow("rename to a name with an escape")
            << QStringList{presets,
                           QStringLiteral("rename"),
                           QStringLiteral("Whole"),
                           QStringLiteral("Red\x1b[31m"),
                           mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("control character \\e (U+001B) at position 3");
        // The name is a single space, which counts as empty.
        QTest::newRow("rename to an empty name") << QStringList{presets,
                                                                QStringLiteral("rename"),
                                                                QStringLiteral("Whole"),
                                                                QStringLiteral(" "),
                                                                mode,
                                                                QStringLiteral("movie")}
                                                 << 2 << QStringLiteral("not empty");
        // The word after --mode belongs to that option and must not be taken for the new name.
        QTest::newRow("rename without a new name")
            << QStringList{presets, QStringLiteral("rename"), QStringLiteral("Whole"), mode,
                           QStringLiteral("movie")}
            << 2 << QStringLiteral("needs a position or name and a new name");
        QTest::newRow("update a standard preset")
            << QStringList{presets, QStringLiteral("update"), QStringLiteral("Record region"), mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("is a standard preset and keeps the settings");
        // "Whole" exists in the movie list only. The search stays within the list that --mode
        // names.
        QTest::newRow("update a name only the other list has")
            << QStringList{presets, QStringLiteral("update"), QStringLiteral("Whole"), mode,
                           QStringLiteral("image")}
            << 1 << QStringLiteral("no preset named \"Whole\" in IMAGE");
        // A dash and a digit make a value, and one that is not a whole
        // number is a name.
        QTest::newRow("negative position")
            << QStringList{presets, QStringLiteral("show"), QStringLiteral("-1"), mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("no preset named \"-1\" in MOVIE");
        // Both lists have a position 0, so the number means nothing without a mode. "presets list"
        // differs: it can do without one and then prints both.
        QTest::newRow("no mode") << QStringList{presets, QStringLiteral("show"),
                                                QStringLiteral("0")}
                                 << 2 << QStringLiteral("needs --mode movie|image");
        QTest::newRow("unknown mode")
            << QStringList{presets, QStringLiteral("list"), QStringLiteral("video")} << 2
            << QStringLiteral("\"video\"; accepted: movie, image");
        // --region is given so that a missing area cannot be the reason for the refusal; only the
        // name is left.
        QTest::newRow("save under a name in use")
            << QStringList{presets, QStringLiteral("save"),  QStringLiteral("Whole"),
                           mode,    QStringLiteral("movie"), QStringLiteral("--region")}
            << 1 << QStringLiteral("already has a preset named \"Whole\"");
        // Nothing has set an area in this fixture and no option replaces it, so the snapshot holds
        // a null rectangle.
        QTest::newRow("save without an area")
            << QStringList{presets, QStringLiteral("save"), QStringLiteral("New"), mode,
                           QStringLiteral("movie")}
            << 1 << QStringLiteral("area.rect is the null rectangle");
        QTest::newRow("save with two areas") << QStringList{presets,
                                                            QStringLiteral("save"),
                                                            QStringLiteral("New"),
                                                            mode,
                                                            QStringLiteral("movie"),
                                                            QStringLiteral("--region"),
                                                            QStringLiteral("--fullscreen")}
                                             << 2 << QStringLiteral("not both");
        // No image preset has been marked before, so the entry at 0 still has its INVALID modifier
        // and cannot be marked as the last capture itself.
        QTest::newRow("mark an unusable preset")
            << QStringList{presets, QStringLiteral("mark-last"), QStringLiteral("0"), mode,
                           QStringLiteral("image")}
            << 1 << QStringLiteral("modifiers hold INVALID");
    }

    // Runs one refused command against a file with a single user preset and checks the exit
    // status, the message and that nothing was stored.
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, named);
        ToolFixture f;
        // Saving first also creates the settings file, so there are bytes to compare and a user
        // preset for the rows to name.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Whole"),
                 QStringLiteral("--mode"), QStringLiteral("movie"),
                 QStringLiteral("--fullscreen")});
        const QByteArray before = FileBytes(f.File());

        const ToolResult result = f.Run(arguments);
        QVERIFY2(result.status == status, Describe(arguments, result));
        QVERIFY2(result.err.contains(named), qPrintable(result.err));
        // One line break means one message of one line. Standard output stays empty, so a script
        // that reads it gets no partial result.
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        QVERIFY(result.out.isEmpty());
        QCOMPARE(FileBytes(f.File()), before);
    }

    // The kind is a key for the branches in the test. Both read-only kinds start with the same
    // word, which the test uses to give them a common setup.
    void filesThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("settings file is a folder") << QStringLiteral("folder");
        QTest::newRow("folder is a file") << QStringLiteral("parent");
        QTest::newRow("read-only folder") << QStringLiteral("read-only");
        QTest::newRow("read-only file") << QStringLiteral("read-only file");
    }

    // The file-backed manager refuses a path that is not a regular file and
    // cannot save under a "folder" that is a file; the tool reports both.
    void filesThatCannotBeUsed()
    {
        QFETCH(QString, kind);
        ToolFixture f;
        // The path handed to the tool, which differs from untouched when the supposed folder is a
        // file.
        QString settings;
        // The file whose bytes must survive the failed save. It stays empty for the "folder" kind,
        // which has no such file, and the checks at the end use that to tell the kinds apart.
        QString untouched;
        if (kind == QLatin1String("folder")) {
            settings = f.Path(QStringLiteral("settings-folder"));
            QVERIFY(QDir().mkdir(settings));
        } else if (kind.startsWith(QLatin1String("read-only"))) {
            // Root may write whatever the permission bits say, so the save would succeed and the
            // test would fail for no fault of the tool.
            if (::geteuid() == 0) {
                QSKIP("permissions do not hold back root");
            }
            const QString folder = f.Path(QStringLiteral("locked"));
            QVERIFY(QDir().mkdir(folder));
            untouched = folder + QStringLiteral("/settings.ini");
            settings = untouched;
            write(untouched, "[General]\nstream_write_mode=1\n");
            // Comes after the file is written, since write() needs the permission taken away here.
            // Either the folder or the file loses it. Read and execute stay, so the folder can
            // still be entered and the file read for the comparison below.
            QVERIFY(QFile::setPermissions(kind == QLatin1String("read-only") ? folder : untouched,
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            // The settings path runs through this plain file as if it were a folder, so no file
            // can be created there.
            untouched = f.Path(QStringLiteral("plain"));
            write(untouched, "not a folder\n");
            settings = untouched + QStringLiteral("/settings.ini");
        }
        const QStringList arguments{QStringLiteral("--file"),  settings,
                                    QStringLiteral("presets"), QStringLiteral("save"),
                                    QStringLiteral("Whole"),   QStringLiteral("--mode"),
                                    QStringLiteral("movie"),   QStringLiteral("--fullscreen")};
        // The path is passed with --file because it is not the fixture's own f.File(); the fixture
        // supplies just the environment.
        const ToolResult result = RunTool(arguments, f.Environment());
        QVERIFY2(result.status == 1, Describe(arguments, result));
        // The message has to name the path, so the user can tell which file was refused.
        QVERIFY2(result.err.contains(settings), qPrintable(result.err));
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        if (kind.startsWith(QLatin1String("read-only"))) {
            QCOMPARE(FileBytes(untouched), QByteArray("[General]\nstream_write_mode=1\n"));
            // Gives the folder its write permission back. Deleting a file needs that permission on
            // the folder and not on the file, so the file's own bits can stay as they are.
            QFile::setPermissions(f.Path(QStringLiteral("locked")), QFileDevice::ReadOwner |
                                                                        QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
        } else if (!untouched.isEmpty()) {
            QCOMPARE(FileBytes(untouched), QByteArray("not a folder\n"));
        } else {
            // The folder given as the settings file must not have had anything created inside it.
            QVERIFY(QDir(settings).isEmpty());
        }
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ToolPresets)
#include "tst_ToolPresets.moc"
