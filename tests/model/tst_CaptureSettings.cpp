/*
 * Checks the capture settings value and the records inside it: default values, meta type names,
 * validity rules, equality and the reporting of invalid parts. Data slots build rows that hold
 * plain field values, whole settings or a Mutation; the matching test slot builds a fresh value,
 * applies the row and compares the outcome with the expected column. No test leaves state behind
 * for another, but many rows rest on the defaults: a default rectangle is null, and a default
 * camera becomes invalid as soon as it is enabled. Changing a default can therefore alter what
 * those rows prove.
 */
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"

#include <QtTest>

#include <functional>
#include <limits>

using namespace Tavrel::Lumora;

using Mutation = std::function<void(CaptureSettings&)>;
// QTest stores row values by meta type, so a std::function can be a column type only once it is
// declared here. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Mutation)
Q_DECLARE_METATYPE(CaptureSettings::Fields)

namespace {

// NaN compares false with every number and with itself. The validity rows use it to catch checks
// written as "reject if too small", and the equality rows to show that fields are compared by
// value.
constexpr double dnan = std::numeric_limits<double>::quiet_NaN();
// The extreme edges are used to build rectangles at the limit of what QRect can hold.
constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();

// QRect stores inclusive edges, so this one runs from 0 to 639 across and from 0 to 479 down.
// Tests use it wherever the area has to pass, because the default rectangle does not.
const QRect usableRect(0, 0, 640, 480);

CaptureSettings::Fields allBits()
{
    // The complement of 0 sets every bit of the mask, including bits that stand for no field. Rows
    // built with it also prove that such bits do not turn up in the result.
    return CaptureSettings::Fields(QFlag(~0));
}

// A value in which every part except audio (which cannot fail) is broken.
CaptureSettings everythingBroken()
{
    // The area needs no assignment below, since a default value already carries a null rectangle,
    // which counts as invalid.
    CaptureSettings s;
    s.mode = CaptureMode::INVALID;
    s.video.codecId = VideoCodecId::INVALID;
    s.effects.highlightCursorSize = 0;
    // Enabling is enough to break the camera: the other defaults, among them a resolution of
    // -1x-1, are checked only when it is on.
    s.webCamera.enabled = true;
    // Quantity and seconds must both be bad. One acceptable half keeps a sequence valid, so
    // dropping either of these two assignments would make this part pass.
    s.sequence.quantity = 0;
    s.sequence.seconds = Tavrel::Time::Seconds(-1);
    return s;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is called before its
// partner, which then runs once for each row, so the two names must stay in step.
class tst_CaptureSettings : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void declaredMetaTypeNames_data();
    void declaredMetaTypeNames();

    void areaIsValid_data();
    void areaIsValid();
    void videoIsValid_data();
    void videoIsValid();
    void effectsIsValid_data();
    void effectsIsValid();
    void webCameraIsValid_data();
    void webCameraIsValid();
    void sequenceIsValid_data();
    void sequenceIsValid();

    void equality_data();
    void equality();
    void nanFieldMakesACopyUnequal_data();
    void nanFieldMakesACopyUnequal();

    void findInvalidFields_data();
    void findInvalidFields();
    void isValid_data();
    void isValid();
};

// These values are part of the contract for the other tests as well. For example, the equality row
// that sets highlightCursorSize to 17 works only because the default is 16.
void tst_CaptureSettings::defaults()
{
    const CaptureSettings s;

    QCOMPARE(s.mode, CaptureMode::MOVIE);
    // A null QRect has width and height 0, that is, edges with right equal to left - 1 and bottom
    // equal to top - 1.
    QVERIFY(s.area.rect.isNull());
    QCOMPARE(s.area.scaleFactor, 1.0);
    QCOMPARE(s.video.codecId, VideoCodecId::H264);
    QCOMPARE(s.video.frameRate, 30.0);
    QCOMPARE(s.audio.quality, Tavrel::AudIO::AudioQuality::AQ_44_STEREO_16BIT);
    QVERIFY(s.effects.showCursor);
    QCOMPARE(s.effects.highlightCursorSize, 16);
    QVERIFY(!s.effects.highlightCursorColor.isValid());
    QVERIFY(s.effects.customClickDownSound.isNull());
    QVERIFY(!s.webCamera.enabled);
    // This is what a default QSize holds. Both sides are negative, so an enabled camera with this
    // resolution is rejected.
    QCOMPARE(s.webCamera.captureResolution, QSize(-1, -1));
    QCOMPARE(s.webCamera.fps, 30.0);
    QCOMPARE(s.webCamera.cameraPosition, PIPWebCamPos::BOTTOM_RIGHT);
    QCOMPARE(s.webCamera.PiPProcentSize, 20);
    QCOMPARE(s.sequence.seconds.count(), 0);
    // With 0 seconds and quantity 1, both halves of the sequence are acceptable from the start.
    QCOMPARE(s.sequence.quantity, 1);
}

void tst_CaptureSettings::declaredMetaTypeNames_data()
{
    // Ids are handed out at run time, so a row carries the id together with the expected name. The
    // calls to qMetaTypeId in the rows also register the types, which must have happened before
    // the test body looks a type up by name.
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QByteArray>("name");

    // These names are written into streams, so a different spelling (a
    // QFlags<...> or std::chrono::duration<...> one) would break stored data.
    QTest::newRow("std::string") << qMetaTypeId<std::string>() << QByteArray("std::string");
    QTest::newRow("Seconds") << qMetaTypeId<Tavrel::Time::Seconds>()
                             << QByteArray("Tavrel::Time::Seconds");
    QTest::newRow("CaptureMode") << qMetaTypeId<CaptureMode>()
                                 << QByteArray("Tavrel::Lumora::CaptureMode");
    QTest::newRow("VideoCodecId") << qMetaTypeId<VideoCodecId>()
                                  << QByteArray("Tavrel::Lumora::VideoCodecId");
    QTest::newRow("FrameSizeId") << qMetaTypeId<FrameSizeId>()
                                 << QByteArray("Tavrel::Lumora::FrameSizeId");
    QTest::newRow("PIPWebCamPos") << qMetaTypeId<PIPWebCamPos>()
                                  << QByteArray("Tavrel::Lumora::PIPWebCamPos");
    QTest::newRow("TypeRecordKeystrokes") << qMetaTypeId<TypeRecordKeystrokes>()
                                          << QByteArray("Tavrel::Lumora::TypeRecordKeystrokes");
    QTest::newRow("VideoCaptureMethod")
        << qMetaTypeId<VideoCaptureMethod>() << QByteArray("Tavrel::Lumora::VideoCaptureMethod");
    QTest::newRow("AreaSettings") << qMetaTypeId<AreaSettings>()
                                  << QByteArray("Tavrel::Lumora::AreaSettings");
    QTest::newRow("VideoSettings")
        << qMetaTypeId<VideoSettings>() << QByteArray("Tavrel::Lumora::VideoSettings");
    QTest::newRow("AudioSettings")
        << qMetaTypeId<AudioSettings>() << QByteArray("Tavrel::Lumora::AudioSettings");
    QTest::newRow("EffectsSettings")
        << qMetaTypeId<EffectsSettings>() << QByteArray("Tavrel::Lumora::EffectsSettings");
    QTest::newRow("WebCameraSettings")
        << qMetaTypeId<WebCameraSettings>() << QByteArray("Tavrel::Lumora::WebCameraSettings");
    QTest::newRow("SequenceSettings")
        << qMetaTypeId<SequenceSettings>() << QByteArray("Tavrel::Lumora::SequenceSettings");
    QTest::newRow("CaptureSettings")
        << qMetaTypeId<CaptureSettings>() << QByteArray("Tavrel::Lumora::CaptureSettings");
    // The nested flags type needs its own row, because its registered name has to be the alias and
    // not the QFlags template spelling.
    QTest::newRow("CapturePreset::Modifiers")
        << qMetaTypeId<CapturePreset::Modifiers>()
        << QByteArray("Tavrel::Lumora::CapturePreset::Modifiers");
    QTest::newRow("CapturePreset")
        << qMetaTypeId<CapturePreset>() << QByteArray("Tavrel::Lumora::CapturePreset");
}

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
/// The type name a variant of \a typeId carries in a stream at a Qt 5
/// version, the name stored data holds.
QByteArray StreamedTypeName(int typeId)
{
    // Writes a default-constructed variant and reads back just the head of the stream: type
    // number, null flag and, for a user type, the name. The value that follows is left unread.
    QByteArray bytes;
    {
        // The inner scope ends the writing stream before the buffer is read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Writer and reader must be set to the same version, since the layout of the variant
        // header depends on it. At a Qt 5 version a user type is written under its declared name.
        out.setVersion(QDataStream::Qt_5_6);
        out << QVariant(QMetaType(typeId), nullptr);
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_6);
    quint32 type = 0;
    qint8 isNull = 0;
    // Reading into a char* makes QDataStream allocate the array with new[], so the caller owns it
    // and has to release it. Starting from null keeps the release valid if nothing is read.
    char* name = nullptr;
    in >> type >> isNull >> name;
    // The QByteArray takes a deep copy up to the terminating zero, so the result stays usable
    // after the array is deleted on the next line.
    const QByteArray result(name);
    delete[] name;
    // 1024 is the number that Qt 5 streams use for user types. With any other number no name
    // follows the flag, so an empty array is returned and the comparison with the expected name
    // fails.
    return type == 1024 ? result : QByteArray();
}
#endif

}  // namespace

