// The direct stream form of presets and capture settings against the generic
// reader and writer: the same bytes written, and every input read the same,
// whether the direct reader takes it or leaves it to the generic one.

#include "core/StreamVersion.h"
#include "core/WireTypeIds_p.h"
#include "io/CaptureSettingsDirectStream_p.h"
#include "io/CaptureSettingsIO.h"

#include "CaptureSettingsSamples.h"

#include <QBuffer>
#include <QtTest>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace Tavrel::Lumora;
namespace Internal = Tavrel::Lumora::Internal;

namespace {

using Entries = std::vector<std::pair<QString, QVariant>>;

/// A map variant written with its entries in the given order and as often as
/// they are given; nested maps are written as Qt writes them.
QByteArray MapForm(const Entries& entries)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(Tavrel::StoredStreamVersion);
    // The head of a variant as QDataStream writes it: type number, a null flag of zero, then the
    // number of entries. The pairs follow by hand because a QVariantMap sorts its keys and holds
    // each of them once, so it could give neither a chosen order nor a repeated key.
    stream << quint32(Tavrel::WireType::QVariantMap) << qint8(0) << quint32(entries.size());
    for (const auto& entry : entries) {
        stream << entry.first << entry.second;
    }
    return bytes;
}

Entries InOrder(const QVariantMap& map, bool ascending)
{
    Entries entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        entries.emplace_back(it.key(), it.value());
    }
    if (!ascending) {
        std::reverse(entries.begin(), entries.end());
    }
    return entries;
}

/// The sample preset's map with one change in its settings part.
QVariantMap WithSettingsPart(const QString& part, const QString& key, const QVariant& value)
{
    QVariantMap preset = ToQVariantMap(SampleCapturePreset());
    QVariantMap settings = preset.value(QStringLiteral("settings")).toMap();
    QVariantMap record = settings.value(part).toMap();
    // A valid value sets the key, and a default QVariant() takes something away: the named key, or
    // the whole content of the record if the key is empty. Zero is a valid value, so passing 0 for
    // showCursor stores an int instead of removing the key.
    if (value.isValid()) {
        record.insert(key, value);
    } else if (key.isEmpty()) {
        record.clear();
    } else {
        record.remove(key);
    }
    // toMap() gave copies, so the edit reaches the preset only by putting the record into the
    // settings and the settings into the preset.
    settings.insert(part, record);
    preset.insert(QStringLiteral("settings"), settings);
    return preset;
}

// The reference for the direct writer, and also the way these tests compare two records: a NaN has
// the same bytes as itself but is not equal to itself under ==.
template <class Record>
QByteArray GenericBytes(const Record& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(Tavrel::StoredStreamVersion);
    Internal::WriteWithGenericWriter(stream, value);
    return bytes;
}

// What a read leaves behind. The position is kept with the value and the status so that a reader
// that stops too early or too late is noticed even when the value is right.
template <class Record = CapturePreset>
struct Outcome
{
    Record value;
    QDataStream::Status status = QDataStream::Ok;
    qint64 position = 0;
};

// Reads one record from the start of the bytes. With generic set the generic reader is called by
// name; otherwise the stream operator chooses its own way. The QBuffer is there for its pos(),
// which tells how far the read went.
template <class Record = CapturePreset>
Outcome<Record> ReadWith(const QByteArray& bytes, bool generic)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(Tavrel::StoredStreamVersion);
    Outcome<Record> outcome;
    if (generic) {
        Internal::ReadWithGenericReader(stream, outcome.value);
    } else {
        stream >> outcome.value;
    }
    outcome.status = stream.status();
    outcome.position = buffer.pos();
    return outcome;
}

