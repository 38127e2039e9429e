// The settings catalog over a controller's stores: declarations with names,
// text forms, checked setting through the stores, refusals, resets over
// damaged values, and what the settings hold under a key.

#include "controller/CaptureSettingsCatalog.h"
#include "controller/CaptureSettingsController.h"
#include "controller/SettingRefusedError.h"
#include "controller/SettingText.h"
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

#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace Tavrel::Lumora;
using LumoraTest::RecordingSettingsManager;
using State = CaptureSettingsCatalog::StoredState;
using Bytes = std::vector<unsigned char>;
using Store = std::function<void(Tavrel::App::ISettingsManager&)>;
using CatalogCall = std::function<void(CaptureSettingsCatalog&)>;

namespace {

/// A controller over another one that notes which stores it was asked for.
class AskedStores : public ICaptureSettingsController
{
public:
    explicit AskedStores(ICaptureSettingsController& stores) : stores(stores) {}

    std::shared_ptr<CaptureAudioSettings> GetAudioSettings() const override
    {
        asked << "audio";
        return stores.GetAudioSettings();
    }
    std::shared_ptr<CaptureCursorSettings> GetCursorSettings() const override
    {
        asked << "cursor";
        return stores.GetCursorSettings();
    }
    std::shared_ptr<CaptureGeneralSettings> GetGeneralSettings() const override
    {
        asked << "general";
        return stores.GetGeneralSettings();
    }
    std::shared_ptr<CaptureKeyboardSettings> GetKeyboardSettings() const override
    {
        asked << "keyboard";
        return stores.GetKeyboardSettings();
    }
    std::shared_ptr<CaptureVideoSettings> GetVideoSettings() const override
    {
        asked << "video";
        return stores.GetVideoSettings();
    }
    std::shared_ptr<CaptureWebCameraSettings> GetWebCameraSettings() const override
    {
        asked << "web_camera";
        return stores.GetWebCameraSettings();
    }
    std::shared_ptr<CapturePresetManager> GetCapturePresetManager() const override
    {
        asked << "presets";
        return stores.GetCapturePresetManager();
    }
    CaptureSettings CreateCaptureSettings() const override
    {
        return stores.CreateCaptureSettings();
    }
    void SyncFrom(const CaptureSettings& settings) override { stores.SyncFrom(settings); }

    mutable QStringList asked;

private:
    ICaptureSettingsController& stores;
};

}  // namespace

Q_DECLARE_METATYPE(CatalogCall)

Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(State)

class tst_CaptureSettingsCatalog : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;
    std::unique_ptr<CaptureSettingsController> controller;
    std::unique_ptr<CaptureSettingsCatalog> catalog;
    bool permission = true;
    int permissionRequests = 0;

    void makeCatalog()
    {
        catalog.reset();
        controller = std::make_unique<CaptureSettingsController>(
            std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
            std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
            std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
            std::make_shared<CapturePresetManager>());
        catalog = std::make_unique<CaptureSettingsCatalog>(*controller);
        manager->clear();
    }

    static void expectInvalidArgument(const std::function<void()>& call,
                                      const QStringList& mentions)
    {
        try {
            call();
            QFAIL("no std::invalid_argument");
        } catch (const std::invalid_argument& error) {
            const QString message = QString::fromUtf8(error.what());
            for (const QString& mention : mentions) {
                QVERIFY2(message.contains(mention), qPrintable(message + " lacks " + mention));
            }
        }
    }

