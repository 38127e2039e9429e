// presets export and presets import, run as a separate process: the document
// they write and read, conflicts, dry runs, and imports that are refused
// whole.

#include "ToolProcess.h"
#include "ToolSeed.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

using namespace Tavrel::Lumora;

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;

// Replaces whatever the file held and closes it on return. It serves for import documents and also
// for the settings file itself, where empty bytes leave an empty file that exists.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Text that does not parse gives an empty object. The lookups of the caller then return undefined
// values, and its comparisons fail there.
QJsonObject jsonOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

/// User presets that use every kind of value the document holds.
void seedUserPresets(const QString& file)
{
    // Two presets, one for each mode list. "Film" fills many fields with values that are easy to
    // damage on the way through JSON, and "Burst" covers the image mode and the sequence fields.
    // Tests rely on there being exactly two and on "Film" being exported first.
    SeedSettings(file, [](CaptureSettingsController& controller) {
        const auto manager = controller.GetCapturePresetManager();
        auto film = std::make_shared<CapturePreset>(QStringLiteral("Film \u00e9t\u00e9 \u2013 24"));
        // The rectangle starts left of the origin, so the sign of x has to survive. It also makes
        // the preset usable without SELECT_REGION.
        film->settings.area.rect = QRect(-10, 20, 1280, 720);
        film->settings.area.scaleFactor = 1.5;
        film->settings.video.codecId = VideoCodecId::MJPEG;
        film->settings.video.frameRate = 23.976;
        film->settings.video.frameSizeId = FrameSizeId::HALF;
        // The second identifier holds the UTF-8 bytes of one non-ASCII letter, which must come
        // back as the same two bytes.
        film->settings.audio.deviceUids = {"mic-1", "usb \xc3\xbc"};
        film->settings.audio.systemAudioEnabled = true;
        film->settings.audio.quality = Tavrel::AudIO::AudioQuality::AQ_48_STEREO_16BIT;
        film->settings.effects.highlightCursor = true;
        // The alpha of 4 differs from the other parts, so a lost alpha or a wrong order of the
        // parts shows up in the exported text.
        film->settings.effects.highlightCursorColor = QColor(1, 2, 3, 4);
        film->settings.effects.highlightClicksColorLeft = QColor(200, 100, 50);
        film->settings.effects.useClickSounds = true;
        film->settings.effects.customClickDownSound = QStringLiteral("/s/click.wav");
        // As a percentage this is 25.7, so storing whole percents would turn it into 0.26 and be
        // noticed.
        film->settings.effects.volumeClickSound = 0.257f;
        film->settings.webCamera.enabled = true;
        film->settings.webCamera.deviceUid = "cam-0";
        film->settings.webCamera.captureResolution = QSize(640, 360);
        film->settings.webCamera.cameraPosition = PIPWebCamPos::TOP_LEFT;
        film->modifiers = CapturePreset::REPLACE_EFFECTS;
        manager->AddCapturePreset(film);

        auto burst = std::make_shared<CapturePreset>(QStringLiteral("Burst"));
        burst->settings.mode = CaptureMode::IMAGE;
        burst->settings.sequence.quantity = 5;
        // A negative duration, so that the sign is covered here too.
        burst->settings.sequence.seconds = Tavrel::Time::Seconds(-2);
        burst->modifiers = CapturePreset::SELECT_REGION;
        manager->AddCapturePreset(burst);
    });
}

/// The user presets of a file, as the application reads them.
QMap<CaptureMode, PresetList> userPresets(const QString& file)
{
    // Filled by the callback through a reference and returned afterwards, so the callback has to
    // run before SeedSettings returns.
    QMap<CaptureMode, PresetList> result;
    SeedSettings(file, [&](CaptureSettingsController& controller) {
        const auto manager = controller.GetCapturePresetManager();
        // The list starts with three standard movie presets, which are cut off here. If that
        // number changes, this offset must change with it, or the tests that read index 0 get a
        // standard preset.
        result[CaptureMode::MOVIE] = manager->GetAllCapturePresets(CaptureMode::MOVIE).mid(3);
        // The image list starts with four standard presets. When there are no user presets, mid()
        // returns an empty list.
        result[CaptureMode::IMAGE] = manager->GetAllCapturePresets(CaptureMode::IMAGE).mid(4);
    });
    return result;
}

