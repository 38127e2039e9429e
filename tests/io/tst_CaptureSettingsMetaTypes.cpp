/*
 * Checks what RegisterCaptureSettingsMetaTypes gives to Qt's type system: names and ids, the
 * stream form inside a QVariant, and conversion to and from QString. initTestCase makes the first
 * registering call and stores ids and messages in the fixture, so it has to run before a value of
 * these types enters a variant. The tests that follow read that state or build rows of variants.
 * IdOf, CanConvert and Convert hide the differences between Qt 5 and Qt 6, and SameValue compares
 * variants by content. Streams use version Qt_5_6, so the expected bytes do not depend on the Qt
 * in use.
 */
#include "CaptureSettingsSamples.h"
#include "StreamBytes.h"
#include "Streamed.h"
#include "io/CaptureSettingsIO.h"

#include <QtTest>

#include <limits>

using namespace Tavrel::Lumora;
using Tavrel::AudIO::AudioQuality;
using Tavrel::Time::Seconds;

namespace {

// The registered names in the order of registration. Stored data carries
// them: a changed name is a format break.
const char* const registeredNames[] = {
    "std::string",
    "Tavrel::Time::Seconds",
    "Tavrel::AudIO::AudioQuality",
    "Tavrel::Lumora::CaptureMode",
    "Tavrel::Lumora::VideoCodecId",
    "Tavrel::Lumora::FrameSizeId",
    "Tavrel::Lumora::PIPWebCamPos",
    "Tavrel::Lumora::TypeRecordKeystrokes",
    "Tavrel::Lumora::VideoCaptureMethod",
    "Tavrel::Lumora::AreaSettings",
    "Tavrel::Lumora::VideoSettings",
    "Tavrel::Lumora::AudioSettings",
    "Tavrel::Lumora::EffectsSettings",
    "Tavrel::Lumora::WebCameraSettings",
    "Tavrel::Lumora::SequenceSettings",
    "Tavrel::Lumora::CaptureSettings",
    "Tavrel::Lumora::CapturePreset::Modifiers",
    "Tavrel::Lumora::CapturePreset",
};

// At file level because a Qt message handler is a plain function pointer and can carry no state of
// its own. MessagesDuring empties it before each run.
QStringList collectedMessages;

void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    collectedMessages << message;
}

/// Everything Qt reports (warnings included) while \a function runs.
QStringList MessagesDuring(void (*function)())
{
    collectedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectMessage);
    function();
    // The handler is global to the process. Without this step later messages, which QtTest wants
    // to handle itself, would end up in the list.
    qInstallMessageHandler(previous);
    return collectedMessages;
}

/// The type registered under \a name (an alias included), or UnknownType.
int IdOf(const char* name)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return QMetaType::type(name);
#else
    // For an unknown name fromName() gives an invalid QMetaType, whose id() is UnknownType, so
    // both branches answer alike.
    return QMetaType::fromName(name).id();
#endif
}

// Looks at the two types and not at the content: a QString with useless text still counts as
// convertible to an enumeration that has a converter.
bool CanConvert(const QVariant& value, int type)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return value.canConvert(type);
#else
    return value.canConvert(QMetaType(type));
#endif
}

bool Convert(QVariant& value, int type)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return value.convert(type);
#else
    return value.convert(QMetaType(type));
#endif
}

// Ids come in the order of registeredNames, so index i means the same type in both. An
// unregistered name gives UnknownType at its place and does not shorten the list.
QList<int> RegisteredIds()
{
    QList<int> ids;
    for (const char* name : registeredNames) {
        ids << IdOf(name);
    }
    return ids;
}

// T is deduced, so Of(CaptureMode::MOVIE) holds a CaptureMode and not an int, and the type's own
// operators and converters are the ones tested.
template <typename T>
QVariant Of(const T& value)
{
    return QVariant::fromValue(value);
}

// The caller must have checked the types first: value<T>() of a variant with no way to T gives a
// default T, and two such defaults would compare equal.
template <typename T>
bool SameAs(const QVariant& a, const QVariant& b)
{
    return a.value<T>() == b.value<T>();
}