// A preset of values that a writer tuned to ordinary data would get wrong: numbers outside the
// enumerations, extremes, NaN and infinity, and colours not held as plain RGB.
CapturePreset OddPreset()
{
    CapturePreset preset = SampleCapturePreset();
    preset.name = QString();
    preset.modifiers = CapturePreset::Modifiers(0x7fffffff);
    CaptureSettings& settings = preset.settings;
    settings.mode = static_cast<CaptureMode>(77);
    settings.area.rect = QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MAX, INT_MAX));
    settings.area.scaleFactor = std::numeric_limits<double>::quiet_NaN();
    settings.video.codecId = static_cast<VideoCodecId>(-5);
    // The length is passed because the text has a zero inside: 3 + 1 + 4 = 8 bytes. Built from the
    // literal alone, the string would end at the zero after three.
    settings.audio.deviceUids = {"", std::string("nul\0byte", 8)};
    // QColor streams its model along with the raw components, so HSV, CMYK and extended RGB each
    // have a form of their own, and turning them into RGB first would change the bytes.
    settings.effects.highlightCursorColor = QColor::fromHsv(359, 255, 128, 7);
    settings.effects.highlightClicksColorLeft = QColor::fromCmyk(1, 2, 3, 4, 5);
    settings.effects.highlightClicksColorRight = QColor::fromRgbF(0.25, 0.5, 1.0).toExtendedRgb();
    settings.effects.customClickDownSound = QString(QLatin1String(""));
    settings.effects.volumeClickSound = -std::numeric_limits<float>::infinity();
    settings.webCamera.deviceUid = "\xf0\x9f\x8e\xa5";
    settings.sequence.seconds = Tavrel::Time::Seconds(std::numeric_limits<qint64>::min());
    return preset;
}

/// An RGB colour whose stream form has a pad other than zero, which QColor
/// keeps and compares.
QColor PaddedColor()
{
    QByteArray form = QByteArray::fromHex(
        "01ffff00ff00800040"
        "0007");
    QDataStream stream(form);
    stream.setVersion(Tavrel::StoredStreamVersion);
    QColor color;
    stream >> color;
    return color;
}

/// The direct form of one record against the generic one: the same bytes
/// written, read back whole, and read as the generic reader reads them.
template <class Record>
void CheckRecordForm(const Record& value)
{
    const QByteArray generic = GenericBytes(value);
    QByteArray direct;
    Internal::AppendStreamForm(direct, value);
    // On failure QCOMPARE returns from this helper alone: the test is marked as failed, but the
    // caller goes on with its next record.
    QCOMPARE(direct, generic);

    Record read;
    // The direct reader returns the number of bytes it used, or a negative number when it leaves
    // the input to the generic reader, so equality with the size means that nothing was left over.
    QCOMPARE(Internal::ReadStreamFormDirect(direct.constData(), direct.size(), read),
             direct.size());
    const Outcome<Record> fallback = ReadWith<Record>(direct, true);
    QCOMPARE(fallback.status, QDataStream::Ok);
    QCOMPARE(GenericBytes(read), GenericBytes(fallback.value));
}

}  // namespace