// The version is a parameter so that a refused version can be tested; the other callers use 1, the
// version the tool reads.
QByteArray presetsDocument(const QJsonArray& presets, int version = 1)
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), QStringLiteral("lumora-capture-presets")},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("presets"), presets}})
        .toJson();
}

// SELECT_REGION makes the preset usable without a rectangle. The mode is written as given and not
// checked, which lets a test pass INVALID.
QJsonObject region(const QString& name, const QString& mode = QStringLiteral("MOVIE"))
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("modifiers"), QJsonArray{QStringLiteral("SELECT_REGION")}},
                       {QStringLiteral("settings"), QJsonObject{{QStringLiteral("mode"), mode}}}};
}

// Returns bare file names, not paths, so a caller has to pass an entry through f.Path() before
// reading it.
QStringList backupsIn(const ToolFixture& f)
{
    return QDir(f.Path(QString())).entryList({QStringLiteral("settings.ini.backup-*")});
}

}  // namespace

// Each test prepares a settings file in a ToolFixture, runs the tool on it and judges the result
// by exit status, output and file contents. What an import stored is read back through the
// application's own preset manager by userPresets(), not through the tool, so a mistake shared by
// export and import does not hide itself. An import that changes a file must leave one backup with
// the old bytes; a refused one must leave the file alone and make no backup.
class tst_ToolPresetTransfer : public QObject
{
    Q_OBJECT

private slots:
    void exportThenImportIntoAnEmptyFileGivesEqualPresets()
    {
        ToolFixture f;
        seedUserPresets(f.File());
        const QString document = f.Path(QStringLiteral("presets.json"));
        // Writes the document that is first checked as text and then imported into a second
        // settings file.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("export"), document});

        const QByteArray text = FileBytes(document);
        // Checked on the bytes, because parsing would lose what matters here: the indent of four
        // spaces and the order of the keys, with format and version at the top.
        QVERIFY2(
            text.startsWith("{\n    \"format\": \"lumora-capture-presets\",\n    \"version\": 1,"),
            text.left(100).constData());
        const QJsonArray presets =
            QJsonDocument::fromJson(text).object().value(QStringLiteral("presets")).toArray();
        // Two means that only the user presets are exported; the standard ones are left out.
        QCOMPARE(presets.size(), 2);
        const QJsonObject film = presets.at(0).toObject();
        const QJsonObject settings = film.value(QStringLiteral("settings")).toObject();
        QCOMPARE(
            settings.value(QStringLiteral("video")).toObject().value(QStringLiteral("codecId")),
            QJsonValue(QStringLiteral("MJPEG")));
        QCOMPARE(film.value(QStringLiteral("modifiers")),
                 QJsonValue(QJsonArray{QStringLiteral("REPLACE_EFFECTS")}));
        // Colours are written with alpha first: QColor(1, 2, 3, 4) has alpha 4 and becomes
        // #04010203.
        QCOMPARE(settings.value(QStringLiteral("effects"))
                     .toObject()
                     .value(QStringLiteral("highlightCursorColor")),
                 QJsonValue(QStringLiteral("#04010203")));

        const QString other = f.Path(QStringLiteral("other.ini"));
        // The option --file sends the import to a second settings file in the same folder, one
        // that was never seeded. Every user preset found there must come from the document.
        const QStringList import{QStringLiteral("--file"), other, QStringLiteral("presets"),
                                 QStringLiteral("import"), document};
        const ToolResult imported = RunTool(import, f.Environment());
        QVERIFY2(imported.status == 0, Describe(import, imported));

        const auto before = userPresets(f.File());
        const auto after = userPresets(other);
        for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            // Equal sizes are checked first, since the loop uses the index of one list for both.
            QCOMPARE(after[mode].size(), before[mode].size());
            for (int i = 0; i < before[mode].size(); ++i) {
                const CapturePreset& a = *before[mode][i];
                const CapturePreset& b = *after[mode][i];
                QVERIFY2(a == b, qPrintable(a.name));
                // These two switches are compared by themselves as well, so the test does not
                // depend on whether the equality operator of the preset covers them.
                QCOMPARE(b.settings.audio.systemAudioEnabled, a.settings.audio.systemAudioEnabled);
                QCOMPARE(b.settings.webCamera.enabled, a.settings.webCamera.enabled);
            }
        }
        // QCOMPARE allows a small tolerance for floats, enough for the way through JSON but far
        // too small for a value rounded to 0.26.
        QCOMPARE(after[CaptureMode::MOVIE].at(0)->settings.effects.volumeClickSound, 0.257f);
    }

    void exportOfOneModeToStdout()
    {
        ToolFixture f;
        seedUserPresets(f.File());
        // A dash in place of the file name sends the document to stdout. With --mode image the
        // movie preset is left out, so "Burst" stands alone.
        const ToolResult result =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("export"), QStringLiteral("-"),
                     QStringLiteral("--mode"), QStringLiteral("image")});
        const QJsonArray presets = jsonOf(result.out).value(QStringLiteral("presets")).toArray();
        QCOMPARE(presets.size(), 1);
        QCOMPARE(presets.at(0).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Burst"));
    }

    // The document brings a "Mine" with quantity 9 against a stored "Mine" with quantity 1, and a
    // "Fresh" that meets no conflict. The last column is the quantity of the first movie preset
    // afterwards: 9 only where the stored preset was replaced.
    void conflicts_data()
    {
        QTest::addColumn<QString>("onConflict");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("movieNames");
        QTest::addColumn<int>("replacedQuantity");
        // The stored preset keeps its name and its contents; the imported one gets the number, as
        // "Mine (2)".
        QTest::newRow("rename") << QStringLiteral("rename") << QStringLiteral("rename")
                                << QStringList{QStringLiteral("Mine"), QStringLiteral("Fresh"),
                                               QStringLiteral("Mine (2)")}
                                << 1;
        QTest::newRow("skip") << QStringLiteral("skip") << QStringLiteral("skip")
                              << QStringList{QStringLiteral("Mine"), QStringLiteral("Fresh")} << 1;
        QTest::newRow("replace") << QStringLiteral("replace") << QStringLiteral("replace")
                                 << QStringList{QStringLiteral("Mine"), QStringLiteral("Fresh")}
                                 << 9;
    }

    void conflicts()
    {
        QFETCH(QString, onConflict);
        QFETCH(QString, action);
        QFETCH(QStringList, movieNames);
        QFETCH(int, replacedQuantity);
        ToolFixture f;
        // Stores the preset that the document will collide with.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Mine"),
                 QStringLiteral("--mode"), QStringLiteral("movie"), QStringLiteral("--region")});
        QJsonObject mine = region(QStringLiteral("Mine"));
        // value() returns a copy, so the changed settings have to be inserted into the preset
        // again below.
        QJsonObject settings = mine.value(QStringLiteral("settings")).toObject();
        // Without this difference the import could find the two presets identical and skip them
        // under every rule, and there would be no conflict to test.
        settings.insert(QStringLiteral("sequence"), QJsonObject{{QStringLiteral("quantity"), 9}});
        mine.insert(QStringLiteral("settings"), settings);
        const QString document = f.Path(QStringLiteral("in.json"));
        write(document, presetsDocument({mine, region(QStringLiteral("Fresh"))}));

        // A dry run says what would happen and changes nothing.
        const QByteArray before = FileBytes(f.File());
        const ToolResult dry = f.RunOk(
            {QStringLiteral("--json"), QStringLiteral("presets"), QStringLiteral("import"),
             document, QStringLiteral("--dry-run"), QStringLiteral("--on-conflict"), onConflict});
        const QJsonObject report = jsonOf(dry.out);
        QCOMPARE(report.value(QStringLiteral("dryRun")).toBool(), true);
        const QJsonArray actions = report.value(QStringLiteral("actions")).toArray();
        QCOMPARE(actions.size(), 2);
        // Actions are reported in the order of the document: the conflict comes first, then the
        // plain addition.
        QCOMPARE(actions.at(0).toObject().value(QStringLiteral("action")).toString(), action);
        QCOMPARE(actions.at(1).toObject().value(QStringLiteral("action")).toString(),
                 QStringLiteral("add"));
        QCOMPARE(FileBytes(f.File()), before);
        QVERIFY(backupsIn(f).isEmpty());

        const ToolResult done = f.RunOk({QStringLiteral("presets"), QStringLiteral("import"),
                                         document, QStringLiteral("--on-conflict"), onConflict});
        QVERIFY2(done.err.contains(QStringLiteral("backed up")), qPrintable(done.err));
        QCOMPARE(backupsIn(f).size(), 1);
        // The backup must hold the bytes from before the import, not those written by it.
        QCOMPARE(FileBytes(f.Path(backupsIn(f).first())), before);

        const PresetList movie = userPresets(f.File())[CaptureMode::MOVIE];
        QStringList names;
        for (const auto& preset : movie) {
            names << preset->name;
        }
        // Both lists are sorted, so this comparison is about which names exist. The order is
        // checked separately by the next lines.
        names.sort();
        movieNames.sort();
        QCOMPARE(names, movieNames);
        // The stored preset stays first under each rule: a replacement takes its old place, and
        // new presets go behind it.
        QCOMPARE(movie.at(0)->name, QStringLiteral("Mine"));
        QCOMPARE(movie.at(0)->settings.sequence.quantity, replacedQuantity);
    }

    // A preset already there with the same name and contents is skipped
    // under every conflict rule: a repeated import leaves the file as it is,
    // without a backup. One that differs is still a conflict.
    void repeatedImportChangesNothing_data()
    {
        QTest::addColumn<QString>("onConflict");
        QTest::newRow("rename") << QStringLiteral("rename");
        QTest::newRow("skip") << QStringLiteral("skip");
        QTest::newRow("replace") << QStringLiteral("replace");
    }

    void repeatedImportChangesNothing()
    {
        QFETCH(QString, onConflict);
        ToolFixture f;
        seedUserPresets(f.File());
        const QString document = f.Path(QStringLiteral("mine.json"));
        f.RunOk({QStringLiteral("presets"), QStringLiteral("export"), document});

        ToolFixture other;
        // The first import fills an empty fixture. Its result is the state that the second import
        // must leave untouched.
        other.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document});
        const QByteArray imported = FileBytes(other.File());
        // Compared as a list with the one after the second import, so the test does not need to
        // know whether the first import made a backup.
        const QStringList backups = backupsIn(other);
        const ToolResult again =
            other.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document,
                         QStringLiteral("--on-conflict"), onConflict});
        // The whole row is expected, with its accented letters and its dash, so this also checks
        // that the output keeps characters outside ASCII.
        QVERIFY2(again.out.contains(QStringLiteral("skip    MOVIE  Film \u00e9t\u00e9 \u2013 24  "
                                                   "skipped: identical")),
                 qPrintable(again.out));
        // Identical presets are counted among the skipped ones and again in the brackets, so both
        // numbers are 2.
        QVERIFY2(again.out.contains(
                     QStringLiteral("0 added, 0 renamed, 0 replaced, 2 skipped (2 identical)")),
                 qPrintable(again.out));
        QCOMPARE(FileBytes(other.File()), imported);
        QCOMPARE(backupsIn(other), backups);

        // The same document once more in itself, and a preset that differs
        // only in its contents.
        QJsonArray presets = QJsonDocument::fromJson(FileBytes(document))
                                 .object()
                                 .value(QStringLiteral("presets"))
                                 .toArray();
        // Index 1 is "Burst", since "Film" is exported first.
        QJsonObject changed = presets.at(1).toObject();
        QJsonObject settings = changed.value(QStringLiteral("settings")).toObject();
        // Replaces the whole sequence object: the quantity goes from 5 to 7 and the seconds are
        // dropped. Name and mode stay, so the preset still meets the stored "Burst".
        settings.insert(QStringLiteral("sequence"), QJsonObject{{QStringLiteral("quantity"), 7}});
        changed.insert(QStringLiteral("settings"), settings);
        // "Film" stands in the document twice. Both copies must be found identical to the stored
        // preset; the second must not count as a conflict with the first.
        write(document, presetsDocument({presets.at(0), presets.at(0), changed}));
        const QJsonObject report =
            jsonOf(other
                       .RunOk({QStringLiteral("--json"), QStringLiteral("presets"),
                               QStringLiteral("import"), document, QStringLiteral("--dry-run"),
                               QStringLiteral("--on-conflict"), onConflict})
                       .out);
        const QJsonArray actions = report.value(QStringLiteral("actions")).toArray();
        QCOMPARE(actions.size(), 3);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(actions.at(i).toObject().value(QStringLiteral("action")).toString(),
                     QStringLiteral("skip"));
            QCOMPARE(actions.at(i).toObject().value(QStringLiteral("reason")).toString(),
                     QStringLiteral("identical"));
        }
        // The actions carry the same words as the rules, so the chosen rule is also the expected
        // action.
        QCOMPARE(actions.at(2).toObject().value(QStringLiteral("action")).toString(), onConflict);
        // Under this rule both kinds of preset report "skip", and only the reason tells a taken
        // name from an identical preset.
        if (onConflict == QLatin1String("skip")) {
            QCOMPARE(actions.at(2).toObject().value(QStringLiteral("reason")).toString(),
                     QStringLiteral("name taken"));
        }
    }

    void aStandardPresetIsNeverReplaced()
    {
        ToolFixture f;
        f.RunOk({QStringLiteral("presets"), QStringLiteral("list")});  // reads only
        // Makes sure that the settings file exists and is empty, so there is something to compare
        // after the refused import.
        write(f.File(), "");
        const QString document = f.Path(QStringLiteral("in.json"));
        // Uses the name of a standard movie preset, which the stored list holds without any user
        // preset being saved.
        write(document, presetsDocument({region(QStringLiteral("Record region"))}));
        const QByteArray before = FileBytes(f.File());
        const ToolResult result =
            f.Run({QStringLiteral("presets"), QStringLiteral("import"), document,
                   QStringLiteral("--on-conflict"), QStringLiteral("replace")});
        // The rule asks for a replacement, but a standard preset is protected from it: the import
        // fails as a whole and does not fall back to renaming.
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains(QStringLiteral("cannot replace the standard preset")),
                 qPrintable(result.err));
        QCOMPARE(FileBytes(f.File()), before);

        // The same document without --on-conflict goes through, which shows that renaming is the
        // default. The standard preset stays and the import is stored as "Record region (2)".
        f.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document});
        QCOMPARE(userPresets(f.File())[CaptureMode::MOVIE].at(0)->name,
                 QStringLiteral("Record region (2)"));
    }

    // Each row gives a document and the texts that must all appear in the message about it. The
    // first rows fail on the document as a whole, the last on single presets.
    void refusedImports_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("named");
        QJsonObject wrongCodec = region(QStringLiteral("Codec"));
        // Replaces the settings, mode included, so that the unknown codec name is the one problem
        // reported for this preset.
        wrongCodec.insert(
            QStringLiteral("settings"),
            QJsonObject{{QStringLiteral("video"),
                         QJsonObject{{QStringLiteral("codecId"), QStringLiteral("H265")}}}});
        QJsonObject wrongType = region(QStringLiteral("Type"));
        // A plain string where a list is expected, although the string itself is a valid modifier
        // name.
        wrongType.insert(QStringLiteral("modifiers"), QStringLiteral("SELECT_REGION"));
        QJsonObject unknownKey = region(QStringLiteral("Key"));
        unknownKey.insert(QStringLiteral("colour"), QStringLiteral("red"));
        // Well formed but not usable: it has neither a rectangle nor SELECT_REGION. Such a preset
        // is named with its index and its name.
        QJsonObject noArea{{QStringLiteral("name"), QStringLiteral("Nowhere")}};

        QTest::newRow("malformed JSON")
            << QByteArray("{\"format\": ") << QStringList{"is not JSON"};
        // Valid JSON that even has a list of presets, but without the format entry it is not taken
        // for such a document.
        QTest::newRow("not a presets document")
            << QByteArray("{\"presets\": []}") << QStringList{"is not a presets document"};
        QTest::newRow("wrong version")
            << presetsDocument({}, 2) << QStringList{"has version 2; this tool reads version 1"};
        QTest::newRow("presets not a list")
            << QByteArray(
                   "{\"format\": \"lumora-capture-presets\", \"version\": 1, "
                   "\"presets\": {}}")
            << QStringList{"\"presets\" is not a list"};
        // Problems are collected over the whole document instead of stopping at the first. Index 0
        // is valid and goes unmentioned, so the five messages run from presets[1] to presets[5]
        // and the sum is "5 problems in 6 presets".
        QTest::newRow("every invalid preset is listed")
            << presetsDocument({region(QStringLiteral("Good")), wrongCodec, wrongType, unknownKey,
                                region(QStringLiteral("Nothing"), QStringLiteral("INVALID")),
                                noArea})
            << QStringList{
                   "presets[1].settings.video.codecId: \"H265\" is not one of INVALID, "
                   "H264, MJPEG",
                   "presets[2].modifiers: \"SELECT_REGION\" is not a list of",
                   "presets[3]: unknown key \"colour\"",
                   "presets[4].settings.mode: INVALID has no preset list",
                   "presets[5] (\"Nowhere\"): not usable: settings.area.rect",
                   "5 problems in 6 presets; nothing was changed"};
    }

    // Refused as a whole, before anything is written: the settings file keeps
    // every byte and no backup is made.
    void refusedImports()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, named);
        ToolFixture f;
        // Saves a preset so that the settings file has contents which a partial import would
        // change.
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Mine"),
                 QStringLiteral("--mode"), QStringLiteral("movie"), QStringLiteral("--region")});
        const QByteArray before = FileBytes(f.File());
        const QString path = f.Path(QStringLiteral("in.json"));
        write(path, document);

        const QStringList arguments{QStringLiteral("presets"), QStringLiteral("import"), path};
        const ToolResult result = f.Run(arguments);
        QVERIFY2(result.status == 1, Describe(arguments, result));
        // Every expected text is looked for by itself, so neither the order of the messages nor
        // the words between them matter.
        for (const QString& text : named) {
            QVERIFY2(result.err.contains(text), qPrintable(result.err));
        }
        QVERIFY(result.err.contains(path));
        QCOMPARE(FileBytes(f.File()), before);
        QVERIFY(backupsIn(f).isEmpty());
    }

    // A preset field a setting backs is checked by that setting's rule, as
    // "set" checks it: refused by set, refused by the import, naming the place.
    void declaredRules_data()
    {
        // The first three columns place a value in a preset, at settings.part.field; key and
        // setValue give the same value to the "set" command. The last column says whether both
        // must accept it.
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("setValue");
        QTest::addColumn<bool>("accepted");
        // JSON has no number for infinity, so the value is sent as a string, in the same spelling
        // that "set" is given.
        QTest::newRow("infinite frame rate") << "video"
                                             << "frameRate" << QJsonValue("inf") << "frame_rate"
                                             << "inf" << false;
        QTest::newRow("NaN frame rate") << "video"
                                        << "frameRate" << QJsonValue("nan") << "frame_rate"
                                        << "nan" << false;
        QTest::newRow("frame rate 0") << "video"
                                      << "frameRate" << QJsonValue(0) << "frame_rate"
                                      << "0" << false;
        QTest::newRow("codec INVALID") << "video"
                                       << "codecId" << QJsonValue("INVALID") << "video_codec_id"
                                       << "INVALID" << false;
        QTest::newRow("highlight size 0")
            << "effects"
            << "highlightCursorSize" << QJsonValue(0) << "highlight_cursor_size"
            << "0" << false;
        // The two sides use different units: the preset holds a fraction and the setting a
        // percentage, so -0.5 here matches -50 there.
        QTest::newRow("negative volume")
            << "effects"
            << "volumeClickSound" << QJsonValue(-0.5) << "volume_sound_click"
            << "-50" << false;
        QTest::newRow("negative camera rate") << "webCamera"
                                              << "fps" << QJsonValue(-1) << "web_camera_frame_rate"
                                              << "-1" << false;
        // The one accepted row. It shows that the refusals above come from the values and not from
        // the way the test builds its presets.
        QTest::newRow("valid frame rate") << "video"
                                          << "frameRate" << QJsonValue(25) << "frame_rate"
                                          << "25" << true;
    }

    void declaredRules()
    {
        QFETCH(QString, part);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(QString, key);
        QFETCH(QString, setValue);
        QFETCH(bool, accepted);
        ToolFixture f;
        f.RunOk({QStringLiteral("presets"), QStringLiteral("save"), QStringLiteral("Mine"),
                 QStringLiteral("--mode"), QStringLiteral("movie"), QStringLiteral("--region")});
        const QByteArray before = FileBytes(f.File());
        // "set" runs on a fixture of its own. On the first one, an accepted value would change the
        // file whose bytes are compared at the end.
        ToolFixture setter;
        QCOMPARE(setter.Run({QStringLiteral("set"), key, setValue}).status, accepted ? 0 : 1);

        QJsonObject preset = region(QStringLiteral("Ruled"));
        // Replaces the settings of the region preset but keeps its SELECT_REGION modifier, so the
        // field under test is the only thing left to object to.
        preset.insert(QStringLiteral("settings"),
                      QJsonObject{{QStringLiteral("mode"), QStringLiteral("MOVIE")},
                                  {part, QJsonObject{{field, value}}}});
        const QString path = f.Path(QStringLiteral("in.json"));
        write(path, presetsDocument({preset}));
        const QStringList arguments{QStringLiteral("presets"), QStringLiteral("import"), path};
        const ToolResult result = f.Run(arguments);
        if (accepted) {
            QVERIFY2(result.status == 0, Describe(arguments, result));
            // The checks below describe a refusal, so an accepted value ends the test here.
            return;
        }
        QVERIFY2(result.status == 1, Describe(arguments, result));
        // For the frame rate rows this gives "presets[0].settings.video.frameRate: ".
        const QString place = QStringLiteral("presets[0].settings.%1.%2: ").arg(part, field);
        QVERIFY2(result.err.contains(place), qPrintable(result.err));
        // The message must also name the setting whose rule was broken, for example "set
        // frame_rate", so that the user can find the rule.
        QVERIFY2(result.err.contains(QStringLiteral("as \"set %1\" refuses it").arg(key)),
                 qPrintable(result.err));
        QCOMPARE(FileBytes(f.File()), before);
        QVERIFY(backupsIn(f).isEmpty());
    }

    void importFilesThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named");
        QTest::newRow("missing") << QStringLiteral("missing.json") << QStringLiteral("cannot read");
        QTest::newRow("a folder") << QStringLiteral("folder.json") << QStringLiteral("cannot read");
    }

    void importFilesThatCannotBeRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, named);
        ToolFixture f;
        // Fixed contents, written without the tool, so the last check can compare with a literal.
        write(f.File(), "[General]\nstream_write_mode=2\n");
        // A folder that is named like a document. It is made in both rows but only the second one
        // imports it; the file of the first row is never created.
        QVERIFY(QDir().mkdir(f.Path(QStringLiteral("folder.json"))));
        const QStringList arguments{QStringLiteral("presets"), QStringLiteral("import"),
                                    f.Path(name)};
        const ToolResult result = f.Run(arguments);
        QVERIFY2(result.status == 1, Describe(arguments, result));
        QVERIFY2(result.err.contains(named) && result.err.contains(f.Path(name)),
                 qPrintable(result.err));
        // One line of message, so the failed read is not followed by further errors about the
        // contents.
        QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(FileBytes(f.File()), QByteArray("[General]\nstream_write_mode=2\n"));
    }

    void unknownConflictRule()
    {
        ToolFixture f;
        // No x.json is created, so the answer has to be about the rule and not about the missing
        // file.
        const ToolResult result =
            f.Run({QStringLiteral("presets"), QStringLiteral("import"), f.Path("x.json"),
                   QStringLiteral("--on-conflict"), QStringLiteral("merge")});
        // A wrong option value ends with status 2, while a document that is refused ends with 1.
        QCOMPARE(result.status, 2);
        QVERIFY(result.err.contains(QStringLiteral("\"merge\"; accepted: rename, skip, replace")));
    }

    // Thousands of presets import at once; progress goes to stderr only while
    // it is a terminal.
    void longImport()
    {
        ToolFixture f;
        QJsonArray presets;
        // Even numbers go to the movie list and odd ones to the image list, 1000 each. The last
        // one, P1999, is odd and so must end the image list.
        for (int i = 0; i < 2000; ++i) {
            presets.append(region(QStringLiteral("P%1").arg(i),
                                  i % 2 ? QStringLiteral("IMAGE") : QStringLiteral("MOVIE")));
        }
        const QString document = f.Path(QStringLiteral("many.json"));
        write(document, presetsDocument(presets));

        const ToolResult piped =
            f.RunOk({QStringLiteral("presets"), QStringLiteral("import"), document});
        // The progress text reads "checking presets 2000/2000". The word followed by a space is
        // enough to find it, and here stderr is a pipe, so it must be absent.
        QVERIFY2(!piped.err.contains(QStringLiteral("presets ")), qPrintable(piped.err));
        const auto imported = userPresets(f.File());
        QCOMPARE(imported[CaptureMode::MOVIE].size(), 1000);
        QCOMPARE(imported[CaptureMode::IMAGE].size(), 1000);
        // The last preset of the document is also the last of its list, so the import keeps the
        // order.
        QCOMPARE(imported[CaptureMode::IMAGE].last()->name, QStringLiteral("P1999"));

        // script(1) gives the tool a terminal.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        // The piped import has been checked by now; only the part that needs a terminal is
        // skipped.
        if (script.isEmpty()) {
            QSKIP("script(1) is not installed; the terminal case is not tested");
        }
        QProcess process;
        process.setProcessEnvironment(f.Environment());
        // The command goes through a shell, so the paths are quoted against spaces. All the
        // presets are stored already, and the skip rule lets this second import pass over them
        // while it still has to check all 2000.
        const QString command =
            QStringLiteral("'%1' --file '%2' presets import '%3' --on-conflict skip")
                .arg(QStringLiteral(LUMORA_SETTINGS_PATH), f.File(), document);
        // With -q script prints no messages of its own, -e passes on the exit status of the
        // command, and -c names the command to run. The recording goes to /dev/null.
        process.start(script, {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
        // Waits up to four minutes, since the default of 30 seconds could be too short for this
        // many presets on a slow machine.
        QVERIFY(process.waitForFinished(240000));
        // script copies all that the tool writes to its terminal to its own stdout, so progress
        // sent to stderr arrives here too.
        const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
        // This is the status of the tool and not only of script, thanks to -e.
        QCOMPARE(process.exitCode(), 0);
        // The count must reach its end. On failure only the last 300 characters are printed, as
        // the progress text can be long.
        QVERIFY2(terminal.contains(QStringLiteral("checking presets 2000/2000")),
                 qPrintable(terminal.right(300)));
    }
};

// The tests start processes and read files but open no windows, so an application without a GUI is
// enough.
QTEST_GUILESS_MAIN(tst_ToolPresetTransfer)
#include "tst_ToolPresetTransfer.moc"