/// Whether two variants of one of the eighteen types hold equal values,
/// with the two flags that the records' equality skips compared as well.
bool SameValue(const QVariant& a, const QVariant& b)
{
    const int type = a.userType();
    if (type != b.userType()) {
        return false;
    }
    if (type == qMetaTypeId<std::string>()) {
        return SameAs<std::string>(a, b);
    }
    if (type == qMetaTypeId<Seconds>()) {
        return SameAs<Seconds>(a, b);
    }
    // A QFlags is a class and lacks the IsEnumeration flag, so the modifier set is named here. The
    // raw numbers are compared through a qint32 pointer, which needs an enumeration stored in 32
    // bits; one with another underlying type would need a branch of its own.
    if (type == qMetaTypeId<CapturePreset::Modifiers>() ||
        (QMetaType(type).flags() & QMetaType::IsEnumeration)) {
        return *static_cast<const qint32*>(a.constData()) ==
               *static_cast<const qint32*>(b.constData());
    }
    if (type == qMetaTypeId<AreaSettings>()) {
        return SameAs<AreaSettings>(a, b);
    }
    if (type == qMetaTypeId<VideoSettings>()) {
        return SameAs<VideoSettings>(a, b);
    }
    if (type == qMetaTypeId<AudioSettings>()) {
        // The equality of the record leaves systemAudioEnabled out, so a flag lost in the stream
        // would go unnoticed without this extra test.
        return SameAs<AudioSettings>(a, b) && a.value<AudioSettings>().systemAudioEnabled ==
                                                  b.value<AudioSettings>().systemAudioEnabled;
    }
    if (type == qMetaTypeId<EffectsSettings>()) {
        return SameAs<EffectsSettings>(a, b);
    }
    if (type == qMetaTypeId<WebCameraSettings>()) {
        return SameAs<WebCameraSettings>(a, b) &&
               a.value<WebCameraSettings>().enabled == b.value<WebCameraSettings>().enabled;
    }
    if (type == qMetaTypeId<SequenceSettings>()) {
        return SameAs<SequenceSettings>(a, b);
    }
    if (type == qMetaTypeId<CaptureSettings>()) {
        return SameCaptureSettings(a.value<CaptureSettings>(), b.value<CaptureSettings>());
    }
    if (type == qMetaTypeId<CapturePreset>()) {
        return SameCapturePreset(a.value<CapturePreset>(), b.value<CapturePreset>());
    }
    // Ends the program, so a type added to registeredNames without a branch above cannot pass as
    // equal or unequal. qFatal() does not return, hence no return value here.
    qFatal("no comparison for %s", a.typeName());
}

/// A QString variant of UTF-8 source text.
QVariant Text(const char* utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}

// A valid variant of type QString whose string is null, unlike QVariant(), which has no type and
// so no converter to pick.
QVariant NullText()
{
    return QVariant(QString());
}

}  // namespace

// QtTest runs the private slots in the order of declaration, initTestCase first, and takes a slot
// ending in _data as the row source of the test it is named after. The registration tests stand
// before those that merely use the types.
class tst_CaptureSettingsMetaTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstCallRegistersEveryNameInOrder();
    void secondCallChangesNothing();

    void registeredTypes_data();
    void registeredTypes();
    void noOtherSpellings_data();
    void noOtherSpellings();
    void streamsThroughVariant_data();
    void streamsThroughVariant();

    void toText_data();
    void toText();
    void fromText_data();
    void fromText();
    void byteArrayIsNoTextForm();

private:
    void addTypeRows();

    // True if at least one name had an id before the first call. Ids handed out earlier say
    // nothing about the order within that call.
    bool knownBeforeFirstCall = false;
    QList<int> idsAfterFirstCall;
    QStringList messagesOfFirstCall;
};

// The first call is observed here, before any test puts a value of these
// types into a variant (which would register its name on the way).
void tst_CaptureSettingsMetaTypes::initTestCase()
{
    for (const int id : RegisteredIds()) {
        knownBeforeFirstCall = knownBeforeFirstCall || id != QMetaType::UnknownType;
    }
    messagesOfFirstCall = MessagesDuring(&RegisterCaptureSettingsMetaTypes);
    idsAfterFirstCall = RegisteredIds();
}