// Under Qt 5 one lookup from id to name is enough. Under Qt 6 two checks are needed: the declared
// name must lead back to the same id, and the stream must carry that name.
void tst_CaptureSettings::declaredMetaTypeNames()
{
    QFETCH(int, typeId);
    QFETCH(QByteArray, name);

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCOMPARE(QByteArray(QMetaType::typeName(typeId)), name);
#else
    // Qt 6 names a type after the compiler's spelling; the declared name is
    // the type's other name, the one written at Qt 5 stream versions.
    QCOMPARE(QMetaType::fromName(name).id(), typeId);
    QCOMPARE(StreamedTypeName(typeId), name);
#endif
}

// The rows describe one rule: the rectangle must not be null. The scale factor plays no part,
// which is why 0, -2 and NaN are all expected to pass.
void tst_CaptureSettings::areaIsValid_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<double>("scaleFactor");
    QTest::addColumn<bool>("valid");

    // valid
    QTest::newRow("640x480") << usableRect << 1.0 << true;
    // A rectangle is null only if both sides are 0. Here right is -1 but bottom is 9, so this one
    // passes although it is empty.
    QTest::newRow("width 0 height 10") << QRect(0, 0, 0, 10) << 1.0 << true;
    QTest::newRow("width 10 height 0") << QRect(0, 0, 10, 0) << 1.0 << true;
    QTest::newRow("scale 0") << usableRect << 0.0 << true;
    QTest::newRow("scale negative") << usableRect << -2.0 << true;
    QTest::newRow("scale NaN") << usableRect << dnan << true;
    // Right and bottom stop one short of the wrapped value INT_MAX that the last row uses, so this
    // is the nearest case that still counts as not null.
    QTest::newRow("edges INT_MIN..INT_MAX-1")
        << QRect(QPoint(intMin, intMin), QPoint(intMax - 1, intMax - 1)) << 1.0 << true;
    // invalid
    QTest::newRow("default") << QRect() << 1.0 << false;
    // The position does not matter: the edges are left 5 and right 4, top 5 and bottom 4, which is
    // null just like the default.
    QTest::newRow("5,5 size 0x0") << QRect(5, 5, 0, 0) << 1.0 << false;
    QTest::newRow("negative origin size 0x0") << QRect(-7, -3, 0, 0) << 1.0 << false;
    // left - 1 wraps around to INT_MAX
    QTest::newRow("edges INT_MIN..INT_MAX")
        << QRect(QPoint(intMin, intMin), QPoint(intMax, intMax)) << 1.0 << false;
}

