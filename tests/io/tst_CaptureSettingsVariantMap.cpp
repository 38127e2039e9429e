/*
 * Tests the conversion of capture settings records to and from QVariantMap, in both directions.
 * Rows carry records inside QVariants; Write() and Read() look at the variant's type to choose the
 * conversion function, so one test body serves eight record types. Read tests share
 * addReadColumns() and checkRead(): a map is read with a sample record as defaultValue, the result
 * is written to a map again, and SameVariant() compares it with the written form of the expected
 * record. Writer tests compare keys, types and single values directly. Text converters are
 * registered by init() for the whole process, so the test that needs them missing has to come
 * first.
 */
#include "CaptureSettingsSamples.h"
#include "io/CaptureSettingsIO.h"

#include <QColor>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Tavrel::Lumora;
using Tavrel::AudIO::AudioQuality;
using Tavrel::Time::Seconds;

namespace {

// The int limits serve the rows on 32-bit wrap-around in rectangles and the rows that carry
// extreme field values through a round trip.
constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();

// Holds the identifier as a std::string variant, so a row built with it fails if the code under
// test hands back a QString with the same text. The text is taken byte for byte, up to the first
// NUL.
QVariant Uid(const char* text)
{
    return QVariant::fromValue(std::string(text));
}

// Reads the number straight from the variant's storage, since a flag set offers no conversion to
// int that toInt() could use. The caller must first make sure that the variant holds an
// enumeration or flag type stored in 32 bits; for another type the bytes would mean nothing.
qint32 EnumNumber(const QVariant& value)
{
    return *static_cast<const qint32*>(value.constData());
}

/// Whether two variants hold the same value of the same type. Lists and maps
/// are compared element by element, because QVariant's own comparison of
/// user types compares their bytes (wrong for std::string); null and empty
/// strings are told apart, and NaN matches NaN.
bool SameVariant(const QVariant& a, const QVariant& b)
{
    // The type check comes before any value check and allows no conversion: int 1 and double 1.0
    // differ, and so do float 0.75 and double 0.75. The branches below may therefore read both
    // sides as the one type found here.
    const int type = a.userType();
    if (type != b.userType()) {
        return false;
    }
    switch (type) {
        case QMetaType::QVariantMap: {
            const QVariantMap left = a.toMap();
            const QVariantMap right = b.toMap();
            // QMap returns its keys sorted, so equal key sets give equal lists. With the sets
            // known to be equal, the lookup by key in the loop cannot fall on a missing entry.
            if (left.keys() != right.keys()) {
                return false;
            }
            for (auto it = left.cbegin(); it != left.cend(); ++it) {
                if (!SameVariant(it.value(), right.value(it.key()))) {
                    return false;
                }
            }
            return true;
        }
        case QMetaType::QVariantList: {
            const QVariantList left = a.toList();
            const QVariantList right = b.toList();
            // Sizes are compared first because the loop runs over the left list and uses the same
            // index on the right one; without this check a shorter right list would be read past
            // its end.
            if (left.size() != right.size()) {
                return false;
            }
            for (int i = 0; i < left.size(); ++i) {
                if (!SameVariant(left.at(i), right.at(i))) {
                    return false;
                }
            }
            return true;
        }
        case QMetaType::QString:
            return a.toString() == b.toString() && a.toString().isNull() == b.toString().isNull();
        case QMetaType::Double:
        case QMetaType::Float: {
            const double left = a.toDouble();
            const double right = b.toDouble();
            // Equal infinities, and 0.0 with -0.0, pass the first comparison. NaN is not equal
            // even to itself, so it needs the second.
            return left == right || (std::isnan(left) && std::isnan(right));
        }
        default:
            break;
    }
    if (type == qMetaTypeId<std::string>()) {
        return a.value<std::string>() == b.value<std::string>();
    }
    if (type == qMetaTypeId<Seconds>()) {
        return a.value<Seconds>() == b.value<Seconds>();
    }
    // Flag sets are named apart from enumerations because QFlags is a class, which the
    // IsEnumeration flag does not cover. Both are then compared by their stored number, so values
    // without a name can be told apart too.
    if (type == qMetaTypeId<CapturePreset::Modifiers>() ||
        (QMetaType(type).flags() & QMetaType::IsEnumeration)) {
        return EnumNumber(a) == EnumNumber(b);
    }
    // Built-in types such as bool, int and QColor can rely on QVariant's comparison. A user type
    // with no branch above counts as different even when both values are equal, so a new field
    // type fails loudly until it gets its own branch.
    return type < QMetaType::User && a == b;
}

/// A readable form of a variant for failure messages.
QString Describe(const QVariant& value)
{
    const int type = value.userType();
    QStringList parts;
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            parts << it.key() + QStringLiteral(": ") + Describe(it.value());
        }
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (type == QMetaType::QVariantList) {
        for (const QVariant& element : value.toList()) {
            parts << Describe(element);
        }
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (type == QMetaType::QString) {
        return value.toString().isNull() ? QStringLiteral("null")
                                         : QLatin1Char('"') + value.toString() + QLatin1Char('"');
    }
    QString text;
    if (type == qMetaTypeId<std::string>()) {
        text = QString::fromStdString(value.value<std::string>());
    } else if (type == qMetaTypeId<Seconds>()) {
        text = QString::number(value.value<Seconds>().count());
    } else if (type == qMetaTypeId<CapturePreset::Modifiers>() ||
               (QMetaType(type).flags() & QMetaType::IsEnumeration)) {
        // Prints the number and not the name, so values that have no name remain readable, for
        // example 7 for a codec made from that number.
        text = QString::number(EnumNumber(value));
    } else {
        text = value.toString();
    }
    return QString::fromLatin1(value.typeName()) + QLatin1Char('(') + text + QLatin1Char(')');
}

// The tables hold records in variants; these pick the writer and the reader
// by the variant's type.

QVariantMap Write(const QVariant& record)
{
    const int type = record.userType();
    if (type == qMetaTypeId<AreaSettings>()) {
        return ToQVariantMap(record.value<AreaSettings>());
    }
    if (type == qMetaTypeId<VideoSettings>()) {
        return ToQVariantMap(record.value<VideoSettings>());
    }
    if (type == qMetaTypeId<AudioSettings>()) {
        return ToQVariantMap(record.value<AudioSettings>());
    }
    if (type == qMetaTypeId<EffectsSettings>()) {
        return ToQVariantMap(record.value<EffectsSettings>());
    }
    if (type == qMetaTypeId<WebCameraSettings>()) {
        return ToQVariantMap(record.value<WebCameraSettings>());
    }
    if (type == qMetaTypeId<SequenceSettings>()) {
        return ToQVariantMap(record.value<SequenceSettings>());
    }
    if (type == qMetaTypeId<CaptureSettings>()) {
        return ToQVariantMap(record.value<CaptureSettings>());
    }
    if (type == qMetaTypeId<CapturePreset>()) {
        return ToQVariantMap(record.value<CapturePreset>());
    }
    qFatal("no writer for %s", record.typeName());
}

// The variant in defaultValue does two jobs: its type selects the reader, and its record is passed
// on as that reader's defaultValue. The result is wrapped again, so it can go straight into
// Write(). A new record type needs a branch here, one in Write() and an entry in Sample().
QVariant Read(const QVariantMap& map, const QVariant& defaultValue)
{
    const int type = defaultValue.userType();
    if (type == qMetaTypeId<AreaSettings>()) {
        return QVariant::fromValue(
            AreaSettingsFromQVariantMap(map, defaultValue.value<AreaSettings>()));
    }
    if (type == qMetaTypeId<VideoSettings>()) {
        return QVariant::fromValue(
            VideoSettingsFromQVariantMap(map, defaultValue.value<VideoSettings>()));
    }
    if (type == qMetaTypeId<AudioSettings>()) {
        return QVariant::fromValue(
            AudioSettingsFromQVariantMap(map, defaultValue.value<AudioSettings>()));
    }
    if (type == qMetaTypeId<EffectsSettings>()) {
        return QVariant::fromValue(
            EffectsSettingsFromQVariantMap(map, defaultValue.value<EffectsSettings>()));
    }
    if (type == qMetaTypeId<WebCameraSettings>()) {
        return QVariant::fromValue(
            WebCameraSettingsFromQVariantMap(map, defaultValue.value<WebCameraSettings>()));
    }
    if (type == qMetaTypeId<SequenceSettings>()) {
        return QVariant::fromValue(
            SequenceSettingsFromQVariantMap(map, defaultValue.value<SequenceSettings>()));
    }
    if (type == qMetaTypeId<CaptureSettings>()) {
        return QVariant::fromValue(
            CaptureSettingsFromQVariantMap(map, defaultValue.value<CaptureSettings>()));
    }
    if (type == qMetaTypeId<CapturePreset>()) {
        return QVariant::fromValue(
            CapturePresetFromQVariantMap(map, defaultValue.value<CapturePreset>()));
    }
    qFatal("no reader for %s", defaultValue.typeName());
}

/// The sample record of \a type (every field off its default), passed to
/// the readers as defaultValue so that any use of it shows.
QVariant Sample(int type)
{
    const CaptureSettings settings = SampleCaptureSettings();
    // The parts come out of one sample CaptureSettings, so the area sample, for instance, is the
    // same area that the CaptureSettings sample contains.
    const QVariantList samples = {
        QVariant::fromValue(settings.area),      QVariant::fromValue(settings.video),
        QVariant::fromValue(settings.audio),     QVariant::fromValue(settings.effects),
        QVariant::fromValue(settings.webCamera), QVariant::fromValue(settings.sequence),
        QVariant::fromValue(settings),           QVariant::fromValue(SampleCapturePreset()),
    };
    // Each type occurs once in the list, so the first match is the only one. Asking for a type
    // that is not listed ends the process.
    for (const QVariant& sample : samples) {
        if (sample.userType() == type) {
            return sample;
        }
    }
    qFatal("no sample for type %d", type);
}

/// A default-constructed record changed by \a edit, in a variant.
template <typename Record, typename Edit>
QVariant With(Edit edit)
{
    Record value;
    edit(value);
    return QVariant::fromValue(value);
}

// Shorthand for With() without an edit: the expected result where reading should end in the
// record's own defaults.
template <typename Record>
QVariant Default()
{
    return QVariant::fromValue(Record());
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration and pairs each test with the
// slot of the same name ending in _data, which supplies its rows. Moving a declaration therefore
// changes the order of execution, which matters for the first test. The two private functions are
// not slots, so they are not run as tests.
class tst_CaptureSettingsVariantMap : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: it needs a process in which the registration has not
    // run yet. init() registers for every other test.
    void readTextBeforeRegistration_data();
    void readTextBeforeRegistration();
    // Qt Test calls this before each data row, but after the _data function of the test has built
    // its rows. Rows must therefore not depend on converters being registered while they are
    // built.
    void init();

    void writesEveryKeyWithItsType_data();
    void writesEveryKeyWithItsType();
    void writtenValues_data();
    void writtenValues();

    void emptyMapGivesDefaultValue_data();
    void emptyMapGivesDefaultValue();
    void missingKeyGivesFallback_data();
    void missingKeyGivesFallback();
    void convertsOrGivesZeroValue_data();
    void convertsOrGivesZeroValue();
    void listEntries_data();
    void listEntries();
    void nestedMapsUseParentDefaults_data();
    void nestedMapsUseParentDefaults();
    void unknownKeysIgnored_data();
    void unknownKeysIgnored();
    void unusableColourReadsAsAbsent_data();
    void unusableColourReadsAsAbsent();

    void roundTrip_data();
    void roundTrip();

private:
    // The column names and types set here must match what checkRead() fetches; each _data function
    // of a read test calls this before its first row.
    void addReadColumns();
    // A failing check returns from this function alone, not from the slot that called it, so the
    // callers have nothing after the call.
    void checkRead();
};

void tst_CaptureSettingsVariantMap::init()
{
    // qstrcmp() gives 0 for equal names, so the registration is skipped for that single test. For
    // the others it is repeated with each row, which means that calling it many times in one
    // process has to be harmless.
    if (qstrcmp(QTest::currentTestFunction(), "readTextBeforeRegistration") != 0) {
        RegisterCaptureSettingsMetaTypes();
    }
}

// Every read test: the map is read with the sample record as defaultValue
// and must give exactly the expected record, compared in its map form so
// that the fields the records' equality skips count too.
void tst_CaptureSettingsVariantMap::addReadColumns()
{
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QVariant>("expected");
}

void tst_CaptureSettingsVariantMap::checkRead()
{
    QFETCH(QVariantMap, map);
    QFETCH(QVariant, expected);

    // The expected record decides which type is read, and the sample of that type goes in as
    // defaultValue. Sample values differ from the record's defaults, so a reader that wrongly
    // takes a field from defaultValue gives a visible difference.
    const QVariantMap read = Write(Read(map, Sample(expected.userType())));
    const QVariantMap wanted = Write(expected);

    QVERIFY2(
        SameVariant(read, wanted),
        qPrintable(QStringLiteral("read %1\nwanted %2").arg(Describe(read), Describe(wanted))));
}

void tst_CaptureSettingsVariantMap::readTextBeforeRegistration_data()
{
    addReadColumns();

    // Without the text converters, text gives the zero value of these types.
    QTest::newRow("codecId name gives H264, not MJPEG")
        << QVariantMap{{"codecId", QStringLiteral("MJPEG")}} << Default<VideoSettings>();
    // Two texts must give two empty identifiers, not an empty list: an element that does not
    // convert keeps its place.
    QTest::newRow("deviceUids texts give empty identifiers")
        << QVariantMap{{"deviceUids", QVariantList{QStringLiteral("a"), QStringLiteral("b")}}}
        << With<AudioSettings>([](AudioSettings& v) {
               v.deviceUids = {"", ""};
           });
    // An empty identifier is also the default, so the expected record is a plain default one; the
    // sample's identifier would show up if the reader fell back to defaultValue.
    QTest::newRow("deviceUid text gives empty")
        << QVariantMap{{"deviceUid", QStringLiteral("cam")}} << Default<WebCameraSettings>();
    // The quantity beside it shows that a failed conversion spoils one field and the rest of the
    // map is still read.
    QTest::newRow("seconds text gives 0")
        << QVariantMap{{"seconds", QStringLiteral("90")}, {"quantity", 3}}
        << With<SequenceSettings>([](SequenceSettings& v) { v.quantity = 3; });
    QTest::newRow("modifiers text gives NONE")
        << QVariantMap{{"modifiers", QStringLiteral("MANUAL")}} << Default<CapturePreset>();
    // Numbers and typed values need no converter.
    QTest::newRow("codecId number") << QVariantMap{{"codecId", 1}, {"frameSizeId", 2}}
                                    << With<VideoSettings>([](VideoSettings& v) {
                                           v.codecId = VideoCodecId::MJPEG;
                                           v.frameSizeId = FrameSizeId::QUARTER;
                                       });
    // A written map holds values in variants of their own types, so reading it back involves no
    // conversion from text. It must work even in a process that has registered nothing.
    QTest::newRow("written preset")
        << ToQVariantMap(SampleCapturePreset()) << QVariant::fromValue(SampleCapturePreset());
}

void tst_CaptureSettingsVariantMap::readTextBeforeRegistration()
{
    // Probes for the converter with a name whose number is not zero: without it the conversion
    // yields the zero value, which is INVALID, and the comparison is false. A match means that
    // these rows would test the wrong state, since nothing here can take the registration back, so
    // the row is skipped and not failed.
    if (QVariant(QStringLiteral("MOVIE")).value<CaptureMode>() == CaptureMode::MOVIE) {
        QSKIP("the text converters are already registered in this process");
    }
    checkRead();
}

void tst_CaptureSettingsVariantMap::writesEveryKeyWithItsType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariantMap>("types");  // key -> meta-type id of its variant

