/*
 * Tests the two-way lookup between enumeration values of the capture settings and their text
 * names, plus the conversion between a set of modifier flags and a list of names. Rows carry a
 * table name, plain ints and byte arrays; nameOf and valueOf turn the table name into the right
 * overload and cast the numbers, so one test body serves eight enumerations. Each slot ending in
 * _data fills the rows that QtTest then feeds, one at a time, to the slot of the same name without
 * that ending. The slots share no mutable state, so their order does not matter.
 */
#include "io/CaptureSettingsNames_p.h"

#include <QtTest>

using namespace Tavrel::Lumora;
using namespace Tavrel::Lumora::Internal;
using Tavrel::AudIO::AudioQuality;

namespace {

// The lookups are overloaded per enumeration; these pick the overload by the
// table's name so that one data table can cover all of them.

QByteArray nameOf(const QByteArray& table, int value)
{
    // The number goes in by cast, so a row may hold a value that has no enumerator, such as
    // VideoCodecId 7, and still reach the lookup.
    if (table == "AudioQuality") {
        return EnumToName(AudioQuality(value));
    }
    if (table == "CaptureMode") {
        return EnumToName(CaptureMode(value));
    }
    if (table == "VideoCodecId") {
        return EnumToName(VideoCodecId(value));
    }
    if (table == "FrameSizeId") {
        return EnumToName(FrameSizeId(value));
    }
    if (table == "PIPWebCamPos") {
        return EnumToName(PIPWebCamPos(value));
    }
    if (table == "TypeRecordKeystrokes") {
        return EnumToName(TypeRecordKeystrokes(value));
    }
    if (table == "VideoCaptureMethod") {
        return EnumToName(VideoCaptureMethod(value));
    }
    if (table == "Modifier") {
        return EnumToName(CapturePreset::Modifier(value));
    }
    // qFatal ends the process and does not return, which is why no return value follows it. A
    // misspelt table name in a row therefore aborts the whole run instead of failing one row.
    qFatal("unknown table %s", table.constData());
}

// The fallback is cast to the enumeration and the result back to int, so a number no table uses,
// such as 77, comes out unchanged when the lookup finds nothing.
int valueOf(const QByteArray& table, const QByteArray& name, int fallback)
{
    if (table == "AudioQuality") {
        return int(NameToEnum(name, AudioQuality(fallback)));
    }
    if (table == "CaptureMode") {
        return int(NameToEnum(name, CaptureMode(fallback)));
    }
    if (table == "VideoCodecId") {
        return int(NameToEnum(name, VideoCodecId(fallback)));
    }
    if (table == "FrameSizeId") {
        return int(NameToEnum(name, FrameSizeId(fallback)));
    }
    if (table == "PIPWebCamPos") {
        return int(NameToEnum(name, PIPWebCamPos(fallback)));
    }
    if (table == "TypeRecordKeystrokes") {
        return int(NameToEnum(name, TypeRecordKeystrokes(fallback)));
    }
    if (table == "VideoCaptureMethod") {
        return int(NameToEnum(name, VideoCaptureMethod(fallback)));
    }
    if (table == "Modifier") {
        return int(NameToEnum(name, CapturePreset::Modifier(fallback)));
    }
    qFatal("unknown table %s", table.constData());
}

// Must list the same names as the branches of nameOf and valueOf. A table left out here would just
// go untested with empty names, while a name the branches do not know ends in qFatal.
const QList<QByteArray> allTables = {"AudioQuality",       "CaptureMode",  "VideoCodecId",
                                     "FrameSizeId",        "PIPWebCamPos", "TypeRecordKeystrokes",
                                     "VideoCaptureMethod", "Modifier"};

}  // namespace

class tst_CaptureSettingsNames : public QObject
{
    Q_OBJECT

private slots:
    void canonicalNames_data();
    void canonicalNames();
    void valueWithoutName_data();
    void valueWithoutName();
    void nameWithoutExactMatchGivesFallback_data();
    void nameWithoutExactMatchGivesFallback();
    void emptyNameGivesFallbackInEveryTable_data();
    void emptyNameGivesFallbackInEveryTable();
    void modifiersToNames_data();
    void modifiersToNames();
    void namesToModifiers_data();
    void namesToModifiers();
};