void tst_CaptureSettingsMetaTypes::firstCallRegistersEveryNameInOrder()
{
    QCOMPARE(messagesOfFirstCall, QStringList());
    for (int i = 0; i < idsAfterFirstCall.size(); ++i) {
        QVERIFY2(idsAfterFirstCall.at(i) != QMetaType::UnknownType, registeredNames[i]);
    }
    if (knownBeforeFirstCall) {
        // The order check alone is skipped; the two checks above have already run and can fail.
        QSKIP("some names were registered before the first call; the order is not observable");
    }
    // Qt hands out ids in the order of first registration.
    for (int i = 1; i < idsAfterFirstCall.size(); ++i) {
        // Strictly rising, so two names that share one id fail too, as an alias of an earlier type
        // would.
        QVERIFY2(idsAfterFirstCall.at(i - 1) < idsAfterFirstCall.at(i), registeredNames[i]);
    }
}

void tst_CaptureSettingsMetaTypes::secondCallChangesNothing()
{
    // Registering a converter twice would make Qt warn.
    QCOMPARE(MessagesDuring(&RegisterCaptureSettingsMetaTypes), QStringList());

    // Besides staying silent, the second call must leave ids, converters and stream operators in
    // working order; one conversion each way and one streamed value stand for them.
    QCOMPARE(RegisteredIds(), idsAfterFirstCall);
    QCOMPARE(Of(CaptureMode::MOVIE).toString(), QStringLiteral("MOVIE"));
    QCOMPARE(QVariant(QStringLiteral("IMAGE")).value<CaptureMode>(), CaptureMode::IMAGE);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << Of(VideoCodecId::MJPEG);
    QCOMPARE(bytes, StreamBytes::Named("Tavrel::Lumora::VideoCodecId", "MJPEG"));
}

void tst_CaptureSettingsMetaTypes::addTypeRows()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("payload");     // what the variant's stream form carries
    QTest::addColumn<bool>("convertsFromText");  // records have no converter from text

    using StreamBytes::Blob;
    using StreamBytes::ModifierNames;
    using StreamBytes::U64;
    const CaptureSettings settings = SampleCaptureSettings();
    const CapturePreset preset = SampleCapturePreset();
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows: \x9fe would be read as one escape too large for a char.
    const QByteArray uid(
        "Gr\xc3\xbc\xc3\x9f"
        "e");

    // Values away from their defaults; the leaf payloads are spelled out,
    // the records' payloads are what their own stream operators write.
    const struct
    {
        QVariant value;
        // What follows the header with the type name. A duration travels as a 64-bit number, so
        // Seconds(-5) is the two's complement 0xfffffffffffffffb, and the enumerations in these
        // rows travel as their names.
        QByteArray payload;
        bool convertsFromText;
    } rows[] = {
        {Of(uid.toStdString()), Blob(uid), true},
        {Of(Seconds(-5)), U64(quint64(-5)), true},
        {Of(AudioQuality::AQ_48_MONO_16BIT), Blob("48_MONO_16BIT"), true},
        {Of(CaptureMode::IMAGE), Blob("IMAGE"), true},
        {Of(VideoCodecId::INVALID), Blob("INVALID"), true},
        {Of(FrameSizeId::QUARTER), Blob("QUARTER"), true},
        {Of(PIPWebCamPos::TOP_LEFT), Blob("TOP_LEFT"), true},
        {Of(TypeRecordKeystrokes::CAPTURE_HOTKEYS), Blob("CAPTURE_HOTKEYS"), true},
        {Of(VideoCaptureMethod::GDI), Blob("GDI"), true},
        {Of(settings.area), Streamed(settings.area), false},
        {Of(settings.video), Streamed(settings.video), false},
        {Of(settings.audio), Streamed(settings.audio), false},
        {Of(settings.effects), Streamed(settings.effects), false},
        {Of(settings.webCamera), Streamed(settings.webCamera), false},
        {Of(settings.sequence), Streamed(settings.sequence), false},
        {Of(settings), Streamed(settings), false},
        {Of(preset.modifiers), ModifierNames({"MANUAL", "SELECT_REGION", "REPLACE_EFFECTS"}), true},
        {Of(preset), Streamed(preset), false},
    };
    // Rows and names are joined by index alone. A missing row stops the build here; two rows in
    // the wrong order are caught at run time, where registeredTypes compares the id behind the
    // name with the type of the value.
    static_assert(
        sizeof rows / sizeof rows[0] == sizeof registeredNames / sizeof registeredNames[0],
        "one row per registered name");
    for (int i = 0; i < int(sizeof rows / sizeof rows[0]); ++i) {
        QTest::newRow(registeredNames[i]) << QByteArray(registeredNames[i]) << rows[i].value
                                          << rows[i].payload << rows[i].convertsFromText;
    }
}

