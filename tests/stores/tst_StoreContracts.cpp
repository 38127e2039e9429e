// The rules every plain setting of the stores shares, written once over a
// table: the default over an empty manager, quiet setters for the stored
// value, one write and at most one signal for another value, and survival in
// a settings file. Store-specific rules live in each store's own test.

#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QSettingsManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include "RecordingSettingsManager.h"
#include "SignalRecorder.h"

#include <QtTest>

#include <functional>
#include <type_traits>

using namespace Tavrel::Lumora;
using LumoraTest::RecordingSettingsManager;
using LumoraTest::SignalRecorder;
using Tavrel::AudIO::AudioQuality;

namespace {

// Checks the shared behaviour of the stores' settings by running generic tests over one table of
// rows. addSettingRows() builds a Setting per row through setting(), which hides the store and
// value types behind closures and makes values comparable as QVariants. init() must bind a
// recording manager and the capture utilities before it builds the Stores, because a store's
// constructor needs a bound manager. A test then drives the closures and reads the manager's
// written keys and the fired signals. Two further tests cover construction without a manager and
// the signal order in the meta-objects.
struct Stores
{
    // Built over whichever settings manager is bound at the time.
    Stores()
        : audio(std::make_unique<CaptureAudioSettings>()),
          cursor(std::make_unique<CaptureCursorSettings>()),
          keyboard(std::make_unique<CaptureKeyboardSettings>()),
          video(std::make_unique<CaptureVideoSettings>()),
          webCamera(std::make_unique<CaptureWebCameraSettings>())
    {
    }