void tst_CaptureSettings::areaIsValid()
{
    QFETCH(QRect, rect);
    QFETCH(double, scaleFactor);
    QFETCH(bool, valid);

    AreaSettings area;
    area.rect = rect;
    area.scaleFactor = scaleFactor;

    QCOMPARE(area.IsValid(), valid);
}

// The rows ask for a codec other than INVALID and a rate greater than 0. Any positive rate will
// do, as the 0.001 row shows.
void tst_CaptureSettings::videoIsValid_data()
{
    QTest::addColumn<VideoCodecId>("codecId");
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<bool>("valid");

    // valid
    QTest::newRow("default") << VideoCodecId::H264 << 30.0 << true;
    QTest::newRow("MJPEG 0.001") << VideoCodecId::MJPEG << 0.001 << true;
    // A number that names no codec is accepted: INVALID is refused as a value, and there is no
    // range check.
    QTest::newRow("codec outside enumeration") << VideoCodecId(7) << 30.0 << true;
    // invalid
    QTest::newRow("codec INVALID") << VideoCodecId::INVALID << 30.0 << false;
    QTest::newRow("rate 0") << VideoCodecId::H264 << 0.0 << false;
    // Negative zero equals zero in a floating-point comparison, so it is not greater than 0 and
    // fails like the row above.
    QTest::newRow("rate -0.0") << VideoCodecId::H264 << -0.0 << false;
    QTest::newRow("rate negative") << VideoCodecId::H264 << -1.0 << false;
    // This row pins the form of the check. "Reject if rate <= 0" would let NaN through, because
    // that comparison is false; "accept if rate > 0" refuses it.
    QTest::newRow("rate NaN") << VideoCodecId::H264 << dnan << false;
}

void tst_CaptureSettings::videoIsValid()
{
    QFETCH(VideoCodecId, codecId);
    QFETCH(double, frameRate);
    QFETCH(bool, valid);

    VideoSettings video;
    video.codecId = codecId;
    video.frameRate = frameRate;
    // Neither of these is examined.
    video.frameSizeId = FrameSizeId(99);
    video.videoCaptureMethod = VideoCaptureMethod(-5);

    QCOMPARE(video.IsValid(), valid);
}