void tst_CaptureSettingsMetaTypes::registeredTypes_data()
{
    addTypeRows();
}

void tst_CaptureSettingsMetaTypes::registeredTypes()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    QFETCH(bool, convertsFromText);

    const int type = value.userType();
    // The stored name must lead back to the very type of the value, or a stream that carries the
    // name could not be read.
    QCOMPARE(IdOf(name.constData()), type);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // The recorded name, the one streams carry; for the flag set it is the
    // typedef's spelling, not QFlags<...>.
    QCOMPARE(QByteArray(QMetaType::typeName(type)), name);
#else
    // Qt 6 names the type after the compiler's spelling; the stored name is
    // its other name, the one streams carry (streamsThroughVariant).
#endif

    QVERIFY(value.canConvert<QString>());
    // Text is a target for each of the types, records included, but a source for the leaf types
    // and the modifier set alone. canConvert() goes by type, so an empty QString serves as well as
    // a real name.
    QCOMPARE(CanConvert(QVariant(QString()), type), convertsFromText);
}

void tst_CaptureSettingsMetaTypes::noOtherSpellings_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("qt6Type");  // Qt 6's own name of a type finds it

    const int unknown = QMetaType::UnknownType;
    // The one row with a type to find: Qt 6 knows a type by the compiler's spelling, while under
    // Qt 5 this row expects UnknownType like the others.
    QTest::newRow("QFlags spelling")
        << QByteArray("QFlags<Tavrel::Lumora::CapturePreset::Modifier>")
        << qMetaTypeId<CapturePreset::Modifiers>();
    QTest::newRow("single modifier")
        << QByteArray("Tavrel::Lumora::CapturePreset::Modifier") << unknown;
    QTest::newRow("basic_string") << QByteArray("std::basic_string<char>") << unknown;
    QTest::newRow("chrono seconds") << QByteArray("std::chrono::seconds") << unknown;
    QTest::newRow("unqualified") << QByteArray("CaptureMode") << unknown;
}

void tst_CaptureSettingsMetaTypes::noOtherSpellings()
{
    QFETCH(QByteArray, name);
    QFETCH(int, qt6Type);

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    Q_UNUSED(qt6Type)
    QCOMPARE(IdOf(name.constData()), int(QMetaType::UnknownType));
#else
    QCOMPARE(IdOf(name.constData()), qt6Type);
#endif
}

void tst_CaptureSettingsMetaTypes::streamsThroughVariant_data()
{
    addTypeRows();
}

void tst_CaptureSettingsMetaTypes::streamsThroughVariant()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, payload);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Pinned so that the bytes are the same under either Qt: the type numbers in a variant's
        // header depend on the stream version.
        out.setVersion(QDataStream::Qt_5_6);
        out << value;
        QCOMPARE(out.status(), QDataStream::Ok);
    }
    // The library's operator, not Qt's generic enum or QFlags one (which
    // would write a number).
    QCOMPARE(bytes, StreamBytes::UserHeader(name.constData()) + payload);

    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_6);
    QVariant read;
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    // A reader that stopped early would leave bytes behind, and in a longer stream the next value
    // would be read from them.
    QVERIFY(in.atEnd());
    QCOMPARE(read.userType(), value.userType());
    QVERIFY(SameValue(read, value));
}