    // Held by pointer so that setting() can name a store by a pointer to one of these members,
    // whatever the store's type. A new member also needs an entry in the constructor, or the
    // closures would dereference null.
    std::unique_ptr<CaptureAudioSettings> audio;
    std::unique_ptr<CaptureCursorSettings> cursor;
    std::unique_ptr<CaptureKeyboardSettings> keyboard;
    std::unique_ptr<CaptureVideoSettings> video;
    std::unique_ptr<CaptureWebCameraSettings> webCamera;
};

// A form QVariant can compare: it compares user types that have no
// registered comparator (std::string, QList<QRect>) by their object bytes,
// which says nothing about their values.
template <class T>
QVariant comparable(const T& value)
{
    // Enums are compared as ints, so an enum type needs no meta type declaration to appear in a
    // row.
    if constexpr (std::is_enum<T>::value) {
        return static_cast<int>(value);
    } else if constexpr (std::is_same<T, std::string>::value) {
        // Read as UTF-8, so two strings with the same text compare equal wherever their buffers
        // lie.
        return QString::fromStdString(value);
    } else if constexpr (std::is_same<T, QList<QRect>>::value) {
        // QVariant has built-in comparison for lists of variants and for QRect, so the list is
        // compared element by element, in order.
        QVariantList list;
        for (const QRect& rect : value) {
            list.append(rect);
        }
        return list;
    } else {
        return QVariant::fromValue(value);
    }
}

/// One plain setting of one store, type-erased.
struct Setting
{
    QString key;
    // Already in the form comparable() gives, so it can be set against what get returns but not
    // handed to a setter; the typed values live in setDefault and setOther.
    QVariant defaultValue;
    // Must differ from defaultValue: a setter given the value already in force writes nothing, and
    // the tests that count one write would fail.
    QVariant otherValue;
    // The closures take the Stores as an argument instead of holding one, so the same Setting also
    // works on a second set built over another manager.
    std::function<QVariant(Stores&)> get;
    std::function<void(Stores&)> setDefault;
    std::function<void(Stores&)> setOther;
    std::function<QObject*(Stores&)> notifier;                // null for stores without signals
    QByteArray signal;                                        // empty when the setting has none
    std::function<QVariant(const QVariant&)> signalArgument;  // comparable form of it
};

template <class Store, class T, class Getter, class Setter>
Setting setting(std::unique_ptr<Store> Stores::*store, Getter getter, Setter setter,
                const char* key, const T& defaultValue, const T& otherValue,
                const char* signal = "")
{
    Setting s;
    s.key = QString::fromLatin1(key);
    s.defaultValue = comparable(defaultValue);
    s.otherValue = comparable(otherValue);
    // The store is looked up through the member pointer at call time, and the result goes through
    // comparable() just as defaultValue and otherValue did, so both sides of a comparison have one
    // form.
    s.get = [store, getter](Stores& stores) {
        return comparable(std::invoke(getter, *(stores.*store)));
    };
    s.setDefault = [store, setter, defaultValue](Stores& stores) {
        std::invoke(setter, *(stores.*store), defaultValue);
    };
    s.setOther = [store, setter, otherValue](Stores& stores) {
        std::invoke(setter, *(stores.*store), otherValue);
    };
    s.notifier = [store](Stores& stores) -> QObject* {
        // Decided at compile time, because the pointer to a store that is not a QObject would not
        // convert to QObject* and the return would fail to compile.
        if constexpr (std::is_base_of<QObject, Store>::value) {
            return (stores.*store).get();
        } else {
            // In this branch neither name is used otherwise, which would draw warnings for the
            // stores without signals.
            Q_UNUSED(stores);
            Q_UNUSED(store);
            return nullptr;
        }
    };
    // The default argument "" becomes an empty QByteArray, which the tests take to mean that no
    // signal is expected.
    s.signal = signal;
    // Only types that travel in signals are meta types (DeviceTypeId is not).
    s.signalArgument = [](const QVariant& argument) {
        // value<T>() does not compile for a type that is not declared to the meta type system, so
        // the call is kept out of such instantiations. The invalid QVariant returned instead is
        // not reached by a test, since signalArgument is called just for rows that name a signal.
        if constexpr (QMetaTypeId2<T>::Defined) {
            return comparable(argument.value<T>());
        } else {
            Q_UNUSED(argument);
            return QVariant();
        }
    };
    return s;
}

QColor rgba(int red, int green, int blue, int alpha)
{
    QColor color;
    color.setRgb(red, green, blue, alpha);
    return color;
}

// Calls a slot without arguments whenever the signal it is attached to fires.
class Probe : public QObject
{
    Q_OBJECT

public:
    // Must be set before the connected signal fires, as calling an empty std::function throws.
    std::function<void()> onFire;

public slots:
    // A signal known only by its signature at run time has to be connected to a real slot found
    // through the meta-object; a lambda will not do. Qt lets a slot take fewer arguments than the
    // signal, so this one fits every signal in the table.
    void fire() { onFire(); }
};

}  // namespace

// These let the types serve as test data columns and be read with QFETCH. The macro specialises a
// Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(Setting)
Q_DECLARE_METATYPE(std::function<void()>)
Q_DECLARE_METATYPE(const QMetaObject*)

class tst_StoreContracts : public QObject
{
    Q_OBJECT

private:
    // Kept here besides being bound to the application, so that a test can ask which keys were
    // written.
    std::shared_ptr<RecordingSettingsManager> manager;
    // Empty outside a running test, and also once value_survivesInASettingsFileReadByANewManager
    // has dropped it.
    std::unique_ptr<Stores> stores;

    // Declared outside the private slots on purpose: QtTest runs private slots as tests.
    static void addSettingRows();

private slots:
    // Signal arguments can be looked up by the type name in the signature. CurrentDeviceChanged
    // spells its argument std::string, so the type is registered under exactly that name, and the
    // keystroke enum under its own.
    void initTestCase()
    {
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<TypeRecordKeystrokes>();
    }

    // Runs before every row, so no row sees values or recorded writes of another. The order
    // counts: manager, then utilities, then the stores that depend on them.
    void init()
    {
        manager = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
        // Keystroke recording allowed, and a system on which desktop
        // composition needs no care: the defaults below assume both.
        CaptureUtilities utilities;
        // Desktop composition has false as its expected default, and the keystroke row expects its
        // mode to be accepted and read back, so these answers belong to the table's values and
        // must change together with them.
        utilities.isAccessibilityEventsAccessGranted = [] { return true; };
        utilities.isWinVistaOrNewer = [] { return false; };
        utilities.isWin8OrNewer = [] { return false; };
        SetCaptureUtilities(utilities);
        stores = std::make_unique<Stores>();
        // Forgets whatever the constructors may have written, so that writtenKeys() in a test
        // counts just the writes that test causes.
        manager->clear();
    }