    // Kept as int so that the ids enter the maps below as plain numbers, which the test reads back
    // with toInt().
    const int list = QMetaType::QVariantList;
    const int map = QMetaType::QVariantMap;
    const int boolean = QMetaType::Bool;
    const int integer = QMetaType::Int;
    const int real = QMetaType::Double;
    const int color = QMetaType::QColor;
    const int uid = qMetaTypeId<std::string>();

    // One entry per record type, listing the keys and the type of each. A key added to a writer
    // has to be added here too, because the test compares the complete key sets. The order matters
    // as well: the row after the loop takes its types from index 6, which is CaptureSettings.
    const struct
    {
        const char* name;
        QVariant defaults;
        QVariant sample;
        QVariantMap types;
    } records[] = {
        {"AreaSettings",
         Default<AreaSettings>(),
         Sample(qMetaTypeId<AreaSettings>()),
         {{"rect", list}, {"scaleFactor", real}}},
        {"VideoSettings",
         Default<VideoSettings>(),
         Sample(qMetaTypeId<VideoSettings>()),
         {{"codecId", qMetaTypeId<VideoCodecId>()},
          {"frameRate", real},
          {"frameSizeId", qMetaTypeId<FrameSizeId>()},
          {"videoCaptureMethod", qMetaTypeId<VideoCaptureMethod>()}}},
        {"AudioSettings",
         Default<AudioSettings>(),
         Sample(qMetaTypeId<AudioSettings>()),
         {{"deviceUids", list},
          {"systemAudioEnabled", boolean},
          {"quality", qMetaTypeId<AudioQuality>()}}},
        {"EffectsSettings",
         Default<EffectsSettings>(),
         Sample(qMetaTypeId<EffectsSettings>()),
         {{"typeRecordKeystrokes", qMetaTypeId<TypeRecordKeystrokes>()},
          {"translationRecordKeystrokes", boolean},
          {"showCursor", boolean},
          {"highlightCursor", boolean},
          {"highlightCursorSize", integer},
          {"highlightCursorColor", color},
          {"highlightClicks", boolean},
          {"highlightClicksColorLeft", color},
          {"highlightClicksColorRight", color},
          {"useClickSounds", boolean},
          {"customClickDownSound", int(QMetaType::QString)},
          {"volumeClickSound", int(QMetaType::Float)}}},
        {"WebCameraSettings",
         Default<WebCameraSettings>(),
         Sample(qMetaTypeId<WebCameraSettings>()),
         {{"enabled", boolean},
          {"deviceUid", uid},
          {"captureResolution", list},
          {"fps", real},
          {"cameraPosition", qMetaTypeId<PIPWebCamPos>()},
          {"PiPProcentSize", integer}}},
        {"SequenceSettings",
         Default<SequenceSettings>(),
         Sample(qMetaTypeId<SequenceSettings>()),
         {{"seconds", qMetaTypeId<Seconds>()}, {"quantity", integer}}},
        {"CaptureSettings",
         Default<CaptureSettings>(),
         Sample(qMetaTypeId<CaptureSettings>()),
         {{"mode", qMetaTypeId<CaptureMode>()},
          {"area", map},
          {"video", map},
          {"audio", map},
          {"effects", map},
          {"webCamera", map},
          {"sequence", map}}},
        {"CapturePreset",
         Default<CapturePreset>(),
         Sample(qMetaTypeId<CapturePreset>()),
         {{"name", int(QMetaType::QString)},
          {"modifiers", qMetaTypeId<CapturePreset::Modifiers>()},
          {"settings", map}}},
    };
    // The key set does not depend on the values: defaults and samples alike.
    for (const auto& record : records) {
        // Two rows per record, so a writer that leaves out a field because it still has its
        // default value fails on the first of them.
        QTest::addRow("%s defaults", record.name) << record.defaults << record.types;
        QTest::addRow("%s sample", record.name) << record.sample << record.types;
    }
    // Here the mode differs from its default while the parts do not, so a writer that dropped
    // untouched parts once the record itself had changed would be caught.
    QTest::newRow("CaptureSettings IMAGE with every part default")
        << With<CaptureSettings>([](CaptureSettings& v) { v.mode = CaptureMode::IMAGE; })
        << records[6].types;
}