// Three conditions meet here: the cursor size is at least 1, the volume is at least 0, and a sound
// file is named if click sounds are on. Neither the size nor the volume has an upper limit in
// these rows.
void tst_CaptureSettings::effectsIsValid_data()
{
    QTest::addColumn<int>("highlightCursorSize");
    QTest::addColumn<bool>("useClickSounds");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<float>("volume");
    QTest::addColumn<bool>("valid");

    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const QString wav = QStringLiteral("click.wav");

    // valid
    QTest::newRow("default") << 16 << false << QString() << 0.0f << true;
    QTest::newRow("size 1") << 1 << false << QString() << 0.0f << true;
    QTest::newRow("huge size and volume") << intMax << false << QString() << 1e30f << true;
    // Negative zero is not less than 0, so it passes here, while the frame rate, which must be
    // greater than 0, refuses it.
    QTest::newRow("volume -0.0") << 16 << false << QString() << -0.0f << true;
    QTest::newRow("sounds with a file") << 16 << true << wav << 0.5f << true;
    // Qt Test turns the string literal into a QString, so it fits the column type. One character
    // is the shortest name that is not empty, and the file itself need not exist.
    QTest::newRow("sounds with a one-character file") << 16 << true << "x" << 0.0f << true;
    // invalid
    QTest::newRow("size 0") << 0 << false << QString() << 0.0f << false;
    QTest::newRow("size negative") << -16 << false << QString() << 0.0f << false;
    // QString tells null from empty, so this row and the next one make sure that both are treated
    // as no file.
    QTest::newRow("sounds with null file") << 16 << true << QString() << 0.5f << false;
    QTest::newRow("sounds with empty file") << 16 << true << QString("") << 0.5f << false;
    QTest::newRow("volume -0.5") << 16 << false << QString() << -0.5f << false;
    QTest::newRow("volume NaN") << 16 << false << QString() << fnan << false;
    // The file is given here, so the negative volume alone has to cause the failure.
    QTest::newRow("sounds with file, volume -0.5") << 16 << true << wav << -0.5f << false;
}

void tst_CaptureSettings::effectsIsValid()
{
    QFETCH(int, highlightCursorSize);
    QFETCH(bool, useClickSounds);
    QFETCH(QString, sound);
    QFETCH(float, volume);
    QFETCH(bool, valid);

    EffectsSettings effects;
    effects.highlightCursorSize = highlightCursorSize;
    effects.useClickSounds = useClickSounds;
    effects.customClickDownSound = sound;
    effects.volumeClickSound = volume;

    QCOMPARE(effects.IsValid(), valid);
}

// A disabled camera is valid whatever else it holds. Once enabled, it needs a device, a resolution
// with no negative side, a rate above 0 and a picture size of at least 1.
void tst_CaptureSettings::webCameraIsValid_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("deviceUid");
    QTest::addColumn<QSize>("resolution");
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("pipSize");
    QTest::addColumn<bool>("valid");

    const QByteArray cam("cam0");

    // valid
    QTest::newRow("default (disabled)") << false << QByteArray() << QSize() << 30.0 << 20 << true;
    // Every other column would fail on an enabled camera, so this row passes only if the enabled
    // flag is tested first.
    QTest::newRow("disabled with broken fields")
        << false << QByteArray() << QSize(-5, -5) << dnan << 0 << true;
    // All limits are met exactly or nearly so. The single-fault rows below, from "no device" on,
    // change one column of this row each, so a failure points at one condition.
    QTest::newRow("enabled, 0x0, 15 fps, 1%") << true << cam << QSize(0, 0) << 15.0 << 1 << true;
    // The percentage is not capped at 100.
    QTest::newRow("enabled, 500%") << true << cam << QSize(640, 480) << 30.0 << 500 << true;
    // invalid
    QTest::newRow("enabled with defaults")
        << true << QByteArray() << QSize() << 30.0 << 20 << false;
    QTest::newRow("no device") << true << QByteArray() << QSize(0, 0) << 15.0 << 1 << false;
    QTest::newRow("width -1") << true << cam << QSize(-1, 0) << 15.0 << 1 << false;
    QTest::newRow("height -1") << true << cam << QSize(0, -1) << 15.0 << 1 << false;
    QTest::newRow("fps 0") << true << cam << QSize(0, 0) << 0.0 << 1 << false;
    QTest::newRow("fps NaN") << true << cam << QSize(0, 0) << dnan << 1 << false;
    QTest::newRow("size 0%") << true << cam << QSize(0, 0) << 15.0 << 0 << false;
}