    // Takes the fixture down in the reverse order: the stores go while a manager is still bound,
    // then the binding and the utilities, which are global and would otherwise leak into the next
    // test.
    void cleanup()
    {
        stores.reset();
        manager.reset();
        Tavrel::App::SetSettingsManager(nullptr);
        SetCaptureUtilities({});
    }

    // QtTest calls the function with the _data suffix first and then runs the test once per row it
    // added.
    void getter_overEmptyManager_givesDefaultAndWritesNothing_data() { addSettingRows(); }
    void getter_overEmptyManager_givesDefaultAndWritesNothing()
    {
        QFETCH(Setting, setting);

        QCOMPARE(setting.get(*stores), setting.defaultValue);
        // A getter that saved its default while reading would leave its key here.
        QCOMPARE(manager->writtenKeys(), QStringList());
    }

    void setter_withStoredValue_writesAndEmitsNothing_data() { addSettingRows(); }
    // Covers two cases in turn: the default set while nothing is stored, and another value set
    // again after it has been stored. For the cursor highlight size that is 60 over an empty
    // manager, then 0 over a stored 0.
    void setter_withStoredValue_writesAndEmitsNothing()
    {
        QFETCH(Setting, setting);
        // Built before the setter runs, since a recorder can catch only what fires after it is
        // attached. For stores without signals it is given null and has to stay empty.
        SignalRecorder overEmpty(setting.notifier(*stores));

        setting.setDefault(*stores);

        QCOMPARE(manager->writtenKeys(), QStringList());
        // The key must stay absent, so the setting still follows the default and is not pinned to
        // it.
        QVERIFY(!manager->Contains(setting.key.toStdString()));
        QCOMPARE(overEmpty.fired(), QStringList());

        setting.setOther(*stores);
        // Drops the record of the first setOther but must leave the value stored, or the second
        // call would be a change and not a repeat.
        manager->clear();
        // A fresh recorder, because the first one has already seen the signal of the preparing
        // setOther.
        SignalRecorder overStored(setting.notifier(*stores));

        setting.setOther(*stores);

        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(overStored.fired(), QStringList());
    }

    void setter_withOtherValue_writesOnceAndEmitsItsValue_data() { addSettingRows(); }
    // Sets a value that differs from the default and then looks at the change from four sides: the
    // written keys, the getter, the signal's argument, and what a listener reads while the signal
    // is being delivered.
    void setter_withOtherValue_writesOnceAndEmitsItsValue()
    {
        QFETCH(Setting, setting);
        QObject* notifier = setting.notifier(*stores);
        SignalRecorder recorder(notifier);
        QVariant seenBySlot;
        Probe probe;
        // Reads the setting from inside the slot. If a store announced before storing, the
        // highlight size row would see 60 here and not 0.
        probe.onFire = [&] { seenBySlot = setting.get(*stores); };
        if (!setting.signal.isEmpty()) {
            // Catches a misspelt signature early: indexOfSignal() would return -1 for it, and the
            // connection below would have no valid method to use.
            QVERIFY2(recorder.isWatching(setting.signal), setting.signal.constData());
            const QMetaObject* meta = notifier->metaObject();
            // Sender and receiver live in one thread, so the slot runs inside the setter call and
            // seenBySlot is filled by the time it returns, without an event loop.
            QVERIFY(QObject::connect(
                notifier, meta->method(meta->indexOfSignal(setting.signal)), &probe,
                probe.metaObject()->method(probe.metaObject()->indexOfSlot("fire()"))));
        }

        setting.setOther(*stores);

        // The whole list is compared, so a second write of the key or a write to some other key
        // fails too.
        QCOMPARE(manager->writtenKeys(), QStringList{setting.key});
        QCOMPARE(setting.get(*stores), setting.otherValue);
        if (setting.signal.isEmpty()) {
            // Also checked for stores that do have signals: the web camera frame rate, for one,
            // must change without firing any of them.
            QCOMPARE(recorder.fired(), QStringList());
            return;
        }
        // One entry means one emission, and no other signal of the store along with it.
        QCOMPARE(recorder.fired(), QStringList{QString::fromLatin1(setting.signal)});
        const QVariantList arguments = recorder.emissions(setting.signal).first();
        QCOMPARE(arguments.size(), 1);
        // The raw argument is brought into the same form as otherValue first; for std::string and
        // enums a direct comparison would not do.
        QCOMPARE(setting.signalArgument(arguments.first()), setting.otherValue);
        // Announced only once stored, so a listener reading back sees the new value.
        QCOMPARE(seenBySlot, setting.otherValue);
    }