void tst_CaptureSettingsVariantMap::writesEveryKeyWithItsType()
{
    QFETCH(QVariant, value);
    QFETCH(QVariantMap, types);

    const QVariantMap map = Write(value);

    // Comparing the whole sorted key lists finds missing keys and surplus ones alike. It has to
    // come before the loop, which would otherwise see a missing key merely as an invalid variant.
    QCOMPARE(map.keys(), types.keys());
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        QVERIFY2(map.value(it.key()).userType() == it.value().toInt(),
                 qPrintable(it.key() + QStringLiteral(" holds ") +
                            QString::fromLatin1(map.value(it.key()).typeName())));
    }
}

// Each row sets one written entry against a literal, which pins the stored form on its own; a
// round trip alone would not notice a change made to writer and reader together. The literals
// repeat the values of the sample records, so a change to a sample has to be followed here.
void tst_CaptureSettingsVariantMap::writtenValues_data()
{
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("expected");

    const CaptureSettings sample = SampleCaptureSettings();
    const QVariantMap area = ToQVariantMap(sample.area);
    const QVariantMap video = ToQVariantMap(sample.video);
    const QVariantMap audio = ToQVariantMap(sample.audio);
    const QVariantMap effects = ToQVariantMap(sample.effects);
    const QVariantMap webCamera = ToQVariantMap(sample.webCamera);
    const QVariantMap sequence = ToQVariantMap(sample.sequence);
    const QVariantMap settings = ToQVariantMap(sample);
    const QVariantMap preset = ToQVariantMap(SampleCapturePreset());
    // Writes an otherwise default AreaSettings with the given rectangle and returns just its
    // "rect" entry, so that odd rectangles can be tested without altering the sample.
    const auto rectOf = [](const QRect& rect) {
        AreaSettings value;
        value.rect = rect;
        return ToQVariantMap(value).value("rect");
    };

    // Rectangles as left, top, width, height, with 32-bit wrap-around.
    QTest::newRow("rect 10,20 300x200")
        << area.value("rect") << QVariant(QVariantList{10, 20, 300, 200});
    QTest::newRow("scaleFactor") << area.value("scaleFactor") << QVariant(2.0);
    // A default QRect has its right and bottom edge at -1, so its width is -1 - 0 + 1 = 0, and the
    // height likewise. The record is written as four zeros, not left out or written as an empty
    // list.
    QTest::newRow("null rect as zeros") << rectOf(QRect()) << QVariant(QVariantList{0, 0, 0, 0});
    // Spans are right - left + 1 and bottom - top + 1: 2 - 5 + 1 = -2 and 1 - 5 + 1 = -3. The
    // writer must keep these and not normalise the rectangle, or the reader could not restore its
    // corners.
    QTest::newRow("inverted rect, negative spans")
        << rectOf(QRect(QPoint(5, 5), QPoint(2, 1))) << QVariant(QVariantList{5, 5, -2, -3});
    // From the smallest to the largest int the width is 2^32, which leaves 0 in 32 bits. Top and
    // bottom are both 0, so the height is 1. The arithmetic has to wrap without relying on signed
    // overflow, which is undefined in C++.
    QTest::newRow("span of 2^32 wraps to 0") << rectOf(QRect(QPoint(intMin, 0), QPoint(intMax, 0)))
                                             << QVariant(QVariantList{intMin, 0, 0, 1});

    // Enumerations as their numbers in variants of their own types.
    QTest::newRow("codecId") << video.value("codecId") << QVariant::fromValue(VideoCodecId::MJPEG);
    QTest::newRow("frameSizeId") << video.value("frameSizeId")
                                 << QVariant::fromValue(FrameSizeId::HALF);
    QTest::newRow("videoCaptureMethod")
        << video.value("videoCaptureMethod") << QVariant::fromValue(VideoCaptureMethod::GDI);
    // 7 is a number without a name among the codecs. The writer must pass it through unchanged and
    // not replace it with INVALID or a default.
    VideoSettings unnamedCodec;
    unnamedCodec.codecId = VideoCodecId(7);
    QTest::newRow("codecId without a name")
        << ToQVariantMap(unnamedCodec).value("codecId") << QVariant::fromValue(VideoCodecId(7));
    QTest::newRow("quality") << audio.value("quality")
                             << QVariant::fromValue(AudioQuality::AQ_48_MONO_16BIT);
    QTest::newRow("typeRecordKeystrokes")
        << effects.value("typeRecordKeystrokes")
        << QVariant::fromValue(TypeRecordKeystrokes::CAPTURE_HOTKEYS);
    QTest::newRow("cameraPosition")
        << webCamera.value("cameraPosition") << QVariant::fromValue(PIPWebCamPos::TOP_LEFT);
    QTest::newRow("mode") << settings.value("mode") << QVariant::fromValue(CaptureMode::IMAGE);
    // 0x46 sets the bits 0x40, 0x04 and 0x02. The written number must hold all three, whether or
    // not a flag is named for each.
    CapturePreset unnamedBits;
    unnamedBits.modifiers = CapturePreset::Modifiers(0x46);
    QTest::newRow("modifiers as the flag set, unnamed bits kept")
        << ToQVariantMap(unnamedBits).value("modifiers")
        << QVariant::fromValue(CapturePreset::Modifiers(0x46));

    // Identifiers as std::string variants, not QString ones.
    QTest::newRow("deviceUids in order")
        << audio.value("deviceUids")
        << QVariant(QVariantList{Uid("mic-1"), Uid("Gr\xc3\xbc\xc3\x9f"
                                                   "e")});
    // An AudioSettings without devices still writes the key, with an empty list, so an empty
    // choice can be told apart from a missing entry.
    QTest::newRow("no devices, empty list")
        << ToQVariantMap(AudioSettings()).value("deviceUids") << QVariant(QVariantList());
    QTest::newRow("deviceUid") << webCamera.value("deviceUid") << Uid("cam-0");

    QTest::newRow("captureResolution")
        << webCamera.value("captureResolution") << QVariant(QVariantList{1280, 720});
    // A default QSize is -1 by -1, meaning that no size is set. It is written as it is, so that it
    // stays distinct from a real 0 by 0.
    QTest::newRow("default captureResolution keeps -1")
        << ToQVariantMap(WebCameraSettings()).value("captureResolution")
        << QVariant(QVariantList{-1, -1});
    QTest::newRow("fps") << webCamera.value("fps") << QVariant(15.0);
    QTest::newRow("PiPProcentSize") << webCamera.value("PiPProcentSize") << QVariant(35);
    // A negative duration is kept when it travels as a typed value; just the conversion from text
    // refuses a minus sign, as the row "seconds negative text: 0" shows.
    QTest::newRow("seconds") << sequence.value("seconds") << QVariant::fromValue(Seconds(-5));
    QTest::newRow("quantity") << sequence.value("quantity") << QVariant(7);

    // The expected variant is a float on purpose: SameVariant() would reject a double of the same
    // value. 0.75 has an exact binary form, so no rounding is involved.
    QTest::newRow("volumeClickSound as float")
        << effects.value("volumeClickSound") << QVariant::fromValue(0.75f);
    // The fourth component is the alpha value. It differs from the opaque 255, so a writer that
    // dropped transparency would fail here.
    QTest::newRow("highlightClicksColorLeft with alpha")
        << effects.value("highlightClicksColorLeft") << QVariant(QColor(10, 20, 30, 40));
    QTest::newRow("customClickDownSound") << effects.value("customClickDownSound")
                                          << QVariant(QStringLiteral("/sounds/click \u00e9.wav"));
    // The null string must not turn into an empty one on the way; SameVariant() tells the two
    // apart.
    QTest::newRow("null customClickDownSound stays null")
        << ToQVariantMap(EffectsSettings()).value("customClickDownSound") << QVariant(QString());
    QTest::newRow("name") << preset.value("name") << QVariant(QStringLiteral("R\u00e9gion 1"));

    // Nested records as their own maps.
    QTest::newRow("settings.webCamera") << settings.value("webCamera") << QVariant(webCamera);
    // The nested entry must equal what the settings writer gives by itself, so the preset adds
    // nothing to it and leaves nothing out.
    QTest::newRow("preset.settings") << preset.value("settings") << QVariant(settings);
}

