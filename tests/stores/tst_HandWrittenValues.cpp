// Values a person writes into the settings file in the text form of a setting
// that the stores keep as bytes or as an enumeration's number read as that
// value through the store's getter; text that is not of that form reads the
// default; and the next write of another value stores the stored form.

#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QSettingsManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"
#include "stores/StoreSetting.h"
#include "stores/StoredSetting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using Tavrel::App::QSettingsManager;
using namespace Tavrel::Lumora;

namespace {

/// The setting \a key of Store, read or written through a store built now.
template <class Store>
bool WithRow(const std::string& key,
             const std::function<void(const StoreSetting<Store>&, Store&)>& use)
{
    // Looks the key up in the store's table and runs the callback on the first match that has
    // accessors. The result says whether the callback ran, which lets callers try one store type
    // after another.
    for (const StoreSetting<Store>& row : StoreSettingTable<Store>()) {
        if (row.Declaration().Key() == key && row.HasAccessors()) {
            // Built only once the key is found, so the constructors of stores that do not own the
            // key never run. It lives just as long as the callback.
            Store store;
            use(row, store);
            return true;
        }
    }
    return false;
}

/// A setting's declaration and what its store's getter read.
struct Access
{
    // Kept next to the value because the tests need the declaration's default and its SameValue()
    // after the store is gone.
    SettingDeclaration declaration;
    QVariant value;
};

// Fills the access and returns true if this store declares the key; otherwise the access stays as
// it was and the next store can be tried.
template <class Store>
bool Read(const std::string& key, Access& access)
{
    return WithRow<Store>(key, [&](const StoreSetting<Store>& row, Store& store) {
        access.declaration = row.Declaration();
        access.value = row.Get(store);
    });
}

// True means that the store has the key and its setter was called, not that anything in the file
// changed.
template <class Store>
bool Write(const std::string& key, const QVariant& value)
{
    return WithRow<Store>(
        key, [&](const StoreSetting<Store>& row, Store& store) { row.Set(store, value); });
}

Access ReadSetting(const std::string& key)
{
    Access access;
    // The chain stops at the first store that has the key, so the others are not built.
    const bool found =
        Read<CaptureAudioSettings>(key, access) || Read<CaptureCursorSettings>(key, access) ||
        Read<CaptureKeyboardSettings>(key, access) || Read<CaptureVideoSettings>(key, access) ||
        Read<CaptureWebCameraSettings>(key, access);
    if (!found) {
        // Ends the whole run: a key no store knows is a mistake in the test data, not a result to
        // compare.
        qFatal("no store declares %s", key.c_str());
    }
    return access;
}

void WriteSetting(const std::string& key, const QVariant& value)
{
    // The || chain is used for its short circuit alone and its result is dropped. An unknown key
    // writes nothing here, but the test's later ReadSetting() call stops on it.
    Write<CaptureAudioSettings>(key, value) || Write<CaptureCursorSettings>(key, value) ||
        Write<CaptureKeyboardSettings>(key, value) || Write<CaptureVideoSettings>(key, value) ||
        Write<CaptureWebCameraSettings>(key, value);
}

// Wraps the rectangles one by one in a list of variants, the form in which the rows state the
// value expected from a getter.
QVariantList Rects(std::initializer_list<QRect> rects)
{
    QVariantList list;
    for (const QRect& rect : rects) {
        list.append(rect);
    }
    return list;
}

QString Describe(const QVariant& value)
{
    QString text;
    // The temporary QDebug ends with this statement, which puts the whole output into the text
    // before it is returned.
    QDebug(&text) << value;
    return text;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class tst_HandWrittenValues : public QObject
{
    Q_OBJECT

private:
    // Assigning a new directory in init() deletes the previous one with its settings file, so each
    // row starts from an empty directory.
    std::unique_ptr<QTemporaryDir> dir;
    QString path;

    /// A settings file holding \a line under [General], and a manager over
    /// it bound to the application object.
    void Open(const QByteArray& line)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + line + "\n");
        // Closed before the manager is made, so that the line is on disk when the file is read.
        file.close();
        QVERIFY(Tavrel::App::SetSettingsManager(std::make_shared<QSettingsManager>(path)));
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath(QStringLiteral("lumora.ini"));
        CaptureUtilities utilities;
        // Always granted, because without permission the keystroke getter answers disabled
        // whatever mode the file holds.
        utilities.isAccessibilityEventsAccessGranted = [] { return true; };
        utilities.requestAccessibilityEventsAccess = [](AccessibilityType) {};
        SetCaptureUtilities(utilities);
    }

