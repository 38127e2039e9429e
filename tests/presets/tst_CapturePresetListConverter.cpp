/*
 * Checks the stored form of a preset list, a four-byte count followed by the presets one after
 * another, and how much of a list is still read once its bytes are damaged. Sample presets are
 * streamed, and the helpers cut them or swap single values before the bytes go through the
 * converter. The data-driven tests pair such input with the names that must come back, in order.
 * The meta types have to be registered before the first preset is streamed or read, which
 * initTestCase does.
 */
#include "presets/CapturePresetListConverter.h"

#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"

#include "StreamBytes.h"
#include "Streamed.h"

#include <QtTest>

using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePreset;
using PresetList = QVector<std::shared_ptr<CapturePreset>>;
using Converter = Tavrel::App::ByteArrayConverter<PresetList>;
using Bytes = std::vector<unsigned char>;

namespace {

using namespace StreamBytes;

// The sample that the damage rows work on. It carries two device uids and two modifiers, and those
// rows search for exactly these counts, U32(2) behind the list header and behind the modifiers
// type. With another number of either here, Replaced finds nothing and the row fails.
CapturePreset first()
{
    CapturePreset preset(QStringLiteral("first"));
    preset.settings.mode = CaptureMode::IMAGE;
    preset.settings.audio.deviceUids = {"mic-1", "mic-2"};
    preset.modifiers = CapturePreset::SELECT_REGION | CapturePreset::MANUAL;
    return preset;
}

CapturePreset second()
{
    CapturePreset preset(QStringLiteral("second"));
    preset.settings.area.rect = QRect(10, 20, 300, 200);
    preset.settings.video.frameRate = 12.5;
    return preset;
}

CapturePreset third()
{
    CapturePreset preset(QStringLiteral("third"));
    preset.settings.mode = CaptureMode::IMAGE;
    preset.modifiers = CapturePreset::SCROLL_REGION;
    return preset;
}

/// \a bytes with \a from replaced by \a to; the null byte array unless
/// \a from is there exactly once.
QByteArray Replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    // The second search starts one byte further on, so overlapping occurrences count too. A
    // pattern that occurs twice could damage another value than the row names; the null result
    // makes read_damagedPresetIsSkipped stop with a message instead.
    const int at = bytes.indexOf(from);
    if (at < 0 || bytes.indexOf(from, at + 1) >= 0) {
        return QByteArray();
    }
    return bytes.replace(at, from.size(), to);
}

Bytes toBytes(const QByteArray& data)
{
    return Tavrel::App::ByteArrayConverter<QByteArray>()(data);
}

QByteArray toQByteArray(const Bytes& bytes)
{
    return Tavrel::App::ByteArrayConverter<QByteArray>()(bytes);
}

}  // namespace