void tst_CaptureSettingsVariantMap::writtenValues()
{
    QFETCH(QVariant, written);
    QFETCH(QVariant, expected);

    QVERIFY2(SameVariant(written, expected),
             qPrintable(Describe(written) + QStringLiteral(" != ") + Describe(expected)));
}

void tst_CaptureSettingsVariantMap::emptyMapGivesDefaultValue_data()
{
    addReadColumns();

    // The only case in which defaultValue (the sample) is returned.
    const char* const names[] = {"AreaSettings",    "VideoSettings",     "AudioSettings",
                                 "EffectsSettings", "WebCameraSettings", "SequenceSettings",
                                 "CaptureSettings", "CapturePreset"};
    // Runs parallel to the names above: entry i of both arrays describes the same record, and the
    // loop's bound of 8 is the length of both. An addition has to change all three.
    const int types[] = {qMetaTypeId<AreaSettings>(),      qMetaTypeId<VideoSettings>(),
                         qMetaTypeId<AudioSettings>(),     qMetaTypeId<EffectsSettings>(),
                         qMetaTypeId<WebCameraSettings>(), qMetaTypeId<SequenceSettings>(),
                         qMetaTypeId<CaptureSettings>(),   qMetaTypeId<CapturePreset>()};
    for (int i = 0; i < 8; ++i) {
        QTest::newRow(names[i]) << QVariantMap() << Sample(types[i]);
    }
}

void tst_CaptureSettingsVariantMap::emptyMapGivesDefaultValue()
{
    checkRead();
}