void tst_CaptureSettingsMetaTypes::toText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");  // null: the null string

    const QString none;

    // Enumerations: the canonical name; a value without one gives null.
    QTest::newRow("AudioQuality 0") << Of(AudioQuality(0)) << QStringLiteral("11_MONO_16BIT");
    QTest::newRow("AudioQuality 9") << Of(AudioQuality(9)) << QStringLiteral("96_STEREO_16BIT");
    QTest::newRow("CaptureMode INVALID") << Of(CaptureMode::INVALID) << QStringLiteral("INVALID");
    QTest::newRow("CaptureMode MOVIE") << Of(CaptureMode::MOVIE) << QStringLiteral("MOVIE");
    QTest::newRow("VideoCodecId INVALID") << Of(VideoCodecId::INVALID) << QStringLiteral("INVALID");
    QTest::newRow("VideoCodecId H264") << Of(VideoCodecId::H264) << QStringLiteral("H264");
    QTest::newRow("FrameSizeId HALF") << Of(FrameSizeId::HALF) << QStringLiteral("HALF");
    QTest::newRow("PIPWebCamPos BOTTOM_LEFT")
        << Of(PIPWebCamPos::BOTTOM_LEFT) << QStringLiteral("BOTTOM_LEFT");
    QTest::newRow("TypeRecordKeystrokes CAPTURE_ALL_KEYSTROKES")
        << Of(TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES)
        << QStringLiteral("CAPTURE_ALL_KEYSTROKES");
    QTest::newRow("VideoCaptureMethod DIRECTX")
        << Of(VideoCaptureMethod::DIRECTX) << QStringLiteral("DIRECTX");
    QTest::newRow("VideoCodecId 7") << Of(VideoCodecId(7)) << none;
    QTest::newRow("CaptureMode 3") << Of(CaptureMode(3)) << none;
    QTest::newRow("AudioQuality -1") << Of(AudioQuality(-1)) << none;
    QTest::newRow("PIPWebCamPos 4") << Of(PIPWebCamPos(4)) << none;

    // Durations: a signed decimal count.
    QTest::newRow("90 s") << Of(Seconds(90)) << QStringLiteral("90");
    QTest::newRow("-5 s") << Of(Seconds(-5)) << QStringLiteral("-5");
    QTest::newRow("0 s") << Of(Seconds(0)) << QStringLiteral("0");
    // One past the 32-bit range, to show that the count is written in full; fromText does not take
    // the same text back.
    QTest::newRow("2^32 s") << Of(Seconds(qint64(1) << 32)) << QStringLiteral("4294967296");
    QTest::newRow("min s") << Of(Seconds(std::numeric_limits<qint64>::min()))
                           << QStringLiteral("-9223372036854775808");

    // Modifier sets: the names in ascending bit order, joined by "|".
    QTest::newRow("0x23") << Of(CapturePreset::Modifiers(0x23))
                          << QStringLiteral("INVALID|MANUAL|REPLACE_EFFECTS");
    QTest::newRow("one flag") << Of(CapturePreset::Modifiers(CapturePreset::SELECT_FULLSCREEN))
                              << QStringLiteral("SELECT_FULLSCREEN");
    // QFlag(-1) sets all 32 bits, but just the six with names appear in the text.
    QTest::newRow("every bit")
        << Of(CapturePreset::Modifiers(QFlag(-1)))
        << QStringLiteral(
               "INVALID|MANUAL|SELECT_REGION|SCROLL_REGION|SELECT_FULLSCREEN|REPLACE_EFFECTS");
    // 0x41 is 0x40 + 0x01: the unnamed bit drops out without a trace and INVALID remains.
    QTest::newRow("0x41, 64 has no name")
        << Of(CapturePreset::Modifiers(0x41)) << QStringLiteral("INVALID");
    QTest::newRow("NONE") << Of(CapturePreset::Modifiers()) << none;
    QTest::newRow("only unnamed bits") << Of(CapturePreset::Modifiers(0x40)) << none;

    // std::string: the bytes as UTF-8.
    QTest::newRow("UTF-8 text") << Of(std::string("Gr\xc3\xbc\xc3\x9f"
                                                  "e \xf0\x9d\x84\x9e"))
                                << QStringLiteral("Gr\u00fc\u00dfe \U0001D11E");
    QTest::newRow("empty std::string") << Of(std::string()) << QStringLiteral("");

    // Records: Qt has no text form for their maps.
    const CaptureSettings settings = SampleCaptureSettings();
    QTest::newRow("AreaSettings") << Of(settings.area) << none;
    QTest::newRow("VideoSettings") << Of(settings.video) << none;
    QTest::newRow("AudioSettings") << Of(settings.audio) << none;
    QTest::newRow("EffectsSettings") << Of(settings.effects) << none;
    QTest::newRow("WebCameraSettings") << Of(settings.webCamera) << none;
    QTest::newRow("SequenceSettings") << Of(settings.sequence) << none;
    QTest::newRow("CaptureSettings") << Of(settings) << none;
    QTest::newRow("CapturePreset") << Of(SampleCapturePreset()) << none;
}