    void value_survivesInASettingsFileReadByANewManager_data() { addSettingRows(); }
    // Writes through one manager and reads through another over the same file, so the value can
    // come back only by way of the file.
    void value_survivesInASettingsFileReadByANewManager()
    {
        QFETCH(Setting, setting);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("settings.ini"));
        // The fixture's stores were built over the recording manager and are not used here, so
        // they go before another manager is bound.
        stores.reset();

        Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(file));
        // The temporary Stores lives until the end of this statement and picks up the manager
        // bound just above. It is gone before the next manager takes over.
        setting.setOther(*std::make_unique<Stores>());
        Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(file));
        // Built after the second manager is bound, because stores take the manager that is current
        // at construction.
        Stores reopened;

        QCOMPARE(setting.get(reopened), setting.otherValue);
    }

    void construction_withoutSettingsManager_throws_data()
    {
        // A row holds a function and not a store, since the constructor has to run inside the
        // test's try block.
        QTest::addColumn<std::function<void()>>("build");
        QTest::newRow("audio") << std::function<void()>([] { CaptureAudioSettings store; });
        QTest::newRow("cursor") << std::function<void()>([] { CaptureCursorSettings store; });
        QTest::newRow("keyboard") << std::function<void()>([] { CaptureKeyboardSettings store; });
        QTest::newRow("video") << std::function<void()>([] { CaptureVideoSettings store; });
        QTest::newRow("web camera")
            << std::function<void()>([] { CaptureWebCameraSettings store; });
    }
    void construction_withoutSettingsManager_throws()
    {
        QFETCH(std::function<void()>, build);
        // init() has bound a manager, so it has to be taken away before the constructor is tried.
        Tavrel::App::SetSettingsManager(nullptr);

        try {
            build();
            // QFAIL records the failure and returns; it does not throw, so the handler below
            // cannot mistake it for the expected error.
            QFAIL("built without a settings manager");
        } catch (const std::logic_error& e) {
            // Just the beginning of the message is fixed, so text after the first line may vary.
            // An exception of another type is not caught here and fails the test.
            QVERIFY(QByteArray(e.what()).startsWith("NotNull can not initialized by null\n"));
        }
    }

    // Connections by index or by signature string depend on where each
    // signal stands in the store's own meta-object, and under what name.
    void signals_standAtTheirIndices_data()
    {
        QTest::addColumn<const QMetaObject*>("metaObject");
        QTest::addColumn<QByteArrayList>("signatures");

        // Listed in the order of the meta-object, which follows the declarations in the class:
        // moving, renaming or inserting a signal in the store breaks this row.
        QTest::newRow("cursor") << &CaptureCursorSettings::staticMetaObject
                                << QByteArrayList{"CursorEnabledChanged(bool)",
                                                  "CursorHighlightEnabledChanged(bool)",
                                                  "CursorHighlightColorChanged(QColor)",
                                                  "CursorHighlightSizeChanged(int)",
                                                  "ClicksHighlightEnabledChanged(bool)",
                                                  "LeftClicksHighlightColorChanged(QColor)",
                                                  "RightClicksHighlightColorChanged(QColor)",
                                                  "UseClickSoundsChanged(bool)",
                                                  "CustomClickDownSoundChanged(QString)",
                                                  "CustomClickDownSoundListChanged(QStringList)",
                                                  "VolumeClickChanged(int)"};
        QTest::newRow("web camera")
            << &CaptureWebCameraSettings::staticMetaObject
            << QByteArrayList{"CurrentDeviceChanged(std::string)", "WebCameraStateChanged(bool)"};
        // The enum appears with its namespaces, and a connection by string has to spell it in the
        // same way.
        QTest::newRow("keyboard")
            << &CaptureKeyboardSettings::staticMetaObject
            << QByteArrayList{"TypeRecordKeystrokesChanged(Tavrel::Lumora::TypeRecordKeystrokes)"};
    }

    void signals_standAtTheirIndices()
    {
        QFETCH(const QMetaObject*, metaObject);
        QFETCH(QByteArrayList, signatures);

        QByteArrayList found;
        // Starts at methodOffset() to skip what is inherited, such as destroyed() of QObject, and
        // gathers the class's own signals in index order.
        for (int i = metaObject->methodOffset(); i < metaObject->methodCount(); ++i) {
            if (metaObject->method(i).methodType() == QMetaMethod::Signal) {
                found.append(metaObject->method(i).methodSignature());
            }
        }
        QCOMPARE(found, signatures);
        // The list above would not notice a slot standing before the signals, since it filters by
        // kind. This pins the first signal to the class's first own index.
        QCOMPARE(metaObject->method(metaObject->methodOffset()).methodSignature(),
                 signatures.first());
    }
};

