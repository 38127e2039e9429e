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

using StreamBytes::U32;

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

Bytes toBytes(const QByteArray& data)
{
    return Tavrel::App::ByteArrayConverter<QByteArray>()(data);
}

}  // namespace

class tst_CapturePresetListConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Tavrel::Lumora::RegisterCaptureSettingsMetaTypes(); }

    void write_isCountThenEachPresetsStreamForm()
    {
        const PresetList empty;
        QCOMPARE(Converter()(empty), toBytes(U32(0)));

        const PresetList two{std::make_shared<CapturePreset>(first()),
                             std::make_shared<CapturePreset>(second())};
        QCOMPARE(Converter()(two), toBytes(U32(2) + Streamed(first()) + Streamed(second())));
    }

    void roundTrip_givesEqualPresetsAsNewObjects()
    {
        const PresetList original{std::make_shared<CapturePreset>(first()),
                                  std::make_shared<CapturePreset>(second())};

        const PresetList read = Converter()(Converter()(original));

        QCOMPARE(read.size(), 2);
        for (int i = 0; i < read.size(); ++i) {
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
        const QByteArray hugeList =
            U32(QMetaType::QVariantList) + QByteArray(1, '\0') + U32(0x7fffffff);
        const QStringList none;
        const QStringList onlyFirst{"first"};
        const QStringList both{"first", "second"};

        // nothing to read
        QTest::newRow("no bytes") << QByteArray() << none;
        QTest::newRow("count cut short") << U32(2).left(3) << none;
        QTest::newRow("count 0, presets follow") << U32(0) + a << none;
        QTest::newRow("count -1, presets follow") << U32(quint32(-1)) + a << none;
        // count larger than the data
        QTest::newRow("count 3, two presets") << U32(3) + a + b << both;
        QTest::newRow("count 0x7fffffff, one preset") << U32(0x7fffffff) + a << onlyFirst;
        QTest::newRow("count 0x7fffffff, no presets") << U32(0x7fffffff) << none;
        // truncated or damaged inside a preset
        QTest::newRow("second cut in half") << U32(2) + a + b.left(b.size() / 2) << onlyFirst;
        QTest::newRow("second lacks last byte") << U32(2) + a + b.chopped(1) << onlyFirst;
        QTest::newRow("first cut in half") << U32(2) + a.left(a.size() / 2) << none;
        QTest::newRow("huge list after first") << U32(2) + a + hugeList << onlyFirst;
        // well-formed
        QTest::newRow("count 2, two presets") << U32(2) + a + b << both;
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
        if (!read.isEmpty()) {
            QVERIFY(*read.first() == first());
        }
    }
};

QTEST_GUILESS_MAIN(tst_CapturePresetListConverter)
#include "tst_CapturePresetListConverter.moc"