void tst_CaptureSettings::webCameraIsValid()
{
    QFETCH(bool, enabled);
    QFETCH(QByteArray, deviceUid);
    QFETCH(QSize, resolution);
    QFETCH(double, fps);
    QFETCH(int, pipSize);
    QFETCH(bool, valid);

    WebCameraSettings camera;
    camera.enabled = enabled;
    // The column is a QByteArray because Qt already knows that type; the field receives a
    // std::string.
    camera.deviceUid = deviceUid.toStdString();
    camera.captureResolution = resolution;
    camera.fps = fps;
    camera.PiPProcentSize = pipSize;
    camera.cameraPosition = PIPWebCamPos(42);  // not examined

    QCOMPARE(camera.IsValid(), valid);
}

// Either half is enough: seconds of at least 0, or a positive quantity. So -10 s with quantity 5
// passes through the quantity, 5 s with quantity -3 passes through the seconds, and -1 s with
// quantity 0 has neither.
void tst_CaptureSettings::sequenceIsValid_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("valid");

    // valid
    QTest::newRow("0 s, quantity 0") << qint64(0) << 0 << true;
    QTest::newRow("-10 s, quantity 5") << qint64(-10) << 5 << true;
    QTest::newRow("5 s, quantity -3") << qint64(5) << -3 << true;
    // invalid
    QTest::newRow("-1 s, quantity 0") << qint64(-1) << 0 << false;
    QTest::newRow("most negative s, quantity -1")
        << std::numeric_limits<qint64>::min() << -1 << false;
}

void tst_CaptureSettings::sequenceIsValid()
{
    QFETCH(qint64, seconds);
    QFETCH(int, quantity);
    QFETCH(bool, valid);

    SequenceSettings sequence;
    sequence.seconds = Tavrel::Time::Seconds(seconds);
    sequence.quantity = quantity;

    QCOMPARE(sequence.IsValid(), valid);
}

