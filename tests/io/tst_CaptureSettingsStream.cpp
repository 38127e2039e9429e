// Stream form of the capture settings values: the exact bytes, round trips,
// damaged and hostile input, and the stream versions the bytes depend on.

#include "CaptureSettingsSamples.h"
#include "StreamBytes.h"
#include "Streamed.h"
#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"

#include <QBitArray>
#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QColor>
#include <QDateTime>
#include <QEasingCurve>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QKeySequence>
#include <QLine>
#include <QLocale>
#include <QMatrix4x4>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QMatrix>
#include <QRegExp>
#endif
#include <QPolygon>
#include <QProcess>
#include <QQuaternion>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QTextLength>
#include <QTimeZone>
#include <QTransform>
#include <QUrl>
#include <QUuid>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>

using namespace Tavrel::Lumora;
using namespace StreamBytes;
using Tavrel::AudIO::AudioQuality;
using Tavrel::Time::Seconds;
using Modifiers = CapturePreset::Modifiers;

/// Reads one value from the stream and describes how it differs from the
/// expected value; an empty text when it does not.
using ReadCheck = std::function<QString(QDataStream&)>;
// QtTest keeps row data by meta type, so addColumn and QFETCH need this declaration before they
// are used with a ReadCheck. It must stand at global scope, outside the unnamed namespace that
// follows.
Q_DECLARE_METATYPE(ReadCheck)

namespace {

// A new QDataStream starts at the default version of the Qt in use. Readers of stored bytes set
// this version instead, so that the expected bytes do not depend on which Qt runs the test.
constexpr QDataStream::Version pinnedVersion = Tavrel::StoredStreamVersion;

// Set in the child process that read_beforeAnyRegistration starts.
const char* const freshProcessVariable = "LUMORA_STREAM_TEST_FRESH_PROCESS";

// Equality that also covers the fields the records' operator== leaves out.
bool Same(const AudioSettings& a, const AudioSettings& b)
{
    // Without the second comparison, a reader that lost systemAudioEnabled would go unnoticed in
    // each test that goes through ReadsAs.
    return a == b && a.systemAudioEnabled == b.systemAudioEnabled;
}

bool Same(const WebCameraSettings& a, const WebCameraSettings& b)
{
    return a == b && a.enabled == b.enabled;
}

bool Same(const CaptureSettings& a, const CaptureSettings& b)
{
    return SameCaptureSettings(a, b);
}

bool Same(const CapturePreset& a, const CapturePreset& b)
{
    return SameCapturePreset(a, b);
}

// Serves the types whose operator== already covers all that matters; the plain overloads above win
// for the four records they name. A further overload must be declared before ReadsAs, because
// argument-dependent lookup searches the namespaces of the record types and not this unnamed one.
template <typename T>
bool Same(const T& a, const T& b)
{
    return a == b;
}

QString Describe(const std::string& value)
{
    // The length is passed explicitly, so a NUL inside the string does not cut the text of a
    // failure message short.
    return QLatin1Char('"') + QString::fromUtf8(value.data(), int(value.size())) + QLatin1Char('"');
}

QString Describe(const Seconds& value)
{
    return QString::number(value.count()) + QLatin1String(" s");
}

QString Describe(Modifiers value)
{
    // Hexadecimal shows the single flags: SELECT_REGION with REPLACE_EFFECTS reads as 0x24, which
    // is easier to take apart than 36.
    return QLatin1String("0x") + QString::number(int(value), 16);
}

// Takes part in overload resolution for enumerations only. Modifiers is a QFlags class and not an
// enumeration, so it goes to the overload above.
template <typename Enum>
std::enable_if_t<std::is_enum<Enum>::value, QString> Describe(Enum value)
{
    return QString::number(int(value));
}

// The trailing return type names ToQVariantMap(value) in a comma expression. For a type without
// that conversion this overload drops out instead of breaking the build, and for the records the
// result type is QString.
template <typename Record>
auto Describe(const Record& value) -> decltype(ToQVariantMap(value), QString())
{
    QString text;
    QDebug(&text) << ToQVariantMap(value);
    return text;
}

/// Reads into a copy of \a start (chosen unlike \a expected, so that a reader
/// that leaves its target alone is caught) and compares with \a expected.
template <typename T>
ReadCheck ReadsAs(const T& expected, const T& start)
{
    // Both values are captured by copy because the check outlives the function that made it: a
    // _data slot stores the check in a row and has returned by the time the test slot runs it.
    return [expected, start](QDataStream& stream) {
        T value = start;
        stream >> value;
        return Same(value, expected) ? QString()
                                     : QStringLiteral("read %1\nexpected %2")
                                           .arg(Describe(value), Describe(expected));
    };
}

/// A device that cannot tell how much data is left, like a socket or a pipe.
class SequentialDevice : public QIODevice
{
public:
    // Opens itself at once, so a test can hand it to a stream right after construction.
    explicit SequentialDevice(const QByteArray& data) : data_(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // Counts what readData has not handed out yet plus what QIODevice holds in its own buffer.
        // With 10 bytes of data, all fetched but just 4 consumed, this gives 0 + 6. Without the
        // second part the count would drop to 0 as soon as the last bytes were buffered, while the
        // caller had still to read them.
        return qint64(data_.size()) - offset_ + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 maxSize) override
    {
        // Clamped to what is left, so the copy below never runs past the end of data_. At the end
        // the size is 0 and nothing is copied.
        const qint64 size = qMin(maxSize, qint64(data_.size()) - offset_);
        std::memcpy(out, data_.constData() + offset_, size_t(size));
        offset_ += size;
        // For a sequential device, -1 tells QIODevice that no more data will come, whereas 0 would
        // mean that none is there at the moment.
        return size > 0 ? size : -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray data_;
    // The position has to be kept here, since QIODevice offers no seekable position for a
    // sequential device. It counts the bytes handed to QIODevice, which can be more than the
    // reader has consumed.
    qint64 offset_ = 0;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces these sanitizers by macros, Clang answers through __has_feature. The second test
// is nested in its own #if because a preprocessor without __has_feature could not parse the call,
// even behind a defined() in the same condition.
#define LUMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define LUMORA_SANITIZED 1
#endif
#endif

/// Caps the process's address space at what it uses now plus \a headroom, so
/// that a reader which reserves room for a stored count fails with
/// std::bad_alloc instead of quietly reserving gigabytes. Sanitizers reserve
/// huge shadow regions, so there the cap is left off.
class AddressSpaceLimit
{
public:
    // Measures first, then lowers the soft limit. If a step fails, active_ ends up false, the
    // process runs without the cap and the destructor leaves the limits alone. The test then still
    // checks the values read, just not the memory they took.
    explicit AddressSpaceLimit(rlim_t headroom)
    {
#ifndef LUMORA_SANITIZED
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            // The first number in statm is the total size of the address space in pages, which is
            // the quantity RLIMIT_AS restricts. saved_ is filled by the same condition, so active_
            // also means that saved_ holds real limits.
            active_ = std::fscanf(statm, "%lu", &pages) == 1 && getrlimit(RLIMIT_AS, &saved_) == 0;
            std::fclose(statm);
        }
        if (active_) {
            rlimit limit = saved_;
            // Only the soft limit changes. The hard limit stays as it was, so the destructor can
            // raise the soft one again without special rights. For example, 50000 pages of 4096
            // bytes with a headroom of 67108864 give a limit of 271908864 bytes.
            limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
            // A soft limit that is already lower than the computed one is kept, so this class can
            // tighten the process's limit but not loosen it.
            if (saved_.rlim_cur != RLIM_INFINITY && saved_.rlim_cur < limit.rlim_cur) {
                limit.rlim_cur = saved_.rlim_cur;
            }
            // From here on active_ says whether the new limit is in force, which is what the
            // destructor needs to know.
            active_ = setrlimit(RLIMIT_AS, &limit) == 0;
        }
#else
        Q_UNUSED(headroom)
#endif
    }
    // Restoring in the destructor also covers the case this class exists for: a std::bad_alloc
    // that leaves the scope while the limit is in force.
    ~AddressSpaceLimit()
    {
        if (active_) {
            setrlimit(RLIMIT_AS, &saved_);
        }
    }
    // A copy would restore the saved limit a second time, possibly in the middle of another
    // limit's lifetime.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit saved_{};
    bool active_ = false;
};

// Hand-spelled stream forms of the sample records (CaptureSettingsSamples.h).
// Map entries stand in descending key order, as Qt 5 writes them.

const char* const videoCaptureMethodType = "Tavrel::Lumora::VideoCaptureMethod";
const char* const frameSizeIdType = "Tavrel::Lumora::FrameSizeId";
const char* const videoCodecIdType = "Tavrel::Lumora::VideoCodecId";

/// Whether Qt knows a type by \a name.
bool IsRegistered(const char* name)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Looks the type up by its text name and so leaves the registry as it is. Asking through
    // qMetaTypeId<T>() would register the type and spoil the tests that need a process without it.
    return QMetaType::type(name) != QMetaType::UnknownType;
#else
    return QMetaType::fromName(name).isValid();
#endif
}
// These names are part of the stored bytes: a value of one of these types carries its type name in
// front of its payload. They are spelled out as literals so that moving or renaming a type in the
// code makes the byte comparisons fail.
const char* const audioQualityType = "Tavrel::AudIO::AudioQuality";
const char* const typeRecordKeystrokesType = "Tavrel::Lumora::TypeRecordKeystrokes";
const char* const pipWebCamPosType = "Tavrel::Lumora::PIPWebCamPos";
const char* const captureModeType = "Tavrel::Lumora::CaptureMode";

QByteArray SampleAreaBytes()
{
    // A rectangle is stored as a plain list of x, y, width and height, not as Qt's own QRect,
    // whose stream form holds the two corners.
    return Map(
        {{"scaleFactor", Double(2.0)}, {"rect", List({Int(10), Int(20), Int(300), Int(200)})}});
}

QByteArray SampleVideoBytes()
{
    // An enumeration value appears as a type name and a value name and never as its number, so
    // renumbering the enumerators would leave these bytes as they are.
    return Map({{"videoCaptureMethod", Named(videoCaptureMethodType, "GDI")},
                {"frameSizeId", Named(frameSizeIdType, "HALF")},
                {"frameRate", Double(25.0)},
                {"codecId", Named(videoCodecIdType, "MJPEG")}});
}

QByteArray SampleAudioBytes()
{
    // The second device name is split into two literals because a hex escape takes in all hex
    // digits that follow: joined, \x9f and the letter e would become one escape, \x9fe, too large
    // for a char.
    return Map({{"systemAudioEnabled", Bool(true)},
                {"quality", Named(audioQualityType, "48_MONO_16BIT")},
                {"deviceUids", List({StdString("mic-1"), StdString("Gr\xc3\xbc\xc3\x9f"
                                                                   "e")})}});
}

QByteArray SampleEffectsBytes()
{
    // The volume is a Float while other records use Double. The type id is part of the bytes, so
    // the two are not interchangeable here even where the number is the same. In Rgb the optional
    // fourth argument is the alpha value.
    return Map({{"volumeClickSound", Float(0.75f)},
                {"useClickSounds", Bool(true)},
                {"typeRecordKeystrokes", Named(typeRecordKeystrokesType, "CAPTURE_HOTKEYS")},
                {"translationRecordKeystrokes", Bool(true)},
                {"showCursor", Bool(false)},
                {"highlightCursorSize", Int(24)},
                {"highlightCursorColor", Rgb(255, 0, 0)},
                {"highlightCursor", Bool(true)},
                {"highlightClicksColorRight", Rgb(0, 0, 255)},
                {"highlightClicksColorLeft", Rgb(10, 20, 30, 40)},
                {"highlightClicks", Bool(true)},
                {"customClickDownSound", String(QStringLiteral("/sounds/click \u00e9.wav"))}});
}

QByteArray DefaultEffectsBytes()
{
    // A default record is written in full, with all twelve entries, instead of leaving out what
    // equals the default. Unset colours and the unset text have forms of their own: an invalid
    // colour and a null string.
    return Map({{"volumeClickSound", Float(0.0f)},
                {"useClickSounds", Bool(false)},
                {"typeRecordKeystrokes", Named(typeRecordKeystrokesType, "CAPTURE_DISABLED")},
                {"translationRecordKeystrokes", Bool(false)},
                {"showCursor", Bool(true)},
                {"highlightCursorSize", Int(16)},
                {"highlightCursorColor", InvalidColor()},
                {"highlightCursor", Bool(false)},
                {"highlightClicksColorRight", InvalidColor()},
                {"highlightClicksColorLeft", InvalidColor()},
                {"highlightClicks", Bool(false)},
                {"customClickDownSound", String(QString())}});
}

QByteArray SampleWebCameraBytes()
{
    // PiPProcentSize comes last because keys are compared by character code, and an upper-case P
    // (0x50) is lower than any lower-case letter.
    return Map({{"fps", Double(15.0)},
                {"enabled", Bool(true)},
                {"deviceUid", StdString("cam-0")},
                {"captureResolution", List({Int(1280), Int(720)})},
                {"cameraPosition", Named(pipWebCamPosType, "TOP_LEFT")},
                {"PiPProcentSize", Int(35)}});
}

QByteArray SampleSequenceBytes()
{
    return Map({{"seconds", SecondsValue(-5)}, {"quantity", Int(7)}});
}

QByteArray Repeated(const QByteArray& part, int times)
{
    QByteArray bytes;
    // Reserving the full size first avoids repeated growth; the deepest nesting row asks for
    // 100000 repetitions.
    bytes.reserve(part.size() * times);
    for (int i = 0; i < times; ++i) {
        bytes += part;
    }
    return bytes;
}

/// Reads \a bytes with \a check and expects a clean read: status Ok and
/// every byte consumed.
void ReadCleanly(const QByteArray& bytes, const ReadCheck& check)
{
    QDataStream stream(bytes);
    stream.setVersion(pinnedVersion);

    // The check has to run before the status and the position are looked at, since it is what
    // reads from the stream.
    const QString mismatch = check(stream);

    // QtTest's macros return from the function they stand in. A failure here ends this helper and
    // marks the test as failed, but the calling slot goes on with its next statement.
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(stream.status(), QDataStream::Ok);
    QVERIFY2(stream.atEnd(), "bytes left unread");
}

}  // namespace

