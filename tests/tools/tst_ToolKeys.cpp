// The key commands of the tool, run as a separate process on temporary
// files: list-keys, describe, get, set and reset, their JSON forms, and bad
// input that leaves the settings file byte for byte as it was.

#include "ToolProcess.h"

#include "platform/QSettingsManager.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Runs the key commands on a fresh ToolFixture and checks one command's effect through the next
// one, through the --json form and through the file itself. prepare stores two known values that
// differ from their defaults, and json turns a --json reply into an object. Some tests open the
// file with QSettingsManager instead of the tool, so that a mistake shared by set and get cannot
// hide. The bad input rows compare the file's bytes around a single refused command. The last
// tests tie show to get: a key that show names must be accepted, and a field printed without one
// must be refused.
class tst_ToolKeys : public QObject
{
    Q_OBJECT

private:
    static QJsonObject json(const ToolResult& result)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            // QFAIL would expand to a return without a value, which does not compile in a function
            // that returns an object. qFail records the failure and the code goes on to return an
            // empty object.
            QTest::qFail(qPrintable("not a JSON object: " + result.out), __FILE__, __LINE__);
        }
        return document.object();
    }

    /// A settings file that already holds a few values and the preset lists.
    static void prepare(const ToolFixture& tool)
    {
        // Both values differ from their defaults. The tests of --changed and of reset count on
        // these two keys being the stored ones, so a third set here would break their expected
        // lists.
        tool.RunOk({"set", "video_codec_id", "MJPEG"});
        tool.RunOk({"set", "highlight_cursor_color", "#80112233"});
    }

