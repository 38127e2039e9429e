// The records' JSON form: what the writer gives reads back the same, and the
// strict reader's fallbacks and messages.

#include "controller/RecordJson_p.h"
#include "controller/RecordText_p.h"
#include "controller/SettingText.h"
#include "io/CaptureSettingsIO.h"

#include "CaptureSettingsSamples.h"

#include <QJsonDocument>
#include <QtTest>

#include <limits>

using namespace Tavrel::Lumora;
using namespace Tavrel::Lumora::Internal;

namespace {

/// The sample preset with what the JSON form carries in its own way: a
/// rectangle whose edges wrap, an infinite number, an empty identifier in a
/// list, a duration beyond 32 bits.
CapturePreset Varied()
{
    // Needs a sample preset with at least one audio device, as the insert at index 1 below is
    // valid only then.
    CapturePreset preset = SampleCapturePreset();
    CaptureSettings& s = preset.settings;
    // 5 wide from the largest left edge: the right edge wraps around. Built
    // from its corners, since QRect's size constructor would overflow.
    s.area.rect = QRect(QPoint(std::numeric_limits<int>::max(), -3),
                        QPoint(std::numeric_limits<int>::min() + 3, 3));
    // JSON has no number for infinity, so this value has to travel as a text. The reader's message
    // for a bad number names "inf" among the texts it takes.
    s.video.frameRate = std::numeric_limits<double>::infinity();
    // Goes between the sample's devices, so that an entry dropped or merged on the way would shift
    // the ones after it.
    s.audio.deviceUids.insert(1, std::string());
    s.effects.volumeClickSound = 0.33f;
    // 2^40, or 1099511627776, is beyond 32 bits but below 2^53, so a JSON number held as a double
    // still gives it exactly.
    s.sequence.seconds = Tavrel::Time::Seconds(1LL << 40);
    return preset;
}

}  // namespace