// Expected bytes are spelled with the StreamBytes helpers and the Sample...Bytes functions, and
// actual bytes come from Streamed. Reading goes through a ReadCheck, which returns a text instead
// of failing by itself, so one test slot can serve rows of different types and add its own checks
// of status and position.
class tst_CaptureSettingsStream : public QObject
{
    Q_OBJECT

private slots:
    // Writing must work in a process where nothing has registered the
    // library's meta types yet. QtTest runs slots in declaration order, so
    // this one comes first, and there is no initTestCase that registers.
    void write_beforeAnyRegistration_writesNamedTypesWithPayload()
    {
        // Guards the premise: had anything registered the types earlier, the comparison below
        // could pass without proving that the writer registers what it needs. One type stands in
        // for all of them.
        QVERIFY2(!IsRegistered(videoCodecIdType),
                 "the library's types were registered before this test ran");

        // VideoSettings is used because three of its four entries are enumerations, which are
        // written under their type names.
        const QByteArray written = Streamed(SampleCaptureSettings().video);

        // Both sides are turned into spaced hex, so a failure shows readable bytes instead of a
        // mix of text and escapes.
        QCOMPARE(written.toHex(' '), SampleVideoBytes().toHex(' '));
    }

    void read_beforeAnyRegistration_readsNamedTypes()
    {
        // Registration cannot be undone and the test above has done it, so
        // the read runs in a child process that runs only this function.
        if (qEnvironmentVariableIsSet(freshProcessVariable)) {
            // Checked in the child as well, since a static initialiser that registered the types
            // would run there too.
            QVERIFY2(!IsRegistered(videoCodecIdType),
                     "the library's types were registered before this test ran");
            ReadCleanly(SampleVideoBytes(),
                        ReadsAs(SampleCaptureSettings().video, VideoSettings()));
            // The child must stop here. Going on would make it start a child of its own, which
            // would find the same variable set.
            return;
        }

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child gets the parent's environment plus this one variable, which is how the same
        // slot tells the two roles apart.
        environment.insert(QLatin1String(freshProcessVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Merging the channels puts the child's error output into readAll, so its own report
        // becomes the failure message below.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program with the slot's name as its argument, which makes QtTest
        // run that slot alone, so the writing test does not register anything first.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(QTest::currentTestFunction())});

        QVERIFY(child.waitForFinished(60000));
        // The exit code counts only after a normal exit, so a crash has to be ruled out
        // separately. QtTest returns a non-zero code when a test failed.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    // Bytes spelled out from the format. Rows with a written value check the
    // writer's bytes too; rows without one are forms that only reading meets.
    void format_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<ReadCheck>("reads");

        const CaptureSettings sample = SampleCaptureSettings();
        // Left null on purpose. format() skips the comparison of written bytes for a null array,
        // which marks a row as one for reading only.
        const QByteArray readOnly;

        // leaf values
        QTest::newRow("std::string empty: length 0, not null")
            << U32(0) << Streamed(std::string()) << ReadsAs(std::string(), std::string("x"));
        // A length of 0xffffffff is how QDataStream marks a null QByteArray. A std::string has no
        // null state, so it reads as empty, and the start value x shows that the target was really
        // overwritten.
        QTest::newRow("std::string as null array reads empty")
            << U32(0xffffffffu) << readOnly << ReadsAs(std::string(), std::string("x"));
        QTest::newRow("std::string bytes unchanged")
            << Blob("Gr\xc3\xbc\xc3\x9f") << Streamed(std::string("Gr\xc3\xbc\xc3\x9f"))
            << ReadsAs(std::string("Gr\xc3\xbc\xc3\x9f"), std::string());
        // The count is a signed 64-bit number in two's complement, so -5 is stored as ff ff ff ff
        // ff ff ff fb.
        QTest::newRow("Seconds -5: qint64")
            << U64(quint64(-5)) << Streamed(Seconds(-5)) << ReadsAs(Seconds(-5), Seconds(0));
        // 7 has no name, so the writer puts out a null array, and reading it gives MJPEG and not
        // the number 7. The value does not survive the trip, but the stream stays in order.
        QTest::newRow("VideoCodecId 7: null array, reads MJPEG")
            << U32(0xffffffffu) << Streamed(VideoCodecId(7))
            << ReadsAs(VideoCodecId::MJPEG, VideoCodecId::H264);
        QTest::newRow("VideoCodecId INVALID by name")
            << Blob("INVALID") << Streamed(VideoCodecId::INVALID)
            << ReadsAs(VideoCodecId::INVALID, VideoCodecId::H264);
        QTest::newRow("CaptureMode IMAGE") << Blob("IMAGE") << Streamed(CaptureMode::IMAGE)
                                           << ReadsAs(CaptureMode::IMAGE, CaptureMode::MOVIE);
        // Names match by exact case. CaptureMode falls back to INVALID, unlike VideoCodecId, which
        // falls back to MJPEG, and in both cases the stream status stays Ok.
        QTest::newRow("CaptureMode in lower case reads INVALID")
            << Blob("image") << readOnly << ReadsAs(CaptureMode::INVALID, CaptureMode::MOVIE);
        QTest::newRow("AudioQuality default")
            << Blob("44_STEREO_16BIT") << Streamed(AudioQuality::AQ_44_STEREO_16BIT)
            << ReadsAs(AudioQuality::AQ_44_STEREO_16BIT, AudioQuality::AQ_11_MONO_16BIT);
        // 0x24 is 4 | 32, so SELECT_REGION comes before REPLACE_EFFECTS: names follow the order of
        // the bits.
        QTest::newRow("Modifiers 0x24: two names, ascending bits")
            << ModifierNames({"SELECT_REGION", "REPLACE_EFFECTS"}) << Streamed(Modifiers(0x24))
            << ReadsAs(Modifiers(0x24), Modifiers(CapturePreset::MANUAL));
        // The bit 64 has no name and is lost in writing. The start value MANUAL shows that a count
        // of 0 clears the flags instead of leaving them alone.
        QTest::newRow("Modifiers 0x40: no name, count 0")
            << ModifierNames({}) << Streamed(Modifiers(0x40))
            << ReadsAs(Modifiers(), Modifiers(CapturePreset::MANUAL));
        // The start value INVALID is a real flag, 1. A reader that added to the old flags would
        // end at 3 instead of 2.
        QTest::newRow("Modifiers repeated name")
            << ModifierNames({"MANUAL", "MANUAL"}) << readOnly
            << ReadsAs(Modifiers(CapturePreset::MANUAL), Modifiers(CapturePreset::INVALID));
        QTest::newRow("Modifiers unknown name ignored")
            << ModifierNames({"ZOOM", "SCROLL_REGION"}) << readOnly
            << ReadsAs(Modifiers(CapturePreset::SCROLL_REGION), Modifiers(CapturePreset::MANUAL));

        // records
        QTest::newRow("AreaSettings")
            << SampleAreaBytes() << Streamed(sample.area) << ReadsAs(sample.area, AreaSettings());
        // A default QRect has no width or height, which Qt holds as the corners 0, 0 and -1, -1.
        // Storing x, y, width and height gives four zeros instead.
        QTest::newRow("AreaSettings default: rect 0, 0, 0, 0")
            << Map({{"scaleFactor", Double(1.0)}, {"rect", List({Int(0), Int(0), Int(0), Int(0)})}})
            << Streamed(AreaSettings()) << ReadsAs(AreaSettings(), sample.area);
        QTest::newRow("VideoSettings") << SampleVideoBytes() << Streamed(sample.video)
                                       << ReadsAs(sample.video, VideoSettings());
        QTest::newRow("AudioSettings with two devices")
            << SampleAudioBytes() << Streamed(sample.audio)
            << ReadsAs(sample.audio, AudioSettings());
        QTest::newRow("EffectsSettings") << SampleEffectsBytes() << Streamed(sample.effects)
                                         << ReadsAs(sample.effects, EffectsSettings());
        QTest::newRow("EffectsSettings default: invalid colors, null text")
            << DefaultEffectsBytes() << Streamed(EffectsSettings())
            << ReadsAs(EffectsSettings(), sample.effects);
        QTest::newRow("WebCameraSettings") << SampleWebCameraBytes() << Streamed(sample.webCamera)
                                           << ReadsAs(sample.webCamera, WebCameraSettings());
        QTest::newRow("SequenceSettings of -5 seconds")
            << SampleSequenceBytes() << Streamed(sample.sequence)
            << ReadsAs(sample.sequence, SequenceSettings());

        // records in forms the writer does not make
        QTest::newRow("entries in ascending order")
            << Map({{"codecId", Named(videoCodecIdType, "MJPEG")},
                    {"frameRate", Double(25.0)},
                    {"frameSizeId", Named(frameSizeIdType, "HALF")},
                    {"videoCaptureMethod", Named(videoCaptureMethodType, "GDI")}})
            << readOnly << ReadsAs(sample.video, VideoSettings());
        // The rectangle is taken from four numbers or not at all: with three, rect keeps its
        // default, and scaleFactor from the same map is still read. The start value is the sample
        // area, so a rectangle left over from it would show.
        AreaSettings scaledOnly;
        scaledOnly.scaleFactor = 2.0;
        QTest::newRow("rect list of three reads as no rect")
            << Map({{"scaleFactor", Double(2.0)}, {"rect", List({Int(1), Int(2), Int(3)})}})
            << readOnly << ReadsAs(scaledOnly, sample.area);
        // The quantity is stored as a 64-bit integer although the format uses a 32-bit one. It is
        // converted and gives 3, instead of making the whole record unreadable.
        SequenceSettings threeShots;
        threeShots.seconds = Seconds(9);
        threeShots.quantity = 3;
        QTest::newRow("well-formed entry of another type is judged per entry")
            << Map({{"seconds", SecondsValue(9)}, {"quantity", Header(4 /* qint64 */) + U64(3)}})
            << readOnly << ReadsAs(threeShots, sample.sequence);
        QTest::newRow("record as a text variant reads defaults")
            << String(QStringLiteral("x")) << readOnly << ReadsAs(VideoSettings(), sample.video);
        // An invalid variant is five bytes, a type id of 0 and the null flag, with no payload. It
        // leaves the stream at Ok, so a well-formed value of the wrong kind is told apart from
        // damage.
        QTest::newRow("record as an invalid variant reads defaults")
            << U32(0) + U8(1) << readOnly << ReadsAs(SequenceSettings(), sample.sequence);
    }

    void format()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, written);
        QFETCH(ReadCheck, reads);

        // Tests for null and not for empty, because null is the mark that format_data uses for
        // rows without a written value.
        if (!written.isNull()) {
            QCOMPARE(written.toHex(' '), bytes.toHex(' '));
        }
        ReadCleanly(bytes, reads);
    }