void tst_CaptureSettingsNames::canonicalNames_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("name");

    // Every row of every table. The names are stored in streams, so they
    // are fixed data, not just labels.
    const struct
    {
        const char* table;
        int value;
        const char* name;
    } rows[] = {
        {"AudioQuality", 0, "11_MONO_16BIT"},
        {"AudioQuality", 1, "11_STEREO_16BIT"},
        {"AudioQuality", 2, "22_MONO_16BIT"},
        {"AudioQuality", 3, "22_STEREO_16BIT"},
        {"AudioQuality", 4, "44_MONO_16BIT"},
        {"AudioQuality", 5, "44_STEREO_16BIT"},
        {"AudioQuality", 6, "48_MONO_16BIT"},
        {"AudioQuality", 7, "48_STEREO_16BIT"},
        {"AudioQuality", 8, "96_MONO_16BIT"},
        {"AudioQuality", 9, "96_STEREO_16BIT"},
        {"CaptureMode", 0, "INVALID"},
        {"CaptureMode", 1, "MOVIE"},
        {"CaptureMode", 2, "IMAGE"},
        {"VideoCodecId", -1, "INVALID"},
        {"VideoCodecId", 0, "H264"},
        {"VideoCodecId", 1, "MJPEG"},
        {"FrameSizeId", 0, "ORIGIN"},
        {"FrameSizeId", 1, "HALF"},
        {"FrameSizeId", 2, "QUARTER"},
        {"PIPWebCamPos", 0, "TOP_RIGHT"},
        {"PIPWebCamPos", 1, "BOTTOM_RIGHT"},
        {"PIPWebCamPos", 2, "BOTTOM_LEFT"},
        {"PIPWebCamPos", 3, "TOP_LEFT"},
        {"TypeRecordKeystrokes", 0, "CAPTURE_DISABLED"},
        {"TypeRecordKeystrokes", 1, "CAPTURE_ALL_KEYSTROKES"},
        {"TypeRecordKeystrokes", 2, "CAPTURE_HOTKEYS"},
        {"VideoCaptureMethod", 0, "DEFAULT"},
        {"VideoCaptureMethod", 1, "DIRECTX"},
        {"VideoCaptureMethod", 2, "GDI"},
        {"Modifier", 0, "NONE"},
        {"Modifier", 1, "INVALID"},
        {"Modifier", 2, "MANUAL"},
        {"Modifier", 4, "SELECT_REGION"},
        {"Modifier", 8, "SCROLL_REGION"},
        {"Modifier", 16, "SELECT_FULLSCREEN"},
        {"Modifier", 32, "REPLACE_EFFECTS"},
    };
    for (const auto& row : rows) {
        // INVALID stands in three tables, so the name alone would give several rows the same tag.
        QTest::addRow("%s %s", row.table, row.name)
            << QByteArray(row.table) << row.value << QByteArray(row.name);
    }
}

void tst_CaptureSettingsNames::canonicalNames()
{
    QFETCH(QByteArray, table);
    QFETCH(int, value);
    QFETCH(QByteArray, name);

    QCOMPARE(nameOf(table, value), name);
    // A fallback no table uses shows that the match, not the fallback, won;
    // this also separates the three "INVALID" rows (-1, 0 and 1).
    QCOMPARE(valueOf(table, name, 77), value);
}

// Several values sit right at the edge of a table: VideoCodecId has a name for -1, so -2 is the
// first free one below, and AudioQuality ends at 9. Modifier 64 is the next bit after 32, and 3 is
// 1 | 2, which shows that a combination has no name of its own.
void tst_CaptureSettingsNames::valueWithoutName_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("value");

    QTest::newRow("VideoCodecId 7") << QByteArray("VideoCodecId") << 7;
    QTest::newRow("VideoCodecId -2") << QByteArray("VideoCodecId") << -2;
    QTest::newRow("CaptureMode 3") << QByteArray("CaptureMode") << 3;
    QTest::newRow("CaptureMode -1") << QByteArray("CaptureMode") << -1;
    QTest::newRow("AudioQuality 10") << QByteArray("AudioQuality") << 10;
    QTest::newRow("PIPWebCamPos 4") << QByteArray("PIPWebCamPos") << 4;
    QTest::newRow("Modifier 64") << QByteArray("Modifier") << 64;
    QTest::newRow("Modifier 3 (two flags)") << QByteArray("Modifier") << 3;
}

void tst_CaptureSettingsNames::valueWithoutName()
{
    QFETCH(QByteArray, table);
    QFETCH(int, value);

    // Uses isNull instead of comparing with QByteArray(), because operator== treats a null and an
    // empty array as equal. The two differ in a stream, where a null array has a length marker of
    // its own.
    QVERIFY(nameOf(table, value).isNull());
}