// Every row gives a default and a different value, often one picked to trip a careless store. The
// column has to be added before the first row.
void tst_StoreContracts::addSettingRows()
{
    using S = Stores;
    QTest::addColumn<Setting>("setting");

    // audio
    QTest::newRow("audio quality") << setting(
        &S::audio, &CaptureAudioSettings::GetAudioQuality, &CaptureAudioSettings::SetAudioQuality,
        "audio_quality_id", AudioQuality::AQ_44_STEREO_16BIT, AudioQuality::AQ_11_MONO_16BIT);
    // The uids are deliberately out of alphabetical order: a store that sorted them would return
    // mic-1 first and fail.
    QTest::newRow("audio device uids")
        << setting(&S::audio, &CaptureAudioSettings::GetAudioDeviceUids,
                   &CaptureAudioSettings::SetAudioDeviceUids, "audio_device_uids", QStringList(),
                   QStringList{"mic-2", "mic-1"});
    QTest::newRow("system audio") << setting(&S::audio, &CaptureAudioSettings::IsSystemAudioEnabled,
                                             &CaptureAudioSettings::SetSystemAudioEnabled,
                                             "system_audio_enabled", true, false);
    QTest::newRow("audio device") << setting(&S::audio, &CaptureAudioSettings::IsAudioDeviceEnabled,
                                             &CaptureAudioSettings::SetAudioDeviceEnabled,
                                             "audio_device_enabled", false, true);

    // cursor
    using C = CaptureCursorSettings;
    QTest::newRow("show cursor") << setting(&S::cursor, &C::IsCursorEnabled, &C::SetCursorEnabled,
                                            "show_cursor", true, false,
                                            "CursorEnabledChanged(bool)");
    QTest::newRow("cursor highlight")
        << setting(&S::cursor, &C::IsCursorHighlightEnabled, &C::SetCursorHighlightEnabled,
                   "highlight_cursor", false, true, "CursorHighlightEnabledChanged(bool)");
    // Zero has to count as a stored value; a getter that took it for "not set" would return 60.
    QTest::newRow("cursor highlight size 0")
        << setting(&S::cursor, &C::GetCursorHighlightSize, &C::SetCursorHighlightSize,
                   "highlight_cursor_size", 60, 0, "CursorHighlightSizeChanged(int)");
    // The colours differ by one step of alpha, 200 against 201, so a comparison of red, green and
    // blue alone would see no change and skip the write.
    QTest::newRow("cursor highlight colour, alpha only")
        << setting(&S::cursor, &C::GetCursorHighlightColor, &C::SetCursorHighlightColor,
                   "highlight_cursor_color", rgba(154, 189, 222, 200), rgba(154, 189, 222, 201),
                   "CursorHighlightColorChanged(QColor)");
    QTest::newRow("clicks highlight")
        << setting(&S::cursor, &C::IsClicksHighlightEnabled, &C::SetClicksHighlightEnabled,
                   "highlight_clicks", false, true, "ClicksHighlightEnabledChanged(bool)");
    QTest::newRow("left clicks colour")
        << setting(&S::cursor, &C::GetLeftClicksHighlightColor, &C::SetLeftClicksHighlightColor,
                   "highlight_clicks_color_left", rgba(255, 0, 0, 255), rgba(0, 128, 0, 255),
                   "LeftClicksHighlightColorChanged(QColor)");
    QTest::newRow("right clicks colour")
        << setting(&S::cursor, &C::GetRightClicksHighlightColor, &C::SetRightClicksHighlightColor,
                   "highlight_clicks_color_right", rgba(0, 0, 255, 255), rgba(255, 255, 0, 10),
                   "RightClicksHighlightColorChanged(QColor)");
    QTest::newRow("click sounds") << setting(&S::cursor, &C::IsUseClickSoundsEnabled,
                                             &C::SetUseClickSounds, "use_click_sounds", false, true,
                                             "UseClickSoundsChanged(bool)");
    // The path names no existing file, yet it must be stored, signalled and still be there in a
    // newly built store.
    QTest::newRow("click down sound, missing file")
        << setting(&S::cursor, &C::GetCustomClickDownSound, &C::SetCustomClickDownSound,
                   "custom_click_down_sound", QString(), QStringLiteral("/no/such/dir/click.wav"),
                   "CustomClickDownSoundChanged(QString)");
    QTest::newRow("click down sound list")
        << setting(&S::cursor, &C::GetCustomClickDownSoundList, &C::SetCustomClickDownSoundList,
                   // A file that exists: a new store drops vanished ones from the list.
                   "custom_click_down_sound_list", QStringList(),
                   QStringList{QCoreApplication::applicationFilePath()},
                   "CustomClickDownSoundListChanged(QStringList)");
    // A negative volume is stored and returned as given, neither clamped to 0 nor refused.
    QTest::newRow("click volume -5")
        << setting(&S::cursor, &C::GetVolumeClick, &C::SetVolumeClick, "volume_sound_click", 100,
                   -5, "VolumeClickChanged(int)");

    // keyboard, with the permission granted
    QTest::newRow("keystrokes mode")
        << setting(&S::keyboard, &CaptureKeyboardSettings::GetTypeRecordKeystrokes,
                   &CaptureKeyboardSettings::SetTypeRecordKeystrokes, "type_record_keystrokes",
                   TypeRecordKeystrokes::CAPTURE_DISABLED, TypeRecordKeystrokes::CAPTURE_HOTKEYS,
                   "TypeRecordKeystrokesChanged(Tavrel::Lumora::TypeRecordKeystrokes)");

    // video
    using V = CaptureVideoSettings;
    QTest::newRow("video codec") << setting(&S::video, &V::GetVideoCodecId, &V::SetVideoCodecId,
                                            "video_codec_id", VideoCodecId::H264,
                                            VideoCodecId::MJPEG);
    // A fractional rate, so that storing it as an integer, 29 or 30, would show.
    QTest::newRow("video frame rate")
        << setting(&S::video, &V::GetFrameRate, &V::SetFrameRate, "frame_rate", 30.0, 29.97);
    QTest::newRow("frame size") << setting(&S::video, &V::GetFrameSizeId, &V::SetFrameSizeId,
                                           "frame_size_id", FrameSizeId::ORIGIN,
                                           FrameSizeId::QUARTER);
    QTest::newRow("desktop composition") << setting(
        &S::video, &V::IsDesktopCompositionNeedDisabled, &V::SetDesktopCompositionNeedDisabled,
        "desktop_composition_need_disabled", false, true);
    QTest::newRow("capture method")
        << setting(&S::video, &V::GetVideoCaptureMethod, &V::SetVideoCaptureMethod,
                   "video_capture_method", VideoCaptureMethod::DEFAULT, VideoCaptureMethod::GDI);
    // The default is a null rectangle; the other one has a negative left edge of -10, whose sign
    // has to survive storing.
    QTest::newRow("selected area")
        << setting(&S::video, &V::GetUserCaptureSelectedArea, &V::SetUserCaptureSelectedArea,
                   "user_capture_selected_area", QRect(), QRect(-10, 20, 300, 200));
    // Two adjoining rectangles, the second starting at x = 1920 where the first ends. Number and
    // order both count in the comparison.
    QTest::newRow("last desktop screens") << setting(
        &S::video, &V::GetLastDesktopScreens, &V::SetLastDesktopScreens, "last_desktop_screens",
        QList<QRect>(), QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    QTest::newRow("key translation") << setting(&S::video, &V::IsEnabledCapturedKeyTranslation,
                                                &V::SetEnableCapturedKeyTranslation,
                                                "enable_captured_key_translation", false, true);
    // The bytes C3 A9 are one non-ASCII letter in UTF-8, which has to survive the settings file.
    // The literal is split because the c that follows is a hex digit and would be read as part of
    // the escape.
    QTest::newRow("capture device uid")
        << setting(&S::video, &V::GetCaptureDeviceUid, &V::SetCaptureDeviceUid,
                   "user_capture_device_uid", std::string(),
                   std::string("display:\xC3\xA9"
                               "cran-2"));
    // The value is made from the number 7 by a cast, and the row names no signal, so it does not
    // matter that this enum is no meta type.
    QTest::newRow("capture device type")
        << setting(&S::video, &V::GetCaptureDeviceType, &V::SetCaptureDeviceType,
                   "user_capture_device_type", DeviceTypeId::DEFAULT, static_cast<DeviceTypeId>(7));

    // web camera
    using W = CaptureWebCameraSettings;
    // The one row whose signal carries a std::string, and so the one that relies on the
    // registration in initTestCase().
    QTest::newRow("web camera uid")
        << setting(&S::webCamera, &W::GetWebCameraUid, &W::SetWebCameraUid, "web_camera_device_uid",
                   std::string(), std::string("usb-cam-2"), "CurrentDeviceChanged(std::string)");
    QTest::newRow("web camera frame rate") << setting(
        &S::webCamera, &W::GetFrameRate, &W::SetFrameRate, "web_camera_frame_rate", 0.0, 15.0);
    QTest::newRow("web camera output size")
        << setting(&S::webCamera, &W::GetOutputFrameSize, &W::SetOutputFrameSize,
                   "web_camera_output_frame_size", QSize(160, 160), QSize(640, 480));
    QTest::newRow("web camera position")
        << setting(&S::webCamera, &W::GetWebCameraPosition, &W::SetCameraPosition,
                   "web_camera_position", PIPWebCamPos::BOTTOM_RIGHT, PIPWebCamPos::TOP_LEFT);
    QTest::newRow("web camera pip size")
        << setting(&S::webCamera, &W::GetResultPiPSize, &W::SetResultPiPSize,
                   "web_camera_result_pip_size", 20, 35);
    QTest::newRow("web camera enabled")
        << setting(&S::webCamera, &W::IsWebCameraEnabled, &W::SetWebCameraEnabled,
                   "web_camera_enabled", false, true, "WebCameraStateChanged(bool)");
}

// A QCoreApplication is enough here, and applicationFilePath() in the table needs one. The moc
// output is included below because classes with Q_OBJECT are defined in this source.
QTEST_GUILESS_MAIN(tst_StoreContracts)
#include "tst_StoreContracts.moc"