    // The stored bytes at every later stream version too, on either Qt: the
    // direct writer at Qt 5 versions, the generic one after them (where Qt's
    // own QVariant writer would put Qt 6 ids and Qt 6's map order).
    void write_atAnyLaterVersion_writesTheStoredBytes_data()
    {
        QTest::addColumn<int>("version");

        QTest::newRow("Qt 5.0") << int(QDataStream::Qt_5_0);
        QTest::newRow("Qt 5.15") << int(QDataStream::Qt_5_15);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Guarded because the constant Qt_6_0 does not exist when building against Qt 5.
        QTest::newRow("Qt 6.0") << int(QDataStream::Qt_6_0);
#endif
        QTest::newRow("this Qt's default") << int(QDataStream::Qt_DefaultCompiledVersion);
    }

    void write_atAnyLaterVersion_writesTheStoredBytes()
    {
        QFETCH(int, version);
        // A generic lambda, so that each record type goes through the same version and the same
        // hex form.
        const auto at = [version](const auto& value) {
            return Streamed(value, QDataStream::Version(version)).toHex(' ');
        };
        const CapturePreset preset = SampleCapturePreset();
        // A reference into preset, which therefore has to outlive all the comparisons below.
        const CaptureSettings& sample = preset.settings;

        QCOMPARE(at(sample.area), SampleAreaBytes().toHex(' '));
        QCOMPARE(at(sample.video), SampleVideoBytes().toHex(' '));
        QCOMPARE(at(sample.audio), SampleAudioBytes().toHex(' '));
        QCOMPARE(at(sample.effects), SampleEffectsBytes().toHex(' '));
        QCOMPARE(at(sample.webCamera), SampleWebCameraBytes().toHex(' '));
        QCOMPARE(at(sample.sequence), SampleSequenceBytes().toHex(' '));
        // The whole preset is compared with its form at Streamed's own default version. Its inner
        // structure is checked separately in nestedRecords_areTheRecordsOwnStreamForms.
        QCOMPARE(at(preset), Streamed(preset).toHex(' '));
    }