private slots:
    void set_thenGet_givesTheValueInItsTextForm_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("printed");
        QTest::newRow("enumeration by name") << "frame_size_id"
                                             << "HALF"
                                             << "HALF";
        // A number is taken for an enumerator too, but get answers with its name: 3 goes in and
        // TOP_LEFT comes out.
        QTest::newRow("enumeration by number") << "web_camera_position"
                                               << "3"
                                               << "TOP_LEFT";
        QTest::newRow("bool") << "show_cursor"
                              << "false"
                              << "false";
        QTest::newRow("double") << "frame_rate"
                                << "29.97"
                                << "29.97";
        // Hex digits are accepted in lower case and printed in upper case, so the text that comes
        // back differs from the text that went in.
        QTest::newRow("colour") << "highlight_clicks_color_left"
                                << "#7f00ff00"
                                << "#7F00FF00";
        QTest::newRow("rect") << "user_capture_selected_area"
                              << "10,20,640,480"
                              << "10,20,640,480";
        QTest::newRow("rect list") << "last_desktop_screens"
                                   << "0,0,1920,1080;1920,0,800,600"
                                   << "0,0,1920,1080;1920,0,800,600";
        QTest::newRow("size") << "web_camera_output_frame_size"
                              << "640x360"
                              << "640x360";
        QTest::newRow("string list") << "audio_device_uids"
                                     << "[\"mic\",\"line in\"]"
                                     << "[\"mic\",\"line in\"]";
        // The accented letter checks that text outside ASCII survives the command line, the file
        // and the output.
        QTest::newRow("text") << "web_camera_device_uid"
                              << "cam-\u00e9"
                              << "cam-\u00e9";
        // The slash is part of the key as the user types it; QSettings takes the part before it
        // for a group.
        QTest::newRow("general") << "capture/stream_write_mode"
                                 << "3"
                                 << "3";
    }

    void set_thenGet_givesTheValueInItsTextForm()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, printed);
        ToolFixture tool;
        QVERIFY(tool.IsValid());

        const ToolResult set = tool.RunOk({"set", key, value});
        QVERIFY2(set.out.contains(key + ": "), qPrintable(set.out));
        // The comparison is with the whole output, so get must print the bare value and one
        // newline, with no key and no label.
        QCOMPARE(tool.RunOk({"get", key}).out, printed + "\n");

        const QJsonObject got = json(tool.RunOk({"--json", "get", key}));
        QCOMPARE(got.value("key").toString(), key);
        QCOMPARE(got.value("text").toString(), printed);
    }

    void set_storesWhatTheStoreStores()
    {
        ToolFixture tool;
        tool.RunOk({"set", "frame_size_id", "QUARTER"});
        tool.RunOk({"set", "web_camera_output_frame_size", "640x360"});
        // Reading through the application's own store checks the stored form, which set and get
        // could otherwise get wrong in the same way.
        Tavrel::App::QSettingsManager file(tool.File());
        // QUARTER is stored as its number, 2. The -1 is no enumerator, so a missing key cannot
        // pass for a stored one.
        QCOMPARE(file.GetInt("frame_size_id", -1), 2);
        // QSize in Qt's stream form: width, height, big-endian.
        QCOMPARE(file.GetBytes("web_camera_output_frame_size", {}),
                 (std::vector<unsigned char>{0, 0, 2, 0x80, 0, 0, 1, 0x68}));
    }

    void get_default_ignoresTheStoredValue()
    {
        ToolFixture tool;
        prepare(tool);
        QCOMPARE(tool.RunOk({"get", "video_codec_id"}).out, QString("MJPEG\n"));
        // MJPEG is still stored at this point, so H264 can only come from the built-in default.
        QCOMPARE(tool.RunOk({"get", "video_codec_id", "--default"}).out, QString("H264\n"));
    }

    void listKeys_showsEveryStoreOrOne_andChangedOnly()
    {
        ToolFixture tool;
        prepare(tool);
        const ToolResult all = tool.RunOk({"list-keys"});
        for (const char* key : {"audio_quality_id", "show_cursor", "capture/stream_write_mode",
                                "type_record_keystrokes", "frame_rate", "web_camera_enabled"}) {
            QVERIFY2(all.out.contains(key), key);
        }
        // A key from older settings stays in the list, with a note of the key that its value now
        // goes to.
        QVERIFY(all.out.contains("carried over into video_capture_method"));

        const ToolResult video = tool.RunOk({"list-keys", "video"});
        QVERIFY(video.out.contains("frame_rate"));
        QVERIFY(!video.out.contains("show_cursor"));

        const QJsonObject changed = json(tool.RunOk({"--json", "list-keys", "--changed"}));
        QStringList keys;
        for (const QJsonValue& entry : changed.value("keys").toArray()) {
            keys << entry.toObject().value("key").toString();
        }
        // The order matters here: the codec is looked up at index 1 just below.
        QCOMPARE(keys, (QStringList{"highlight_cursor_color", "video_codec_id"}));
        const QJsonObject codec = changed.value("keys").toArray().at(1).toObject();
        QCOMPARE(codec.value("store").toString(), QString("video"));
        QCOMPARE(codec.value("type").toString(), QString("enumeration"));
        QCOMPARE(codec.value("value").toString(), QString("MJPEG"));
        QCOMPARE(codec.value("stored").toString(), QString("changed"));
    }

    void describe_tellsTypeDefaultStoredValueAcceptedAndMeaning()
    {
        ToolFixture tool;
        prepare(tool);
        const ToolResult text = tool.RunOk({"describe", "video_codec_id"});
        for (const char* part : {"store:", "video", "enumeration", "default:", "H264", "changed",
                                 "MJPEG", "one of H264 (0), MJPEG (1)", "meaning:"}) {
            QVERIFY2(text.out.contains(part), qPrintable(text.out));
        }

        const QJsonObject older = json(tool.RunOk({"--json", "describe", "record_keystrokes"}));
        QCOMPARE(older.value("carriedOverInto").toString(), QString("type_record_keystrokes"));
        QCOMPARE(older.value("stored").toString(), QString("absent"));
        // The fallback is true, the opposite of what is expected, so a default that is missing or
        // not a bool fails instead of passing as false.
        QCOMPARE(older.value("default").toBool(true), false);

        const QJsonObject mode = json(tool.RunOk({"--json", "describe", "type_record_keystrokes"}));
        // The link between the old key and the new one is told from both sides: carriedOverInto on
        // the old key above, and an array, carriedOverFrom, on the new one.
        QCOMPARE(mode.value("carriedOverFrom").toArray().at(0).toString(),
                 QString("record_keystrokes"));
        QCOMPARE(mode.value("enumerators").toArray().size(), 3);
    }

    void reset_key_store_and_all()
    {
        ToolFixture tool;
        prepare(tool);
        // With the two keys from prepare, three are now changed. The resets below take them away
        // in steps: one by key, one by store, and the last by --all.
        tool.RunOk({"set", "frame_rate", "12"});

        const ToolResult one = tool.RunOk({"reset", "frame_rate"});
        QVERIFY(one.out.contains("frame_rate"));
        // Resetting a single key reports no backup, while the resets of a store and of everything
        // below must keep one.
        QVERIFY2(!one.err.contains("backed up"), qPrintable(one.err));
        QCOMPARE(tool.RunOk({"get", "frame_rate"}).out, QString("30\n"));

        const QJsonObject store = json(tool.RunOk({"--json", "reset", "cursor"}));
        // frame_rate is gone and video_codec_id belongs to the video store, so the cursor store
        // has one key left to reset.
        QCOMPARE(store.value("reset").toArray(), QJsonArray{"highlight_cursor_color"});
        QVERIFY(QFile::exists(store.value("backup").toString()));

        const ToolResult all = tool.RunOk({"reset", "--all"});
        QVERIFY(all.out.contains("video_codec_id"));
        QVERIFY(all.err.contains("backed up"));
        QCOMPARE(tool.RunOk({"get", "video_codec_id"}).out, QString("H264\n"));
        const QJsonObject changed = json(tool.RunOk({"--json", "list-keys", "--changed"}));
        QCOMPARE(changed.value("keys").toArray().size(), 0);

        // A second reset of everything finds nothing to remove and says so instead of failing.
        QCOMPARE(tool.RunOk({"reset", "--all"}).out,
                 QString("Nothing to reset: every key already reads as its default.\n"));
    }

    static QStringList storedKeys(const QString& file)
    {
        QStringList keys;
        for (const std::string& key : Tavrel::App::QSettingsManager(file).Keys()) {
            keys << QString::fromStdString(key);
        }
        // Sorting frees the comparisons from the order in which the store returns its keys.
        keys.sort();
        return keys;
    }

    // A reset removes the key, whatever it holds: a value, its default, a
    // value of another type; the store then reads its default.
    void reset_removesTheKey_data()
    {
        QTest::addColumn<QString>("stored");
        // show_cursor is true by default. The rows store a real change, the default itself, and a
        // text that is no bool at all.
        QTest::newRow("a value") << "false";
        QTest::newRow("the default") << "true";
        QTest::newRow("a value of another type") << "perhaps";
    }

    void reset_removesTheKey()
    {
        QFETCH(QString, stored);
        ToolFixture tool;
        prepare(tool);
        // The value is written past the tool because set refuses text that is neither true nor
        // false, so the third row could not be prepared with it.
        Tavrel::App::QSettingsManager(tool.File()).SetString("show_cursor", stored.toStdString());
        // This shows that the key is in the file beforehand; without it, its absence after the
        // reset would prove nothing.
        QVERIFY(storedKeys(tool.File()).contains("show_cursor"));

        const ToolResult reset = tool.RunOk({"reset", "show_cursor"});
        QCOMPARE(reset.out, QString("Reset to the default: show_cursor\n"));
        // The key must be gone from the file, not rewritten with its default, and the two keys
        // from prepare must stay.
        QCOMPARE(storedKeys(tool.File()),
                 (QStringList{"highlight_cursor_color", "video_codec_id"}));
        QCOMPARE(tool.RunOk({"get", "show_cursor"}).out, QString("true\n"));

        // Of an absent key, nothing changes.
        const QByteArray before = FileBytes(tool.File());
        QCOMPARE(tool.RunOk({"reset", "show_cursor"}).out,
                 QString("Nothing to reset: every key already reads as its default.\n"));
        QCOMPARE(FileBytes(tool.File()), before);
    }

    void badInput_leavesTheFileByteIdentical_data()
    {
        // The status tells two kinds of refusal apart: 1 for a key, value or store the tool does
        // not accept, 2 for a command line of the wrong shape. mentions is a part of the message
        // that helps the user, such as the accepted values.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mentions");

        QTest::newRow("unknown key") << QStringList{"set", "frame_rat", "25"} << 1 << "frame_rat";
        QTest::newRow("wrong type")
            << QStringList{"set", "show_cursor", "maybe"} << 1 << "true or false";
        QTest::newRow("unknown enumerator")
            << QStringList{"set", "video_codec_id", "H265"} << 1 << "H264 (0), MJPEG (1)";
        // The enumerators of frame_size_id end at QUARTER (2), so 9 is a well-formed number
        // without a name.
        QTest::newRow("number outside the enumeration")
            << QStringList{"set", "frame_size_id", "9"} << 1 << "QUARTER (2)";
        QTest::newRow("out of range")
            << QStringList{"set", "highlight_cursor_size", "0"} << 1 << ">= 1";
        QTest::newRow("bad colour")
            << QStringList{"set", "highlight_cursor_color", "red"} << 1 << "#AARRGGBB";
        QTest::newRow("bad rect") << QStringList{"set", "user_capture_selected_area", "1,2,3"} << 1
                                  << "x,y,width,height";
        QTest::newRow("missing value")
            << QStringList{"set", "frame_rate"} << 2 << "a key and a value";
        // An old key whose value is carried over cannot be set; the message points to the key that
        // replaced it.
        QTest::newRow("carried-over key") << QStringList{"set", "use_directX_for_capturing", "true"}
                                          << 1 << "video_capture_method";
        QTest::newRow("get unknown key") << QStringList{"get", "nothing"} << 1 << "nothing";
        QTest::newRow("describe unknown key")
            << QStringList{"describe", "nothing"} << 1 << "nothing";
        QTest::newRow("list-keys unknown store")
            << QStringList{"list-keys", "sound"} << 1 << "web_camera";
        QTest::newRow("reset unknown") << QStringList{"reset", "sound"} << 1 << "--all";
        // --all and a key contradict each other, so this is a usage error even though frame_rate
        // is a real key.
        QTest::newRow("reset --all with a key")
            << QStringList{"reset", "--all", "frame_rate"} << 2 << "frame_rate";
    }

    void badInput_leavesTheFileByteIdentical()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, mentions);
        ToolFixture tool;
        prepare(tool);
        const QByteArray before = FileBytes(tool.File());
        // An empty file would make the comparison of bytes below pass without saying anything.
        QVERIFY(!before.isEmpty());

        const ToolResult result = tool.Run(arguments);

        QVERIFY2(result.status == status, Describe(arguments, result));
        QVERIFY2(result.err.contains(mentions), Describe(arguments, result));
        // The reason fits on one line, and stdout stays empty, so a script reading the output
        // never takes an error for a value.
        QCOMPARE(result.err.count('\n'), 1);
        QVERIFY(result.out.isEmpty());
        QCOMPARE(FileBytes(tool.File()), before);
        QCOMPARE(QDir(tool.Path(".")).entryList({"*.backup-*"}, QDir::Files), QStringList());
    }

    void set_onAFolder_failsWithoutCreatingAnything()
    {
        ToolFixture tool;
        // A folder takes the place of the settings file, so it can be neither read nor written as
        // one.
        QVERIFY(QDir().mkpath(tool.File()));
        const ToolResult result = tool.Run({"set", "frame_rate", "25"});
        QVERIFY2(result.status == 1, Describe({"set"}, result));
        QVERIFY(result.err.contains(tool.File()));
    }

    void everyKeyCommand_hasHelp_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"list-keys", "describe", "get", "set", "reset"}) {
            QTest::newRow(command) << command;
        }
    }

    void everyKeyCommand_hasHelp()
    {
        QFETCH(QString, command);
        ToolFixture tool;
        const ToolResult result = tool.RunOk({command, "--help"});
        QVERIFY(result.out.contains("Usage: lumora-settings"));
        QVERIFY(result.out.contains(command));
        // Asking for help must not create the settings file as a side effect.
        QVERIFY(!QFile::exists(tool.File()));
    }

    // One row per field "show --json" names a key for: "get" takes that key,
    // and the text form prints the same key beside the field.
    void everyKeyShowNamesIsAccepted_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        // The rows come from the tool itself, so a field added to show is tested without a change
        // here.
        ToolFixture tool;
        const QJsonObject keys =
            QJsonDocument::fromJson(tool.RunOk({"show", "--json"}).out.toUtf8())
                .object()
                .value("keys")
                .toObject();
        // With a missing or shortened keys object there would be few rows or none, and the test
        // would pass while checking little.
        QVERIFY(keys.size() >= 20);
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value().toString();
        }
    }

    void everyKeyShowNamesIsAccepted()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        ToolFixture tool;
        tool.RunOk({"get", key});
        // The two-argument form of arg fills both places in one pass, so a percent sign inside a
        // field name would not be replaced again.
        QVERIFY2(tool.RunOk({"show"}).out.contains(QStringLiteral("  %1 (%2):").arg(field, key)),
                 qPrintable(field));
    }

    // The fields no setting backs are printed without a key, and only they.
    void showPrintsNoKeyOnlyForFieldsNoSettingBacks()
    {
        ToolFixture tool;
        QStringList withoutKey;
        for (const QString& line : tool.RunOk({"show"}).out.split('\n')) {
            // Field lines are indented by exactly two spaces and contain a colon. Deeper lines,
            // headings and lines that report something as valid or invalid are passed over.
            if (!line.startsWith("  ") || line.startsWith("   ") || !line.contains(':') ||
                line.contains(" valid") || line.contains(" invalid")) {
                continue;
            }
            // The text before the first colon is the field and, if it has one, its key in
            // parentheses: "  field (key): 30" gives "field (key)", which contains " (" and is not
            // collected.
            const QString name = line.trimmed().section(':', 0, 0);
            if (!name.contains(" (")) {
                withoutKey << name;
            }
        }
        QCOMPARE(withoutKey, (QStringList{"mode", "area.scaleFactor", "sequence.quantity",
                                          "sequence.seconds"}));
        // These names are labels in the output of show, not keys, so get must refuse them.
        for (const QString& name : withoutKey) {
            QCOMPARE(tool.Run({"get", name}).status, 1);
        }
    }
};

QTEST_MAIN(tst_ToolKeys)
#include "tst_ToolKeys.moc"