// A row expected to be unequal must set something other than the value already there; otherwise
// both sides stay equal and the row fails. That is why showCursor, true by default, is set to
// false.
void tst_CaptureSettings::equality_data()
{
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<bool>("equal");

    // The mutation is applied to a copy of a value with two devices; the
    // aggregate's equality is the conjunction of the records' equalities.

    // equal
    QTest::newRow("unchanged") << Mutation([](CaptureSettings&) {}) << true;
    // This flag and webCamera.enabled take no part in equality. Two settings that differ in these
    // alone compare as equal, so code that looks for changes with == will not notice them.
    QTest::newRow("audio.systemAudioEnabled")
        << Mutation([](CaptureSettings& s) { s.audio.systemAudioEnabled = true; }) << true;
    QTest::newRow("webCamera.enabled")
        << Mutation([](CaptureSettings& s) { s.webCamera.enabled = true; }) << true;
    QTest::newRow("frameRate -0.0 vs 0.0")
        << Mutation([](CaptureSettings& s) { s.video.frameRate = -0.0; })
        << true;  // the original is set to 0.0 in the test body
    // unequal
    QTest::newRow("mode") << Mutation([](CaptureSettings& s) { s.mode = CaptureMode::IMAGE; })
                          << false;
    // Moving one edge changes the rectangle without touching its origin: right goes from 639 to
    // 640. The next row moves the top from 0 to -1 instead.
    QTest::newRow("area.rect right edge")
        << Mutation([](CaptureSettings& s) { s.area.rect.setRight(s.area.rect.right() + 1); })
        << false;
    QTest::newRow("area.rect top edge")
        << Mutation([](CaptureSettings& s) { s.area.rect.setTop(s.area.rect.top() - 1); }) << false;
    QTest::newRow("area.scaleFactor")
        << Mutation([](CaptureSettings& s) { s.area.scaleFactor = 2.0; }) << false;
    QTest::newRow("video.codecId")
        << Mutation([](CaptureSettings& s) { s.video.codecId = VideoCodecId::MJPEG; }) << false;
    QTest::newRow("video.frameSizeId")
        << Mutation([](CaptureSettings& s) { s.video.frameSizeId = FrameSizeId::HALF; }) << false;
    QTest::newRow("video.videoCaptureMethod") << Mutation([](CaptureSettings& s) {
        s.video.videoCaptureMethod = VideoCaptureMethod::GDI;
    }) << false;
    QTest::newRow("audio.quality") << Mutation([](CaptureSettings& s) {
        s.audio.quality = Tavrel::AudIO::AudioQuality::AQ_48_STEREO_16BIT;
    }) << false;
    // The list is compared in order, so the same two devices swapped count as a difference. The
    // indices 0 and 1 rely on the two entries set in the test body.
    QTest::newRow("audio.deviceUids reversed") << Mutation([](CaptureSettings& s) {
        std::swap(s.audio.deviceUids[0], s.audio.deviceUids[1]);
    }) << false;
    QTest::newRow("audio.deviceUids one more")
        << Mutation([](CaptureSettings& s) { s.audio.deviceUids.append("mic-c"); }) << false;
    // The new name differs from "mic-b" in case alone, so the comparison must be case-sensitive.
    QTest::newRow("audio.deviceUids one differs")
        << Mutation([](CaptureSettings& s) { s.audio.deviceUids[1] = "mic-B"; }) << false;
    QTest::newRow("effects.typeRecordKeystrokes") << Mutation([](CaptureSettings& s) {
        s.effects.typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_HOTKEYS;
    }) << false;
    QTest::newRow("effects.translationRecordKeystrokes")
        << Mutation([](CaptureSettings& s) { s.effects.translationRecordKeystrokes = true; })
        << false;
    QTest::newRow("effects.showCursor")
        << Mutation([](CaptureSettings& s) { s.effects.showCursor = false; }) << false;
    QTest::newRow("effects.highlightCursor")
        << Mutation([](CaptureSettings& s) { s.effects.highlightCursor = true; }) << false;
    QTest::newRow("effects.highlightCursorSize")
        << Mutation([](CaptureSettings& s) { s.effects.highlightCursorSize = 17; }) << false;
    QTest::newRow("effects.highlightCursorColor")
        << Mutation([](CaptureSettings& s) { s.effects.highlightCursorColor = Qt::red; }) << false;
    QTest::newRow("effects.highlightClicks")
        << Mutation([](CaptureSettings& s) { s.effects.highlightClicks = true; }) << false;
    QTest::newRow("effects.highlightClicksColorLeft")
        << Mutation([](CaptureSettings& s) { s.effects.highlightClicksColorLeft = Qt::green; })
        << false;
    QTest::newRow("effects.highlightClicksColorRight")
        << Mutation([](CaptureSettings& s) { s.effects.highlightClicksColorRight = Qt::blue; })
        << false;
    QTest::newRow("effects.useClickSounds")
        << Mutation([](CaptureSettings& s) { s.effects.useClickSounds = true; }) << false;
    QTest::newRow("effects.customClickDownSound") << Mutation([](CaptureSettings& s) {
        s.effects.customClickDownSound = QStringLiteral("click.wav");
    }) << false;
    QTest::newRow("effects.volumeClickSound")
        << Mutation([](CaptureSettings& s) { s.effects.volumeClickSound = 0.5f; }) << false;
    QTest::newRow("webCamera.deviceUid")
        << Mutation([](CaptureSettings& s) { s.webCamera.deviceUid = "cam1"; }) << false;
    // Width and height get separate rows, so a comparison that looked at one side only would be
    // caught.
    QTest::newRow("webCamera.captureResolution width")
        << Mutation([](CaptureSettings& s) { s.webCamera.captureResolution.setWidth(320); })
        << false;
    QTest::newRow("webCamera.captureResolution height")
        << Mutation([](CaptureSettings& s) { s.webCamera.captureResolution.setHeight(240); })
        << false;
    QTest::newRow("webCamera.fps")
        << Mutation([](CaptureSettings& s) { s.webCamera.fps = 15.0; }) << false;
    QTest::newRow("webCamera.cameraPosition")
        << Mutation([](CaptureSettings& s) { s.webCamera.cameraPosition = PIPWebCamPos::TOP_LEFT; })
        << false;
    QTest::newRow("webCamera.PiPProcentSize")
        << Mutation([](CaptureSettings& s) { s.webCamera.PiPProcentSize = 21; }) << false;
    QTest::newRow("sequence.seconds")
        << Mutation([](CaptureSettings& s) { s.sequence.seconds = Tavrel::Time::Seconds(1); })
        << false;
    QTest::newRow("sequence.quantity")
        << Mutation([](CaptureSettings& s) { s.sequence.quantity = 2; }) << false;
}

void tst_CaptureSettings::equality()
{
    QFETCH(Mutation, mutate);
    QFETCH(bool, equal);

    CaptureSettings original;
    original.area.rect = usableRect;
    // The rate is invalid on purpose, which equality does not care about; it gives the -0.0 row
    // its counterpart.
    original.video.frameRate = 0.0;
    original.audio.deviceUids = {"mic-a", "mic-b"};
    // The copy is taken after the setup and before the mutation, so the two values differ by the
    // mutation alone.
    CaptureSettings changed = original;

    mutate(changed);

    // Both orders are compared to show that equality is symmetric.
    QCOMPARE(changed == original, equal);
    QCOMPARE(original == changed, equal);
}