    // At a Qt 4 version the generic writer writes what Qt 5 writes there:
    // Qt 4's ids (127 and the name for the library's types) and, before
    // Qt 4.2, no null flag.
    void write_atQt4Version_writesQt4Ids_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("nullFlag");

        QTest::newRow("Qt 4.0") << int(QDataStream::Qt_4_0) << false;
        QTest::newRow("Qt 4.8") << int(QDataStream::Qt_4_8) << true;
    }

    void write_atQt4Version_writesQt4Ids()
    {
        QFETCH(int, version);
        QFETCH(bool, nullFlag);
        // Both header forms start with the type id. The flag byte after it is present in the Qt
        // 4.8 row and absent in the Qt 4.0 row.
        const auto header = [nullFlag](quint32 type) {
            return nullFlag ? Header(type) : U32(type);
        };
        // The name is 21 characters long and its stored length is 22, because the closing NUL byte
        // is counted and written too.
        const QByteArray name("Tavrel::Time::Seconds");
        const QByteArray expected = header(typeMap) + U32(2) + Str(QStringLiteral("seconds")) +
                                    header(127) + U32(quint32(name.size() + 1)) + name + U8(0) +
                                    U64(quint64(-5)) + Str(QStringLiteral("quantity")) +
                                    header(typeInt) + U32(7);

        // The sequence record is small enough to spell out by hand and still holds both cases: a
        // library type under the id 127 and a built-in int under an id of its own.
        const CapturePreset preset = SampleCapturePreset();
        QCOMPARE(Streamed(preset.settings.sequence, QDataStream::Version(version)).toHex(' '),
                 expected.toHex(' '));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        // Qt 5's own QVariant writer as the oracle, for a whole preset.
        QCOMPARE(
            Streamed(preset, QDataStream::Version(version)).toHex(' '),
            Streamed(QVariant(ToQVariantMap(preset)), QDataStream::Version(version)).toHex(' '));
#endif
    }

    // A key stored twice (bytes of another writer; Qt 5 keeps both entries of
    // a map it reads, Qt 6 one) reads as its later value, what Qt 5's lookup
    // gave, on every Qt, and is written again as one entry.
    void read_duplicateKey_readsTheLaterValue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("frameRate");
        QTest::addColumn<QByteArray>("codec");

        const Entry method{"videoCaptureMethod", Named(videoCaptureMethodType, "GDI")};
        const Entry size{"frameSizeId", Named(frameSizeIdType, "HALF")};
        const Entry rate{"frameRate", Double(25.0)};
        const Entry codec{"codecId", Named(videoCodecIdType, "MJPEG")};
        const Entry otherRate{"frameRate", Double(50.0)};
        const Entry otherCodec{"codecId", Named(videoCodecIdType, "H264")};

        QTest::newRow("later value next to it")
            << Map({method, size, rate, otherRate, codec}) << 50.0 << QByteArray("MJPEG");
        QTest::newRow("later value at the end")
            << Map({method, size, rate, codec, otherRate}) << 50.0 << QByteArray("MJPEG");
        // The position in the bytes decides, not the value: 50.0 stands first, so the later 25.0
        // wins even though nothing marks the first entry as wrong.
        QTest::newRow("later value first of all")
            << Map({otherRate, method, size, rate, codec}) << 25.0 << QByteArray("MJPEG");
        QTest::newRow("codec twice")
            << Map({method, size, rate, codec, otherCodec}) << 25.0 << QByteArray("H264");
        // Two equal entries change nothing for the reader, but a record written from a map that
        // kept both would have five entries instead of four.
        QTest::newRow("the same entry twice")
            << Map({method, size, rate, codec, codec}) << 25.0 << QByteArray("MJPEG");
    }

    void read_duplicateKey_readsTheLaterValue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, frameRate);
        QFETCH(QByteArray, codec);
        VideoSettings expected = SampleCaptureSettings().video;
        expected.frameRate = frameRate;
        expected.codecId = codec == "H264" ? VideoCodecId::H264 : VideoCodecId::MJPEG;

        ReadCleanly(bytes, ReadsAs(expected, VideoSettings()));

        // Four entries, one for each key, in the writer's order: the duplicate must not survive
        // reading and writing.
        const QByteArray rewritten =
            Map({{"videoCaptureMethod", Named(videoCaptureMethodType, "GDI")},
                 {"frameSizeId", Named(frameSizeIdType, "HALF")},
                 {"frameRate", Double(frameRate)},
                 {"codecId", Named(videoCodecIdType, codec)}});
        // Reads a second time because ReadCleanly hands back no value, and this part needs the
        // record itself in order to write it again.
        QDataStream stream(bytes);
        stream.setVersion(pinnedVersion);
        VideoSettings read;
        stream >> read;
        QCOMPARE(Streamed(read).toHex(' '), rewritten.toHex(' '));
    }

    // An entry whose extent is known but whose value cannot be used reads as
    // absent, its default, and the entries around it are read: colours that
    // no drawing can use, and well-formed values of built-in types that the
    // format never holds (as another writer or a later version may store).
    // The foreign values are written by Qt itself, so the reader's idea of
    // where each one ends is checked against Qt's own encoding.
    void read_unusableEntry_readsAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("value");

        // Converts to QVariant, so the bytes hold the type id, the null flag and the payload, just
        // as a map entry does.
        const auto qt = [](const QVariant& value) { return Streamed(value); };
        // colours: color model byte, then alpha, red, green, blue
        QTest::newRow("colour model 6") << Color(6, 0xffff, 1, 2, 3);
        QTest::newRow("colour model 0x7f") << Color(0x7f, 0xffff, 1, 2, 3);
        // The colour model is stored as a signed byte, so 0xff is -1. A check for models that are
        // too high would not catch it.
        QTest::newRow("colour model -1") << Color(0xff, 0xffff, 1, 2, 3);
        // Extended RGB components are stored as 16-bit floats: 0x3c00 is 1.0, 0x7c00 infinity,
        // 0xfc00 minus infinity, and 0x7e00 and 0x7c01 are both NaN. The rows spread these over
        // the four components, so a check that left one out would be noticed.
        QTest::newRow("extended rgb, red infinite") << Color(5, 0x3c00, 0x7c00, 0, 0);
        QTest::newRow("extended rgb, green minus infinity") << Color(5, 0x3c00, 0, 0xfc00, 0);
        QTest::newRow("extended rgb, blue NaN") << Color(5, 0x3c00, 0, 0, 0x7e00);
        QTest::newRow("extended rgb, alpha NaN") << Color(5, 0x7c01, 0x3c00, 0, 0);
        QTest::newRow("extended rgb, infinite, written by Qt")
            << qt(QColor::fromRgbF(std::numeric_limits<double>::infinity(), 0, 0));
        // built-in types
        QTest::newRow("QChar") << qt(QChar(0x20ac));
        // fromValue with an explicit type is needed here, since a plain short passed to QVariant
        // would be promoted and stored as an int.
        QTest::newRow("short") << qt(QVariant::fromValue<short>(-5));
        QTest::newRow("unsigned short") << qt(QVariant::fromValue<ushort>(5));
        QTest::newRow("char") << qt(QVariant::fromValue<char>('a'));
        QTest::newRow("signed char") << qt(QVariant::fromValue<signed char>(-1));
        QTest::newRow("unsigned char") << qt(QVariant::fromValue<uchar>(200));
        QTest::newRow("long") << qt(QVariant::fromValue<long>(-5));
        QTest::newRow("unsigned long") << qt(QVariant::fromValue<ulong>(5));
        QTest::newRow("QDate") << qt(QDate(2020, 1, 2));
        QTest::newRow("QTime") << qt(QTime(1, 2, 3));
        const QDate date(2020, 1, 2);
        const QTime time(1, 2, 3);
        // The bytes after the date and time depend on the time specification: local time and UTC
        // have none, an offset adds its seconds and a zone adds the zone. A reader that missed
        // this would look for the next key in the wrong place.
        QTest::newRow("QDateTime local") << qt(QDateTime(date, time));
        QTest::newRow("QDateTime UTC") << qt(QDateTime(date, time, Qt::UTC));
        QTest::newRow("QDateTime offset") << qt(QDateTime(date, time, Qt::OffsetFromUTC, 3600));
        QTest::newRow("QDateTime zone by id")
            << qt(QDateTime(date, time, QTimeZone("Europe/Berlin")));
        QTest::newRow("QDateTime zone by offset") << qt(QDateTime(date, time, QTimeZone(-7200)));
        QTest::newRow("QDateTime null") << qt(QDateTime());
        QTest::newRow("QUrl") << qt(QUrl(QStringLiteral("https://example.org/a?b#c")));
        QTest::newRow("QLocale") << qt(QLocale(QLocale::German, QLocale::Austria));
        QTest::newRow("QUuid") << qt(
            QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}")));
        // 13 bits do not fill whole bytes. They take two, so a reader that divided by 8 and
        // rounded down would stop one byte early.
        QTest::newRow("QBitArray") << qt(QBitArray(13, true));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QTest::newRow("QRegExp") << qt(QRegExp(QStringLiteral("a.*"), Qt::CaseInsensitive));
