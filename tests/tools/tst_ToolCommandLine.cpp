// The tool's command line: help, version, the choice of the settings file,
// and usage errors that leave the file as it was.

#include "ToolProcess.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Runs the settings tool with many command lines and checks its exit status, its two output
// streams and, where it matters, the bytes of the settings file. Qt Test pairs a slot with the one
// of the same name ending in _data and calls it once per row, so a new case is usually just a new
// row. Some slots go through run() and share one temporary directory; others create a local
// ToolFixture so that rows don't see each other's values. Slots run in declaration order, which
// matters for the shared directory: usageErrors leaves a settings file there that
// commandHelpShowsItsUsage needs to be absent.
class tst_ToolCommandLine : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with it. filePath() only composes a path, so
    // the names built from it below need not exist.
    QTemporaryDir dir;
    QString configHome() const { return dir.filePath(QStringLiteral("config")); }
    QString file() const { return dir.filePath(QStringLiteral("settings.ini")); }
    // Adds no --file of its own: a caller that wants file() to be used has to pass the option
    // itself, as usageErrors does.
    ToolResult run(const QStringList& arguments) const
    {
        return RunTool(arguments, ToolEnvironment(configHome()));
    }

private slots:
    // Runs before the other slots; if it fails, Qt Test does not run them, so no test works with
    // paths from a directory that was never created.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void toolHelpListsCommandsAndTheDefaultFile()
    {
        const ToolResult result = run({QStringLiteral("--help")});
        QVERIFY2(result.status == 0, Describe({"--help"}, result));
        QVERIFY(result.out.contains(QStringLiteral("backups list")));
        QVERIFY(result.out.contains(QStringLiteral("LUMORA_SETTINGS_FILE")));
        // The path is derived from the same configHome() that went into the tool's environment, so
        // the help has to print the resolved location and not a fixed text.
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
        // The newline is part of the expected text, which pins the whole first line: another
        // global option or argument in the usage makes this fail.
        QVERIFY(result.out.startsWith(QStringLiteral(
            "Usage: lumora-settings [--file PATH] [--json] backups restore NAME\n")));
        // Holds only while no earlier slot writes file(). usageErrors does, and does not remove
        // it, so this slot has to stay ahead of it.
        QVERIFY(!QFile::exists(file()));
    }

    void version()
    {
        const ToolResult result = run({QStringLiteral("--version")});
        QCOMPARE(result.status, 0);
        // Only the prefix is fixed, so a new version number needs no change here.
        QVERIFY(result.out.startsWith(QStringLiteral("lumora-settings ")));
    }

    // An empty cell means that the source is not given at all. The rows go down in precedence: the
    // option wins over the variable, the variable over the per-user file. Nothing here writes
    // a.ini or b.ini, so the listing has to succeed without them.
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
            // Put after the command here, while usageErrors puts the same option before it, so
            // both positions are exercised.
            arguments << QStringLiteral("--file") << fromOption;
        }
        // Built here and not through run() because the variable has to be added before the tool
        // starts.
        QProcessEnvironment environment = ToolEnvironment(configHome());
        if (!fromEnvironment.isEmpty()) {
            environment.insert(QStringLiteral("LUMORA_SETTINGS_FILE"), fromEnvironment);
        }
        const ToolResult result = RunTool(arguments, environment);
        QVERIFY2(result.status == 0, Describe(arguments, result));
        // Output that is not JSON gives an empty object and then an empty string. As no expected
        // path is empty, that ends as a failed comparison, not as a crash.
        const QJsonObject report = QJsonDocument::fromJson(result.out.toUtf8()).object();
        QCOMPARE(report.value(QStringLiteral("file")).toString(), expected);
    }

    // The second column is a fragment that the error line must contain, so a row fixes what the
    // message names without fixing its full wording.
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
        QTest::newRow("mistyped option")
            << QStringList{QStringLiteral("check"), QStringLiteral("--fixx")}
            << QStringLiteral("did you mean \"--fix\"?");
        // The hint has to carry the whole two-word command, not just the group.
        QTest::newRow("missing argument")
            << QStringList{QStringLiteral("backups"), QStringLiteral("restore")}
            << QStringLiteral("(see \"lumora-settings help backups restore\")");
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const QByteArray before("[General]\nstream_write_mode=int:2\n");
        {
            // The inner scope destroys the QFile, which flushes and closes it before the tool
            // starts. Without it the bytes could still sit in the buffer when the tool reads the
            // file.
            QFile seed(file());
            // WriteOnly truncates, so each row starts from the same content. Text mode is left
            // out, so newlines are written as they are and the comparison at the end is exact.
            QVERIFY(seed.open(QIODevice::WriteOnly));
            seed.write(before);
        }
        // The option goes in front so that the row's arguments keep their own ending: "missing
        // argument" becomes --file PATH backups restore, still without a name.
        const ToolResult result = run(QStringList{QStringLiteral("--file"), file()} + arguments);
        QVERIFY2(result.status == 2, Describe(arguments, result));
        QVERIFY(result.out.isEmpty());
        // Exactly one newline means one message line that is also terminated.
        QVERIFY2(result.err.count(QLatin1Char('\n')) == 1, qPrintable(result.err));
        QVERIFY2(result.err.contains(named), qPrintable(result.err));
        // One line, never the whole usage.
        QVERIFY2(!result.err.contains(QStringLiteral("Usage:")), qPrintable(result.err));
        QCOMPARE(FileBytes(file()), before);
    }

    // A value that begins with a minus sign is a value, wherever the options
    // stand, and "--" ends the options.
    void negativeValuesAreValues_data()
    {
        // The rows vary where the value stands: last, before an option, after "--", and with "--"
        // ahead of even the command name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rectangle")
            << QStringList{"set", "user_capture_selected_area", "-1920,0,1920,1080"}
            << "user_capture_selected_area"
            << "-1920,0,1920,1080";
        QTest::newRow("number") << QStringList{"set", "user_capture_device_type", "-1"}
                                << "user_capture_device_type"
                                << "-1";
        QTest::newRow("option after the value")
            << QStringList{"set", "user_capture_selected_area", "-1,-2,3,4", "--json"}
            << "user_capture_selected_area"
            << "-1,-2,3,4";
        QTest::newRow("after --") << QStringList{"set", "--", "user_capture_selected_area",
                                                 "-5,0,2,2"}
                                  << "user_capture_selected_area"
                                  << "-5,0,2,2";
        QTest::newRow("-- before the command")
            << QStringList{"--", "set", "user_capture_device_type", "-7"}
            << "user_capture_device_type"
            << "-7";
    }

    void negativeValuesAreValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        ToolFixture tool;
        // What set prints is ignored, since one row asks for JSON; the value is read back by a
        // separate plain get.
        tool.RunOk(arguments);
        // Compares the entire output, so get must print the bare value and a newline, with the
        // minus sign kept: "-7" gives "-7\n".
        QCOMPARE(tool.RunOk({"get", key}).out, shown + '\n');
    }

    void helpCommandIsTheHelpOption_data()
    {
        QTest::addColumn<QStringList>("help");
        QTest::addColumn<QStringList>("option");
        QTest::newRow("tool") << QStringList{"help"} << QStringList{"--help"};
        QTest::newRow("command") << QStringList{"help", "set"} << QStringList{"set", "--help"};
        QTest::newRow("command of a group")
            << QStringList{"help", "presets", "list"} << QStringList{"presets", "list", "--help"};
        // The one row that uses the short form, so -h is covered as well.
        QTest::newRow("group") << QStringList{"help", "presets"} << QStringList{"presets", "-h"};
    }

    void helpCommandIsTheHelpOption()
    {
        QFETCH(QStringList, help);
        QFETCH(QStringList, option);
        // Both runs get the same environment, so the default path and the line width cannot differ
        // between the two texts compared below.
        const ToolResult byCommand = run(help);
        const ToolResult byOption = run(option);
        QVERIFY2(byCommand.status == 0, Describe(help, byCommand));
        QVERIFY2(byOption.status == 0, Describe(option, byOption));
        // Equality alone would also hold for two empty outputs; this rules that out.
        QVERIFY(byCommand.out.startsWith(QStringLiteral("Usage: lumora-settings")));
        QCOMPARE(byCommand.out, byOption.out);
        QVERIFY(byCommand.err.isEmpty());
    }

    void groupHelpListsItsCommands()
    {
        const ToolResult result = run({"help", "backups"});
        QCOMPARE(result.status, 0);
        QVERIFY(result.out.contains(QStringLiteral("backups list")));
        QVERIFY(result.out.contains(QStringLiteral("backups restore NAME")));
        // "presets" is another group, so its absence shows that the list is limited to the group
        // asked for.
        QVERIFY(!result.out.contains(QStringLiteral("presets")));
    }

    // As git does: the closest names, few of them, and none when nothing is
    // close.
    void mistypedNamesAreAnsweredWithTheClosest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A mistyped command, option or help topic is an error of the command line and gives 2; a
        // mistyped key or store gives 1.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answer");
        QTest::newRow("command") << QStringList{"sett", "frame_rate", "25"} << 2
                                 << "unknown command \"sett\"; did you mean \"set\"?";
        QTest::newRow("swapped letters") << QStringList{"shwo"} << 2 << "did you mean \"show\"?";
        QTest::newRow("command of a group")
            << QStringList{"presets", "lst"} << 2 << "did you mean \"presets list\"?";
        QTest::newRow("key") << QStringList{"get", "frame_rat"} << 1
                             << "unknown key \"frame_rat\"; did you mean \"frame_rate\"?";
        QTest::newRow("key in capitals")
            << QStringList{"set", "FRAME_RATE", "25"} << 1 << "did you mean \"frame_rate\"?";
        QTest::newRow("store") << QStringList{"list-keys", "vidoe"} << 1
                               << "did you mean \"video\"?";
        QTest::newRow("option") << QStringList{"list-keys", "--chnged"} << 2
                                << "unknown option \"--chnged\"; did you mean \"--changed\"?";
        QTest::newRow("help topic") << QStringList{"help", "sett"} << 2 << "did you mean \"set\"?";
        // With no near name the message lists what is accepted instead of guessing. Only the start
        // of the list is compared, so commands that come after "describe" can be added freely.
        QTest::newRow("nothing close")
            << QStringList{"frobnicate"} << 2 << "; accepted: backups, check, describe";
    }

    void mistypedNamesAreAnsweredWithTheClosest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, answer);
        ToolFixture tool;
        const ToolResult result = tool.Run(arguments);
        QVERIFY2(result.status == status, Describe(arguments, result));
        QVERIFY2(result.err.contains(answer), Describe(arguments, result));
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        // At most three names are offered.
        QVERIFY2(result.err.count(QStringLiteral("\", \"")) < 2, qPrintable(result.err));
        // The fixture is new and nothing was stored before, so a file here would have been created
        // by the failing command.
        QVERIFY(!QFile::exists(tool.File()));
    }

    // The value set by the rows, 24, differs from the 25 that the test stores first. A row that
    // set 25 again could leave the file as it was and fail the last check.
    void quietPrintsNothingOnSuccess_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-q set") << QStringList{"-q", "set", "frame_rate", "24"};
        QTest::newRow("--quiet after the command")
            << QStringList{"set", "frame_rate", "24", "--quiet"};
        QTest::newRow("--quiet --json")
            << QStringList{"--quiet", "--json", "set", "frame_rate", "24"};
        QTest::newRow("reset of a store, backed up") << QStringList{"--quiet", "reset", "video"};
    }

    void quietPrintsNothingOnSuccess()
    {
        QFETCH(QStringList, arguments);
        ToolFixture tool;
        tool.RunOk({"set", "frame_rate", "25"});
        const QByteArray before = FileBytes(tool.File());
        const ToolResult result = tool.RunOk(arguments);
        // QString() is a null string, but it compares equal to an empty one, so this checks for no
        // output at all.
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err, QString());
        // The command did its work.
        QVERIFY(FileBytes(tool.File()) != before);
    }

    void quietStillReportsErrors()
    {
        ToolFixture tool;
        // A frame rate of 0 is refused with status 1, so --quiet has a real error to let through.
        const ToolResult result = tool.Run({"-q", "set", "frame_rate", "0"});
        QCOMPARE(result.status, 1);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.contains(QStringLiteral("frame_rate")), qPrintable(result.err));
    }

    // What a person types may differ in case, and booleans may be any of the
    // usual words; what is stored is the same as for the canonical text.
    void lenientInputStoresTheCanonicalValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("yes") << "show_cursor"
                             << "yes"
                             << "true";
        QTest::newRow("OFF") << "show_cursor"
                             << "OFF"
                             << "false";
        QTest::newRow("0") << "highlight_cursor"
                           << "0"
                           << "false";
        QTest::newRow("On") << "highlight_cursor"
                            << "On"
                            << "true";
        QTest::newRow("enumerator in lower case") << "video_codec_id"
                                                  << "mjpeg"
                                                  << "MJPEG";
        QTest::newRow("enumerator in mixed case") << "web_camera_position"
                                                  << "Bottom_Left"
                                                  << "BOTTOM_LEFT";
    }

    void lenientInputStoresTheCanonicalValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, canonical);
        // Two separate fixtures, one fed the typed word and one the canonical word, so that the
        // resulting files can be compared.
        ToolFixture lenient;
        ToolFixture exact;
        lenient.RunOk({"set", key, typed});
        exact.RunOk({"set", key, canonical});
        // get must answer with the canonical text, not with what was typed: "On" reads back as
        // "true".
        QCOMPARE(lenient.RunOk({"get", key}).out, canonical + '\n');
        // Byte equality requires the file to depend only on the values set; anything that differs
        // from run to run, such as a time written into it, would break this.
        QCOMPARE(FileBytes(lenient.File()), FileBytes(exact.File()));
    }

    void describeNamesTheLenientForms()
    {
        ToolFixture tool;
        QVERIFY(tool.RunOk({"describe", "show_cursor"}).out.contains("also 1/0, yes/no, on/off"));
        QVERIFY(tool.RunOk({"describe", "video_codec_id"}).out.contains("names in any case"));
        // describe is a query and must not create the file as a side effect.
        QVERIFY(!QFile::exists(tool.File()));
    }

    // Crosses three help commands with three widths, nine rows in all. An empty columns cell means
    // the variable is unset, and then 80 is expected because the output is not a terminal.
    void helpIsWrappedToTheWidth_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<int>("width");
        const QList<QStringList> helps{{"--help"}, {"help", "presets"}, {"set", "--help"}};
        for (const QStringList& help : helps) {
            const QString name = help.join(' ');
            QTest::addRow("%s, not a terminal", qPrintable(name)) << help << QString() << 80;
            QTest::addRow("%s, COLUMNS=40", qPrintable(name)) << help << "40" << 40;
            QTest::addRow("%s, COLUMNS=120", qPrintable(name)) << help << "120" << 120;
        }
    }

    void helpIsWrappedToTheWidth()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, columns);
        QFETCH(int, width);
        QProcessEnvironment environment = ToolEnvironment(configHome());
        // A COLUMNS value already in the environment would decide the width in the rows that
        // expect the default of 80. Removing a variable that is not there does nothing.
        environment.remove(QStringLiteral("COLUMNS"));
        if (!columns.isEmpty()) {
            environment.insert(QStringLiteral("COLUMNS"), columns);
        }
        const ToolResult result = RunTool(arguments, environment);
        QCOMPARE(result.status, 0);
        int widest = 0;
        // Splitting text that ends in a newline yields a last empty item, which has length 0 and
        // passes.
        for (const QString& line : result.out.split('\n')) {
            widest = std::max(widest, int(line.size()));
            // Only a single word longer than the line (a path) may stand out.
            QVERIFY2(line.size() <= width || !line.trimmed().contains(' '), qPrintable(line));
        }
        // The room is used: wider lines when there is room for them.
        QVERIFY2(widest > width - 20, qPrintable(result.out));
    }

    // On a terminal, without COLUMNS, the help takes the terminal's width.
    void helpIsWrappedToTheTerminal()
    {
        // script(1) runs a command on a pseudo-terminal, which a plain QProcess, with its pipes,
        // does not provide.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty()) {
            QSKIP("needs script(1) for a terminal");
        }
        QProcessEnvironment environment = ToolEnvironment(configHome());
        environment.remove(QStringLiteral("COLUMNS"));
        QProcess process;
        process.setProcessEnvironment(environment);
        // The -e flag makes script return the status of the command; without it the exit code
        // checked below would say nothing about the tool. stty sets the size of the
        // pseudo-terminal before the tool starts, exec replaces the shell with the tool, and the
        // session log goes to /dev/null.
        process.start(script, {"-qec",
                               QStringLiteral("stty cols 50; exec '%1' --help")
                                   .arg(QStringLiteral(LUMORA_SETTINGS_PATH)),
                               "/dev/null"});
        // Also false when the process could not be started, so the exit code below is read only
        // after a run that ended within a minute.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        // The terminal turns each "\n" into "\r\n". Left in, the carriage return would make each
        // line one character longer and a full line of 50 would count as 51.
        const QString out = QString::fromUtf8(process.readAllStandardOutput()).remove('\r');
        QVERIFY2(out.contains(QStringLiteral("Usage: lumora-settings")), qPrintable(out));
        int widest = 0;
        for (const QString& line : out.split('\n')) {
            widest = std::max(widest, int(line.size()));
            QVERIFY2(line.size() <= 50 || !line.trimmed().contains(' '), qPrintable(line));
        }
        // Together with the limit of 50 this leaves a narrow band: the default of 80 would break
        // the check in the loop, and a layout of 40 would fail here.
        QVERIFY2(widest > 40, qPrintable(out));
    }

    // 1 for a missing or refused thing, whichever command meets it; 2 only
    // for the command line itself. Neither changes the file.
    void exitStatusesAreConsistent_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown backup") << QStringList{"backups", "restore", "nope"} << 1;
        // The mode is given, so the command line is complete and only the preset is missing: 1.
        // The "option needed" row leaves the mode out and gets 2.
        QTest::newRow("preset position that does not exist")
            << QStringList{"presets", "show", "9", "--mode", "movie"} << 1;
        QTest::newRow("get of an unknown key") << QStringList{"get", "nothing"} << 1;
        QTest::newRow("set of an unknown key") << QStringList{"set", "nothing", "1"} << 1;
        QTest::newRow("describe of an unknown key") << QStringList{"describe", "nothing"} << 1;
        QTest::newRow("reset of an unknown key") << QStringList{"reset", "nothing"} << 1;
        QTest::newRow("unknown store") << QStringList{"list-keys", "nowhere"} << 1;
        QTest::newRow("value out of range") << QStringList{"set", "frame_rate", "0"} << 1;
        QTest::newRow("value of another form") << QStringList{"set", "frame_rate", "fast"} << 1;
        QTest::newRow("unknown enumerator") << QStringList{"set", "video_codec_id", "H265"} << 1;
        QTest::newRow("key only read")
            << QStringList{"set", "use_directX_for_capturing", "true"} << 1;
        QTest::newRow("standard preset removed")
            << QStringList{"presets", "remove", "0", "--mode", "movie"} << 1;
        QTest::newRow("no command") << QStringList{} << 2;
        QTest::newRow("unknown command") << QStringList{"nothing"} << 2;
        QTest::newRow("unknown option") << QStringList{"get", "frame_rate", "--nothing"} << 2;
        // --mode is the last word, so there is nothing left for it to take as its value.
        QTest::newRow("option without its value")
            << QStringList{"presets", "show", "0", "--mode"} << 2;
        QTest::newRow("argument missing") << QStringList{"get"} << 2;
        QTest::newRow("argument too many") << QStringList{"get", "frame_rate", "x"} << 2;
        QTest::newRow("mode outside the choices") << QStringList{"presets", "list", "video"} << 2;
        QTest::newRow("option needed") << QStringList{"presets", "show", "0"} << 2;
        // A preset is addressed by position or by name: "first" is a name.
        QTest::newRow("preset name that no preset has")
            << QStringList{"presets", "show", "first", "--mode", "movie"} << 1;
        QTest::newRow("help of nothing") << QStringList{"help", "nothing"} << 2;
    }

    void exitStatusesAreConsistent()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        ToolFixture tool;
        // Stores a value first, so the final comparison is made against a file with content and
        // would show a reset or a rewrite.
        tool.RunOk({"set", "frame_rate", "25"});
        const QByteArray before = FileBytes(tool.File());
        const ToolResult result = tool.Run(arguments);
        QVERIFY2(result.status == status, Describe(arguments, result));
        QVERIFY(result.out.isEmpty());
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        // A usage error says where the help is.
        QCOMPARE(result.err.contains(QStringLiteral("(see \"lumora-settings help")), status == 2);
        QCOMPARE(FileBytes(tool.File()), before);
    }
};

// Creates a QCoreApplication and no GUI, so the tests need no display. The .moc include after it
// is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ToolCommandLine)
#include "tst_ToolCommandLine.moc"