void tst_CaptureSettingsVariantMap::missingKeyGivesFallback_data()
{
    addReadColumns();

    // A missing key gives the record's own default, never the sample passed
    // as defaultValue; "codecId" alone falls back to MJPEG.
    QTest::newRow("Area without rect: null rect")
        << QVariantMap{{"scaleFactor", 2.0}}
        << With<AreaSettings>([](AreaSettings& v) { v.scaleFactor = 2.0; });
    QTest::newRow("Area without scaleFactor: 1.0")
        << QVariantMap{{"rect", QVariantList{10, 20, 300, 200}}}
        << With<AreaSettings>([](AreaSettings& v) { v.rect = QRect(10, 20, 300, 200); });
    // The codec is the exception among the fallbacks. A default-constructed VideoSettings has
    // H264, but a map with entries and no "codecId" reads as MJPEG, so the expected record has to
    // set the codec explicitly, here and in other rows with a partial video map.
    QTest::newRow("Video without codecId: MJPEG")
        << QVariantMap{{"frameRate", 25.0}} << With<VideoSettings>([](VideoSettings& v) {
               v.codecId = VideoCodecId::MJPEG;
               v.frameRate = 25.0;
           });
    // With the codec given, what remains are the record's own defaults, so the whole result equals
    // a default VideoSettings. This confirms that the MJPEG fallback does not override a value
    // that is present.
    QTest::newRow("Video with codecId only")
        << QVariantMap{{"codecId", QVariant::fromValue(VideoCodecId::H264)}}
        << Default<VideoSettings>();
    // The expected record leaves the quality alone, so its default, number 5, is what the missing
    // key must give. The zero value would be AQ_11_MONO_16BIT instead.
    QTest::newRow("Audio without quality: 5")
        << QVariantMap{{"systemAudioEnabled", true}}
        << With<AudioSettings>([](AudioSettings& v) { v.systemAudioEnabled = true; });
    QTest::newRow("Audio without deviceUids: none")
        << QVariantMap{{"quality", QVariant::fromValue(AudioQuality::AQ_11_MONO_16BIT)}}
        << With<AudioSettings>(
               [](AudioSettings& v) { v.quality = AudioQuality::AQ_11_MONO_16BIT; });
    // These two defaults, true and 16, are not zero values, so the row separates a missing key
    // from one whose value fails to convert; the latter gives false and 0.
    QTest::newRow("Effects without showCursor: true, size 16")
        << QVariantMap{{"highlightCursor", true}}
        << With<EffectsSettings>([](EffectsSettings& v) { v.highlightCursor = true; });
    QTest::newRow("WebCamera with enabled only")
        << QVariantMap{{"enabled", true}}
        << With<WebCameraSettings>([](WebCameraSettings& v) { v.enabled = true; });
    QTest::newRow("Sequence without quantity: 1")
        << QVariantMap{{"seconds", QVariant::fromValue(Seconds(5))}}
        << With<SequenceSettings>([](SequenceSettings& v) { v.seconds = Seconds(5); });
    // The top-level map has an entry, so defaultValue is out of use and the mode comes from a
    // default CaptureSettings. The nested map is partial as well: the quantity is taken from it,
    // the seconds from the default.
    QTest::newRow("CaptureSettings without mode: MOVIE")
        << QVariantMap{{"sequence", QVariantMap{{"quantity", 4}}}}
        << With<CaptureSettings>([](CaptureSettings& v) { v.sequence.quantity = 4; });
    QTest::newRow("CaptureSettings with mode only: default parts")
        << QVariantMap{{"mode", QVariant::fromValue(CaptureMode::IMAGE)}}
        << With<CaptureSettings>([](CaptureSettings& v) { v.mode = CaptureMode::IMAGE; });
    QTest::newRow("Preset with name only")
        << QVariantMap{{"name", QStringLiteral("p")}}
        << QVariant::fromValue(CapturePreset(QStringLiteral("p")));
    // The name must come back null and not merely empty, which the comparison in map form
    // distinguishes.
    QTest::newRow("Preset without name: null")
        << QVariantMap{{"modifiers", QVariant::fromValue(CapturePreset::Modifiers(
                                         CapturePreset::SELECT_FULLSCREEN))}}
        << With<CapturePreset>(
               [](CapturePreset& v) { v.modifiers = CapturePreset::SELECT_FULLSCREEN; });
}

void tst_CaptureSettingsVariantMap::missingKeyGivesFallback()
{
    checkRead();
}

void tst_CaptureSettingsVariantMap::convertsOrGivesZeroValue_data()
{
    addReadColumns();

    // A map has no conversion to a number, a bool, a string or an enumeration, so it serves as a
    // value that is present but cannot be used.
    const QVariant notConvertible = QVariantMap{{"x", 1}};

    // A value of another type is converted; when that fails the field gets
    // the zero value of its type, not its fallback.
    QTest::newRow("frameRate text no number: 0.0")
        << QVariantMap{{"frameRate", QStringLiteral("fast")}}
        << With<VideoSettings>([](VideoSettings& v) {
               // The map has no "codecId", so the codec falls back to MJPEG while the frame rate,
               // which is present but unusable, becomes 0.0. One row thus shows both rules side by
               // side.
               v.codecId = VideoCodecId::MJPEG;
               v.frameRate = 0.0;
           });
    QTest::newRow("frameRate number text") << QVariantMap{{"frameRate", QStringLiteral("12.5")}}
                                           << With<VideoSettings>([](VideoSettings& v) {
                                                  v.codecId = VideoCodecId::MJPEG;
                                                  v.frameRate = 12.5;
                                              });
    // A key that holds an invalid variant counts as present. The field therefore gets 0.0 and not
    // the fallback of 1.0 that a missing "scaleFactor" would give.
    QTest::newRow("scaleFactor invalid variant: 0.0")
        << QVariantMap{{"scaleFactor", QVariant()}}
        << With<AreaSettings>([](AreaSettings& v) { v.scaleFactor = 0.0; });
    QTest::newRow("codecId number 0: H264")
        << QVariantMap{{"codecId", 0}} << Default<VideoSettings>();
    // The double is turned into a number first and then into the enumeration, so 1.0 selects the
    // value numbered 1.
    QTest::newRow("codecId double 1.0: MJPEG")
        << QVariantMap{{"codecId", 1.0}}
        << With<VideoSettings>([](VideoSettings& v) { v.codecId = VideoCodecId::MJPEG; });
    QTest::newRow("codecId name") << QVariantMap{{"codecId", QStringLiteral("MJPEG")}}
                                  << With<VideoSettings>(
                                         [](VideoSettings& v) { v.codecId = VideoCodecId::MJPEG; });
    QTest::newRow("codecId unknown name: H264, not MJPEG")
        << QVariantMap{{"codecId", QStringLiteral("VP9")}} << Default<VideoSettings>();
    // With the converter registered, text is looked up by name alone. The digit "1" would mean
    // MJPEG as a number, but as text it matches no name and gives the zero value H264.
    QTest::newRow("codecId number as text is no name: H264")
        << QVariantMap{{"codecId", QStringLiteral("1")}} << Default<VideoSettings>();
    QTest::newRow("codecId map: H264")
        << QVariantMap{{"codecId", notConvertible}} << Default<VideoSettings>();
    QTest::newRow("frameSizeId and method names")
        << QVariantMap{{"frameSizeId", QStringLiteral("QUARTER")},
                       {"videoCaptureMethod", QStringLiteral("DIRECTX")}}
        << With<VideoSettings>([](VideoSettings& v) {
               v.codecId = VideoCodecId::MJPEG;
               v.frameSizeId = FrameSizeId::QUARTER;
               v.videoCaptureMethod = VideoCaptureMethod::DIRECTX;
           });
    // The accepted text leaves out the AQ_ prefix of the enumerator: "96_STEREO_16BIT" stands for
    // AQ_96_STEREO_16BIT.
    QTest::newRow("quality name") << QVariantMap{{"quality", QStringLiteral("96_STEREO_16BIT")}}
                                  << With<AudioSettings>([](AudioSettings& v) {
                                         v.quality = AudioQuality::AQ_96_STEREO_16BIT;
                                     });
    // Names are matched with their case. The lower-case text finds no match and gives number 0,
    // AQ_11_MONO_16BIT, although the field's fallback would have been 5.
    QTest::newRow("quality unknown name: 0, not 5")
        << QVariantMap{{"quality", QStringLiteral("44_stereo_16bit")}}
        << With<AudioSettings>(
               [](AudioSettings& v) { v.quality = AudioQuality::AQ_11_MONO_16BIT; });
    QTest::newRow("quality number")
        << QVariantMap{{"quality", 7}} << With<AudioSettings>([](AudioSettings& v) {
               v.quality = AudioQuality::AQ_48_STEREO_16BIT;
           });
    QTest::newRow("systemAudioEnabled text")
        << QVariantMap{{"systemAudioEnabled", QStringLiteral("true")}}
        << With<AudioSettings>([](AudioSettings& v) { v.systemAudioEnabled = true; });
    // The default of this field is true, so false can come only from the failed conversion.
    QTest::newRow("showCursor map: false, not true")
        << QVariantMap{{"showCursor", notConvertible}}
        << With<EffectsSettings>([](EffectsSettings& v) { v.showCursor = false; });
    QTest::newRow("highlightCursorSize text no number: 0, not 16")
        << QVariantMap{{"highlightCursorSize", QStringLiteral("big")}}
        << With<EffectsSettings>([](EffectsSettings& v) { v.highlightCursorSize = 0; });
    QTest::newRow("typeRecordKeystrokes lower-case name: CAPTURE_DISABLED")
        << QVariantMap{{"typeRecordKeystrokes", QStringLiteral("capture_hotkeys")}}
        << Default<EffectsSettings>();
    // Qt itself converts these two: a "#rrggbb" text into a colour and a number text into a float.
    // 0.5 is exact in binary, so the comparison needs no tolerance.
    QTest::newRow("colour name text, volume text")
        << QVariantMap{{"highlightCursorColor", QStringLiteral("#ff0000")},
                       {"volumeClickSound", QStringLiteral("0.5")}}
        << With<EffectsSettings>([](EffectsSettings& v) {
               v.highlightCursorColor = QColor(255, 0, 0);
               v.volumeClickSound = 0.5f;
           });
    // For a string field a number counts as usable and becomes its decimal text, unlike for
    // "deviceUid" below, where a number gives an empty identifier.
    QTest::newRow("customClickDownSound number")
        << QVariantMap{{"customClickDownSound", 42}}
        << With<EffectsSettings>(
               [](EffectsSettings& v) { v.customClickDownSound = QStringLiteral("42"); });
    // A list does not convert to bool, even if its single element is true. The fps entry shows
    // that reading goes on with the other fields.
    QTest::newRow("enabled list: false")
        << QVariantMap{{"enabled", QVariantList{true}}, {"fps", 10.0}}
        << With<WebCameraSettings>([](WebCameraSettings& v) { v.fps = 10.0; });
    QTest::newRow("deviceUid text") << QVariantMap{{"deviceUid", QStringLiteral("Gr\u00fc\u00dfe")}}
                                    << With<WebCameraSettings>([](WebCameraSettings& v) {
                                           // The text has to arrive as UTF-8 bytes. The literal is
                                           // split before the last letter because a hexadecimal
                                           // escape takes in all hex digits that follow, and "e"
                                           // is one of them.
                                           v.deviceUid =
                                               "Gr\xc3\xbc\xc3\x9f"
                                               "e";
                                       });
    // std::string is a user type, so Qt offers no conversion from a number to it. The failure
    // gives an empty identifier and not "42".
    QTest::newRow("deviceUid number: empty")
        << QVariantMap{{"deviceUid", 42}, {"fps", 10.0}}
        << With<WebCameraSettings>([](WebCameraSettings& v) { v.fps = 10.0; });
    // Three fields fail in one map, and each gets its own zero value: 0.0, 0 and TOP_RIGHT, the
    // camera position numbered 0. None of them takes the fallback, and one failure does not stop
    // the others from being read.
    QTest::newRow("fps, PiPProcentSize, cameraPosition unconvertible: zeros")
        << QVariantMap{{"fps", QStringLiteral("x")},
                       {"PiPProcentSize", QStringLiteral("x")},
                       {"cameraPosition", QStringLiteral("x")}}
        << With<WebCameraSettings>([](WebCameraSettings& v) {
               v.fps = 0.0;
               v.PiPProcentSize = 0;
               v.cameraPosition = PIPWebCamPos::TOP_RIGHT;
           });
    QTest::newRow("seconds text") << QVariantMap{{"seconds", QStringLiteral("90")}}
                                  << With<SequenceSettings>(
                                         [](SequenceSettings& v) { v.seconds = Seconds(90); });
    // The text converter does not accept a minus sign, so "-5" gives 0 seconds. The quantity of 2
    // is read all the same.
    QTest::newRow("seconds negative text: 0")
        << QVariantMap{{"seconds", QStringLiteral("-5")}, {"quantity", 2}}
        << With<SequenceSettings>([](SequenceSettings& v) { v.quantity = 2; });
    // Seconds has a converter from text only.
    QTest::newRow("seconds plain number: 0")
        << QVariantMap{{"seconds", 5}, {"quantity", 2}}
        << With<SequenceSettings>([](SequenceSettings& v) { v.quantity = 2; });
    QTest::newRow("quantity text no number: 0, not 1")
        << QVariantMap{{"quantity", QStringLiteral("many")}}
        << With<SequenceSettings>([](SequenceSettings& v) { v.quantity = 0; });
    // "Image" differs from the name IMAGE in case alone and is still not accepted. The mode
    // becomes INVALID, the zero value, and not MOVIE, the fallback for a missing key.
    QTest::newRow("mode unknown name: INVALID, not MOVIE")
        << QVariantMap{{"mode", QStringLiteral("Image")}}
        << With<CaptureSettings>([](CaptureSettings& v) { v.mode = CaptureMode::INVALID; });
    QTest::newRow("mode name") << QVariantMap{{"mode", QStringLiteral("IMAGE")}}
                               << With<CaptureSettings>(
                                      [](CaptureSettings& v) { v.mode = CaptureMode::IMAGE; });
    // Several flags are written in one text, with their names joined by "|", and are combined into
    // one set.
    QTest::newRow("modifiers text")
        << QVariantMap{{"modifiers", QStringLiteral("MANUAL|SELECT_REGION")}}
        << With<CapturePreset>([](CapturePreset& v) {
               v.modifiers = CapturePreset::MANUAL | CapturePreset::SELECT_REGION;
           });
    // Modifiers have a converter from text only; Qt itself turns no number
    // into a QFlags.
    QTest::newRow("modifiers plain number: NONE")
        << QVariantMap{{"modifiers", 6}, {"name", QStringLiteral("p")}}
        << QVariant::fromValue(CapturePreset(QStringLiteral("p")));
    // The failed string conversion gives a null string. That is also the default name, so the
    // expected record sets just the modifiers.
    QTest::newRow("name map: null string")
        << QVariantMap{{"name", notConvertible}, {"modifiers", QStringLiteral("MANUAL")}}
        << With<CapturePreset>([](CapturePreset& v) { v.modifiers = CapturePreset::MANUAL; });
}