#endif
        QTest::newRow("QRegularExpression")
            << qt(QRegularExpression(QStringLiteral("a.*"), QRegularExpression::MultilineOption));
        QTest::newRow("QLine") << qt(QLine(1, 2, 3, 4));
        QTest::newRow("QLineF") << qt(QLineF(1.5, 2, 3, 4));
        // The null array in the middle has the length marker 0xffffffff and no bytes after it.
        // Taken as a real length, it would run far past the end.
        QTest::newRow("QByteArrayList")
            << qt(QVariant::fromValue(QByteArrayList{"a", QByteArray(), "bc"}));
        // Covers all seven kinds of JSON value. Null and undefined have no payload, while arrays
        // and objects have one of variable size.
        QTest::newRow("QJsonValue null") << qt(QJsonValue());
        QTest::newRow("QJsonValue undefined") << qt(QJsonValue(QJsonValue::Undefined));
        QTest::newRow("QJsonValue bool") << qt(QJsonValue(true));
        QTest::newRow("QJsonValue double") << qt(QJsonValue(1.5));
        QTest::newRow("QJsonValue string") << qt(QJsonValue(QStringLiteral("x")));
        QTest::newRow("QJsonValue array") << qt(QJsonValue(QJsonArray{1, 2}));
        QTest::newRow("QJsonValue object") << qt(QJsonValue(QJsonObject{{"a", 1}}));
        QTest::newRow("QJsonObject") << qt(QJsonObject{{"a", 1}});
        QTest::newRow("QJsonArray") << qt(QJsonArray{1, QStringLiteral("b")});
        QTest::newRow("QJsonDocument") << qt(QJsonDocument(QJsonObject{{"a", 1}}));
        QTest::newRow("QCborValue") << qt(QVariant::fromValue(QCborValue(QStringLiteral("x"))));
        QTest::newRow("QCborMap") << qt(QVariant::fromValue(QCborMap{{1, 2}}));
        QTest::newRow("QCborArray") << qt(QVariant::fromValue(QCborArray{1, 2}));
        QTest::newRow("QCborSimpleType") << qt(QVariant::fromValue(QCborSimpleType(7)));
        QTest::newRow("nullptr") << qt(QVariant::fromValue(nullptr));
        // The end of this value can be found only by going through its nested variants, down to
        // the map inside the hash.
        QTest::newRow("QVariantHash, nested values")
            << qt(QVariantHash{{QStringLiteral("a"), QDateTime(date, time)},
                               {QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), 1}}}});
        QTest::newRow("QPolygon") << qt(QPolygon(QVector<QPoint>{{1, 2}, {3, 4}}));
        QTest::newRow("QPolygonF") << qt(QPolygonF(QVector<QPointF>{{1.5, 2}}));
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QTest::newRow("QMatrix") << qt(QMatrix(1, 2, 3, 4, 5, 6));
#endif
        QTest::newRow("QTransform") << qt(QTransform(1, 2, 3, 4, 5, 6, 7, 8, 9));
        QTest::newRow("QMatrix4x4") << qt(QMatrix4x4());
        QTest::newRow("QVector2D") << qt(QVector2D(1, 2));
        QTest::newRow("QVector3D") << qt(QVector3D(1, 2, 3));
        QTest::newRow("QVector4D") << qt(QVector4D(1, 2, 3, 4));
        QTest::newRow("QQuaternion") << qt(QQuaternion(1, 2, 3, 4));
        QTest::newRow("QKeySequence, one key") << qt(QKeySequence(Qt::CTRL | Qt::Key_A));
        QTest::newRow("QKeySequence, two keys")
            << qt(QKeySequence(QStringLiteral("Ctrl+A, B"), QKeySequence::PortableText));
        QTest::newRow("QTextLength") << qt(QTextLength(QTextLength::FixedLength, 2.5));
    }

    void read_unusableEntry_readsAsAbsent()
    {
        QFETCH(QByteArray, value);

        // Known entries before and after it, in the writer's descending order.
        EffectsSettings expected;
        // Both neighbours differ from their defaults, which are true and 16, so the result proves
        // that the entries before and after the unusable one were read. The colour itself must be
        // the default, not the red of the sample used as the start value.
        expected.showCursor = false;
        expected.highlightCursorSize = 24;
        const QByteArray record = Map({{"showCursor", Bool(false)},
                                       {"highlightCursorColor", value},
                                       {"highlightCursorSize", Int(24)}});
        ReadCleanly(record, ReadsAs(expected, SampleCaptureSettings().effects));

        // Nested in a preset, with the preset's last entry after it.
        CapturePreset preset(QStringLiteral("p"));
        // The settings map below holds nothing but the effects, so the other records of the preset
        // are expected at their defaults. The modifiers follow the damaged part and show that the
        // reader was still in step.
        preset.settings.effects = expected;
        preset.modifiers = CapturePreset::MANUAL;
        const QByteArray presetBytes = Map({{"settings", Map({{"effects", record}})},
                                            {"name", String(QStringLiteral("p"))},
                                            {"modifiers", ModifiersValue({"MANUAL"})}});
        ReadCleanly(presetBytes, ReadsAs(preset, SampleCapturePreset()));

        // As a list element it keeps its place, as an invalid variant: 0.
        AreaSettings area;
        // The second element counts as 0 and the later ones do not move up, so the rectangle is 1,
        // 0, 3, 4. Dropping the element would leave a list of three, which reads as no rectangle
        // at all.
        area.scaleFactor = 2.0;
        area.rect = QRect(1, 0, 3, 4);
        ReadCleanly(
            Map({{"scaleFactor", Double(2.0)}, {"rect", List({Int(1), value, Int(3), Int(4)})}}),
            ReadsAs(area, SampleCaptureSettings().area));

        // A record that is such a value reads as the record's defaults.
        ReadCleanly(value, ReadsAs(EffectsSettings(), SampleCaptureSettings().effects));
    }

    // Cut short, such a value is truncated data like any other.
    void read_unusableEntryCutShort_givesDefaultsAndError_data()
    {
        // Reuses the columns and rows of the uncut case, so a type added there is cut here as
        // well.
        read_unusableEntry_readsAsAbsent_data();
    }

    void read_unusableEntryCutShort_givesDefaultsAndError()
    {
        QFETCH(QByteArray, value);
        if (QByteArray(QTest::currentDataTag()).startsWith("QKeySequence")) {
            // Like Qt's own reader, a key sequence ends at the end of the
            // data after its count or any key: no cut of it is an error.
            return;
        }
        // The count announces two entries, and the bytes run up to and including the second key.
        // Each cut below therefore falls inside the value and not in the frame around it.
        const QByteArray header = Header(typeMap) + U32(2) + Str(QStringLiteral("showCursor")) +
                                  Bool(false) + Str(QStringLiteral("highlightCursorColor"));
        // The null flag, at least, belongs to the value.
        for (int length = 5; length < value.size(); ++length) {
            // The loop starts at 5 because the type id takes four bytes and the null flag one. The
            // full length is left out, as that is the uncut value. A value of just five bytes
            // gives no cut to test.
            QDataStream stream(header + value.left(length));
            stream.setVersion(pinnedVersion);

            // showCursor was read as false before the cut, yet the expected record has the default
            // true. After an error the entries already read are dropped and not kept as a partial
            // record.
            const QString mismatch =
                ReadsAs(EffectsSettings(), SampleCaptureSettings().effects)(stream);

            const QByteArray where = "cut at " + QByteArray::number(length) + ": ";
            QVERIFY2(mismatch.isEmpty(), where + mismatch.toUtf8());
            QVERIFY2(stream.status() != QDataStream::Ok, where + "status Ok");
        }
    }

    // The nested records of a CaptureSettings, and the settings of a preset,
    // are plain map variants whose bytes are those of the record on its own.
    void nestedRecords_areTheRecordsOwnStreamForms_data()
    {
        QTest::addColumn<CapturePreset>("preset");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("modifiers");

        QTest::newRow("sample") << SampleCapturePreset() << QByteArray("IMAGE")
                                << ModifiersValue({"MANUAL", "SELECT_REGION", "REPLACE_EFFECTS"});
        QTest::newRow("default, null name")
            << CapturePreset() << QByteArray("MOVIE") << ModifiersValue({});
    }

    void nestedRecords_areTheRecordsOwnStreamForms()
    {
        QFETCH(CapturePreset, preset);
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, modifiers);
        const CaptureSettings& settings = preset.settings;

        const QByteArray settingsBytes = Streamed(settings);
        const QByteArray presetBytes = Streamed(preset);

        // The nested records go in just as they are, with no type name in front. A record's
        // operator thus writes the same bytes as a map variant in its parent, and a change to one
        // record's form reaches the parents too.
        QCOMPARE(settingsBytes.toHex(' '), Map({{"webCamera", Streamed(settings.webCamera)},
                                                {"video", Streamed(settings.video)},
                                                {"sequence", Streamed(settings.sequence)},
                                                {"mode", Named(captureModeType, mode)},
                                                {"effects", Streamed(settings.effects)},
                                                {"audio", Streamed(settings.audio)},
                                                {"area", Streamed(settings.area)}})
                                               .toHex(' '));
        QCOMPARE(presetBytes.toHex(' '), Map({{"settings", settingsBytes},
                                              {"name", String(preset.name)},
                                              {"modifiers", modifiers}})
                                             .toHex(' '));
    }

    void roundTrip_givesEqualValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ReadCheck>("reads");

        const CapturePreset preset = SampleCapturePreset();
        const CaptureSettings& s = preset.settings;
        // Each type is read twice: the sample over a default object, and the default over the
        // sample. The second direction catches a field that is read only when it differs from its
        // default.
        auto addRows = [](const char* name, const auto& sample) {
            using T = std::decay_t<decltype(sample)>;
            QTest::addRow("%s sample", name) << Streamed(sample) << ReadsAs(sample, T());
            QTest::addRow("%s default", name) << Streamed(T()) << ReadsAs(T(), sample);
        };
        addRows("AreaSettings", s.area);
        addRows("VideoSettings", s.video);
        addRows("AudioSettings", s.audio);
        addRows("EffectsSettings", s.effects);
        addRows("WebCameraSettings", s.webCamera);
        addRows("SequenceSettings", s.sequence);
        addRows("CaptureSettings", s);
        addRows("CapturePreset", preset);
    }

    void roundTrip_givesEqualValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ReadCheck, reads);

        ReadCleanly(bytes, reads);
    }

    // Every prefix of a value's bytes reads as the fallback (a record's
    // defaults, never part of a record) and leaves the stream in error. The
    // exceptions are the prefixes in "cleanCuts": a preset's modifier names
    // come last in its bytes, and a name count larger than the names that
    // follow is read as the names that are there (see
    // read_presetCutAfterAModifierName_keepsTheNamesBefore).
    void read_truncated_givesFallbackAndError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ReadCheck>("reads");
        QTest::addColumn<QList<int>>("cleanCuts");

        const CapturePreset preset = SampleCapturePreset();
        const CaptureSettings& s = preset.settings;
        auto addRow = [](const char* name, const auto& sample) {
            using T = std::decay_t<decltype(sample)>;
            const QByteArray bytes = Streamed(sample);
            QList<int> cleanCuts;
            // A condition at run time is enough, since both branches compile for each T. Only a
            // whole preset has several modifier names at its very end.
            if (std::is_same<T, CapturePreset>::value) {
                // After "MANUAL" and after "SELECT_REGION".
                const int last = static_cast<int>(Blob("REPLACE_EFFECTS").size());
                // With a four-byte length in front, the last name takes 19 bytes and SELECT_REGION
                // 17. For a preset of 1000 bytes the clean cuts are therefore at 964 and 981. A
                // cut before the first name is no clean one.
                const int size = static_cast<int>(bytes.size());
                cleanCuts = {size - last - static_cast<int>(Blob("SELECT_REGION").size()),
                             size - last};
            }
            // T() is the expected result and the sample is the start value, so a reader that stops
            // without touching its target fails.
            QTest::newRow(name) << bytes << ReadsAs(T(), sample) << cleanCuts;
        };
        addRow("AreaSettings", s.area);
        addRow("VideoSettings", s.video);
        addRow("AudioSettings", s.audio);
        addRow("EffectsSettings", s.effects);
        addRow("WebCameraSettings", s.webCamera);
        addRow("SequenceSettings", s.sequence);
        addRow("CaptureSettings", s);
        addRow("CapturePreset", preset);
        addRow("std::string", std::string("cam-0"));
        addRow("Seconds", Seconds(-5));
        // Fits the general row because the fallback INVALID is 0, which is also what T() gives.
        addRow("CaptureMode", CaptureMode::IMAGE);
        // A single name leaves no clean cut: there is no whole name before it that could end the
        // list.
        addRow("Modifiers, one name", Modifiers(CapturePreset::SELECT_REGION));
        // Needs a row of its own, since the fallback is MJPEG, while T() for this type would be 0,
        // which is H264.
        QTest::newRow("VideoCodecId (falls back to MJPEG)")
            << Streamed(VideoCodecId::H264) << ReadsAs(VideoCodecId::MJPEG, VideoCodecId::H264)
            << QList<int>();
    }

    void read_truncated_givesFallbackAndError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ReadCheck, reads);
        QFETCH(QList<int>, cleanCuts);

        // Starts with no bytes at all and stops one short of the full length.
        for (int length = 0; length < bytes.size(); ++length) {
            if (cleanCuts.contains(length)) {
                continue;
            }
            QDataStream stream(bytes.left(length));
            stream.setVersion(pinnedVersion);

            const QString mismatch = reads(stream);

            const QByteArray where = "cut at " + QByteArray::number(length) + " of " +
                                     QByteArray::number(bytes.size()) + ": ";
            QVERIFY2(mismatch.isEmpty(), where + mismatch.toUtf8());
            QVERIFY2(stream.status() != QDataStream::Ok, where + "status Ok");
            // The end must be reached after an error too. Leftover bytes could otherwise be taken
            // for the start of the next value by whoever goes on reading.
            QVERIFY2(stream.atEnd(), where + "bytes left unread");
        }
    }

    // Damaged or hostile bytes give the record's defaults, a stream error and
    // a stream at its end; they never reserve room for what the data claims.
    void read_damaged_givesDefaultsAndError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sequential");
        QTest::addColumn<ReadCheck>("reads");

        const CapturePreset preset = SampleCapturePreset();
        const CaptureSettings& s = preset.settings;
        const ReadCheck defaultArea = ReadsAs(AreaSettings(), s.area);
        const ReadCheck defaultAudio = ReadsAs(AudioSettings(), s.audio);
        const ReadCheck defaultSequence = ReadsAs(SequenceSettings(), s.sequence);
        // 9 seconds is neither the default nor the sample's -5, so a record that kept this entry
        // after the damage would differ from the expected defaults.
        const QByteArray goodSeconds = SecondsValue(9);

        // corrupt: a good entry first, then the damage
        QTest::newRow("unknown type id")
            << Map({{"seconds", goodSeconds}, {"quantity", Header(200) + U32(3)}}) << false
            << defaultSequence;
        QTest::newRow("unknown registered type name")
            << Map({{"seconds", goodSeconds}, {"quantity", UserHeader("Tavrel::Nope") + U32(3)}})
            << false << defaultSequence;
        QTest::newRow("raw id above 1024")
            << Map({{"seconds", goodSeconds}, {"quantity", Header(1025) + U32(3)}}) << false
            << defaultSequence;
        // Strings are stored as UTF-16, two bytes a character, so a length of 3 cannot be right
        // even though three bytes are there.
        QTest::newRow("key of odd byte length")
            << Header(typeMap) + U32(2) + Str(QStringLiteral("seconds")) + goodSeconds + U32(3) +
                   "abc" + Int(3)
            << false << defaultSequence;
        // Three entries are announced and one follows, so the reader finds the end of the data
        // where the second key should start.
        QTest::newRow("map count beyond its entries")
            << Header(typeMap) + U32(3) + Str(QStringLiteral("seconds")) + goodSeconds << false
            << defaultSequence;
        // Each level takes nine bytes, an id, a flag and a count of 1, so about 900000
        // valid-looking bytes ask for 100000 levels. A reader that called itself for each level
        // without a bound would use up the stack.
        QTest::newRow("lists nested 100000 deep")
            << Map({{"scaleFactor", Double(2.0)},
                    {"rect", Repeated(Header(typeList) + U32(1), 100000) + Int(1)}})
            << false << defaultArea;

        // hostile counts and lengths, on a device that knows its size and on
        // one that does not
        for (const bool sequential : {false, true}) {
            const char* device = sequential ? "sequential" : "buffer";
            QTest::addRow("deviceUids count 0x7fffffff, %s", device)
                << Map({{"systemAudioEnabled", Bool(true)},
                        {"deviceUids", Header(typeList) + U32(0x7fffffff) + StdString("mic-1")}})
                << sequential << defaultAudio;
            // As a signed 32-bit number this count is -16, so it covers a reader that compares
            // counts as int and finds this one smaller than any bound.
            QTest::addRow("deviceUids count 0xfffffff0, %s", device)
                << Map({{"systemAudioEnabled", Bool(true)},
                        {"deviceUids", Header(typeList) + U32(0xfffffff0) + StdString("mic-1")}})
                << sequential << defaultAudio;
            // 0x01000000 is 16777216 elements. Even at eight bytes each that is 128 MiB, twice the
            // headroom the test allows, so reserving for the count would fail.
            QTest::addRow("rect count 0x01000000, %s", device)
                << Map({{"scaleFactor", Double(2.0)},
                        {"rect", Header(typeList) + U32(0x01000000) + Int(1) + Int(2)}})
                << sequential << defaultArea;
            QTest::addRow("text list count 0x7fffffff, %s", device)
                << Map({{"seconds", goodSeconds},
                        {"quantity",
                         Header(typeStringList) + U32(0x7fffffff) + Str(QStringLiteral("a"))}})
                << sequential << defaultSequence;
            QTest::addRow("map count 0x7fffffff, %s", device)
                << Header(typeMap) + U32(0x7fffffff) + Str(QStringLiteral("seconds")) + goodSeconds
                << sequential << defaultSequence;
            QTest::addRow("modifiers count 0x7fffffff, %s", device)
                << Map({{"name", String(QStringLiteral("p"))},
                        {"modifiers",
                         UserHeader("Tavrel::Lumora::CapturePreset::Modifiers") + U32(0x7fffffff)}})
                << sequential << ReadsAs(CapturePreset(), preset);
            // The size of 4 is given because the key's first two characters, as big-endian UTF-16,
            // contain NUL bytes that would end the literal early.
            QTest::addRow("key length 0x7ffffff0, %s", device)
                << Header(typeMap) + U32(1) + U32(0x7ffffff0) + QByteArray("\0s\0e", 4)
                << sequential << defaultSequence;
            // Only 0xffffffff marks a null string. 0xfffffff0 is an ordinary length far beyond the
            // data, and must not be treated as the marker.
            QTest::addRow("text length 0xfffffff0, %s", device)
                << Map({{"volumeClickSound", Float(0.5f)},
                        {"customClickDownSound",
                         Header(typeString) + U32(0xfffffff0) + QByteArray("\0a", 2)}})
                << sequential << ReadsAs(EffectsSettings(), s.effects);
            QTest::addRow("std::string length 0x7ffffff0, %s", device)
                << Map({{"fps", Double(5.0)},
                        {"deviceUid", UserHeader("std::string") + U32(0x7ffffff0) + "cam"}})
                << sequential << ReadsAs(WebCameraSettings(), s.webCamera);
            // Here the damage lies in the type name itself, before the type of the value is even
            // known.
            QTest::addRow("type name length 0x7fffffff, %s", device)
                << Map({{"seconds", Header(typeUser) + U32(0x7fffffff) + "Tavrel"}}) << sequential
                << defaultSequence;
        }
    }

    void read_damaged_givesDefaultsAndError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sequential);
        QFETCH(ReadCheck, reads);

        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        SequentialDevice pipe(bytes);
        // The cast gives both branches the type QIODevice*, which the conditional operator needs.
        // Both devices exist in each row, but the stream reads from one of them.
        QDataStream stream(sequential ? static_cast<QIODevice*>(&pipe) : &buffer);
        stream.setVersion(pinnedVersion);
        QString mismatch;
        {
            // The limit covers the reading alone. It ends with this block, so the checks and
            // messages that follow allocate memory without it. 64 MiB is far more than the rows
            // need and far less than the large counts would claim.
            AddressSpaceLimit limit(64 * 1024 * 1024);
            try {
                mismatch = reads(stream);
            } catch (const std::bad_alloc&) {
                // Turned into a mismatch text, so a reader that reserves too much fails its row by
                // name and the remaining rows still run.
                mismatch = QStringLiteral("std::bad_alloc");
            }
        }

        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(stream.status() != QDataStream::Ok);
        QVERIFY2(stream.atEnd(), "bytes left unread");
    }

    // The stored form is read name by name, ending at the end of the data
    // after a name: a count larger than the names that follow is no error,
    // and nothing is reserved for it. A count with no name at all after it
    // still runs past the end.
    void readModifiers_countBeyondData_keepsNamesReadAndEndsAtEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("status");

        const int manualAndRegion = CapturePreset::MANUAL | CapturePreset::SELECT_REGION;
        QTest::newRow("count 0x7fffffff, two names")
            << U32(0x7fffffff) + Blob("MANUAL") + Blob("SELECT_REGION") << manualAndRegion
            << int(QDataStream::Ok);
        // The count is wrong by just one. Together with the row above, this shows that the outcome
        // depends on where the data ends and not on how large the count is.
        QTest::newRow("count 3, two names") << U32(3) + Blob("MANUAL") + Blob("SELECT_REGION")
                                            << manualAndRegion << int(QDataStream::Ok);
        // A cut inside a name differs from a cut after one: the half name is dropped, MANUAL
        // stays, and the status reports the missing bytes.
        QTest::newRow("count 3, second name cut")
            << U32(3) + Blob("MANUAL") + Blob("SELECT_REGION").chopped(2)
            << int(CapturePreset::MANUAL) << int(QDataStream::ReadPastEnd);
        QTest::newRow("count 2, no names") << U32(2) << 0 << int(QDataStream::ReadPastEnd);
    }

    void readModifiers_countBeyondData_keepsNamesReadAndEndsAtEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QFETCH(int, status);
        QDataStream stream(bytes);
        stream.setVersion(pinnedVersion);
        // Starts with the flag 1 set. If it were left in, the first row would give 7 instead of 6.
        Modifiers value = CapturePreset::INVALID;

        {
            AddressSpaceLimit limit(64 * 1024 * 1024);
            stream >> value;
        }

        QCOMPARE(int(value), expected);
        QVERIFY(stream.atEnd());
        QCOMPARE(int(stream.status()), status);
    }

    // A preset's modifiers come last in its bytes: cut after a whole name,
    // the preset reads completely with the names before the cut.
    void read_presetCutAfterAModifierName_keepsTheNamesBefore_data()
    {
        QTest::addColumn<int>("chop");
        QTest::addColumn<int>("modifiers");

        // Removing the last 19 bytes leaves MANUAL and SELECT_REGION, or 6; removing the 17 bytes
        // of SELECT_REGION as well leaves MANUAL, or 2.
        const int last = Blob("REPLACE_EFFECTS").size();
        QTest::newRow("after MANUAL")
            << last + int(Blob("SELECT_REGION").size()) << int(CapturePreset::MANUAL);
        QTest::newRow("after SELECT_REGION")
            << last << int(CapturePreset::MANUAL | CapturePreset::SELECT_REGION);
    }

    void read_presetCutAfterAModifierName_keepsTheNamesBefore()
    {
        QFETCH(int, chop);
        QFETCH(int, modifiers);
        CapturePreset expected = SampleCapturePreset();
        // The bytes have to be taken before the expected modifiers are replaced on the next line.
        // They still announce three names, and that stale count is the point of the test.
        const QByteArray bytes = Streamed(expected).chopped(chop);
        expected.modifiers = Modifiers(modifiers);

        ReadCleanly(bytes, ReadsAs(expected, CapturePreset()));
    }

    void read_streamAlreadyInError_readsTheRecordAndKeepsTheFirstError()
    {
        const CapturePreset preset = SampleCapturePreset();
        QDataStream stream(Streamed(preset));
        stream.setVersion(pinnedVersion);
        // QDataStream keeps its first error: setStatus has no effect once the status is no longer
        // Ok. An error left by the caller must therefore neither stop the record from being read
        // nor be cleared by it.
        stream.setStatus(QDataStream::ReadCorruptData);
        CapturePreset value;

        stream >> value;

        QVERIFY(SameCapturePreset(value, preset));
        QCOMPARE(stream.status(), QDataStream::ReadCorruptData);
        QVERIFY(stream.atEnd());
    }

    void recordOperators_keepTheCallersStreamSettings_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("byteOrder");
        QTest::addColumn<int>("precision");

        QTest::newRow("pinned, big endian") << int(pinnedVersion) << int(QDataStream::BigEndian)
                                            << int(QDataStream::DoublePrecision);
        QTest::newRow("Qt 5.15, little endian")
            << int(QDataStream::Qt_5_15) << int(QDataStream::LittleEndian)
            << int(QDataStream::DoublePrecision);
        // Single precision stores floating-point values in four bytes. The sample's 2.0, 25.0,
        // 15.0 and 0.75 are exact in that form, so the round trip can still be compared for
        // equality.
        QTest::newRow("pinned, single precision")
            << int(pinnedVersion) << int(QDataStream::BigEndian)
            << int(QDataStream::SinglePrecision);
        QTest::newRow("Qt 4.0") << int(QDataStream::Qt_4_0) << int(QDataStream::BigEndian)
                                << int(QDataStream::DoublePrecision);
    }

    void recordOperators_keepTheCallersStreamSettings()
    {
        QFETCH(int, version);
        QFETCH(int, byteOrder);
        QFETCH(int, precision);
        // Applied to the writer and the reader alike, since the version, byte order and precision
        // are not recorded in the bytes and both sides have to agree.
        auto configure = [&](QDataStream& stream) {
            stream.setVersion(version);
            stream.setByteOrder(QDataStream::ByteOrder(byteOrder));
            stream.setFloatingPointPrecision(QDataStream::FloatingPointPrecision(precision));
        };
        // An operator may switch these settings while it works, but has to put them back.
        // Otherwise whatever the caller streams next would be encoded differently.
        auto unchanged = [&](const QDataStream& stream) {
            return stream.version() == version && stream.byteOrder() == byteOrder &&
                   stream.floatingPointPrecision() == precision;
        };
        const CapturePreset preset = SampleCapturePreset();
        QByteArray bytes;
        QDataStream writer(&bytes, QIODevice::WriteOnly);
        configure(writer);

        writer << preset;

        QVERIFY(unchanged(writer));
        QCOMPARE(writer.status(), QDataStream::Ok);

        QDataStream reader(bytes);
        configure(reader);
        CapturePreset value;

        reader >> value;

        QVERIFY(unchanged(reader));
        QCOMPARE(reader.status(), QDataStream::Ok);
        QVERIFY(reader.atEnd());
        QVERIFY(SameCapturePreset(value, preset));
    }

    // Evidence for the stored stream version: Qt 5.15 at Qt_5_6 against its
    // own version, for every type the format writes (and a few it could meet
    // nested in a variant). A type that differs would need the pinned version
    // on every stored stream.
    void encodings_sameAtPinnedAndCurrentVersion_data()
    {
        // A QVariant holding one of the library's types can be streamed only once Qt knows the
        // type's operators. Registration lasts for the rest of the process, which is one more
        // reason why the tests that need it absent come first.
        RegisterCaptureSettingsMetaTypes();
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("same");

        const CapturePreset preset = SampleCapturePreset();
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.1, 0.2), QPointF(0.3, 0.4), QPointF(1, 1));

        // Qt's types
        QTest::newRow("bool") << QVariant(true) << true;
        QTest::newRow("int") << QVariant(-2) << true;
        QTest::newRow("double") << QVariant(1.5) << true;
        QTest::newRow("float") << QVariant::fromValue(1.5f) << true;
        QTest::newRow("QString") << QVariant(QStringLiteral("ab \u00e9")) << true;
        // An empty and a null string are separate rows because their bytes differ: a length of 0
        // against the marker 0xffffffff.
        QTest::newRow("QString empty") << QVariant(QLatin1String("")) << true;
        QTest::newRow("QString null") << QVariant(QString()) << true;
        QTest::newRow("QByteArray") << QVariant(QByteArray("ab")) << true;
        QTest::newRow("QByteArray null") << QVariant(QByteArray()) << true;
        QTest::newRow("QColor rgb") << QVariant(QColor(10, 20, 30, 40)) << true;
        QTest::newRow("QColor invalid") << QVariant(QColor()) << true;
        QTest::newRow("QColor hsv") << QVariant(QColor::fromHsv(120, 100, 50)) << true;
        QTest::newRow("QColor extended rgb") << QVariant(QColor::fromRgbF(1.5, 0, 0)) << true;
        QTest::newRow("QRect") << QVariant(QRect(1, 2, 3, 4)) << true;
        QTest::newRow("QSize") << QVariant(QSize(5, 6)) << true;
        QTest::newRow("QVariantList") << QVariant(QVariantList{1, QStringLiteral("a")}) << true;
        QTest::newRow("QVariantMap")
            << QVariant(QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("C"), 2}}) << true;
        QTest::newRow("QStringList") << QVariant(QStringList{QStringLiteral("a")}) << true;
        // the library's types, by name
        QTest::newRow("std::string") << QVariant::fromValue(std::string("mic-1")) << true;
        QTest::newRow("Seconds") << QVariant::fromValue(Seconds(-5)) << true;
        QTest::newRow("AudioQuality")
            << QVariant::fromValue(AudioQuality::AQ_48_MONO_16BIT) << true;
        QTest::newRow("CaptureMode") << QVariant::fromValue(CaptureMode::IMAGE) << true;
        QTest::newRow("VideoCodecId") << QVariant::fromValue(VideoCodecId::MJPEG) << true;
        QTest::newRow("FrameSizeId") << QVariant::fromValue(FrameSizeId::HALF) << true;
        QTest::newRow("PIPWebCamPos") << QVariant::fromValue(PIPWebCamPos::TOP_LEFT) << true;
        QTest::newRow("TypeRecordKeystrokes")
            << QVariant::fromValue(TypeRecordKeystrokes::CAPTURE_HOTKEYS) << true;
        QTest::newRow("VideoCaptureMethod") << QVariant::fromValue(VideoCaptureMethod::GDI) << true;
        QTest::newRow("Modifiers") << QVariant::fromValue(preset.modifiers) << true;
        QTest::newRow("CaptureSettings") << QVariant::fromValue(preset.settings) << true;
        QTest::newRow("CapturePreset") << QVariant::fromValue(preset) << true;
        // The same preset as an ordinary map variant, as opposed to the row above, where the
        // preset is a type of its own inside the variant.
        QTest::newRow("CapturePreset stream form") << QVariant(ToQVariantMap(preset)) << true;
        // a type whose encoding did change, to show that the comparison sees it
        QTest::newRow("QEasingCurve (changed in Qt 5.13)") << QVariant(bezier) << false;
    }

    void encodings_sameAtPinnedAndCurrentVersion()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, same);

        const QByteArray pinned = Streamed(value, QDataStream::Qt_5_6);
        const QByteArray current = Streamed(value, QDataStream::Qt_5_15);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QByteArray byDefault;
        // No version is set here, so the stream keeps the default of the Qt in use. The comparison
        // shows that Qt_5_15 above really stands for what a plain stream would write.
        QDataStream defaultStream(&byDefault, QIODevice::WriteOnly);
        defaultStream << value;

        QCOMPARE(byDefault.toHex(' '), current.toHex(' '));