private slots:
    void init()
    {
        permission = true;
        permissionRequests = 0;
        CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [this] { return permission; };
        utilities.requestAccessibilityEventsAccess = [this](AccessibilityType) {
            ++permissionRequests;
        };
        utilities.isWinVistaOrNewer = [] { return false; };
        utilities.isWin8OrNewer = [] { return false; };
        SetCaptureUtilities(utilities);
        manager = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
        makeCatalog();
    }

    void cleanup()
    {
        catalog.reset();
        controller.reset();
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
        SetCaptureUtilities({});
    }

    void declarations_nameTheEnumeratorsAndStores()
    {
        QCOMPARE(CaptureSettingsCatalog::StoreNames(),
                 (std::vector<std::string>{"audio", "cursor", "general", "keyboard", "video",
                                           "web_camera"}));
        const SettingDeclaration codec = CaptureSettingsCatalog::Declaration("video_codec_id");
        QCOMPARE(codec.AcceptedText(), QString("one of H264 (0), MJPEG (1)"));
        const SettingDeclaration quality = CaptureSettingsCatalog::Declaration("audio_quality_id");
        QCOMPARE(SettingValueToText(quality, quality.Default()), QString("44_STEREO_16BIT"));
        QCOMPARE(CaptureSettingsCatalog::Declaration("use_directX_for_capturing").CarriedOverInto(),
                 std::string("video_capture_method"));
        for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
            for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
                QVERIFY2(!enumerator.name.isEmpty(), declaration.Key().c_str());
            }
        }
        expectInvalidArgument([] { CaptureSettingsCatalog::Declaration("no_such_key"); },
                              {"no_such_key"});
    }

    // A store is asked for when a call first needs it, once; what is stored
    // is read without any store.
    void calls_askOnlyForTheStoreOfTheirKey_data()
    {
        QTest::addColumn<CatalogCall>("call");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("get") << CatalogCall([](CaptureSettingsCatalog& c) { c.Get("frame_rate"); })
                             << QStringList{"video"};
        QTest::newRow("set twice") << CatalogCall([](CaptureSettingsCatalog& c) {
            c.Set("show_cursor", false);
            c.Set("highlight_cursor", true);
        }) << QStringList{"cursor"};
        QTest::newRow("reset with an older key")
            << CatalogCall([](CaptureSettingsCatalog& c) { c.Reset("video_capture_method"); })
            << QStringList{"video"};
        QTest::newRow("keys of two stores") << CatalogCall([](CaptureSettingsCatalog& c) {
            c.Get("web_camera_enabled");
            c.Get("system_audio_enabled");
            c.Get("web_camera_position");
        }) << QStringList{"web_camera", "audio"};
        QTest::newRow("what is stored") << CatalogCall([](CaptureSettingsCatalog& c) {
            c.GetStoredState("frame_rate");
            c.GetStoredValue("show_cursor");
            c.DescribeStoredProblem("audio_quality_id");
        }) << QStringList{};
    }

    void calls_askOnlyForTheStoreOfTheirKey()
    {
        QFETCH(CatalogCall, call);
        QFETCH(QStringList, asked);
        AskedStores stores(*controller);
        {
            CaptureSettingsCatalog lazy(stores);
            QVERIFY(stores.asked.isEmpty());
            call(lazy);
        }
        QCOMPARE(stores.asked, asked);
    }

    void knownKeys_areDeclaredOrThePresetManagers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("known");
        QTest::newRow("store key") << "capture/stream_write_mode" << true;
        QTest::newRow("carried-over key") << "record_keystrokes" << true;
        QTest::newRow("preset list") << "image_capture_presets" << true;
        QTest::newRow("scroll position") << "image_capture_presets_scroll_position" << true;
        QTest::newRow("unknown") << "capture/stream_mode" << false;
    }

    void knownKeys_areDeclaredOrThePresetManagers()
    {
        QFETCH(QString, key);
        QFETCH(bool, known);
        QCOMPARE(CaptureSettingsCatalog::IsKnownKey(key.toStdString()), known);
    }

    void textForms_readAndPrint_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("bool") << "show_cursor"
                              << "false"
                              << "false";
        QTest::newRow("enumeration by name") << "video_codec_id"
                                             << "MJPEG"
                                             << "MJPEG";
        QTest::newRow("bool as yes") << "show_cursor"
                                     << "Yes"
                                     << "true";
        QTest::newRow("bool as OFF") << "show_cursor"
                                     << "OFF"
                                     << "false";
        QTest::newRow("bool as 1") << "show_cursor"
                                   << "1"
                                   << "true";
        QTest::newRow("bool as 0") << "show_cursor"
                                   << "0"
                                   << "false";
        QTest::newRow("enumeration name in lower case") << "video_codec_id"
                                                        << "h264"
                                                        << "H264";
        QTest::newRow("enumeration name in mixed case") << "web_camera_position"
                                                        << "Top_Left"
                                                        << "TOP_LEFT";
        QTest::newRow("enumeration by number") << "frame_size_id"
                                               << "2"
                                               << "QUARTER";
        QTest::newRow("quality by name") << "audio_quality_id"
                                         << "96_STEREO_16BIT"
                                         << "96_STEREO_16BIT";
        QTest::newRow("open number") << "user_capture_device_type"
                                     << "-7"
                                     << "-7";
        QTest::newRow("number with blanks beyond ASCII and U+2212") << "user_capture_device_type"
                                                                    << "\u00a0\u22127\u2000"
                                                                    << "-7";
        QTest::newRow("double") << "frame_rate"
                                << "29.97"
                                << "29.97";
        QTest::newRow("string") << "web_camera_device_uid"
                                << "cam \u00e9"
                                << "cam \u00e9";
        QTest::newRow("string list") << "audio_device_uids"
                                     << "[\"mic\", \"line\"]"
                                     << "[\"mic\",\"line\"]";
        QTest::newRow("empty string list") << "custom_click_down_sound_list"
                                           << "[]"
                                           << "[]";
        QTest::newRow("colour") << "highlight_cursor_color"
                                << "#c89abdde"
                                << "#C89ABDDE";
        QTest::newRow("opaque colour") << "highlight_clicks_color_left"
                                       << "#112233"
                                       << "#FF112233";
        QTest::newRow("rect") << "user_capture_selected_area"
                              << "-10,20,640,480"
                              << "-10,20,640,480";
        QTest::newRow("rect list") << "last_desktop_screens"
                                   << "0,0,1920,1080;1920,0,1280,1024"
                                   << "0,0,1920,1080;1920,0,1280,1024";
        QTest::newRow("no rects") << "last_desktop_screens"
                                  << ""
                                  << "";
        QTest::newRow("size") << "web_camera_output_frame_size"
                              << "320x240"
                              << "320x240";
    }

    void textForms_readAndPrint()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, printed);
        const SettingDeclaration declaration =
            CaptureSettingsCatalog::Declaration(key.toStdString());
        const QVariant value = SettingValueFromText(declaration, text);
        QCOMPARE(SettingValueToText(declaration, value), printed);
        QVERIFY(declaration.SameValue(SettingValueFromText(declaration, printed), value));
    }

    void textForms_refuseWhatTheSettingDoesNotAccept_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("bool") << "show_cursor"
                              << "maybe"
                              << "true or false";
        QTest::newRow("unknown name") << "video_codec_id"
                                      << "H265"
                                      << "H264 (0), MJPEG (1)";
        QTest::newRow("number outside") << "frame_size_id"
                                        << "4"
                                        << "QUARTER (2)";
        QTest::newRow("name of another enumeration") << "web_camera_position"
                                                     << "HALF"
                                                     << "TOP_LEFT (3)";
        QTest::newRow("not a number") << "highlight_cursor_size"
                                      << "big"
                                      << ">= 1";
        QTest::newRow("below range") << "highlight_cursor_size"
                                     << "0"
                                     << ">= 1";
        QTest::newRow("zero frame rate") << "frame_rate"
                                         << "0"
                                         << "> 0";
        QTest::newRow("nan frame rate") << "frame_rate"
                                        << "nan"
                                        << "> 0";
        QTest::newRow("negative volume") << "volume_sound_click"
                                         << "-5"
                                         << ">= 0";
        QTest::newRow("int overflow") << "capture/stream_write_mode"
                                      << "2147483648"
                                      << "2147483647";
        QTest::newRow("short colour") << "highlight_cursor_color"
                                      << "#123"
                                      << "#AARRGGBB";
        QTest::newRow("three numbers") << "user_capture_selected_area"
                                       << "1,2,3"
                                       << "x,y,width";
        QTest::newRow("bad rect in list") << "last_desktop_screens"
                                          << "0,0,1,1;x"
                                          << "';'";
        QTest::newRow("half a size") << "web_camera_output_frame_size"
                                     << "320x"
                                     << "WIDTHxHEIGHT";
        QTest::newRow("list of numbers") << "audio_device_uids"
                                         << "[1]"
                                         << "JSON array";
    }

    void textForms_refuseWhatTheSettingDoesNotAccept()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, accepted);
        const SettingDeclaration declaration =
            CaptureSettingsCatalog::Declaration(key.toStdString());
        expectInvalidArgument([&] { SettingValueFromText(declaration, text); },
                              {'"' + key + '"', '"' + text + '"', accepted});
    }

    void set_goesThroughTheStoresSetterWithItsSignal()
    {
        QSignalSpy changed(controller->GetCursorSettings().get(),
                           &CaptureCursorSettings::CursorEnabledChanged);
        catalog->Set("show_cursor", false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(manager->writtenKeys(), QStringList{"show_cursor"});
        QCOMPARE(catalog->Get("show_cursor"), QVariant(false));
        QCOMPARE(catalog->GetStoredState("show_cursor"), State::CHANGED);

        catalog->Set("show_cursor", false);
        QCOMPARE(changed.count(), 1);
    }

    void set_refusesAValueOfAnotherTypeOrOutsideTheRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("text for a bool") << "show_cursor" << QVariant("true") << "true or false";
        QTest::newRow("double for an int") << "volume_sound_click" << QVariant(5.0) << ">= 0";
        QTest::newRow("number outside the enumeration")
            << "web_camera_position" << QVariant(9) << "BOTTOM_RIGHT (1)";
        QTest::newRow("below the range") << "web_camera_result_pip_size" << QVariant(0) << ">= 1";
        QTest::newRow("int for a rect list") << "last_desktop_screens" << QVariant(1) << "x,y";
    }

    void set_refusesAValueOfAnotherTypeOrOutsideTheRange()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, accepted);
        expectInvalidArgument([&] { catalog->Set(key.toStdString(), value); },
                              {'"' + key + '"', accepted});
        QCOMPARE(manager->writtenKeys(), QStringList());
    }

    void set_keystrokeModeWithoutPermission_isRefusedAndStoresNothing()
    {
        permission = false;
        QSignalSpy changed(controller->GetKeyboardSettings().get(),
                           &CaptureKeyboardSettings::TypeRecordKeystrokesChanged);
        try {
            catalog->Set("type_record_keystrokes", 2);
            QFAIL("no SettingRefusedError");
        } catch (const SettingRefusedError& error) {
            QCOMPARE(error.Key(), std::string("type_record_keystrokes"));
            QVERIFY(QString::fromStdString(error.Reason()).contains("permission"));
            QVERIFY(QString::fromUtf8(error.what()).contains("type_record_keystrokes"));
        }
        QCOMPARE(permissionRequests, 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(manager->writtenKeys(), QStringList());

        // Turning recording off needs no permission.
        manager->SetInt("type_record_keystrokes", 1);
        catalog->Set("type_record_keystrokes", 0);
        QCOMPARE(catalog->GetStoredState("type_record_keystrokes"), State::DEFAULT);

        permission = true;
        catalog->Set("type_record_keystrokes", 2);
        QCOMPARE(catalog->Get("type_record_keystrokes"), QVariant(2));
    }

    void carriedOverKeys_readAsStored_areNeverSet_andAreResetWithTheirNewerKey()
    {
        manager->SetBool("use_directX_for_capturing", true);
        QCOMPARE(catalog->Get("use_directX_for_capturing"), QVariant(true));
        QVERIFY_EXCEPTION_THROWN(catalog->Set("use_directX_for_capturing", false),
                                 SettingRefusedError);

        manager->SetInt("video_capture_method", 2);
        QVERIFY(catalog->Reset("video_capture_method"));
        QCOMPARE(manager->GetBool("use_directX_for_capturing", true), false);
        QCOMPARE(catalog->Get("video_capture_method"), QVariant(0));
    }

    void set_afterAnOlderKeyIsStored_keepsTheValueSet()
    {
        manager->SetBool("record_keystrokes", true);
        catalog->Set("type_record_keystrokes", 2);
        QCOMPARE(catalog->Get("type_record_keystrokes"), QVariant(2));
        QCOMPARE(manager->GetBool("record_keystrokes", true), false);
    }

    void reset_writesTheDefaultOverWhatCannotBeRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Store>("store");
        QTest::newRow("colour bytes of no model") << "highlight_cursor_color" << Store([](auto& m) {
            m.SetBytes("highlight_cursor_color", Bytes{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        });
        QTest::newRow("truncated rect") << "user_capture_selected_area" << Store([](auto& m) {
            m.SetBytes("user_capture_selected_area", Bytes{0, 0, 1});
        });
        QTest::newRow("int under a bool key")
            << "show_cursor" << Store([](auto& m) { m.SetInt("show_cursor", 0); });
        QTest::newRow("number outside the enumeration")
            << "video_codec_id" << Store([](auto& m) { m.SetInt("video_codec_id", 7); });
        QTest::newRow("changed value")
            << "frame_rate" << Store([](auto& m) { m.SetDouble("frame_rate", 12.0); });
    }

    void reset_writesTheDefaultOverWhatCannotBeRead()
    {
        QFETCH(QString, key);
        QFETCH(Store, store);
        store(*manager);
        QVERIFY(catalog->GetStoredState(key.toStdString()) != State::DEFAULT);

        QVERIFY(catalog->Reset(key.toStdString()));

        QCOMPARE(catalog->GetStoredState(key.toStdString()), State::DEFAULT);
        const SettingDeclaration declaration =
            CaptureSettingsCatalog::Declaration(key.toStdString());
        QVERIFY(declaration.SameValue(catalog->Get(key.toStdString()), declaration.Default()));
    }

    void reset_ofAnAbsentKey_writesNothing()
    {
        QVERIFY(!catalog->Reset("volume_sound_click"));
        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(catalog->GetStoredState("volume_sound_click"), State::ABSENT);
    }

    void reset_emitsTheStoresSignal()
    {
        manager->SetBool("web_camera_enabled", true);
        QSignalSpy changed(controller->GetWebCameraSettings().get(),
                           &CaptureWebCameraSettings::WebCameraStateChanged);
        catalog->Reset("web_camera_enabled");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0), QVariant(false));
    }

    void storedState_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Store>("store");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("problem");

        QTest::newRow("absent") << "frame_rate" << Store([](auto&) {}) << State::ABSENT << "";
        QTest::newRow("default") << "frame_rate"
                                 << Store([](auto& m) { m.SetDouble("frame_rate", 30.0); })
                                 << State::DEFAULT << "";
        QTest::newRow("changed") << "frame_rate"
                                 << Store([](auto& m) { m.SetDouble("frame_rate", 24.0); })
                                 << State::CHANGED << "";
        // What the stores keep and Set refuses is no problem of the file.
        QTest::newRow("out of range")
            << "frame_rate" << Store([](auto& m) { m.SetDouble("frame_rate", -1.0); })
            << State::NOT_SETTABLE << "";
        QTest::newRow("not finite")
            << "frame_rate" << Store([](auto& m) { m.SetDouble("frame_rate", qInf()); })
            << State::NOT_SETTABLE << "";
        QTest::newRow("below the minimum") << "highlight_cursor_size" << Store([](auto& m) {
            m.SetInt("highlight_cursor_size", 0);
        }) << State::NOT_SETTABLE << "";
        QTest::newRow("enumerator set does not offer")
            << "video_codec_id" << Store([](auto& m) { m.SetInt("video_codec_id", -1); })
            << State::NOT_SETTABLE << "";
        QTest::newRow("text under a double key")
            << "frame_rate" << Store([](auto& m) { m.SetString("frame_rate", "fast"); })
            << State::WRONG_TYPE << "another type";
        QTest::newRow("enumeration number outside")
            << "frame_size_id" << Store([](auto& m) { m.SetInt("frame_size_id", 3); })
            << State::NOT_ACCEPTED << "QUARTER (2)";
        QTest::newRow("open number") << "user_capture_device_type" << Store([](auto& m) {
            m.SetInt("user_capture_device_type", 12);
        }) << State::CHANGED << "";
        QTest::newRow("size with a byte too many")
            << "web_camera_output_frame_size" << Store([](auto& m) {
                   m.SetBytes("web_camera_output_frame_size", Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0});
               })
            << State::UNDECODABLE << "a size WIDTHxHEIGHT";
        QTest::newRow("null string stored") << "custom_click_down_sound" << Store([](auto& m) {
            m.SetBytes("custom_click_down_sound", Bytes{0xff, 0xff, 0xff, 0xff});
        }) << State::DEFAULT << "";
        QTest::newRow("keystroke mode stored while withheld")
            << "type_record_keystrokes"
            << Store([](auto& m) { m.SetInt("type_record_keystrokes", 2); }) << State::CHANGED
            << "";
    }

    void storedState()
    {
        QFETCH(QString, key);
        QFETCH(Store, store);
        QFETCH(State, state);
        QFETCH(QString, problem);
        permission = false;
        store(*manager);
        manager->clear();

        QCOMPARE(catalog->GetStoredState(key.toStdString()), state);
        const QString description = catalog->DescribeStoredProblem(key.toStdString());
        QCOMPARE(description.isEmpty(), problem.isEmpty());
        QVERIFY2(description.contains(problem), qPrintable(description));
        QCOMPARE(manager->writtenKeys(), QStringList());
    }

    void storedState_entryQuery_tellsUnparseableEntriesFromAbsentOnes()
    {
        QCOMPARE(catalog->GetStoredState("show_cursor"), State::ABSENT);
        catalog->SetEntryQuery([](const std::string& key) { return key == "show_cursor"; });
        QCOMPARE(catalog->GetStoredState("show_cursor"), State::UNDECODABLE);
        QCOMPARE(catalog->GetStoredState("highlight_cursor"), State::ABSENT);
    }
};

QTEST_MAIN(tst_CaptureSettingsCatalog)
#include "tst_CaptureSettingsCatalog.moc"