void tst_CaptureSettingsVariantMap::convertsOrGivesZeroValue()
{
    checkRead();
}

void tst_CaptureSettingsVariantMap::listEntries_data()
{
    addReadColumns();

    // The scale of 2.0 matches the entry that withRect() puts beside each rectangle. An unusable
    // list must cost the record its rectangle and leave this neighbour intact.
    const auto area = [](const QRect& rect) {
        return With<AreaSettings>([rect](AreaSettings& v) {
            v.rect = rect;
            v.scaleFactor = 2.0;
        });
    };
    const auto camera = [](const QSize& size) {
        return With<WebCameraSettings>([size](WebCameraSettings& v) {
            v.captureResolution = size;
            v.fps = 10.0;
        });
    };
    // Here the device list is the sole entry of the map, so the other audio fields are expected at
    // their defaults.
    const auto devices = [](const QVector<std::string>& uids) {
        return With<AudioSettings>([uids](AudioSettings& v) { v.deviceUids = uids; });
    };
    const QVariantMap scale{{"scaleFactor", 2.0}};
    // Copies the base map and adds the entry under test. The argument is a QVariant, so rows can
    // also pass values that are not lists, such as a text or a QRect.
    const auto withRect = [scale](const QVariant& rect) {
        QVariantMap map = scale;
        map.insert("rect", rect);
        return map;
    };
    const QVariantMap fps{{"fps", 10.0}};
    const auto withResolution = [fps](const QVariant& resolution) {
        QVariantMap map = fps;
        map.insert("captureResolution", resolution);
        return map;
    };

    // "rect": left, top, width, height.
    QTest::newRow("rect") << withRect(QVariantList{-10, 20, 300, 200})
                          << area(QRect(-10, 20, 300, 200));
    // Four elements are needed and more are tolerated: the first four are used and the 5 has no
    // effect.
    QTest::newRow("rect extra elements ignored")
        << withRect(QVariantList{1, 2, 3, 4, 5}) << area(QRect(1, 2, 3, 4));
    QTest::newRow("rect texts") << withRect(QVariantList{"1", "2", "3", "4"})
                                << area(QRect(1, 2, 3, 4));
    // Qt converts a string list into a variant list of texts, so this row must give the same
    // result as the one with separate text variants.
    QTest::newRow("rect string list")
        << withRect(QStringList{"1", "2", "3", "4"}) << area(QRect(1, 2, 3, 4));
    // A list of the right length is accepted as a whole, and an element that fails to convert
    // counts as 0. That differs from a list that is too short, which is discarded entirely.
    QTest::newRow("rect element not a number: 0")
        << withRect(QVariantList{"x", 2, 3, 4}) << area(QRect(0, 2, 3, 4));
    // A width and height of 0 at the origin put the right and bottom edge at -1, which is exactly
    // the default null rectangle. So the null rectangle survives being written as four zeros.
    QTest::newRow("rect width 0: null") << withRect(QVariantList{0, 0, 0, 0}) << area(QRect());
    // The far edges are left + width - 1 and top + height - 1. The largest int + 2 - 1 wraps to
    // the smallest, and the smallest + 0 - 1 wraps to the largest, as the expected corners show.
    QTest::newRow("rect edges wrap around")
        << withRect(QVariantList{intMax, intMin, 2, 0})
        << area(QRect(QPoint(intMax, intMin), QPoint(intMin, intMax)));
    // Outside the format: read as if "rect" were absent.
    QTest::newRow("rect of 3") << withRect(QVariantList{1, 2, 3}) << area(QRect());
    QTest::newRow("rect empty list") << withRect(QVariantList()) << area(QRect());
    QTest::newRow("rect text") << withRect(QStringLiteral("1,2,3,4")) << area(QRect());
    // A QRect carries the same four numbers, but its variant is not a list. The format takes lists
    // alone, so the entry is ignored.
    QTest::newRow("rect QRect") << withRect(QRect(1, 2, 3, 4)) << area(QRect());
    QTest::newRow("rect number") << withRect(5) << area(QRect());

    // "captureResolution": width, height.
    QTest::newRow("resolution") << withResolution(QVariantList{640, 480})
                                << camera(QSize(640, 480));
    QTest::newRow("resolution extra elements ignored")
        << withResolution(QVariantList{640, 480, 3}) << camera(QSize(640, 480));
    // 0 by 0 is a size of its own, apart from the default of -1 by -1, and must not be taken for a
    // missing entry.
    QTest::newRow("resolution 0x0") << withResolution(QVariantList{0, 0}) << camera(QSize(0, 0));
    // Outside the format: read as if "captureResolution" were absent.
    QTest::newRow("resolution of 1") << withResolution(QVariantList{640}) << camera(QSize());
    QTest::newRow("resolution empty list") << withResolution(QVariantList()) << camera(QSize());
    QTest::newRow("resolution QSize") << withResolution(QSize(640, 480)) << camera(QSize());
    QTest::newRow("resolution text")
        << withResolution(QStringLiteral("640x480")) << camera(QSize());

    // "deviceUids": one entry per element, in order, also for elements that
    // do not convert.
    QTest::newRow("deviceUids texts")
        << QVariantMap{{"deviceUids", QVariantList{QStringLiteral("b"), QStringLiteral("a")}}}
        << devices({"b", "a"});
    // The 7 gives no identifier, yet it leaves an empty one between "a" and "c". Dropping it would
    // shift the positions of those behind it.
    QTest::newRow("deviceUids number element: empty in its place")
        << QVariantMap{{"deviceUids", QVariantList{Uid("a"), 7, QStringLiteral("c")}}}
        << devices({"a", "", "c"});
    QTest::newRow("deviceUids string list")
        << QVariantMap{{"deviceUids", QStringList{"a", "b"}}} << devices({"a", "b"});
    // A single text is not treated as a list of one element, so no device results.
    QTest::newRow("deviceUids text, not a list: none")
        << QVariantMap{{"deviceUids", QStringLiteral("a")}} << devices({});
}