class tst_CaptureSettingsDirectStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterCaptureSettingsMetaTypes(); }

    void writer_writesTheGenericBytes_data()
    {
        QTest::addColumn<CapturePreset>("preset");
        QTest::newRow("default") << CapturePreset();
        QTest::newRow("sample") << SampleCapturePreset();
        QTest::newRow("numbers without names, NaN, other colour models") << OddPreset();
        CapturePreset padded = SampleCapturePreset();
        padded.settings.effects.highlightCursorColor = PaddedColor();
        padded.settings.effects.highlightClicksColorLeft = QColor();
        QTest::newRow("padded and invalid colours") << padded;
    }

    void writer_writesTheGenericBytes()
    {
        QFETCH(CapturePreset, preset);
        const QByteArray generic = GenericBytes(preset);

        QByteArray direct;
        Internal::AppendStreamForm(direct, preset);
        QCOMPARE(direct, generic);
        std::vector<unsigned char> stored;
        Internal::AppendStreamForm(stored, preset);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(stored.data()), int(stored.size())),
                 generic);

        QByteArray settings;
        Internal::AppendStreamForm(settings, preset.settings);
        QByteArray genericSettings;
        {
            QDataStream stream(&genericSettings, QIODevice::WriteOnly);
            stream.setVersion(Tavrel::StoredStreamVersion);
            Internal::WriteWithGenericWriter(stream, preset.settings);
        }
        QCOMPARE(settings, genericSettings);

        // What it writes it reads back whole, as the generic reader does
        // (numbers without a name come back as the readers' fallbacks).
        CapturePreset read;
        QCOMPARE(Internal::ReadStreamFormDirect(direct.constData(), direct.size(), read),
                 direct.size());
        QCOMPARE(GenericBytes(read), GenericBytes(ReadWith(direct, true).value));
    }

    // Every record goes the direct way through its stream operators.
    void writer_writesTheGenericBytesOfEveryRecord_data() { writer_writesTheGenericBytes_data(); }

    void writer_writesTheGenericBytesOfEveryRecord()
    {
        QFETCH(CapturePreset, preset);
        const CaptureSettings& settings = preset.settings;
        CheckRecordForm(settings.area);
        CheckRecordForm(settings.video);
        CheckRecordForm(settings.audio);
        CheckRecordForm(settings.effects);
        CheckRecordForm(settings.webCamera);
        CheckRecordForm(settings.sequence);
    }

    void reader_readsAsTheGenericReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("direct");  // whether the direct reader takes them

        const QVariantMap sample = ToQVariantMap(SampleCapturePreset());
        const QByteArray written = GenericBytes(SampleCapturePreset());
        QTest::newRow("as written") << written << true;
        // Four bytes follow the record here; they must stay unread, so the used count is the size
        // of the record and not of the input.
        QTest::newRow("bytes after the record") << written + "tail" << true;
        QTest::newRow("keys ascending") << MapForm(InOrder(sample, true)) << true;
        QTest::newRow("empty map") << MapForm({}) << true;
        QTest::newRow("a key missing")
            << MapForm(InOrder(WithSettingsPart("webCamera", "fps", QVariant()), false)) << true;
        // Without a codec a video map reads as MJPEG; an empty one as H264.
        QTest::newRow("video without a codec")
            << MapForm(InOrder(WithSettingsPart("video", "codecId", QVariant()), false)) << true;
        QTest::newRow("empty video map")
            << MapForm(InOrder(WithSettingsPart("video", QString(), QVariant()), false)) << true;

        Entries twice = InOrder(sample, false);
        // Entry 1 comes once more at the end, which a stream can hold though a map cannot. The
        // direct reader must decline it, and the rule for repeated keys stays with the generic
        // reader.
        twice.push_back(twice.at(1));
        QTest::newRow("a key twice") << MapForm(twice) << false;
        Entries unknown = InOrder(sample, false);
        unknown.emplace_back(QStringLiteral("later"), 1);
        QTest::newRow("an unknown key") << MapForm(unknown) << false;
        QTest::newRow("a number under a switch")
            << MapForm(InOrder(WithSettingsPart("effects", "showCursor", 0), false)) << false;
        QTest::newRow("a rectangle of five")
            << MapForm(
                   InOrder(WithSettingsPart("area", "rect", QVariantList{1, 2, 3, 4, 5}), false))
            << false;
        QTest::newRow("truncated") << written.left(written.size() / 2) << false;
        QByteArray unusable = written;
        const QByteArray colorHeader = QByteArray::fromHex("0000004300");
        // indexOf finds the first colour variant, and the byte right after its header names the
        // model. One byte is replaced in place, so the lengths still fit and the bad model is the
        // sole reason to decline.
        unusable[unusable.indexOf(colorHeader) + colorHeader.size()] = 9;  // no such model
        QTest::newRow("a colour of an unknown model") << unusable << false;
    }

    void reader_readsAsTheGenericReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, direct);

        const Outcome<> generic = ReadWith(bytes, true);
        CapturePreset value;
        const int used = Internal::ReadStreamFormDirect(bytes.constData(), bytes.size(), value);
        // A negative count must come back for just the rows marked false. A direct reader that
        // gives up on input it should take fails here, although the fallback would hide that from
        // users of the operator.
        QCOMPARE(used >= 0, direct);
        if (direct) {
            QCOMPARE(generic.status, QDataStream::Ok);
            QCOMPARE(qint64(used), generic.position);
            QCOMPARE(GenericBytes(value), GenericBytes(generic.value));
        }

        // The stream operator, direct or not, ends as the generic reader.
        const Outcome<> viaOperator = ReadWith(bytes, false);
        // For declined input this shows that the direct attempt leaves no trace: the generic
        // reader must start from the same place as if it had been called alone. The truncated row
        // makes the same comparison after reading half a record.
        QCOMPARE(viaOperator.status, generic.status);
        QCOMPARE(viaOperator.position, generic.position);
        QCOMPARE(GenericBytes(viaOperator.value), GenericBytes(generic.value));
    }
};

QTEST_APPLESS_MAIN(tst_CaptureSettingsDirectStream)
#include "tst_CaptureSettingsDirectStream.moc"
