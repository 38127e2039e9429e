// check and check --fix, run as a separate process on settings files with
// damage of every kind it knows: a preset list that cannot be read whole,
// a number outside its enumeration, a value of another type, bytes that do
// not decode, and a key no store knows; and on files holding values the
// application itself stores, which set refuses but which are no damage.

#include "ToolProcess.h"
#include "ToolSeed.h"

#include "model/CaptureMode.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetStorage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CapturePresetStorage;
using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using Bytes = std::vector<unsigned char>;
using Tavrel::Lumora::CaptureSettingsController;
using Edit = std::function<void(CaptureSettingsController&)>;
// Runs check and check --fix through ToolFixture and judges them by exit status, output and the
// bytes left on disk. Settings files are made through the tool, by raw writes, or by SeedSettings
// with an Edit. Tests that expect no change take the file's bytes first and compare them after the
// runs; tests that expect a repair read the file back through QSettingsManager and
// CapturePresetStorage. Status 0 means clean or repaired, 1 problems found, 2 wrong usage. Edit is
// declared a metatype because the data tables carry these functions through QVariant.
Q_DECLARE_METATYPE(Edit)

namespace {

/// Gives the controller's snapshot the change and writes it back, as the
/// application does when the user edits a capture.
Edit synced(const std::function<void(Tavrel::Lumora::CaptureSettings&)>& change)
{
    // The change is captured by value, since the returned Edit runs only after the data function
    // that built it has returned.
    return [change](CaptureSettingsController& controller) {
        // Starting from the controller's own snapshot means SyncFrom gets back each other field as
        // it was, so a row varies only the field it names.
        Tavrel::Lumora::CaptureSettings settings = controller.CreateCaptureSettings();
        change(settings);
        controller.SyncFrom(settings);
    };
}

}  // namespace

// Keeps no members: each test makes its own ToolFixture, so tests do not depend on their order. A
// slot ending in _data fills the rows for the slot of the same name, which Qt Test then runs once
// for each row.
class tst_ToolCheck : public QObject
{
    Q_OBJECT

private:
    // Parses standard output only, so anything the tool prints to its error stream cannot spoil
    // the report. Output that is no JSON object fails the test, but the function still returns,
    // with an empty object; lookups in it then give their defaults.
    static QJsonObject json(const ToolResult& result)
    {
        const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8());
        if (!document.isObject()) {
            // qFail is called directly because QFAIL leaves the function with a plain return,
            // which does not fit a function that returns a value.
            QTest::qFail(qPrintable("not a JSON object: " + result.out), __FILE__, __LINE__);
        }
        return document.object();
    }

    // The keys are sorted so that comparisons do not depend on the order of the report. Duplicates
    // are kept, so a key reported twice makes the comparison with the expected list fail.
    static QStringList keysOf(const QJsonArray& findings)
    {
        QStringList keys;
        for (const QJsonValue& finding : findings) {
            keys << finding.toObject().value("key").toString();
        }
        keys.sort();
        return keys;
    }

    // Gives the names in stored order, read afresh from the file. It does not look at readWhole,
    // so for a damaged list it returns the names of the presets that could still be read; tests
    // that need a whole list check readWhole themselves.
    static QStringList presetNames(const QString& file, CaptureMode mode)
    {
        Tavrel::App::QSettingsManager settings(file);
        QStringList names;
        for (const auto& preset : CapturePresetStorage::Read(settings, mode).presets) {
            names << preset->name;
        }
        return names;
    }

    /// The keys copies of the mode's stored list are kept under.
    static QStringList copyKeys(const Tavrel::App::QSettingsManager& file, CaptureMode mode)
    {
        // For the movie list this is "movie_capture_presets.unreadable-". The list key itself
        // lacks the suffix and so is not counted as a copy.
        const std::string prefix = CapturePresetStorage::ListKey(mode) + ".unreadable-";
        QStringList keys;
        for (const std::string& key : file.Keys()) {
            if (key.compare(0, prefix.size(), prefix) == 0) {
                keys << QString::fromStdString(key);
            }
        }
        return keys;
    }

    // Opening with WriteOnly replaces what the file held. A failing check here marks the test as
    // failed but returns only from this helper, and the caller goes on.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    /// A file the tool made, then damaged: the movie list holds the built-in
    /// presets and three of the user's, and the last one is cut short.
    static void damage(const ToolFixture& tool)
    {
        tool.RunOk({"set", "frame_rate", "25"});
        // Three saved presets on top of the three built-in ones give the six that are checked
        // below.
        for (const char* name : {"one", "two", "three"}) {
            tool.RunOk({"presets", "save", name, "--mode", "movie", "--fullscreen"});
        }
        Tavrel::App::QSettingsManager file(tool.File());
        const std::string listKey = CapturePresetStorage::ListKey(CaptureMode::MOVIE);
        const Bytes whole = file.GetBytes(listKey, {});
        // Confirms six readable presets before the cut, so that the five found later can only come
        // from the cut.
        QVERIFY(CapturePresetStorage::Read(file, CaptureMode::MOVIE).presets.size() == 6);
        // Dropping the last five bytes reaches only into the last preset. The first five stay
        // readable while the list still states six, which is where the report's readable 5 and
        // storedCount 6 come from.
        file.SetBytes(listKey, Bytes(whole.begin(), whole.end() - 5));
        // Lies outside the enumeration, whose last accepted value is given in the report as
        // QUARTER (2).
        file.SetInt("frame_size_id", 9);
        // Any text reads as a bool, as QSettings reads it ("perhaps" is
        // true); a list, edited in by hand, reads as no bool.
        file.SetString("show_cursor", "perhaps");
        // Three bytes do not decode to a size, so the key is reported as undecodable and not as a
        // value out of range.
        file.SetBytes("web_camera_output_frame_size", Bytes{0, 0, 1});
        // No store knows this key. It must turn up as a warning, not as a problem, and outlive a
        // fix.
        file.SetString("my_own_setting", "kept");
        // The list form is made by editing the raw text after the other values have been written;
        // the comma is what makes QSettings read the entry as a list of strings and not as one
        // string.
        QByteArray text = FileBytes(tool.File());
        // Without this check, replace would silently do nothing if the line were stored
        // differently, and the file would lack one of its four problems.
        QVERIFY(text.contains("\nshow_cursor=perhaps\n"));
        text.replace("\nshow_cursor=perhaps\n", "\nshow_cursor=perhaps, maybe\n");
        QFile edited(tool.File());
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(edited.write(text), qint64(text.size()));
    }