void tst_CaptureSettingsNames::nameWithoutExactMatchGivesFallback_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("expected");

    const QByteArray mode("CaptureMode");

    // exact match
    QTest::newRow("MOVIE") << mode << QByteArray("MOVIE") << 0 << 1;
    // no match
    QTest::newRow("lower case") << mode << QByteArray("movie") << 0 << 0;
    QTest::newRow("mixed case") << mode << QByteArray("Movie") << 0 << 0;
    QTest::newRow("leading space") << mode << QByteArray(" MOVIE") << 0 << 0;
    QTest::newRow("trailing space") << mode << QByteArray("MOVIE ") << 0 << 0;
    QTest::newRow("prefix of a name") << mode << QByteArray("MOV") << 0 << 0;
    QTest::newRow("name as prefix") << mode << QByteArray("MOVIES") << 0 << 0;
    // The explicit size of 6 keeps the NUL. Without it the constructor would stop there and
    // produce plain MOVIE, which matches and gives 1.
    QTest::newRow("trailing NUL") << mode << QByteArray("MOVIE\0", 6) << 0 << 0;
    // 1 is the number behind MOVIE, so a lookup that also parsed numbers would return 1 here
    // instead of the fallback 0.
    QTest::newRow("number as text") << mode << QByteArray("1") << 0 << 0;
    QTest::newRow("unknown audio quality, not the default 5")
        << QByteArray("AudioQuality") << QByteArray("44_STEREO") << 0 << 0;
    QTest::newRow("codec name of another table")
        << QByteArray("VideoCodecId") << QByteArray("MOVIE") << 0 << 0;
    // the caller's fallback comes back as given
    QTest::newRow("unknown codec, fallback MJPEG")
        << QByteArray("VideoCodecId") << QByteArray("VP9") << 1 << 1;
    QTest::newRow("unknown mode, fallback IMAGE") << mode << QByteArray("BURST") << 2 << 2;
}

void tst_CaptureSettingsNames::nameWithoutExactMatchGivesFallback()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, name);
    QFETCH(int, fallback);
    QFETCH(int, expected);

    QCOMPARE(valueOf(table, name, fallback), expected);
}

void tst_CaptureSettingsNames::emptyNameGivesFallbackInEveryTable_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("name");

    for (const QByteArray& table : allTables) {
        QTest::addRow("%s null", table.constData()) << table << QByteArray();
        // This array is empty but not null, unlike the one in the row above, so both forms of a
        // missing name are covered.
        QTest::addRow("%s empty", table.constData()) << table << QByteArray("");
    }
}

void tst_CaptureSettingsNames::emptyNameGivesFallbackInEveryTable()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, name);

    // 77 is no value of any table, so an empty name that matched some entry would show as a
    // different number.
    QCOMPARE(valueOf(table, name, 77), 77);
}

void tst_CaptureSettingsNames::modifiersToNames_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArrayList>("names");

    QTest::newRow("0") << 0 << QByteArrayList();
    QTest::newRow("0x22") << 0x22 << QByteArrayList{"MANUAL", "REPLACE_EFFECTS"};
    // 0x41 is 64 | 1. The bit without a name is dropped and does not disturb the name of the other
    // one.
    QTest::newRow("0x41, 64 has no name") << 0x41 << QByteArrayList{"INVALID"};
    QTest::newRow("0x40 only") << 0x40 << QByteArrayList();
    // -1 sets all the bits of the int, yet six names come out: bits without a name add nothing,
    // and NONE, being 0, has no bit that could be found.
    QTest::newRow("every bit, ascending, no NONE")
        << -1
        << QByteArrayList{"INVALID",           "MANUAL",         "SELECT_REGION", "SCROLL_REGION",
                          "SELECT_FULLSCREEN", "REPLACE_EFFECTS"};
}

void tst_CaptureSettingsNames::modifiersToNames()
{
    QFETCH(int, modifiers);
    QFETCH(QByteArrayList, names);

    // QFlag takes a plain int, so bits that belong to no enumerator, such as 64, get into the
    // flags unchanged.
    QCOMPARE(ModifiersToNames(CapturePreset::Modifiers(QFlag(modifiers))), names);
}

void tst_CaptureSettingsNames::namesToModifiers_data()
{
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("empty") << QByteArrayList() << 0;
    QTest::newRow("NONE") << QByteArrayList{"NONE"} << 0;
    // Names are combined with OR, so a repeat changes nothing: 32 | 2 | 2 is 0x22, where adding
    // would give 36, or 0x24. BOGUS contributes no bit.
    QTest::newRow("unknown, repeated, out of order")
        << QByteArrayList{"REPLACE_EFFECTS", "BOGUS", "MANUAL", "MANUAL"} << 0x22;
    QTest::newRow("INVALID is a flag like others")
        << QByteArrayList{"SELECT_REGION", "INVALID"} << 0x05;
    // None of the four matches exactly, the empty name included, so the result is 0 and not
    // MANUAL's 2.
    QTest::newRow("case and space variants")
        << QByteArrayList{"manual", " MANUAL", "MANUAL ", ""} << 0;
}

void tst_CaptureSettingsNames::namesToModifiers()
{
    QFETCH(QByteArrayList, names);
    QFETCH(int, modifiers);

    QCOMPARE(int(NamesToModifiers(names)), modifiers);
}

// Runs without an application object, as plain lookups need no event loop. The moc output has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(tst_CaptureSettingsNames)
#include "tst_CaptureSettingsNames.moc"