// Slots ending in _data fill a table, and Qt Test runs the slot of the same name once for each
// row. The names and types given to addColumn have to match those in QFETCH, or the fetch fails at
// run time.
class tst_RecordJson : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first table is built, so the record types are registered before rows
    // and variant maps hold them.
    void initTestCase() { RegisterCaptureSettingsMetaTypes(); }

    void writtenReadsBack_data()
    {
        QTest::addColumn<CapturePreset>("preset");
        QTest::newRow("default") << CapturePreset();
        QTest::newRow("every field changed, a wrapping rectangle") << Varied();
    }

    // Also the keys of the variant-map form, for the same record.
    void writtenReadsBack()
    {
        QFETCH(CapturePreset, preset);
        const QJsonObject json = CapturePresetToJson(preset);
        QStringList problems;
        const std::optional<CapturePreset> read =
            CapturePresetFromJson(json, QStringLiteral("p"), &problems);
        // On failure this leaves the slot with the reader's messages, so the dereference below is
        // reached only with a value.
        QVERIFY2(read, qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(SameCapturePreset(*read, preset));
        // Both key lists come sorted, so this compares the names of the fields, not the order they
        // were written in.
        QCOMPARE(json.keys(), ToQVariantMap(preset).keys());
        QCOMPARE(json.value(QStringLiteral("settings")).toObject().keys(),
                 ToQVariantMap(preset.settings).keys());
    }

    // Rows with no problems state the record to expect. In rows with problems the preset column is
    // a filler that reads() does not compare, since the reader gives no record for them.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<CapturePreset>("expected");
        QTest::addColumn<QStringList>("problems");
        CapturePreset mjpeg;
        // Starts from a bare VideoSettings, so that the fields missing from the JSON are expected
        // at that record's own defaults.
        mjpeg.settings.video = VideoSettings();
        mjpeg.settings.video.codecId = VideoCodecId::MJPEG;
        mjpeg.settings.video.frameRate = 25;
        QTest::newRow("a missing codec reads as MJPEG")
            << QByteArray("{\"settings\": {\"video\": {\"frameRate\": 25}}}") << mjpeg
            << QStringList();
        // The codec is missing here too, yet the untouched default preset is expected: an object
        // without keys stands for the default record.
        QTest::newRow("an empty record is the default")
            << QByteArray("{\"settings\": {\"video\": {}}}") << CapturePreset() << QStringList();
        QTest::newRow("an empty preset is the default")
            << QByteArray("{}") << CapturePreset() << QStringList();
        CapturePreset coloured;
        // Three components give alpha 255, which is what a text of six digits has to read as.
        coloured.settings.effects.highlightCursorColor = QColor(0xab, 0xcd, 0xef);
        QTest::newRow("an opaque colour in lower case")
            << QByteArray("{\"settings\": {\"effects\": {\"highlightCursorColor\": \"#abcdef\"}}}")
            << coloured << QStringList();
        CapturePreset named(QStringLiteral("N"));
        named.modifiers = CapturePreset::SCROLL_REGION;
        QTest::newRow("NONE adds nothing")
            << QByteArray("{\"name\": \"N\", \"modifiers\": [\"NONE\", \"SCROLL_REGION\"]}")
            << named << QStringList();

        // The accepted keys follow the record, not the alphabet, which would put quality before
        // systemAudioEnabled. The leading "p" is the path that reads() passes in.
        QTest::newRow("unknown key, keys in the record's order")
            << QByteArray("{\"settings\": {\"audio\": {\"bogus\": 1}}}") << CapturePreset()
            << QStringList{
                   "p.settings.audio: unknown key \"bogus\"; accepted: deviceUids, "
                   "systemAudioEnabled, quality"};
        QTest::newRow("unknown key, nested records after the values")
            << QByteArray("{\"extra\": true}") << CapturePreset()
            << QStringList{"p: unknown key \"extra\"; accepted: name, modifiers, settings"};
        QTest::newRow("a record that is no object")
            << QByteArray("{\"settings\": {\"area\": [1]}}") << CapturePreset()
            << QStringList{"p.settings.area: a list is not an object"};
        // The JSON has fps, enabled, captureResolution, and the messages come as enabled,
        // captureResolution, fps. The reader therefore goes through the record's fields rather
        // than the input's, and carries on after a wrong one. The number 1 does not pass for true.
        QTest::newRow("every wrong field, in the record's order")
            << QByteArray(
                   "{\"settings\": {\"webCamera\": {\"fps\": \"fast\", \"enabled\": 1, "
                   "\"captureResolution\": [1, 2, 3]}}}")
            << CapturePreset()
            << QStringList{"p.settings.webCamera.enabled: 1 is not true or false",
                           "p.settings.webCamera.captureResolution: a list is not a list of two "
                           "whole numbers [width, height]",
                           "p.settings.webCamera.fps: \"fast\" is not a number, \"nan\", \"inf\" "
                           "or \"-inf\""};
        // Enumerator names are matched by case here, unlike the mode names in modeFromText_data(),
        // where "Movie" is taken.
        QTest::newRow("an enumerator in another case")
            << QByteArray("{\"settings\": {\"video\": {\"codecId\": \"h264\"}}}") << CapturePreset()
            << QStringList{
                   "p.settings.video.codecId: \"h264\" is not one of INVALID, H264, "
                   "MJPEG"};
        QTest::newRow("a number without a name")
            << QByteArray("{\"settings\": {\"video\": {\"frameSizeId\": 9}}}") << CapturePreset()
            << QStringList{"p.settings.video.frameSizeId: 9 is not one of ORIGIN, HALF, QUARTER"};
        QTest::newRow("a colour of five digits")
            << QByteArray("{\"settings\": {\"effects\": {\"highlightCursorColor\": \"#12345\"}}}")
            << CapturePreset()
            << QStringList{
                   "p.settings.effects.highlightCursorColor: \"#12345\" is not "
                   "\"#AARRGGBB\", \"#RRGGBB\" or null"};
        // QColor itself takes "#abc" as a short form, so this row holds the reader to six or eight
        // digits.
        QTest::newRow("a colour of three digits")
            << QByteArray("{\"settings\": {\"effects\": {\"highlightClicksColorLeft\": \"#abc\"}}}")
            << CapturePreset()
            << QStringList{
                   "p.settings.effects.highlightClicksColorLeft: \"#abc\" is not "
                   "\"#AARRGGBB\", \"#RRGGBB\" or null"};
        // JSON does not tell whole numbers from fractions, so the reader has to refuse 1.5 rather
        // than cut it to 1.
        QTest::newRow("a fraction of a second")
            << QByteArray("{\"settings\": {\"sequence\": {\"seconds\": 1.5}}}") << CapturePreset()
            << QStringList{"p.settings.sequence.seconds: 1.5 is not a whole number of seconds"};
        // One unknown name rejects the whole list, and the message describes the list instead of
        // quoting the name.
        QTest::newRow("an unknown modifier")
            << QByteArray("{\"modifiers\": [\"FOO\"]}") << CapturePreset()
            << QStringList{
                   "p.modifiers: a list is not a list of INVALID, MANUAL, SELECT_REGION, "
                   "SCROLL_REGION, SELECT_FULLSCREEN, REPLACE_EFFECTS"};
    }

    void reads()
    {
        QFETCH(QByteArray, json);
        QFETCH(CapturePreset, expected);
        QFETCH(QStringList, problems);
        QStringList found;
        // The row's text must be well-formed JSON: fromJson() gives a null document otherwise,
        // whose object() is empty and reads like the "{}" row.
        const std::optional<CapturePreset> read = CapturePresetFromJson(
            QJsonDocument::fromJson(json).object(), QStringLiteral("p"), &found);
        // Compared first, so that a mismatch shows the messages themselves and not merely that a
        // record is missing.
        QCOMPARE(found, problems);
        // A record is returned exactly when nothing was reported; one wrong field means no record,
        // not a partly filled one.
        QCOMPARE(read.has_value(), problems.isEmpty());
        if (read) {
            QCOMPARE(*read, expected);
        }
    }

    void fieldTexts_data()
    {
        QTest::addColumn<CaptureSettings>("settings");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        const CaptureSettings varied = Varied().settings;
        QTest::newRow("mode") << varied << "mode"
                              << "IMAGE";
        // The width is right - left + 1 modulo 2^32: (-2147483648 + 3) - 2147483647 + 1 wraps to
        // 5. The height is 3 - (-3) + 1 = 7.
        QTest::newRow("wrapping rectangle") << varied << "area.rect"
                                            << "2147483647,-3,5,7";
        QTest::newRow("infinite number") << varied << "video.frameRate"
                                         << "inf";
        // The empty entry shows as a pair of quotes, so it stays visible between the commas. The
        // literal is split before the "e" because a hex escape would take that letter as another
        // digit.
        QTest::newRow("list with an empty text") << varied << "audio.deviceUids"
                                                 << "mic-1, \"\", Gr\xc3\xbc\xc3\x9f"
                                                    "e";
        // An empty list has a text of its own, which keeps it apart from a list holding one empty
        // entry.
        QTest::newRow("no list") << CaptureSettings() << "audio.deviceUids"
                                 << "(none)";
        // 0.33f widened to a double is about 0.3300000131; the text has to be the short form of
        // the float instead.
        QTest::newRow("float") << varied << "effects.volumeClickSound"
                               << "0.33";
        QTest::newRow("colour") << varied << "effects.highlightCursorColor"
                                << "#FFFF0000";
        QTest::newRow("empty text") << CaptureSettings() << "webCamera.deviceUid"
                                    << "\"\"";
        QTest::newRow("size") << varied << "webCamera.captureResolution"
                              << "1280x720";
        QTest::newRow("duration") << varied << "sequence.seconds"
                                  << "1099511627776 s";
    }

    void fieldTexts()
    {
        QFETCH(CaptureSettings, settings);
        QFETCH(QString, field);
        QFETCH(QString, text);
        const auto texts = CaptureSettingsFieldTexts(settings);
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const auto& entry) { return entry.first == field; });
        // Stops a row whose field path does not exist, naming the path, before the end iterator
        // would be dereferenced.
        QVERIFY2(it != texts.end(), qPrintable(field));
        QCOMPARE(it->second, text);
    }

    // The mode first, then part by part in the order of their flags, each
    // part's fields in key order.
    void fieldTextsOrder()
    {
        QStringList order;
        for (const auto& entry : CaptureSettingsFieldTexts(CaptureSettings())) {
            // For a path without a dot, such as "mode", the first section is the whole text.
            const QString part = entry.first.section(QLatin1Char('.'), 0, 0);
            // Notes a part only when it differs from the one before. Fields in the order video,
            // audio, video would give three entries, so a part that is split up fails the
            // comparison.
            if (order.isEmpty() || order.last() != part) {
                order << part;
            }
        }
        QCOMPARE(order, (QStringList{"mode", "area", "video", "audio", "effects", "webCamera",
                                     "sequence"}));
        // A QVariantMap keeps its keys sorted, so its key list is the expected order as well as
        // the expected set.
        const QVariantMap video = ToQVariantMap(VideoSettings());
        QStringList videoFields;
        for (const auto& entry : CaptureSettingsFieldTexts(CaptureSettings())) {
            if (entry.first.startsWith(QLatin1String("video."))) {
                // Cuts off the six characters of "video.", leaving the bare key.
                videoFields << entry.first.mid(6);
            }
        }
        QCOMPARE(videoFields, video.keys());
    }

    // The functions under test run here, while the table is built; names() just compares the
    // finished texts.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("part") << PartName(CaptureSettings::WEB_CAMERA) << "WEB_CAMERA";
        QTest::newRow("mode part") << PartName(CaptureSettings::MODE) << "MODE";
        QTest::newRow("field path")
            << FieldPath(&EffectsSettings::highlightCursorSize) << "effects.highlightCursorSize";
        QTest::newRow("modifiers")
            << ModifiersToText(CapturePreset::MANUAL | CapturePreset::SELECT_FULLSCREEN)
            << "MANUAL|SELECT_FULLSCREEN";
        // No bits set gives a word rather than an empty text.
        QTest::newRow("no modifiers") << ModifiersToText(CapturePreset::NONE) << "NONE";
        // Widened to a double, 0.1f would print as 0.10000000149011612.
        QTest::newRow("float, shortest") << FloatToText(0.1f) << "0.1";
        QTest::newRow("float, not a number")
            << FloatToText(std::numeric_limits<float>::quiet_NaN()) << "nan";
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
    }

    void modeFromText_data()
    {
        QTest::addColumn<QString>("text");
        // The optional result is flattened to an int so that one column covers both outcomes. -2
        // stands for no mode, which holds as long as no enumerator has that number.
        QTest::addColumn<int>("mode");
        QTest::newRow("movie") << "Movie" << int(CaptureMode::MOVIE);
        QTest::newRow("image") << "IMAGE" << int(CaptureMode::IMAGE);
        QTest::newRow("invalid is no mode") << "invalid" << -2;
        QTest::newRow("empty") << "" << -2;
    }

    void modeFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        const std::optional<CaptureMode> read = CaptureModeFromText(text);
        QCOMPARE(read ? int(*read) : -2, mode);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_RecordJson)
#include "tst_RecordJson.moc"