class tst_CapturePresetListConverter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once, before the first test function. Presets are streamed as variants
    // whose user types are looked up by their registered names, so without it neither Streamed()
    // nor the converter could handle them.
    void initTestCase() { Tavrel::Lumora::RegisterCaptureSettingsMetaTypes(); }

    void write_isCountThenEachPresetsStreamForm()
    {
        const PresetList empty;
        QCOMPARE(Converter()(empty), toBytes(U32(0)));

        const PresetList two{std::make_shared<CapturePreset>(first()),
                             std::make_shared<CapturePreset>(second())};
        // An exact comparison of bytes: nothing stands between the presets, neither a length nor a
        // separator. A reader therefore has to find the end of a damaged preset from the data
        // itself.
        QCOMPARE(Converter()(two), toBytes(U32(2) + Streamed(first()) + Streamed(second())));
    }

    void roundTrip_givesEqualPresetsAsNewObjects()
    {
        const PresetList original{std::make_shared<CapturePreset>(first()),
                                  std::make_shared<CapturePreset>(second())};

        // The inner call takes a list and gives bytes, the outer one takes bytes and gives a list;
        // the argument type picks the direction.
        const PresetList read = Converter()(Converter()(original));

        QCOMPARE(read.size(), 2);
        for (int i = 0; i < read.size(); ++i) {
            // Comparing the pointers shows that reading made new objects, comparing what they
            // point to shows that the contents came through.
            QVERIFY(read[i] != original[i]);
            QVERIFY(*read[i] == *original[i]);
        }
    }

    void read_damagedDataKeepsCompletePresets_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("names");

        const QByteArray a = Streamed(first());
        const QByteArray b = Streamed(second());
        // A variant list claiming 0x7fffffff elements: Qt reserves that many.
        const QByteArray hugeList = U32(typeList) + QByteArray(1, '\0') + U32(0x7fffffff);
        const QStringList none;
        const QStringList onlyFirst{"first"};
        const QStringList both{"first", "second"};

        // nothing to read
        QTest::newRow("no bytes") << QByteArray() << none;
        QTest::newRow("count cut short") << U32(2).left(3) << none;
        QTest::newRow("count 0, presets follow") << U32(0) + a << none;
        // The count is 0xffffffff, which is -1 as a signed number. It has to read as an empty
        // list, not as a request for over four billion presets.
        QTest::newRow("count -1, presets follow") << U32(quint32(-1)) + a << none;
        // count larger than the data
        QTest::newRow("count 3, two presets") << U32(3) + a + b << both;
        // The count promises 2147483647 presets while the data holds one. Reading has to end where
        // the data ends, and the count must not decide how much memory is reserved beforehand.
        QTest::newRow("count 0x7fffffff, one preset") << U32(0x7fffffff) + a << onlyFirst;
        QTest::newRow("count 0x7fffffff, no presets") << U32(0x7fffffff) << none;
        // truncated or damaged inside a preset
        QTest::newRow("second cut in half") << U32(2) + a + b.left(b.size() / 2) << onlyFirst;
        // A single missing byte is enough to make the second preset incomplete, and a preset is
        // given whole or left out.
        QTest::newRow("second lacks last byte") << U32(2) + a + b.chopped(1) << onlyFirst;
        QTest::newRow("first cut in half") << U32(2) + a.left(a.size() / 2) << none;
        QTest::newRow("huge list after first") << U32(2) + a + hugeList << onlyFirst;
        // well-formed
        QTest::newRow("count 2, two presets") << U32(2) + a + b << both;
    }

    // One damaged preset costs that preset only: each stored preset is read
    // within the bytes up to the next one, so the presets after it are kept.
    void read_damagedPresetIsSkipped_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<QStringList>("names");

        const QByteArray a = Streamed(first());
        const QStringList all{"first", "second", "third"};
        const QStringList later{"second", "third"};
        const QByteArray modifiersType = UserHeader("Tavrel::Lumora::CapturePreset::Modifiers");

        // Only the type id in front of the name changes; the text and all lengths stay as they
        // were. The reader cannot tell how long a value of type 200 is, so it has to look for the
        // start of the next preset.
        QTest::newRow("unknown type id") << Replaced(a, String(QStringLiteral("first")),
                                                     Header(200) + Str(QStringLiteral("first")))
                                         << later;
        QTest::newRow("unknown registered type name")
            << Replaced(a, modifiersType, UserHeader("Tavrel::Lumora::CapturePreset::Modifierx"))
            << later;
        QTest::newRow("raw type id above 1024")
            << Replaced(a, String(QStringLiteral("first")),
                        Header(1030) + Str(QStringLiteral("first")))
            << later;
        const QByteArray settingsKey = Str(QStringLiteral("settings"));
        // The map claims four entries but holds three, so a reader that trusts the count would
        // take the start of the second preset for a fourth entry. The damaged preset must be
        // dropped without using up the one behind it.
        QTest::newRow("map count beyond its entries")
            << Replaced(a, Header(typeMap) + U32(3) + settingsKey,
                        Header(typeMap) + U32(4) + settingsKey)
            << later;
        QTest::newRow("cut in the middle") << a.left(a.size() / 2) << later;
        const QByteArray uidsKey = Str(QStringLiteral("deviceUids"));
        QTest::newRow("a hostile list count inside")
            << Replaced(a, uidsKey + Header(typeList) + U32(2),
                        uidsKey + Header(typeList) + U32(0x7fffffff))
            << later;
        // A modifier count larger than the names that follow ends at the
        // preset's extent: the preset is kept, and the next one is not
        // taken for names.
        QTest::newRow("modifier count larger than its names")
            << Replaced(a, modifiersType + U32(2), modifiersType + U32(5)) << all;
        // Damage that the record reader passes over keeps the preset.
        QTest::newRow("colour in an unknown color model")
            << Replaced(a, Str(QStringLiteral("highlightCursorColor")) + InvalidColor(),
                        Str(QStringLiteral("highlightCursorColor")) + Color(0x42, 0xffff, 0, 0, 0))
            << all;
        QTest::newRow("undamaged") << a << all;
    }

    void read_damagedPresetIsSkipped()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(QStringList, names);
        QVERIFY2(!damaged.isNull(), "the damage does not fit the sample");

        // The count stays at three in each row, although a damaged preset may give nothing: it
        // tells how many were stored, not how many can be read.
        const PresetList read =
            Converter()(toBytes(U32(3) + damaged + Streamed(second()) + Streamed(third())));

        QStringList readNames;
        for (const std::shared_ptr<CapturePreset>& preset : read) {
            readNames.append(preset->name);
        }
        // A failing QCOMPARE leaves the function, so this check also guards the access to the last
        // two presets below, which needs at least two entries.
        QCOMPARE(readNames, names);
        QVERIFY(*read.at(read.size() - 2) == second());
        QVERIFY(*read.last() == third());
        // Three names mean that the damaged preset was kept. Its modifiers and device uids must
        // then be the original ones, with nothing taken over from the preset behind it.
        if (names.size() == 3) {
            QCOMPARE(read.first()->modifiers, first().modifiers);
            QCOMPARE(read.first()->settings.audio.deviceUids, first().settings.audio.deviceUids);
        }
    }

    // Where the bytes a preset begins with occur inside a preset (here in a
    // name), the preset is still read whole.
    void read_presetStartInsideAName_keepsThePreset()
    {
        // Builds the leading bytes of a streamed preset: the map type id, the null flag, the entry
        // count 3 and the first key, "settings".
        QByteArray start;
        {
            QDataStream stream(&start, QIODevice::WriteOnly);
            stream.setVersion(Tavrel::StoredStreamVersion);
            stream << typeMap << qint8(0) << quint32(3) << QStringLiteral("settings");
        }
        // 4 bytes type id, 1 flag, 4 entry count, 4 string length and 16 for eight UTF-16 units
        // make 29, an odd number, so one more byte completes the last unit.
        QCOMPARE(start.size() % 2, 1);
        start.append('\0');  // a whole number of UTF-16 units
        CapturePreset odd = second();
        odd.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(start.constData()),
                                      start.size() / 2);
        const PresetList list{std::make_shared<CapturePreset>(first()),
                              std::make_shared<CapturePreset>(odd),
                              std::make_shared<CapturePreset>(third())};
        const Bytes bytes = Converter()(list);
        QVERIFY(toQByteArray(bytes).indexOf(start.left(start.size() - 1),
                                            4 + 1 + int(Streamed(first()).size())) >= 0);

        const PresetList read = Converter()(bytes);

        QCOMPARE(read.size(), 3);
        QVERIFY(*read.at(1) == odd);
        QVERIFY(*read.at(2) == third());
    }

    // Presets of another writer, with their entries in ascending key order,
    // are found by their first key too.
    void read_ascendingEntries_damagedPresetIsSkipped()
    {
        // Builds a preset by hand with the keys ascending: modifiers, name, settings. Streamed
        // presets begin with "settings" instead, so a search for that key alone would miss where
        // these start.
        const auto preset = [](const char* name) {
            return Map(
                {{"modifiers", ModifiersValue({"MANUAL"})},
                 {"name", String(QLatin1String(name))},
                 {"settings", Map({{"mode", Named("Tavrel::Lumora::CaptureMode", "IMAGE")}})}});
        };
        const QByteArray damaged = Replaced(preset("one"), String(QStringLiteral("one")),
                                            Header(300) + Str(QStringLiteral("one")));

        const PresetList read =
            Converter()(toBytes(U32(3) + damaged + preset("two") + preset("three")));

        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0)->name, QStringLiteral("two"));
        QCOMPARE(read.at(1)->name, QStringLiteral("three"));
        QCOMPARE(read.at(1)->settings.mode, CaptureMode::IMAGE);
        QCOMPARE(read.at(1)->modifiers, CapturePreset::Modifiers(CapturePreset::MANUAL));
    }

    void read_damagedDataKeepsCompletePresets()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, names);

        const PresetList read = Converter()(toBytes(data));

        QStringList readNames;
        for (const std::shared_ptr<CapturePreset>& preset : read) {
            readNames.append(preset->name);
        }
        QCOMPARE(readNames, names);
        // In each row that gives any preset, the first one was stored undamaged, so it has to
        // match in full and not just by name.
        if (!read.isEmpty()) {
            QVERIFY(*read.first() == first());
        }
    }
};

QTEST_GUILESS_MAIN(tst_CapturePresetListConverter)
#include "tst_CapturePresetListConverter.moc"