void tst_CaptureSettingsMetaTypes::toText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    QCOMPARE(value.toString(), text);
    // QCOMPARE takes a null and an empty QString as equal, so this is compared apart.
    QCOMPARE(value.toString().isNull(), text.isNull());
    // Success is reported also for a null result.
    QVariant converted = value;
    QVERIFY(Convert(converted, QMetaType::QString));
    QCOMPARE(converted.userType(), int(QMetaType::QString));
    QCOMPARE(converted.toString(), text);
}

void tst_CaptureSettingsMetaTypes::fromText_data()
{
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("expected");  // its type is the target

    // Enumerations: exact canonical names only; everything else gives 0.
    QTest::newRow("IMAGE") << Text("IMAGE") << Of(CaptureMode::IMAGE);
    QTest::newRow("Image") << Text("Image") << Of(CaptureMode::INVALID);
    QTest::newRow("image") << Text("image") << Of(CaptureMode::INVALID);
    QTest::newRow("leading space") << Text(" IMAGE") << Of(CaptureMode::INVALID);
    QTest::newRow("trailing space") << Text("IMAGE ") << Of(CaptureMode::INVALID);
    QTest::newRow("empty") << Text("") << Of(CaptureMode::INVALID);
    QTest::newRow("null") << NullText() << Of(CaptureMode::INVALID);
    QTest::newRow("number text is no name") << Text("2") << Of(CaptureMode::INVALID);
    QTest::newRow("name of another enumeration") << Text("H264") << Of(CaptureMode::INVALID);
    // U+0410 is no Latin-1 character: it becomes '?' and matches nothing.
    QTest::newRow("non-Latin-1 look-alike") << Text("IM\xd0\x90GE") << Of(CaptureMode::INVALID);
    QTest::newRow("MJPEG") << Text("MJPEG") << Of(VideoCodecId::MJPEG);
    // The fallback is the value 0, and for the codec that is H264, not INVALID, which is -1.
    QTest::newRow("mjpeg gives H264") << Text("mjpeg") << Of(VideoCodecId::H264);
    QTest::newRow("unknown codec gives H264, not MJPEG") << Text("VP9") << Of(VideoCodecId::H264);
    QTest::newRow("codec INVALID is -1") << Text("INVALID") << Of(VideoCodecId::INVALID);
    QTest::newRow("44_STEREO_16BIT") << Text("44_STEREO_16BIT") << Of(AudioQuality(5));
    QTest::newRow("unknown quality gives 0, not 5") << Text("44_STEREO") << Of(AudioQuality(0));
    QTest::newRow("QUARTER") << Text("QUARTER") << Of(FrameSizeId::QUARTER);
    QTest::newRow("TOP_LEFT") << Text("TOP_LEFT") << Of(PIPWebCamPos::TOP_LEFT);
    // The space at the end keeps the name from matching; the fallback 0 is TOP_RIGHT here.
    QTest::newRow("unknown position gives TOP_RIGHT")
        << Text("BOTTOM_RIGHT ") << Of(PIPWebCamPos::TOP_RIGHT);
    QTest::newRow("CAPTURE_HOTKEYS")
        << Text("CAPTURE_HOTKEYS") << Of(TypeRecordKeystrokes::CAPTURE_HOTKEYS);
    QTest::newRow("GDI") << Text("GDI") << Of(VideoCaptureMethod::GDI);

    // Durations: an unsigned 32-bit decimal number, else 0.
    QTest::newRow("90") << Text("90") << Of(Seconds(90));
    QTest::newRow("2^32-1") << Text("4294967295") << Of(Seconds(4294967295LL));
    // 4294967295 is the largest number taken; one more does not wrap or saturate but gives 0.
    // toText writes larger and negative counts, so text carries a duration both ways just from 0
    // to 4294967295.
    QTest::newRow("2^32") << Text("4294967296") << Of(Seconds(0));
    QTest::newRow("-5") << Text("-5") << Of(Seconds(0));
    QTest::newRow("letters") << Text("abc") << Of(Seconds(0));
    QTest::newRow("hexadecimal") << Text("0x10") << Of(Seconds(0));
    QTest::newRow("fraction") << Text("1.5") << Of(Seconds(0));
    QTest::newRow("empty seconds") << Text("") << Of(Seconds(0));
    // Blanks around the number as Qt 5 takes them, on either major.
    QTest::newRow("blanks beyond ASCII") << Text(
                                                "\xc2\xa0"
                                                "90\xe2\x80\x80")
                                         << Of(Seconds(90));

    // Modifier sets: names split at every "|", matched exactly.
    using Modifiers = CapturePreset::Modifiers;
    // 0x20 + 0x02 = 0x22: the order of the names has no effect on the set.
    QTest::newRow("REPLACE_EFFECTS|MANUAL")
        << Text("REPLACE_EFFECTS|MANUAL") << Of(Modifiers(0x22));
    QTest::newRow("INVALID flag") << Text("INVALID") << Of(Modifiers(0x01));
    // The text splits into five pieces, three of them empty; MANUAL is 0x02 and SELECT_REGION
    // 0x04, together 0x06.
    QTest::newRow("empty pieces kept, add nothing")
        << Text("|MANUAL||SELECT_REGION|") << Of(Modifiers(0x06));
    // Pieces are not trimmed: one ends and the other begins with a space, so neither matches and
    // the set is empty.
    QTest::newRow("spaces around the bar") << Text("MANUAL | SELECT_REGION") << Of(Modifiers());
    QTest::newRow("other separator") << Text("MANUAL,SELECT_REGION") << Of(Modifiers());
    QTest::newRow("lower case") << Text("manual") << Of(Modifiers());
    // NONE is not matched as a flag name: it adds nothing, like unknown text, and so the set is
    // empty.
    QTest::newRow("NONE") << Text("NONE") << Of(Modifiers());
    QTest::newRow("empty set") << Text("") << Of(Modifiers());

    // std::string: the text as UTF-8.
    QTest::newRow("UTF-8") << Text(
                                  "Gr\xc3\xbc\xc3\x9f"
                                  "e \xf0\x9d\x84\x9e")
                           << Of(std::string("Gr\xc3\xbc\xc3\x9f"
                                             "e \xf0\x9d\x84\x9e"));
    QTest::newRow("empty string") << Text("") << Of(std::string());
}