#endif
        if (!same) {
            // The control row has to differ. If it did not, equal bytes in the other rows would
            // say nothing about the version.
            QVERIFY(pinned != current);
            return;
        }
        QCOMPARE(pinned.toHex(' '), current.toHex(' '));
        // A reader at Qt 5.15's default reads the pinned bytes back to the
        // same value (compared by its bytes: variants of the library's types
        // have no comparison).
        QDataStream reader(pinned);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Qt 6's default is no Qt 5 version: Qt 5.15's own is set.
        reader.setVersion(QDataStream::Qt_5_15);
#endif
        QVariant read;
        // Reads bytes of the older version with a stream set to the newer one, which is the
        // situation of a program that does not set the stored version.
        reader >> read;
        QCOMPARE(reader.status(), QDataStream::Ok);
        QVERIFY(reader.atEnd());
        // Writing at the pinned version again must give the bytes that were read, so nothing was
        // lost or converted on the way.
        QCOMPARE(Streamed(read, QDataStream::Qt_5_6).toHex(' '), pinned.toHex(' '));
    }
};

// Creates a QCoreApplication, which applicationFilePath needs when the child process is started,
// but no GUI application, so no display has to be present.
QTEST_GUILESS_MAIN(tst_CaptureSettingsStream)
#include "tst_CaptureSettingsStream.moc"