// There is one row for each floating-point field that equality compares. A bytewise or tolerant
// shortcut that called two NaN values equal would fail here.
void tst_CaptureSettings::nanFieldMakesACopyUnequal_data()
{
    QTest::addColumn<Mutation>("mutate");

    QTest::newRow("area.scaleFactor")
        << Mutation([](CaptureSettings& s) { s.area.scaleFactor = dnan; });
    QTest::newRow("video.frameRate")
        << Mutation([](CaptureSettings& s) { s.video.frameRate = dnan; });
    QTest::newRow("effects.volumeClickSound") << Mutation([](CaptureSettings& s) {
        s.effects.volumeClickSound = std::numeric_limits<float>::quiet_NaN();
    });
    // The camera is disabled by default, yet its rate still counts: equality does not skip the
    // fields of a disabled camera.
    QTest::newRow("webCamera.fps") << Mutation([](CaptureSettings& s) { s.webCamera.fps = dnan; });
}

void tst_CaptureSettings::nanFieldMakesACopyUnequal()
{
    QFETCH(Mutation, mutate);

    CaptureSettings settings;
    mutate(settings);
    const CaptureSettings copy = settings;

    // The test negates == instead of using !=, so it exercises the equality operator itself. The
    // consequence for callers is that settings holding a NaN never match their own copy.
    QVERIFY(!(copy == settings));
}

void tst_CaptureSettings::findInvalidFields_data()
{
    using F = CaptureSettings;
    QTest::addColumn<CaptureSettings>("settings");
    QTest::addColumn<F::Fields>("asked");
    QTest::addColumn<F::Fields>("invalid");

    const CaptureSettings defaults;
    CaptureSettings usable;
    // With the rectangle set, nothing in this value is invalid, so each variant copied from it has
    // just the fault given to it.
    usable.area.rect = usableRect;

    CaptureSettings image = usable;
    image.mode = CaptureMode::IMAGE;
    CaptureSettings imageBadSequence = image;
    imageBadSequence.sequence.quantity = 0;
    imageBadSequence.sequence.seconds = Tavrel::Time::Seconds(-1);
    CaptureSettings imageBadCamera = image;
    imageBadCamera.webCamera.enabled = true;

    CaptureSettings invalidMode = usable;
    invalidMode.mode = CaptureMode::INVALID;
    CaptureSettings mode3 = usable;
    // The number 3 is neither a named mode used here nor INVALID. It shows that the MODE part
    // refuses one value and does not test for membership.
    mode3.mode = CaptureMode(3);

    const CaptureSettings broken = everythingBroken();

    // default value
    QTest::newRow("default, MOVIE_FIELDS") << defaults << F::MOVIE_FIELDS << F::Fields(F::AREA);
    QTest::newRow("default, every bit") << defaults << allBits() << F::Fields(F::AREA);
    QTest::newRow("default, nothing asked") << defaults << F::Fields() << F::Fields();
    // The audio part has no failing state, so asking for it alone gives an empty result.
    QTest::newRow("default, AUDIO") << defaults << F::Fields(F::AUDIO) << F::Fields();
    // modes
    QTest::newRow("image, bad series")
        << imageBadSequence << F::IMAGE_FIELDS << F::Fields(F::SEQUENCE);
    // The mask decides what is examined, not the mode: the broken camera goes unreported with
    // IMAGE_FIELDS, but the next row asks for it explicitly and gets it, although the mode is
    // still IMAGE.
    QTest::newRow("image, bad camera, IMAGE_FIELDS")
        << imageBadCamera << F::IMAGE_FIELDS << F::Fields();
    QTest::newRow("image, bad camera, WEB_CAMERA")
        << imageBadCamera << F::Fields(F::WEB_CAMERA) << F::Fields(F::WEB_CAMERA);
    QTest::newRow("mode INVALID, MODE") << invalidMode << F::Fields(F::MODE) << F::Fields(F::MODE);
    QTest::newRow("mode 3, MODE") << mode3 << F::Fields(F::MODE) << F::Fields();
    // only asked parts are tested
    QTest::newRow("broken, every bit")
        << broken << allBits()
        << (F::Fields(F::MODE) | F::AREA | F::VIDEO | F::EFFECTS | F::WEB_CAMERA | F::SEQUENCE);
    // Read together, this row and the next two show how the masks are built: movie adds VIDEO and
    // WEB_CAMERA to the common parts, and image adds SEQUENCE. Wrapping the first flag in Fields
    // makes | yield a flag set.
    QTest::newRow("broken, COMMON_FIELDS")
        << broken << F::COMMON_FIELDS << (F::Fields(F::MODE) | F::AREA | F::EFFECTS);
    QTest::newRow("broken, MOVIE_FIELDS")
        << broken << F::MOVIE_FIELDS
        << (F::Fields(F::MODE) | F::AREA | F::VIDEO | F::EFFECTS | F::WEB_CAMERA);
    QTest::newRow("broken, IMAGE_FIELDS")
        << broken << F::IMAGE_FIELDS << (F::Fields(F::MODE) | F::AREA | F::EFFECTS | F::SEQUENCE);
    QTest::newRow("broken, VIDEO and SEQUENCE")
        << broken << (F::Fields(F::VIDEO) | F::SEQUENCE) << (F::Fields(F::VIDEO) | F::SEQUENCE);
    // The complement of 0x7f clears the lowest seven bits, values 1 to 64, and sets all the rest.
    // Bits without a field must be ignored and must not be returned as invalid.
    QTest::newRow("broken, bits above 64 only") << broken << F::Fields(QFlag(~0x7f)) << F::Fields();
}