private slots:
    void check_onACleanFile_exitsZero()
    {
        ToolFixture tool;
        tool.RunOk({"set", "frame_rate", "25"});
        const QByteArray before = FileBytes(tool.File());

        const ToolResult result = tool.RunOk({"check"});
        QVERIFY2(result.out.contains("no problems"), qPrintable(result.out));
        const QJsonObject report = json(tool.RunOk({"--json", "check"}));
        QCOMPARE(report.value("clean").toBool(), true);
        QCOMPARE(report.value("problems").toArray().size(), 0);
        QCOMPARE(FileBytes(tool.File()), before);
    }

    void check_listsEveryOffenderWithWhatIsExpected()
    {
        ToolFixture tool;
        damage(tool);
        const QByteArray before = FileBytes(tool.File());

        // Uses Run and not RunOk, because finding problems is reported by exit status 1.
        const ToolResult text = tool.Run({"check"});
        QVERIFY2(text.status == 1, Describe({"check"}, text));
        // For each damaged key the text must name the key and what was found or expected: for the
        // number, the stored "9" and an accepted name; for the others, the accepted form. The last
        // entry is the hint at how to repair the file.
        for (const char* part :
             {"movie_capture_presets", "5 of the 6 presets", "frame_size_id", "\"9\"",
              "QUARTER (2)", "show_cursor", "true or false", "web_camera_output_frame_size",
              "WIDTHxHEIGHT", "my_own_setting", "check --fix"}) {
            QVERIFY2(text.out.contains(part), qPrintable(part + QString(" in\n") + text.out));
        }

        const ToolResult result = tool.Run({"--json", "check"});
        QCOMPARE(result.status, 1);
        const QJsonObject report = json(result);
        // The default is true so that a report without this field fails the comparison instead of
        // passing as not clean.
        QCOMPARE(report.value("clean").toBool(true), false);
        // The unknown key is missing here on purpose: it belongs to the warnings, which are
        // checked below.
        QCOMPARE(keysOf(report.value("problems").toArray()),
                 (QStringList{"frame_size_id", "movie_capture_presets", "show_cursor",
                              "web_camera_output_frame_size"}));
        // The comparison above fixed the four keys, so the last branch can only meet show_cursor
        // and web_camera_output_frame_size.
        for (const QJsonValue& problem : report.value("problems").toArray()) {
            const QJsonObject entry = problem.toObject();
            if (entry.value("key") == "movie_capture_presets") {
                QCOMPARE(entry.value("kind").toString(), QString("preset-list"));
                QCOMPARE(entry.value("readable").toInt(), 5);
                QCOMPARE(entry.value("storedCount").toInt(), 6);
            } else if (entry.value("key") == "frame_size_id") {
                QCOMPARE(entry.value("stored").toString(), QString("not-accepted"));
                QCOMPARE(entry.value("storedValue").toInt(), 9);
            } else {
                QCOMPARE(entry.value("stored").toString(), QString("undecodable"));
            }
            QVERIFY(!entry.value("message").toString().isEmpty());
        }
        QStringList unknown;
        for (const QJsonValue& warning : report.value("warnings").toArray()) {
            // Other kinds of warning are passed over, so the test demands only that the unknown
            // key is named, once and alone among its kind.
            if (warning.toObject().value("kind") == "unknown-key") {
                unknown << warning.toObject().value("key").toString();
            }
        }
        QCOMPARE(unknown, QStringList{"my_own_setting"});
        // Reading changes nothing, not even with a damaged list in the file.
        QCOMPARE(FileBytes(tool.File()), before);
    }

    void checkFix_makesTheFileClean_keepingEveryReadablePreset()
    {
        ToolFixture tool;
        damage(tool);
        // The names are taken from the damaged file before the fix, so the later comparison shows
        // that no readable preset was lost, renamed or moved.
        const QStringList readable = presetNames(tool.File(), CaptureMode::MOVIE);
        // The raw bytes of the cut list, to be compared with the copy that the fix keeps.
        const Bytes damaged = Tavrel::App::QSettingsManager(tool.File())
                                  .GetBytes(CapturePresetStorage::ListKey(CaptureMode::MOVIE), {});
        QCOMPARE(readable.size(), 5);
        QVERIFY(readable.contains("two"));

        const ToolResult fixed = tool.Run({"--json", "check", "--fix"});
        QVERIFY2(fixed.status == 0, Describe({"check", "--fix"}, fixed));
        const QJsonObject report = json(fixed);
        QCOMPARE(report.value("clean").toBool(), true);
        // Four problems, as in the plain check; the unknown key is not among them.
        QCOMPARE(report.value("found").toArray().size(), 4);
        QVERIFY(QFile::exists(report.value("backup").toString()));
        // The notice about the backup goes to the error stream, which leaves standard output as
        // pure JSON for json() to parse.
        QVERIFY(fixed.err.contains("backed up"));

        QCOMPARE(tool.Run({"check"}).status, 0);
        QCOMPARE(presetNames(tool.File(), CaptureMode::MOVIE), readable);
        Tavrel::App::QSettingsManager file(tool.File());
        QVERIFY(CapturePresetStorage::Read(file, CaptureMode::MOVIE).readWhole);
        // The fallback -1 differs from the expected 0, so this passes only if the key is in the
        // file with the value 0, not if it was just removed.
        QCOMPARE(file.GetInt("frame_size_id", -1), 0);
        // The fallback is the opposite of the expected value, so a missing key would fail here
        // too.
        QCOMPARE(file.GetBool("show_cursor", false), true);
        // Values that were fine and keys of others stay.
        QCOMPARE(file.GetDouble("frame_rate", 0.0), 25.0);
        QCOMPARE(file.GetString("my_own_setting", ""), std::string("kept"));
        // The damaged bytes are kept, once.
        const QStringList copies = copyKeys(file, CaptureMode::MOVIE);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(file.GetBytes(copies.first().toStdString(), {}), damaged);
    }

    void checkFix_onACleanFile_writesNothing()
    {
        ToolFixture tool;
        tool.RunOk({"set", "frame_rate", "25"});
        const QByteArray before = FileBytes(tool.File());
        tool.RunOk({"check", "--fix"});
        QCOMPARE(FileBytes(tool.File()), before);
        // A run that has nothing to repair must not leave a backup beside the settings file
        // either.
        QCOMPARE(QDir(tool.Path(".")).entryList({"*.backup-*"}, QDir::Files), QStringList());
    }

    // A hand edit that left a list key holding a value of another form.
    void check_reportsAListKeyOfAnotherForm_andFixKeepsIt_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("form");
        // The text that the copy must give when read back, after the file's escapes are resolved.
        // The variant row passes its length because the text holds zero bytes, at which a plain C
        // string would end: 9 characters for "@Variant(", 4 and 4 bytes, and the closing bracket
        // make 18.
        QTest::addColumn<QByteArray>("kept");

        // The file's escapes (\\0, \\x2) stand for the characters the copy holds.
        QTest::newRow("variant") << QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)")
                                 << "a @Variant(...) value"
                                 << QByteArray("@Variant(\0\0\0\x2\0\0\0\x5)", 18);
        QTest::newRow("rectangle")
            << QByteArray("@Rect(1 2 3 4)") << "a @Rect(...) value" << QByteArray("@Rect(1 2 3 4)");
        QTest::newRow("comma list")
            << QByteArray("one, two") << "a comma-separated list" << QByteArray("one, two");
        QTest::newRow("plain text")
            << QByteArray("my presets") << "plain text" << QByteArray("my presets");
    }

    void check_reportsAListKeyOfAnotherForm_andFixKeepsIt()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, form);
        QFETCH(QByteArray, kept);
        ToolFixture tool;
        // The entry is written raw, as a hand edit would leave it. The frame rate beside it shows
        // that the fix touches nothing but the list.
        writeFile(tool.File(), "[General]\nframe_rate=25\nmovie_capture_presets=" + entry + "\n");
        const QByteArray before = FileBytes(tool.File());

        const ToolResult text = tool.Run({"check"});
        QVERIFY2(text.status == 1, Describe({"check"}, text));
        QVERIFY2(text.out.contains("movie_capture_presets: holds " + form), qPrintable(text.out));
        const QJsonArray problems = json(tool.Run({"--json", "check"})).value("problems").toArray();
        QCOMPARE(keysOf(problems), QStringList{"movie_capture_presets"});
        QCOMPARE(problems.at(0).toObject().value("form").toString(), form);
        QCOMPARE(FileBytes(tool.File()), before);

        const ToolResult fixed = tool.Run({"check", "--fix"});
        QVERIFY2(fixed.status == 0, Describe({"check", "--fix"}, fixed));
        Tavrel::App::QSettingsManager file(tool.File());
        QVERIFY(CapturePresetStorage::Read(file, CaptureMode::MOVIE).readWhole);
        // Nothing in the foreign value can be read as a preset, so the repaired list holds just
        // the three built-in ones.
        QCOMPARE(presetNames(tool.File(), CaptureMode::MOVIE).size(), 3);
        const QStringList copies = copyKeys(file, CaptureMode::MOVIE);
        QCOMPARE(copies.size(), 1);
        // The copy is read as a string, since these values were text and not the byte form of a
        // list.
        QCOMPARE(QByteArray::fromStdString(file.GetString(copies.first().toStdString(), "")), kept);
        QCOMPARE(file.GetDouble("frame_rate", 0.0), 25.0);

        // Clean now: another --fix changes nothing.
        const QByteArray repaired = FileBytes(tool.File());
        // A second fix must find the copy no problem and add no further one; otherwise each run
        // would make the file grow.
        tool.RunOk({"check", "--fix"});
        QCOMPARE(FileBytes(tool.File()), repaired);
    }

    // A command that stores the preset manager's lists keeps the value of
    // another form under a list key before that, once; a command about one
    // key of a store builds no preset manager and leaves the list key as it is.
    void set_overAListKeyOfAnotherForm_keepsItFirst_data()
    {
        // Shares the rows of the check test, so both cover the same forms; the test fetches only
        // entry and kept from them.
        check_reportsAListKeyOfAnotherForm_andFixKeepsIt_data();
    }

    void set_overAListKeyOfAnotherForm_keepsItFirst()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, kept);
        ToolFixture tool;
        writeFile(tool.File(), "[General]\nmovie_capture_presets=" + entry + "\n");

        tool.RunOk({"set", "frame_rate", "25"});
        {
            // The inner block ends this manager's life before the tool runs again on the same
            // file.
            Tavrel::App::QSettingsManager file(tool.File());
            QCOMPARE(file.GetDouble("frame_rate", 0.0), 25.0);
            QVERIFY(copyKeys(file, CaptureMode::MOVIE).isEmpty());
            // Compares the raw line, so even a rewrite in another notation with the same meaning
            // would fail.
            QVERIFY(FileBytes(tool.File()).contains("movie_capture_presets=" + entry + "\n"));
        }

        // The command concerns the image mode, yet the copy is expected for the movie list:
        // storing the manager's lists replaces that one as well, so its foreign value has to be
        // saved first.
        tool.RunOk({"presets", "mark-last", "1", "--mode", "image"});
        Tavrel::App::QSettingsManager file(tool.File());
        const QStringList copies = copyKeys(file, CaptureMode::MOVIE);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(QByteArray::fromStdString(file.GetString(copies.first().toStdString(), "")), kept);
        QCOMPARE(file.GetDouble("frame_rate", 0.0), 25.0);
        // The movie list is now stored in its proper form, and the copy beside it counts as no
        // problem.
        QCOMPARE(tool.Run({"check"}).status, 0);
    }

    // Values the stores keep as they are given, which set refuses from a user.
    void check_keepsValuesTheApplicationStores_data()
    {
        using Tavrel::Lumora::CaptureSettings;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("key");

        // Values can reach the file by two ways: a whole snapshot through SyncFrom, or one setter
        // of a store. Where a setting has a row for each, both must lead to a file that check
        // accepts.
        QTest::newRow("no codec chosen, by SyncFrom") << synced([](CaptureSettings& s) {
            s.video.codecId = Tavrel::Lumora::VideoCodecId::INVALID;
        }) << "video_codec_id";
        QTest::newRow("no codec chosen, by the store") << Edit([](CaptureSettingsController& c) {
            c.GetVideoSettings()->SetVideoCodecId(Tavrel::Lumora::VideoCodecId::INVALID);
        }) << "video_codec_id";
        QTest::newRow("highlight size 0, by SyncFrom")
            << synced([](CaptureSettings& s) { s.effects.highlightCursorSize = 0; })
            << "highlight_cursor_size";
        QTest::newRow("highlight size 0, by the store") << Edit([](CaptureSettingsController& c) {
            c.GetCursorSettings()->SetCursorHighlightSize(0);
        }) << "highlight_cursor_size";
        // The snapshot takes the volume as a float and the store's setter takes it as a whole
        // number, so the two rows write it in different forms.
        QTest::newRow("click volume below 0, by SyncFrom")
            << synced([](CaptureSettings& s) { s.effects.volumeClickSound = -0.05f; })
            << "volume_sound_click";
        QTest::newRow("click volume below 0, by the store")
            << Edit([](CaptureSettingsController& c) { c.GetCursorSettings()->SetVolumeClick(-5); })
            << "volume_sound_click";
        QTest::newRow("picture-in-picture size 0, by SyncFrom")
            << synced([](CaptureSettings& s) { s.webCamera.PiPProcentSize = 0; })
            << "web_camera_result_pip_size";
        QTest::newRow("frame rate 0, by SyncFrom")
            << synced([](CaptureSettings& s) { s.video.frameRate = 0.0; }) << "frame_rate";
        QTest::newRow("web-camera frame rate below 0, by the store")
            << Edit([](CaptureSettingsController& c) {
                   c.GetWebCameraSettings()->SetFrameRate(-1.0);
               })
            << "web_camera_frame_rate";
    }

    void check_keepsValuesTheApplicationStores()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, key);
        ToolFixture tool;
        SeedSettings(tool.File(), edit);
        const QByteArray before = FileBytes(tool.File());
        // Makes sure that the edit really reached the file. If the value had not been stored,
        // check would find nothing and the test would pass without testing anything.
        QVERIFY2(before.contains(key.toUtf8() + '='), before.constData());
        // set refuses the value the application stored.
        const QJsonObject described = json(tool.RunOk({"--json", "describe", key}));
        // Shows that the row is a real borderline case: describe marks the value as one that set
        // would refuse, while check below must still accept it.
        QCOMPARE(described.value("stored").toString(), QString("not-settable"));

        const ToolResult checked = tool.Run({"--json", "check"});
        QVERIFY2(checked.status == 0, Describe({"check"}, checked));
        QCOMPARE(json(checked).value("problems").toArray().size(), 0);
        const ToolResult fixed = tool.Run({"check", "--fix"});
        QVERIFY2(fixed.status == 0, Describe({"check", "--fix"}, fixed));

        // Taken after both check and check --fix, so one comparison covers the two runs.
        QCOMPARE(FileBytes(tool.File()), before);
        QCOMPARE(QDir(tool.Path(".")).entryList({"*.backup-*"}, QDir::Files), QStringList());
    }

    // Values a person writes in a setting's text form, under keys stored as
    // bytes or as an enumeration's number: read as meant, so no problem.
    void check_acceptsHandWrittenValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("printed");  ///< what get prints

        QTest::newRow("sound file")
            << QByteArray("custom_click_down_sound=/home/ana/click.wav") << "/home/ana/click.wav";
        QTest::newRow("#AARRGGBB") << QByteArray("highlight_cursor_color=#FF00FF00") << "#FF00FF00";
        // A colour without alpha is read as opaque, so #102030 is printed as #FF102030.
        QTest::newRow("#RRGGBB") << QByteArray("highlight_clicks_color_right=#102030")
                                 << "#FF102030";
        QTest::newRow("rectangle")
            << QByteArray("user_capture_selected_area=0,0,100,100") << "0,0,100,100";
        QTest::newRow("size") << QByteArray("web_camera_output_frame_size=640x480") << "640x480";
        QTest::newRow("codec name") << QByteArray("video_codec_id=MJPEG") << "MJPEG";
        // Names of enumeration values are matched without regard to case and printed in their own
        // spelling.
        QTest::newRow("position in another case")
            << QByteArray("web_camera_position=top_left") << "TOP_LEFT";
        // The comma makes this a list of two strings, which get prints as a JSON array.
        QTest::newRow("text list")
            << QByteArray("audio_device_uids=mic-1, mic-2") << "[\"mic-1\",\"mic-2\"]";
    }

    void check_acceptsHandWrittenValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, printed);
        // Takes what stands before the first equals sign: "video_codec_id=MJPEG" gives
        // "video_codec_id".
        const QString key = QString::fromUtf8(line.left(line.indexOf('=')));
        ToolFixture tool;
        writeFile(tool.File(), "[General]\n" + line + "\n");
        const QByteArray before = FileBytes(tool.File());

        const ToolResult checked = tool.Run({"--json", "check"});
        QVERIFY2(checked.status == 0, Describe({"check"}, checked));
        QCOMPARE(keysOf(json(checked).value("problems").toArray()), QStringList());
        const ToolResult fixed = tool.Run({"check", "--fix"});
        QVERIFY2(fixed.status == 0, Describe({"check", "--fix"}, fixed));
        // The accepted text stays as the person wrote it; the fix does not turn it into the stored
        // form.
        QCOMPARE(FileBytes(tool.File()), before);
        // Being free of problems is not enough: get must also show that the value was understood
        // as meant.
        QCOMPARE(tool.RunOk({"get", key}).out.trimmed(), printed);
    }

    // Text under such a key that is not of the setting's form is still a
    // problem, as before (a value of another type, or for a comma list an
    // entry that reads as no type), which --fix resets.
    void check_reportsHandWrittenTextOfNoForm_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("colour name") << QByteArray("highlight_cursor_color=green");
        // A rectangle needs four numbers, as in the accepted row 0,0,100,100.
        QTest::newRow("rectangle of three") << QByteArray("user_capture_selected_area=0,0,100");
        QTest::newRow("unknown codec") << QByteArray("video_codec_id=VP9");
        // The comma turns the value into a list, while this key takes a single path.
        QTest::newRow("two sound files") << QByteArray("custom_click_down_sound=a.wav, b.wav");
    }

    void check_reportsHandWrittenTextOfNoForm()
    {
        QFETCH(QByteArray, line);
        const QString key = QString::fromUtf8(line.left(line.indexOf('=')));
        ToolFixture tool;
        writeFile(tool.File(), "[General]\n" + line + "\n");

        const ToolResult checked = tool.Run({"--json", "check"});
        QCOMPARE(checked.status, 1);
        const QJsonArray problems = json(checked).value("problems").toArray();
        QCOMPARE(keysOf(problems), QStringList{key});
        QVERIFY2(tool.Run({"check", "--fix"}).status == 0, "check --fix");
        // Only the removal of the hand-written line is checked here, not what the key holds
        // afterwards.
        QVERIFY(!FileBytes(tool.File()).contains(line));
    }

    void check_usageErrors_leaveTheFileAsItWas()
    {
        ToolFixture tool;
        // A damaged file is used so that a fix started by mistake would show up as changed bytes.
        damage(tool);
        const QByteArray before = FileBytes(tool.File());
        const ToolResult result = tool.Run({"check", "now"});
        // Status 2 keeps wrong usage apart from status 1, which this very file would give for its
        // problems.
        QCOMPARE(result.status, 2);
        QVERIFY(result.err.contains("now"));
        // A near miss must be refused, and neither taken for --fix nor ignored.
        QCOMPARE(tool.Run({"check", "--fixx"}).status, 2);
        QCOMPARE(FileBytes(tool.File()), before);
        // Asking for help succeeds even though the file given is damaged.
        QVERIFY(tool.RunOk({"check", "--help"}).out.contains("--fix"));
    }
};

QTEST_MAIN(tst_ToolCheck)
#include "tst_ToolCheck.moc"