void tst_CaptureSettingsVariantMap::listEntries()
{
    checkRead();
}

void tst_CaptureSettingsVariantMap::nestedMapsUseParentDefaults_data()
{
    addReadColumns();

    // Puts one part, of whatever type the row needs, beside a mode of IMAGE. The mode shows that
    // the outer map is read normally even when the nested entry is unusable.
    const auto settings = [](const char* key, const QVariant& part) {
        return QVariantMap{{"mode", QVariant::fromValue(CaptureMode::IMAGE)}, {key, part}};
    };
    // Takes a plain function pointer, so the lambdas passed in the rows cannot capture anything.
    // The mode is set before the edit, to match the map that settings() builds.
    const auto image = [](void (*edit)(CaptureSettings&)) {
        return With<CaptureSettings>([edit](CaptureSettings& v) {
            v.mode = CaptureMode::IMAGE;
            edit(v);
        });
    };

    // A nested map is read with the default-constructed parent's part as its
    // defaultValue, never with the part of the sample passed to the reader.
    QTest::newRow("area text: default area")
        << settings("area", QStringLiteral("x")) << image([](CaptureSettings&) {});
    // An empty nested map follows the rule for empty maps and returns its defaultValue, which is
    // the video part of a default CaptureSettings and so has H264.
    QTest::newRow("video empty map: default video, H264")
        << settings("video", QVariantMap()) << image([](CaptureSettings&) {});
    // One entry is enough to leave the empty-map rule: the codec is now a missing key and gives
    // MJPEG. The row above, with no entry at all, gives H264.
    QTest::newRow("video partial map: MJPEG, as a non-empty map without codecId")
        << settings("video", QVariantMap{{"frameRate", 25.0}}) << image([](CaptureSettings& v) {
               v.video.codecId = VideoCodecId::MJPEG;
               v.video.frameRate = 25.0;
           });
    // A list is no map, so the part is taken as a default one; its elements are not matched to the
    // fields by position.
    QTest::newRow("audio list: default audio")
        << settings("audio", QVariantList{1, 2}) << image([](CaptureSettings&) {});
    QTest::newRow("effects partial map")
        << settings("effects", QVariantMap{{"showCursor", false}})
        << image([](CaptureSettings& v) { v.effects.showCursor = false; });
    QTest::newRow("webCamera partial map")
        << settings("webCamera", QVariantMap{{"PiPProcentSize", 50}})
        << image([](CaptureSettings& v) { v.webCamera.PiPProcentSize = 50; });
    QTest::newRow("sequence partial map")
        << settings("sequence", QVariantMap{{"quantity", 3}})
        << image([](CaptureSettings& v) { v.sequence.quantity = 3; });
    // The defaults reach through two levels: the scale is read from the innermost map, and
    // everything around it, at each level, stays as in a default CapturePreset.
    QTest::newRow("preset settings partial map")
        << QVariantMap{{"settings", QVariantMap{{"area", QVariantMap{{"scaleFactor", 3.0}}}}}}
        << With<CapturePreset>([](CapturePreset& v) { v.settings.area.scaleFactor = 3.0; });
    QTest::newRow("preset settings number: default settings")
        << QVariantMap{{"settings", 5}, {"name", QStringLiteral("p")}}
        << QVariant::fromValue(CapturePreset(QStringLiteral("p")));
}

void tst_CaptureSettingsVariantMap::nestedMapsUseParentDefaults()
{
    checkRead();
}

void tst_CaptureSettingsVariantMap::unknownKeysIgnored_data()
{
    addReadColumns();

    // Keys are case-sensitive. A map that holds only unknown keys is not
    // empty: it gives the record's own defaults, not defaultValue.
    QTest::newRow("Area, keys in other case")
        << QVariantMap{{"Rect", QVariantList{1, 2, 3, 4}}, {"scalefactor", 2.0}}
        << Default<AreaSettings>();
    // "codec" is not "codecId", so its 0 does not select H264. The codec counts as missing and
    // gives MJPEG, while the frame rate beside it is read.
    QTest::newRow("Video, unknown key beside a known one")
        << QVariantMap{{"codec", 0}, {"frameRate", 25.0}}
        << With<VideoSettings>([](VideoSettings& v) {
               v.codecId = VideoCodecId::MJPEG;
               v.frameRate = 25.0;
           });
    // Keys are compared as they stand, without trimming, so the value 10.0 is not used.
    QTest::newRow("WebCamera, key with trailing space")
        << QVariantMap{{"fps ", 10.0}} << Default<WebCameraSettings>();
    // "frameRate" belongs to the nested video map. At the outer level it is unknown, and since
    // there is no "video" entry the video part remains a default one with H264, not MJPEG.
    QTest::newRow("CaptureSettings, a record's key at the wrong level")
        << QVariantMap{{"frameRate", 25.0}} << Default<CaptureSettings>();
    QTest::newRow("Preset, unknown key") << QVariantMap{{"id", 3}} << Default<CapturePreset>();
}