void tst_CaptureSettings::findInvalidFields()
{
    QFETCH(CaptureSettings, settings);
    QFETCH(CaptureSettings::Fields, asked);
    QFETCH(CaptureSettings::Fields, invalid);

    QCOMPARE(settings.FindInvalidFields(asked), invalid);
    // Negating a flag set gives true if no bit is set, so the yes-or-no answer must agree with the
    // reported set for the same mask.
    QCOMPARE(settings.AreFieldsValid(asked), !invalid);
}

// Here the mode chooses the parts that count. A movie ignores its sequence, and an image ignores
// its camera and video codec, while area and effects faults are fatal in the modes that are tried
// with them.
void tst_CaptureSettings::isValid_data()
{
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<bool>("valid");

    // Applied to a default value whose rectangle is usable.

    // valid
    QTest::newRow("movie") << Mutation([](CaptureSettings&) {}) << true;
    QTest::newRow("image") << Mutation([](CaptureSettings& s) { s.mode = CaptureMode::IMAGE; })
                           << true;
    QTest::newRow("movie, bad series ignored") << Mutation([](CaptureSettings& s) {
        s.sequence.quantity = 0;
        s.sequence.seconds = Tavrel::Time::Seconds(-1);
    }) << true;
    QTest::newRow("image, bad camera ignored") << Mutation([](CaptureSettings& s) {
        s.mode = CaptureMode::IMAGE;
        s.webCamera.enabled = true;
    }) << true;
    QTest::newRow("image, codec INVALID ignored") << Mutation([](CaptureSettings& s) {
        s.mode = CaptureMode::IMAGE;
        s.video.codecId = VideoCodecId::INVALID;
    }) << true;
    // invalid
    QTest::newRow("movie, null rectangle")
        << Mutation([](CaptureSettings& s) { s.area.rect = QRect(); }) << false;
    QTest::newRow("movie, codec INVALID")
        << Mutation([](CaptureSettings& s) { s.video.codecId = VideoCodecId::INVALID; }) << false;
    QTest::newRow("movie, bad camera")
        << Mutation([](CaptureSettings& s) { s.webCamera.enabled = true; }) << false;
    QTest::newRow("movie, bad effects")
        << Mutation([](CaptureSettings& s) { s.effects.highlightCursorSize = 0; }) << false;
    QTest::newRow("image, bad series") << Mutation([](CaptureSettings& s) {
        s.mode = CaptureMode::IMAGE;
        s.sequence.quantity = 0;
        s.sequence.seconds = Tavrel::Time::Seconds(-1);
    }) << false;
    QTest::newRow("image, bad effects") << Mutation([](CaptureSettings& s) {
        s.mode = CaptureMode::IMAGE;
        s.effects.highlightCursorSize = 0;
    }) << false;
    QTest::newRow("mode INVALID") << Mutation([](CaptureSettings& s) {
        s.mode = CaptureMode::INVALID;
    }) << false;
    // The same mode passes when the MODE part is asked for alone in findInvalidFields_data. The
    // whole value is still refused, so IsValid is stricter than that single part.
    QTest::newRow("mode 3") << Mutation([](CaptureSettings& s) { s.mode = CaptureMode(3); })
                            << false;
}

void tst_CaptureSettings::isValid()
{
    QFETCH(Mutation, mutate);
    QFETCH(bool, valid);

    CaptureSettings settings;
    settings.area.rect = usableRect;
    // The mutation has to come after the rectangle is set, because one row puts the null rectangle
    // back.
    mutate(settings);

    QCOMPARE(settings.IsValid(), valid);
}

// Generates a main function that creates no application object, which is enough for tests on plain
// values. The .moc include that follows is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_APPLESS_MAIN(tst_CaptureSettings)
#include "tst_CaptureSettings.moc"
