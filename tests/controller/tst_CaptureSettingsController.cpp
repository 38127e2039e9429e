#include "controller/CaptureSettingsController.h"
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include "RecordingSettingsManager.h"
#include "SignalRecorder.h"

#include <QtTest>

#include <boost/exception/get_error_info.hpp>

#include <functional>
#include <limits>

using namespace Tavrel::Lumora;
using LumoraTest::RecordingSettingsManager;

namespace {

// An audio store whose quality comes from elsewhere: the controller must ask
// through the virtual getter. duringCall looks around while it is asked.
class FixedQualityAudioSettings : public CaptureAudioSettings
{
public:
    Tavrel::AudIO::AudioQuality GetAudioQuality() const override
    {
        if (duringCall) {
            duringCall();
        }
        return Tavrel::AudIO::AudioQuality::AQ_96_MONO_16BIT;
    }
    std::function<void()> duringCall;
};

// A snapshot in which every field the controller writes differs from the
// stores' defaults.
CaptureSettings editedSnapshot()
{
    CaptureSettings s;
    s.mode = CaptureMode::IMAGE;
    s.area.rect = QRect(10, 20, 640, 480);
    s.area.scaleFactor = 2.0;
    s.video.codecId = VideoCodecId::MJPEG;
    s.video.frameRate = 24.0;
    s.video.frameSizeId = FrameSizeId::HALF;
    s.video.videoCaptureMethod = VideoCaptureMethod::GDI;
    s.audio.deviceUids = {"mic"};
    s.audio.systemAudioEnabled = false;
    s.audio.quality = Tavrel::AudIO::AudioQuality::AQ_22_MONO_16BIT;
    s.effects.typeRecordKeystrokes = TypeRecordKeystrokes::CAPTURE_HOTKEYS;
    s.effects.translationRecordKeystrokes = true;
    s.effects.showCursor = false;
    s.effects.highlightCursor = true;
    s.effects.highlightCursorSize = 33;
    s.effects.highlightCursorColor = QColor(1, 2, 3, 4);
    s.effects.highlightClicks = true;
    s.effects.highlightClicksColorLeft = QColor(5, 6, 7);
    s.effects.highlightClicksColorRight = QColor(8, 9, 10);
    s.effects.useClickSounds = true;
    s.effects.customClickDownSound = QStringLiteral("click.wav");
    s.effects.volumeClickSound = 0.5f;
    s.webCamera.enabled = true;
    s.webCamera.fps = 15.0;
    s.webCamera.deviceUid = "cam-1";
    s.webCamera.cameraPosition = PIPWebCamPos::TOP_LEFT;
    s.webCamera.PiPProcentSize = 35;
    s.webCamera.captureResolution = QSize(320, 240);
    s.sequence.quantity = 5;
    s.sequence.seconds = Tavrel::Time::Seconds(3);
    return s;
}

}  // namespace

class tst_CaptureSettingsController : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;
    std::shared_ptr<CaptureAudioSettings> audio;
    std::shared_ptr<CaptureCursorSettings> cursor;
    std::shared_ptr<CaptureGeneralSettings> general;
    std::shared_ptr<CaptureKeyboardSettings> keyboard;
    std::shared_ptr<CaptureVideoSettings> video;
    std::shared_ptr<CaptureWebCameraSettings> webCamera;
    std::shared_ptr<CapturePresetManager> presets;
    std::unique_ptr<CaptureSettingsController> controller;