    void cleanup()
    {
        // Lets go of the manager while its file still exists; the directory is removed later, by
        // the next init() or with the test object.
        Tavrel::App::SetSettingsManager(nullptr);
        SetCaptureUtilities({});
    }

    // An invalid expected value stands for the setting's default.
    void getterReadsTheTextForm_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("sound file") << QByteArray("custom_click_down_sound=/home/ana/click.wav")
                                    << QVariant(QString("/home/ana/click.wav"));
        QTest::newRow("#AARRGGBB")
            << QByteArray("highlight_cursor_color=#FF00FF00") << QVariant(QColor(0, 255, 0, 255));
        // Alpha comes first: 80, 10, 20 and 30 in hexadecimal are alpha 128, red 16, green 32 and
        // blue 48.
        QTest::newRow("#AARRGGBB translucent")
            << QByteArray("highlight_cursor_color=#80102030") << QVariant(QColor(16, 32, 48, 128));
        // Six digits leave alpha out and mean an opaque colour; upper and lower case digits may be
        // mixed.
        QTest::newRow("#RRGGBB") << QByteArray("highlight_clicks_color_left=#1a2B3c")
                                 << QVariant(QColor(0x1a, 0x2b, 0x3c, 255));
        QTest::newRow("rectangle") << QByteArray("user_capture_selected_area=0,0,100,100")
                                   << QVariant(QRect(0, 0, 100, 100));
        // Spaces around the equals sign and the numbers do not matter, and a coordinate may be
        // negative.
        QTest::newRow("rectangle, spaced")
            << QByteArray("user_capture_selected_area = -10, 20 , 30,40")
            << QVariant(QRect(-10, 20, 30, 40));
        // QSettings splits an unquoted value at its commas into a string list but keeps a quoted
        // one as a single string. The rows above cover the first case, this one the second.
        QTest::newRow("rectangle, quoted")
            << QByteArray("user_capture_selected_area=\"1,2,3,4\"") << QVariant(QRect(1, 2, 3, 4));
        // Quoted: outside quotes the file's reader takes a ";" for a comment.
        QTest::newRow("rectangles")
            << QByteArray("last_desktop_screens=\"0,0,1920,1080;1920,0,1280,1024\"")
            << QVariant(Rects({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}));
        QTest::newRow("size") << QByteArray("web_camera_output_frame_size=640x480")
                              << QVariant(QSize(640, 480));
        QTest::newRow("codec name")
            << QByteArray("video_codec_id=MJPEG") << QVariant(int(VideoCodecId::MJPEG));
        QTest::newRow("codec name, lower case")
            << QByteArray("video_codec_id=mjpeg") << QVariant(int(VideoCodecId::MJPEG));
        // The plain number stays valid beside the name: 1 and MJPEG read as the same codec.
        QTest::newRow("codec number")
            << QByteArray("video_codec_id=1") << QVariant(int(VideoCodecId::MJPEG));
        QTest::newRow("position, mixed case")
            << QByteArray("web_camera_position=Top_Left") << QVariant(int(PIPWebCamPos::TOP_LEFT));
        QTest::newRow("audio quality name")
            << QByteArray("audio_quality_id=48_stereo_16bit")
            << QVariant(int(Tavrel::AudIO::AudioQuality::AQ_48_STEREO_16BIT));
        QTest::newRow("keystroke mode name")
            << QByteArray("type_record_keystrokes=capture_hotkeys")
            << QVariant(int(TypeRecordKeystrokes::CAPTURE_HOTKEYS));
        QTest::newRow("frame size name")
            << QByteArray("frame_size_id=Half") << QVariant(int(FrameSizeId::HALF));
        // The reader splits at the commas. The space after a comma is dropped, while the one
        // inside "mic 2" belongs to the entry.
        QTest::newRow("text list") << QByteArray("audio_device_uids=mic-1, mic 2,usb:3")
                                   << QVariant(QStringList{"mic-1", "mic 2", "usb:3"});
        // Without a comma the reader delivers a single string, which has to become a list of one.
        QTest::newRow("text list of one")
            << QByteArray("audio_device_uids=mic-1") << QVariant(QStringList{"mic-1"});
        // An empty value is a valid, empty list, not a list of one empty string and not unusable
        // text.
        QTest::newRow("empty text list")
            << QByteArray("audio_device_uids=") << QVariant(QStringList());