void tst_CaptureSettingsVariantMap::unknownKeysIgnored()
{
    checkRead();
}

void tst_CaptureSettingsVariantMap::unusableColourReadsAsAbsent_data()
{
    addReadColumns();

    // Extended-RGB colours keep half floats, infinity and NaN among them;
    // such a colour is damaged data and reads as if its key were absent,
    // while the entries beside it are read.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pairs the colour with a size of 24, a value other than the default 16, so each row also
    // shows that the entries beside an unusable colour are still read.
    const auto sized = [](const char* key, const QColor& color) {
        return QVariantMap{{key, QVariant(color)}, {"highlightCursorSize", 24}};
    };
    // The expected record for each rejected colour: the size is read and the colour is back at the
    // record's own default, whichever of the three colour keys was affected.
    const QVariant size24 =
        With<EffectsSettings>([](EffectsSettings& v) { v.highlightCursorSize = 24; });
    QTest::newRow("highlightCursorColor, red infinite")
        << sized("highlightCursorColor", QColor::fromRgbF(inf, 0, 0)) << size24;
    // The 1.5 lies outside 0..1 and so calls for the extended form. NaN alone would not, as it is
    // neither below 0 nor above 1.
    QTest::newRow("highlightClicksColorLeft, green NaN")
        << sized("highlightClicksColorLeft", QColor::fromRgbF(1.5, nan, 0)) << size24;
    QTest::newRow("highlightClicksColorRight, blue minus infinity")
        << sized("highlightClicksColorRight", QColor::fromRgbF(0, 0, -inf)) << size24;
    QTest::newRow("highlightCursorColor, alpha NaN")
        << sized("highlightCursorColor", QColor::fromRgbF(1.5, 0, 0, nan)) << size24;
    // Finite components outside 0..1 are a colour like any other.
    QTest::newRow("highlightCursorColor, finite extended rgb kept")
        << sized("highlightCursorColor", QColor::fromRgbF(1.5, -0.25, 0))
        << With<EffectsSettings>([](EffectsSettings& v) {
               v.highlightCursorSize = 24;
               v.highlightCursorColor = QColor::fromRgbF(1.5, -0.25, 0);
           });
    // The rule must also hold two levels down: the unusable colour costs neither the effects part
    // nor the settings, and the name and the size are read as usual.
    QTest::newRow("nested in a preset")
        << QVariantMap{{"name", QStringLiteral("p")},
                       {"settings", QVariantMap{{"effects", sized("highlightClicksColorLeft",
                                                                  QColor::fromRgbF(nan, 2.0, 0))}}}}
        << QVariant::fromValue([] {
               CapturePreset preset(QStringLiteral("p"));
               preset.settings.effects.highlightCursorSize = 24;
               return preset;
           }());
}

void tst_CaptureSettingsVariantMap::unusableColourReadsAsAbsent()
{
    checkRead();
}

void tst_CaptureSettingsVariantMap::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");

    const CaptureSettings sample = SampleCaptureSettings();
    QTest::newRow("AreaSettings") << QVariant::fromValue(sample.area);
    QTest::newRow("VideoSettings") << QVariant::fromValue(sample.video);
    QTest::newRow("AudioSettings") << QVariant::fromValue(sample.audio);
    QTest::newRow("EffectsSettings") << QVariant::fromValue(sample.effects);
    QTest::newRow("WebCameraSettings") << QVariant::fromValue(sample.webCamera);
    QTest::newRow("SequenceSettings") << QVariant::fromValue(sample.sequence);
    QTest::newRow("CaptureSettings") << QVariant::fromValue(sample);
    QTest::newRow("CapturePreset") << QVariant::fromValue(SampleCapturePreset());
    // Defaults too: the reader must not confuse them with absent keys.
    QTest::newRow("CapturePreset defaults") << Default<CapturePreset>();

    // Width and height are both 2^32 and are written as 0. Reading computes the smallest int + 0 -
    // 1, which wraps back to the largest, so the corners are recovered although the spans were
    // lost.
    QTest::newRow("rect spanning all of 32 bits") << With<AreaSettings>(
        [](AreaSettings& v) { v.rect = QRect(QPoint(intMin, intMin), QPoint(intMax, intMax)); });
    // The spans are 2 - 5 + 1 = -2 and -7 - 5 + 1 = -11, and both must come back with their sign.
    // The infinite scale shows that numeric fields are not subject to the finiteness rule for
    // colours.
    QTest::newRow("inverted rect, infinite scale") << With<AreaSettings>([](AreaSettings& v) {
        v.rect = QRect(QPoint(5, 5), QPoint(2, -7));
        v.scaleFactor = std::numeric_limits<double>::infinity();
    });
    // INVALID is stored as a value that is present, so it must not be replaced by the MJPEG
    // fallback. NaN can be compared here because SameVariant() lets it match itself.
    QTest::newRow("NaN frame rate, INVALID codec") << With<VideoSettings>([](VideoSettings& v) {
        v.codecId = VideoCodecId::INVALID;
        v.frameRate = std::numeric_limits<double>::quiet_NaN();
    });
    // Numbers beyond the named ones, a negative one among them, must pass unchanged through nested
    // maps as well. QFlag(-1) sets all bits of the modifiers.
    QTest::newRow("enumeration values without names") << With<CapturePreset>([](CapturePreset& v) {
        v.settings.mode = CaptureMode(3);
        v.settings.video.codecId = VideoCodecId(7);
        v.settings.video.frameSizeId = FrameSizeId(-1);
        v.settings.audio.quality = AudioQuality(42);
        v.settings.webCamera.cameraPosition = PIPWebCamPos(9);
        v.modifiers = CapturePreset::Modifiers(QFlag(-1));
    });
    // QStringLiteral("") gives a string that is empty but not null, unlike a default QString. Both
    // the name and the sound path must keep that difference.
    QTest::newRow("empty, non-null strings") << With<CapturePreset>([](CapturePreset& v) {
        v.name = QStringLiteral("");
        v.settings.effects.customClickDownSound = QStringLiteral("");
    });
    // The lengths 3 and 1 are given explicitly because building a std::string from a C string
    // alone would stop at the NUL. The empty identifiers at both ends check that position and
    // count are kept.
    QTest::newRow("empty identifiers and one with a NUL byte")
        << With<CaptureSettings>([](CaptureSettings& v) {
               v.audio.deviceUids = {"", std::string("a\0b", 3), ""};
               v.webCamera.deviceUid = std::string("\0", 1);
           });
    // Values at the limits of their types and negative counts come back as they are: neither the
    // writer nor the reader may clamp them to a sensible range.
    QTest::newRow("extreme numbers") << With<CaptureSettings>([](CaptureSettings& v) {
        v.sequence.seconds = Seconds(std::numeric_limits<Seconds::rep>::min());
        v.sequence.quantity = intMin;
        v.effects.highlightCursorSize = intMax;
        v.effects.volumeClickSound = -0.0f;
        v.webCamera.captureResolution = QSize(intMin, intMax);
        v.webCamera.PiPProcentSize = -1;
    });
}

void tst_CaptureSettingsVariantMap::roundTrip()
{
    QFETCH(QVariant, value);

    // The comparison is between the first map and the map written from the record read back, so it
    // covers every key that the writer produces. A value the reader failed to take would come back
    // as a fallback or zero value and differ wherever that is not the original value.
    const QVariantMap written = Write(value);
    // Any other record as defaultValue: the map has every key.
    const QVariantMap read = Write(Read(written, Sample(value.userType())));

    QVERIFY2(
        SameVariant(read, written),
        qPrintable(QStringLiteral("read %1\nwrote %2").arg(Describe(read), Describe(written))));
}

// The guiless main creates a core application, which is enough because QColor is a plain value
// type and needs no window system. The moc include after it brings in the generated code for the
// Q_OBJECT class, which is needed here because the class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_CaptureSettingsVariantMap)
#include "tst_CaptureSettingsVariantMap.moc"