private slots:
    void init()
    {
        manager = std::make_shared<RecordingSettingsManager>();
        Tavrel::App::SetSettingsManager(manager);
        audio = std::make_shared<CaptureAudioSettings>();
        cursor = std::make_shared<CaptureCursorSettings>();
        general = std::make_shared<CaptureGeneralSettings>();
        keyboard = std::make_shared<CaptureKeyboardSettings>();
        video = std::make_shared<CaptureVideoSettings>();
        webCamera = std::make_shared<CaptureWebCameraSettings>();
        presets = std::make_shared<CapturePresetManager>();
        controller = std::make_unique<CaptureSettingsController>(audio, cursor, general, keyboard,
                                                                 video, webCamera, presets);
        manager->clear();
    }

    void cleanup()
    {
        controller.reset();
        presets.reset();
        audio.reset();
        cursor.reset();
        general.reset();
        keyboard.reset();
        video.reset();
        webCamera.reset();
        Tavrel::App::SetSettingsManager(nullptr);
        SetCaptureUtilities({});
    }

    void getters_returnTheHeldObjects()
    {
        QCOMPARE(controller->GetAudioSettings(), audio);
        QCOMPARE(controller->GetCursorSettings(), cursor);
        QCOMPARE(controller->GetGeneralSettings(), general);
        QCOMPARE(controller->GetKeyboardSettings(), keyboard);
        QCOMPARE(controller->GetVideoSettings(), video);
        QCOMPARE(controller->GetWebCameraSettings(), webCamera);
        QCOMPARE(controller->GetCapturePresetManager(), presets);
    }

    void construction_nullArgumentThrowsForTheEarliest_data()
    {
        QTest::addColumn<QList<int>>("nulls");
        QTest::addColumn<QByteArray>("namedType");
        QTest::newRow("audio") << QList<int>{0} << QByteArray("CaptureAudioSettings");
        QTest::newRow("cursor") << QList<int>{1} << QByteArray("CaptureCursorSettings");
        QTest::newRow("general") << QList<int>{2} << QByteArray("CaptureGeneralSettings");
        QTest::newRow("keyboard") << QList<int>{3} << QByteArray("CaptureKeyboardSettings");
        QTest::newRow("video") << QList<int>{4} << QByteArray("CaptureVideoSettings");
        QTest::newRow("web camera") << QList<int>{5} << QByteArray("CaptureWebCameraSettings");
        QTest::newRow("preset manager") << QList<int>{6} << QByteArray("CapturePresetManager");
        QTest::newRow("keyboard and preset manager")
            << QList<int>{3, 6} << QByteArray("CaptureKeyboardSettings");
    }

    void construction_nullArgumentThrowsForTheEarliest()
    {
        QFETCH(QList<int>, nulls);
        QFETCH(QByteArray, namedType);
        auto pick = [&](int position, auto pointer) {
            return nulls.contains(position) ? decltype(pointer)() : pointer;
        };
        const long audioUses = audio.use_count();

        try {
            CaptureSettingsController failed(pick(0, audio), pick(1, cursor), pick(2, general),
                                             pick(3, keyboard), pick(4, video), pick(5, webCamera),
                                             pick(6, presets));
            QFAIL("constructed with a null argument");
        } catch (const boost::exception& e) {
            const char* const* function = boost::get_error_info<boost::throw_function>(e);
            QVERIFY(function);
            QVERIFY2(QByteArray(*function).contains(namedType), *function);
            const auto* logic = dynamic_cast<const std::logic_error*>(&e);
            QVERIFY(logic);
            QVERIFY(QByteArray(logic->what()).startsWith("NotNull can not initialized by null\n"));
        }
        // The references taken before the failure were released again.
        QCOMPARE(audio.use_count(), audioUses);
    }

    void create_readsTheStoresInOrder()
    {
        controller->CreateCaptureSettings();

        const QStringList expected{
            "user_capture_selected_area", "video_codec_id", "frame_rate", "frame_size_id",
            // nothing stored: the older DirectX switch is consulted, then the method again
            "video_capture_method", "use_directX_for_capturing", "video_capture_method",
            "audio_device_enabled", "system_audio_enabled", "audio_quality_id", "record_keystrokes",
            "type_record_keystrokes", "enable_captured_key_translation", "show_cursor",
            "highlight_cursor", "highlight_cursor_size", "highlight_cursor_color",
            "highlight_clicks", "highlight_clicks_color_left", "highlight_clicks_color_right",
            "use_click_sounds", "custom_click_down_sound", "volume_sound_click",
            "web_camera_enabled", "web_camera_frame_rate", "web_camera_device_uid",
            "web_camera_position", "web_camera_result_pip_size", "web_camera_output_frame_size"};
        QCOMPARE(manager->readKeys(), expected);
        QVERIFY(manager->writtenKeys().isEmpty());
    }

    void create_overEmptyStores()
    {
        const CaptureSettings s = controller->CreateCaptureSettings();

        QCOMPARE(s.mode, CaptureMode::MOVIE);
        QCOMPARE(s.area.rect, QRect());
        QCOMPARE(s.area.scaleFactor, 1.0);
        QVERIFY(s.sequence == SequenceSettings());
        QCOMPARE(s.effects.highlightCursorSize, 60);
        QCOMPARE(s.effects.volumeClickSound, 1.0f);
        QCOMPARE(s.webCamera.captureResolution, QSize(160, 160));
        QCOMPARE(s.audio.quality, Tavrel::AudIO::AudioQuality::AQ_44_STEREO_16BIT);
        QVERIFY(s.audio.systemAudioEnabled);
        // The stores' default area is the null rectangle.
        QVERIFY(!s.IsValid());
    }

    void create_takesDeviceIdsOnlyWhileDeviceRecordingIsOn()
    {
        audio->SetAudioDeviceUids({QStringLiteral("mic \u00e9"), QStringLiteral("line-in")});
        manager->clear();

        QVERIFY(controller->CreateCaptureSettings().audio.deviceUids.isEmpty());
        QVERIFY(!manager->readKeys().contains("audio_device_uids"));

        audio->SetAudioDeviceEnabled(true);
        const QVector<std::string> expected{"mic \xc3\xa9", "line-in"};
        QCOMPARE(controller->CreateCaptureSettings().audio.deviceUids, expected);
    }

    void create_asksTheAudioQualityThroughTheVirtualGetter()
    {
        auto fixed = std::make_shared<FixedQualityAudioSettings>();
        CaptureSettingsController other(fixed, cursor, general, keyboard, video, webCamera,
                                        presets);
        const auto uses = [&] {
            return QList<long>{fixed.use_count(), video.use_count(), keyboard.use_count(),
                               cursor.use_count(), webCamera.use_count()};
        };
        const QList<long> idle = uses();
        QList<long> asked;
        fixed->duringCall = [&] { asked = uses(); };

        QCOMPARE(other.CreateCaptureSettings().audio.quality,
                 Tavrel::AudIO::AudioQuality::AQ_96_MONO_16BIT);
        // Each store is held for its own call only: one more reference to the
        // store being asked, none to the others.
        QCOMPARE(asked, QList<long>({idle[0] + 1, idle[1], idle[2], idle[3], idle[4]}));
    }

    void syncFrom_writesInOrderAndLeavesTheRestAlone()
    {
        controller->SyncFrom(editedSnapshot());

        const QStringList expected{"user_capture_selected_area",
                                   "video_codec_id",
                                   "frame_rate",
                                   "frame_size_id",
                                   "video_capture_method",
                                   "type_record_keystrokes",
                                   "enable_captured_key_translation",
                                   "show_cursor",
                                   "highlight_cursor",
                                   "highlight_cursor_size",
                                   "highlight_cursor_color",
                                   "highlight_clicks",
                                   "highlight_clicks_color_left",
                                   "highlight_clicks_color_right",
                                   "use_click_sounds",
                                   "custom_click_down_sound",
                                   "volume_sound_click",
                                   "web_camera_enabled",
                                   "web_camera_frame_rate",
                                   "web_camera_device_uid",
                                   "web_camera_position",
                                   "web_camera_result_pip_size",
                                   "web_camera_output_frame_size"};
        QCOMPARE(manager->writtenKeys(), expected);
    }

    void syncFrom_thenCreate_returnsTheWrittenFields()
    {
        const CaptureSettings edited = editedSnapshot();
        controller->SyncFrom(edited);
        const CaptureSettings back = controller->CreateCaptureSettings();

        QCOMPARE(back.area.rect, edited.area.rect);
        QVERIFY(back.video == edited.video);
        QVERIFY(back.effects == edited.effects);
        QVERIFY(back.webCamera == edited.webCamera);
        QCOMPARE(back.webCamera.enabled, true);
        // Never written back: these come from the defaults and the audio store.
        QCOMPARE(back.mode, CaptureMode::MOVIE);
        QCOMPARE(back.area.scaleFactor, 1.0);
        QVERIFY(back.sequence == SequenceSettings());
        QVERIFY(back.audio.deviceUids.isEmpty());
        QCOMPARE(back.audio.systemAudioEnabled, true);
        QCOMPARE(back.audio.quality, Tavrel::AudIO::AudioQuality::AQ_44_STEREO_16BIT);
    }

    void syncFrom_volumeToPercent_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<int>("percent");
        QTest::newRow("1.0") << 1.0f << 100;
        QTest::newRow("0.257 truncates") << 0.257f << 25;
        QTest::newRow("0.999 truncates") << 0.999f << 99;
        QTest::newRow("1.5") << 1.5f << 150;
        QTest::newRow("-0.257 toward zero") << -0.257f << -25;
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("too large saturates") << 1e30f << std::numeric_limits<int>::max();
    }

    void syncFrom_volumeToPercent()
    {
        QFETCH(float, volume);
        QFETCH(int, percent);
        CaptureSettings s = controller->CreateCaptureSettings();
        s.effects.volumeClickSound = volume;

        controller->SyncFrom(s);

        QCOMPARE(cursor->GetVolumeClick(), percent);
    }

    void syncFrom_keystrokeModeRefusedWithoutPermission()
    {
        QList<int> requests;
        CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [] { return false; };
        utilities.requestAccessibilityEventsAccess = [&](AccessibilityType type) {
            requests.append(int(type));
        };
        SetCaptureUtilities(utilities);
        QSignalSpy changed(keyboard.get(), &CaptureKeyboardSettings::TypeRecordKeystrokesChanged);

        controller->SyncFrom(editedSnapshot());

        QCOMPARE(requests, QList<int>{0});
        QCOMPARE(changed.count(), 0);
        QVERIFY(!manager->writtenKeys().contains("type_record_keystrokes"));
        QCOMPARE(controller->CreateCaptureSettings().effects.typeRecordKeystrokes,
                 TypeRecordKeystrokes::CAPTURE_DISABLED);
    }

    void syncFrom_valueAStoreRefuses_namesItsFieldAndWritesNothing_data()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QString>("field");
        QTest::addColumn<QColor>("color");
        QTest::newRow("infinite highlight")
            << "effects.highlightCursorColor" << QColor::fromRgbF(inf, 0, 0);
        QTest::newRow("NaN left click")
            << "effects.highlightClicksColorLeft" << QColor::fromRgbF(1.5, nan, 0);
        QTest::newRow("infinite right click")
            << "effects.highlightClicksColorRight" << QColor::fromRgbF(0, 0, -inf);
    }

    void syncFrom_valueAStoreRefuses_namesItsFieldAndWritesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QColor, color);
        CaptureSettings s = editedSnapshot();
        if (field.endsWith(QLatin1String("CursorColor"))) {
            s.effects.highlightCursorColor = color;
        } else if (field.endsWith(QLatin1String("Left"))) {
            s.effects.highlightClicksColorLeft = color;
        } else {
            s.effects.highlightClicksColorRight = color;
        }
        LumoraTest::SignalRecorder cursorSignals(cursor.get());
        LumoraTest::SignalRecorder cameraSignals(webCamera.get());
        LumoraTest::SignalRecorder keyboardSignals(keyboard.get());

        try {
            controller->SyncFrom(s);
            QFAIL("no std::invalid_argument");
        } catch (const std::invalid_argument& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(field), error.what());
            QVERIFY2(message.contains(QLatin1String("not finite")), error.what());
        }

        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(cursorSignals.fired() + cameraSignals.fired() + keyboardSignals.fired(),
                 QStringList());
    }

    void syncFrom_emitsTheStoresSignalsBeforeReturning()
    {
        QSignalSpy cursorShown(cursor.get(), &CaptureCursorSettings::CursorEnabledChanged);
        QSignalSpy cameraState(webCamera.get(), &CaptureWebCameraSettings::WebCameraStateChanged);

        controller->SyncFrom(editedSnapshot());

        QCOMPARE(cursorShown.count(), 1);
        QCOMPARE(cursorShown.first().first().toBool(), false);
        QCOMPARE(cameraState.count(), 1);

        // The same snapshot again changes nothing and signals nothing.
        manager->clear();
        controller->SyncFrom(editedSnapshot());
        QCOMPARE(cursorShown.count(), 1);
        QVERIFY(manager->writtenKeys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CaptureSettingsController)
#include "tst_CaptureSettingsController.moc"