        // Text that is not of the setting's form reads the default.
        QTest::newRow("colour name") << QByteArray("highlight_cursor_color=green") << QVariant();
        QTest::newRow("colour, bad digit")
            << QByteArray("highlight_cursor_color=#GG00FF00") << QVariant();
        // QColor itself would take "#FFF" and, in the row above, "green" as colour names; the
        // settings accept just the six-digit and eight-digit forms.
        QTest::newRow("colour, short") << QByteArray("highlight_cursor_color=#FFF") << QVariant();
        QTest::newRow("rectangle of three")
            << QByteArray("user_capture_selected_area=0,0,100") << QVariant();
        QTest::newRow("rectangle, words")
            << QByteArray("user_capture_selected_area=left,top,100,100") << QVariant();
        // One bad entry spoils the whole list: the valid first rectangle is not kept.
        QTest::newRow("rectangles, one bad")
            << QByteArray("last_desktop_screens=\"0,0,1920,1080;wide\"") << QVariant();
        QTest::newRow("size with a star")
            << QByteArray("web_camera_output_frame_size=640*480") << QVariant();
        QTest::newRow("unknown codec") << QByteArray("video_codec_id=VP9") << QVariant();
        // The comma makes the reader deliver a list of two, and a setting for one path does not
        // join it back together.
        QTest::newRow("sound file list")
            << QByteArray("custom_click_down_sound=a.wav, b.wav") << QVariant();
        // QSettings turns its own @Rect notation into a rectangle, so the value is no text at all
        // and the default applies.
        QTest::newRow("sound file as a rectangle")
            << QByteArray("custom_click_down_sound=@Rect(1 2 3 4)") << QVariant();
        QTest::newRow("text list as a variant")
            << QByteArray("audio_device_uids=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)") << QVariant();
    }

    void getterReadsTheTextForm()
    {
        QFETCH(QByteArray, line);
        QFETCH(QVariant, expected);
        Open(line);
        // The key is what stands left of the first equals sign; trimming is needed for the row
        // that puts spaces around it.
        const std::string key = line.left(line.indexOf('=')).trimmed().toStdString();

        const Access read = ReadSetting(key);
        // Taking the default from the declaration keeps the rows free of copies that would have to
        // follow a changed default.
        const QVariant meant = expected.isValid() ? expected : read.declaration.Default();
        QVERIFY2(
            read.declaration.SameValue(read.value, meant),
            qPrintable(
                QStringLiteral("read %1, meant %2").arg(Describe(read.value), Describe(meant))));

        // What the tools ask: the file holds a value the store reads, or none.
        const QVariant decodable =
            ReadDecodableStoredSetting(*Tavrel::App::GetSettingsManager(), read.declaration);
        // The getter's result cannot tell unusable text from a stored default, since both read the
        // same. This second way of reading can: for "#FFF" it gives an invalid value.
        QCOMPARE(decodable.isValid(), expected.isValid());
        if (expected.isValid()) {
            QVERIFY(read.declaration.SameValue(decodable, expected));
        }
    }

    // A write of another value, the default included, stores the stored form
    // in place of the text; writing the value the text stands for writes
    // nothing.
    void writeStoresTheStoredForm_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("stored");  ///< the line's start after; empty: unchanged

        // The rows give just the start of the line. "@ByteArray(" is how QSettings marks bytes in
        // an INI file, so it proves the text form is gone without fixing the bytes themselves.
        QTest::newRow("colour, another")
            << QByteArray("highlight_cursor_color=#FF00FF00") << QVariant(QColor(1, 2, 3, 4))
            << QByteArray("highlight_cursor_color=@ByteArray(");
        // Setting the default does not remove the key; the default is written out in its stored
        // form.
        QTest::newRow("colour, the default") << QByteArray("highlight_cursor_color=#FF00FF00")
                                             << QVariant(QColor(154, 189, 222, 200))
                                             << QByteArray("highlight_cursor_color=@ByteArray(");
        // QColor(0, 255, 0) has alpha 255 and so equals #FF00FF00, which makes this a write of the
        // same value.
        QTest::newRow("colour, the same") << QByteArray("highlight_cursor_color=#FF00FF00")
                                          << QVariant(QColor(0, 255, 0)) << QByteArray();
        QTest::newRow("rectangle, the default")
            << QByteArray("user_capture_selected_area=0,0,100,100") << QVariant(QRect())
            << QByteArray("user_capture_selected_area=@ByteArray(");
        QTest::newRow("sound file, none")
            << QByteArray("custom_click_down_sound=/home/ana/click.wav") << QVariant(QString())
            << QByteArray("custom_click_down_sound=@ByteArray(");
        QTest::newRow("text list, empty")
            << QByteArray("audio_device_uids=mic-1, mic-2") << QVariant(QStringList())
            << QByteArray("audio_device_uids=@ByteArray(");
        // The closing line break makes the match cover the whole number, so a value that merely
        // starts with 0 would not pass.
        QTest::newRow("codec, the default")
            << QByteArray("video_codec_id=MJPEG") << QVariant(int(VideoCodecId::H264))
            << QByteArray("video_codec_id=0\n");
        // The lower case name already stands for this codec, so the line stays as the person wrote
        // it, "mjpeg" included.
        QTest::newRow("codec, the same") << QByteArray("video_codec_id=mjpeg")
                                         << QVariant(int(VideoCodecId::MJPEG)) << QByteArray();
    }

    void writeStoresTheStoredForm()
    {
        QFETCH(QByteArray, line);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, stored);
        Open(line);
        const std::string key = line.left(line.indexOf('=')).toStdString();
        const QByteArray before = FileBytes(path);

        WriteSetting(key, value);

        // Taken straight from the disk, so the setter's change must have reached the file by the
        // time it returns.
        const QByteArray after = FileBytes(path);
        if (stored.isEmpty()) {
            // Compares the entire file, so reformatting the line or adding another would fail too.
            QCOMPARE(after, before);
        } else {
            // The leading line break ties the match to the start of a line; it is always there
            // because the section header comes first.
            QVERIFY2(after.contains("\n" + stored), after.constData());
        }
        // Reads back through a second manager on the same path and a newly built store, so the
        // stored form has to decode to the value that was set.
        Tavrel::App::SetSettingsManager(std::make_shared<QSettingsManager>(path));
        const Access read = ReadSetting(key);
        QVERIFY2(read.declaration.SameValue(read.value, value), qPrintable(Describe(read.value)));
    }
};

QTEST_GUILESS_MAIN(tst_HandWrittenValues)
#include "tst_HandWrittenValues.moc"