void tst_CaptureSettingsMetaTypes::fromText()
{
    QFETCH(QVariant, text);
    QFETCH(QVariant, expected);

    const int type = expected.userType();
    QVariant converted = text;
    QVERIFY(CanConvert(converted, type));
    // Success is reported also for a fallback result.
    QVERIFY(Convert(converted, type));
    QCOMPARE(converted.userType(), type);
    // SameValue instead of QVariant's ==, which under Qt 5 compares a custom type by content only
    // if comparators are registered for it.
    QVERIFY(SameValue(converted, expected));
}

void tst_CaptureSettingsMetaTypes::byteArrayIsNoTextForm()
{
    // Only QString converters are registered: Qt takes a QByteArray as a
    // number for an enumeration, and has no QByteArray form of one.
    QCOMPARE(QVariant(QByteArray("IMAGE")).value<CaptureMode>(), CaptureMode::INVALID);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QVERIFY(!Of(CaptureMode::IMAGE).canConvert<QByteArray>());
#endif
    // Qt 6 claims a conversion, but gives nothing either.
    QVERIFY(Of(CaptureMode::IMAGE).toByteArray().isEmpty());
}

// This main makes a QCoreApplication but no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_CaptureSettingsMetaTypes)
#include "tst_CaptureSettingsMetaTypes.moc"
