// The declared settings tables of the six stores: that they say what the
// stores do (keys, defaults, published constants, the rows' getters and
// setters reach the store's own key), and that the direct stored-form
// functions read and write exactly the stores' bytes.

#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"
#include "stores/StoreSetting.h"
#include "stores/StoredSetting.h"

#include "RecordingSettingsManager.h"

#include <QtTest>

#include <functional>
#include <set>

using namespace Tavrel::Lumora;
using LumoraTest::RecordingSettingsManager;
using Type = SettingDeclaration::Type;
using Bytes = std::vector<unsigned char>;

namespace {

/// One row of any store's table, with the store it works on made for the
/// call.
struct AnyRow
{
    SettingDeclaration declaration;
    // When false, get and set stay empty and calling either would throw std::bad_function_call, so
    // a test looks here first.
    bool hasAccessors = false;
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
};

// Holds the six stores together because the closures in AnyRow keep references to these members: a
// Stores object must outlive the rows made from it.
struct Stores
{
    CaptureAudioSettings audio;
    CaptureCursorSettings cursor;
    CaptureGeneralSettings general;
    CaptureKeyboardSettings keyboard;
    CaptureVideoSettings video;
    CaptureWebCameraSettings webCamera;
};

// Hides the store's type behind closures, so that one loop can go over the rows of six different
// stores. The order of the store's table is kept, and the key lists compared below rely on it.
template <class Store>
void appendRows(std::vector<AnyRow>& rows, Store& store)
{
    for (const StoreSetting<Store>& row : StoreSettingTable<Store>()) {
        AnyRow any;
        any.declaration = row.Declaration();
        any.hasAccessors = row.HasAccessors();
        if (row.HasAccessors()) {
            // The row is captured by copy, as the loop's reference ends with the table being
            // walked; the store is captured by reference, so get and set work on the caller's
            // object.
            any.get = [row, &store] { return row.Get(store); };
            any.set = [row, &store](const QVariant& value) { row.Set(store, value); };
        }
        rows.push_back(std::move(any));
    }
}

std::vector<AnyRow> allRows(Stores& stores)
{
    std::vector<AnyRow> rows;
    appendRows(rows, stores.audio);
    appendRows(rows, stores.cursor);
    appendRows(rows, stores.general);
    appendRows(rows, stores.keyboard);
    appendRows(rows, stores.video);
    appendRows(rows, stores.webCamera);
    return rows;
}

/// A value of the declaration's type that is not its default and that the
/// declaration accepts.
QVariant otherValue(const SettingDeclaration& declaration)
{
    // The switch has no default label, which lets a compiler warn when Type gains a value that is
    // not handled here; such a value would end at the invalid QVariant after the switch.
    switch (declaration.GetType()) {
        case Type::BOOL:
            return !declaration.Default().toBool();
        case Type::INT:
            return declaration.Default().toInt() + 7;
        case Type::DOUBLE:
            return declaration.Default().toDouble() + 2.5;
        case Type::ENUMERATION:
            // The first enumerator with another number is taken: with numbers 0, 1, 2 and default
            // 0 that is 1. If there is none, the invalid QVariant after the loop is returned.
            for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
                if (enumerator.number != declaration.Default().toInt()) {
                    return enumerator.number;
                }
            }
            return QVariant();
        case Type::STRING:
            // The last letter lies outside ASCII: one UTF-16 unit, but two bytes in UTF-8, so a
            // mix-up of encodings changes the text.
            return QStringLiteral("capture \u00e9");
        case Type::STRING_LIST:
            return QStringList{QStringLiteral("b"), QStringLiteral("a")};
        case Type::COLOR:
            return QColor(1, 2, 3, 4);
        case Type::RECT:
            return QRect(10, 20, 640, 480);
        case Type::RECT_LIST:
            return QVariantList{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        case Type::SIZE:
            return QSize(320, 240);
    }
    return QVariant();
}

}  // namespace

// Lets the function type travel in a QVariant, which the "store" column of the data table needs
// for addColumn and QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::function<void(Tavrel::App::ISettingsManager&)>)

class tst_StoreSettingTables : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;

    // Replaces the platform answers as one set: permission and Vista follow the arguments, while
    // Windows 8 is always denied. Some tests call it again halfway to change the answers that init
    // gave.
    static void grantPermissionOnOldWindows(bool granted, bool vista)
    {
        CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [granted] { return granted; };
        utilities.requestAccessibilityEventsAccess = [](AccessibilityType) {};
        utilities.isWinVistaOrNewer = [vista] { return vista; };
        utilities.isWin8OrNewer = [] { return false; };
        SetCaptureUtilities(utilities);
    }

private slots:
    // QtTest runs this before each test function and each data row, so every one of them starts
    // with a new manager, with permission granted and no Vista. If the QVERIFY fails, the test
    // function is not run.
    void init()
    {
        grantPermissionOnOldWindows(true, false);
        manager = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
    }

    void cleanup()
    {
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
        SetCaptureUtilities({});
    }

    void everyKeyIsDeclaredOnce_underItsStore()
    {
        Stores stores;
        std::set<std::string> keys;
        QMap<QString, QStringList> keysByStore;
        for (const AnyRow& row : allRows(stores)) {
            // insert reports false for a key already seen, in this store or in another, and the
            // message then names the key.
            QVERIFY2(keys.insert(row.declaration.Key()).second, row.declaration.Key().c_str());
            QVERIFY2(!row.declaration.Meaning().isEmpty(), row.declaration.Key().c_str());
            keysByStore[QString::fromStdString(row.declaration.Store())].append(
                QString::fromStdString(row.declaration.Key()));
        }
        QCOMPARE(keysByStore.keys(),
                 (QStringList{"audio", "cursor", "general", "keyboard", "video", "web_camera"}));
        QCOMPARE(keysByStore.value("audio"),
                 (QStringList{"audio_quality_id", "audio_device_uids", "system_audio_enabled",
                              "audio_device_enabled"}));
        QCOMPARE(keysByStore.value("general"), QStringList{"capture/stream_write_mode"});
        QCOMPARE(keysByStore.value("keyboard"),
                 (QStringList{"record_keystrokes", "type_record_keystrokes"}));
        // For these three only the number of rows is fixed. With the lists above that makes 4 + 1
        // + 2 + 11 + 11 + 6 = 35 rows, so a row added to a table has to be counted here as well.
        QCOMPARE(keysByStore.value("cursor").size(), 11);
        QCOMPARE(keysByStore.value("video").size(), 11);
        QCOMPARE(keysByStore.value("web_camera").size(), 6);
    }

    void publishedConstants_areTheTablesRows()
    {
        // Rows are taken by position, so a row put in front of these shifts them and fails the
        // comparison. Enumeration defaults are cast to int because the declaration is expected to
        // hold the plain number.
        const auto audio = StoreSettingTable<CaptureAudioSettings>();
        QCOMPARE(audio.at(0).Declaration().Key(), CaptureAudioSettings::keyAudioQuality);
        QCOMPARE(audio.at(0).Declaration().Default(),
                 QVariant(static_cast<int>(CaptureAudioSettings::defaultAudioQuality)));

        const auto video = StoreSettingTable<CaptureVideoSettings>();
        QCOMPARE(video.at(0).Declaration().Key(), CaptureVideoSettings::keyVideoCodecId);
        QCOMPARE(video.at(0).Declaration().Default(),
                 QVariant(static_cast<int>(CaptureVideoSettings::defaultVideoCodecId)));
        QCOMPARE(video.at(1).Declaration().Key(), CaptureVideoSettings::keyFrameRate);
        QCOMPARE(video.at(1).Declaration().Default(),
                 QVariant(CaptureVideoSettings::defaultFrameRate));
        QCOMPARE(video.at(2).Declaration().Key(), CaptureVideoSettings::keyFrameSize);
        QCOMPARE(video.at(2).Declaration().Default(),
                 QVariant(static_cast<int>(CaptureVideoSettings::defaultFrameSize)));
    }

    void overEmptyManager_gettersGiveTheDeclaredDefaultAndNothingIsWritten()
    {
        Stores stores;
        for (const AnyRow& row : allRows(stores)) {
            const SettingDeclaration& d = row.declaration;
            QVERIFY2(d.Accepts(d.Default()), d.Key().c_str());
            QVERIFY2(d.SameValue(ReadStoredSetting(*manager, d), d.Default()), d.Key().c_str());
            if (row.hasAccessors) {
                QVERIFY2(d.SameValue(row.get(), d.Default()), d.Key().c_str());
            }
        }
        // Checked after the whole walk: making the stores and reading each setting must leave no
        // key behind.
        QCOMPARE(manager->writtenKeys(), QStringList());
    }

    // Each row's setter writes exactly its own key, the getter reads the
    // value back, and writing the same value directly gives the same stored
    // value: the table and the store agree on key, type and stored form.
    void rowSetter_writesItsOwnKey_inTheFormWriteStoredSettingWrites()
    {
        Stores stores;
        for (const AnyRow& row : allRows(stores)) {
            const SettingDeclaration& d = row.declaration;
            if (!row.hasAccessors) {
                continue;
            }
            const QVariant value = otherValue(d);
            QVERIFY2(d.Accepts(value), d.Key().c_str());
            // Cleared for each row, so that writtenKeys below lists what this one setter wrote;
            // otherwise the keys of earlier rows would pile up.
            manager->clear();
            row.set(value);
            QCOMPARE(manager->writtenKeys(), QStringList{QString::fromStdString(d.Key())});
            QVERIFY2(d.SameValue(row.get(), value), d.Key().c_str());
            QVERIFY2(d.SameValue(ReadDecodableStoredSetting(*manager, d), value), d.Key().c_str());

            // Read both as bytes and as text, since the rows differ in stored kind. The fallbacks
            // {9} and "?" are repeated after the direct write, so both sides are compared under
            // the same conditions.
            const Bytes viaStore = manager->GetBytes(d.Key(), Bytes{9});
            const std::string textViaStore = manager->GetString(d.Key(), "?");
            WriteStoredSetting(*manager, d, value);
            QCOMPARE(manager->GetBytes(d.Key(), Bytes{9}), viaStore);
            QCOMPARE(manager->GetString(d.Key(), "?"), textViaStore);
            QVERIFY2(d.SameValue(ReadStoredSetting(*manager, d), value), d.Key().c_str());
        }
    }

    void olderKeys_areCarriedOverIntoTheirNewerKey_andHaveNoAccessors()
    {
        Stores stores;
        QMap<QString, QString> carried;
        for (const AnyRow& row : allRows(stores)) {
            if (row.declaration.IsCarriedOver()) {
                // Together with the else branch this ties two facts: a row lacks accessors exactly
                // when it is carried over.
                QVERIFY(!row.hasAccessors);
                carried.insert(QString::fromStdString(row.declaration.Key()),
                               QString::fromStdString(row.declaration.CarriedOverInto()));
            } else {
                QVERIFY2(row.hasAccessors, row.declaration.Key().c_str());
            }
        }
        QCOMPARE(carried.value("use_directX_for_capturing"), QString("video_capture_method"));
        QCOMPARE(carried.value("record_keystrokes"), QString("type_record_keystrokes"));
        // QMap::value gives an empty string for an absent key, so the two lines above prove that
        // both keys are there, and the size rules out a third.
        QCOMPARE(carried.size(), 2);
    }

    void desktopCompositionDefault_followsTheWindowsVersionAtDeclaration()
    {
        grantPermissionOnOldWindows(true, true);
        // The table keeps the default worked out during this call: vista still says true after the
        // second grantPermissionOnOldWindows, while other says false. A table cached between calls
        // would give both the same default.
        const auto vista = StoreSettingTable<CaptureVideoSettings>();
        grantPermissionOnOldWindows(true, false);
        const auto other = StoreSettingTable<CaptureVideoSettings>();
        QCOMPARE(vista.at(3).Declaration().Key(), std::string("desktop_composition_need_disabled"));
        QCOMPARE(vista.at(3).Declaration().Default(), QVariant(true));
        QCOMPARE(other.at(3).Declaration().Default(), QVariant(false));
    }

    void keystrokeModeRow_tellsWhyTheStoreWouldRefuse()
    {
        const auto keyboard = StoreSettingTable<CaptureKeyboardSettings>();
        const StoreSetting<CaptureKeyboardSettings>& mode = keyboard.at(1);
        // An empty reason means the value is accepted. Permission is still granted here, by init;
        // once it is withdrawn, 0 is accepted as before, but 2 is refused with a text that
        // mentions the permission.
        QVERIFY(mode.WhyRefused(1).isEmpty());
        grantPermissionOnOldWindows(false, false);
        QVERIFY(mode.WhyRefused(0).isEmpty());
        QVERIFY(mode.WhyRefused(2).contains("permission"));
    }

    void readDecodable_tellsStoredValuesFromDamage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::function<void(Tavrel::App::ISettingsManager&)>>("store");
        // holdsKind and decoded are separate answers: damaged bytes are still of the right kind,
        // so true goes with an invalid QVariant, whereas a value of another kind gives false.
        QTest::addColumn<bool>("holdsKind");
        QTest::addColumn<QVariant>("decoded");

        using Store = std::function<void(Tavrel::App::ISettingsManager&)>;
        QTest::newRow("absent") << "show_cursor" << Store([](auto&) {}) << false << QVariant();
        QTest::newRow("bool") << "show_cursor"
                              << Store([](auto& m) { m.SetBool("show_cursor", false); }) << true
                              << QVariant(false);
        QTest::newRow("int under a bool key")
            << "show_cursor" << Store([](auto& m) { m.SetInt("show_cursor", 1); }) << false
            << QVariant();
        QTest::newRow("number outside the enumeration still decodes")
            << "video_codec_id" << Store([](auto& m) { m.SetInt("video_codec_id", 42); }) << true
            << QVariant(42);
        // Four big-endian 32-bit numbers: left 1, top 2, right 3, bottom 4. The last two are a
        // corner, not a size, so the rectangle is 3 wide and 3 high.
        QTest::newRow("rect") << "user_capture_selected_area" << Store([](auto& m) {
            m.SetBytes("user_capture_selected_area",
                       {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4});
        }) << true << QVariant(QRect(QPoint(1, 2), QPoint(3, 4)));
        QTest::newRow("truncated rect") << "user_capture_selected_area" << Store([](auto& m) {
            m.SetBytes("user_capture_selected_area", {0, 0, 0, 1, 0, 0});
        }) << true << QVariant();
        QTest::newRow("rect with trailing bytes")
            << "user_capture_selected_area" << Store([](auto& m) {
                   m.SetBytes("user_capture_selected_area",
                              {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 7});
               })
            << true << QVariant();
        QTest::newRow("colour of a model QColor does not have")
            << "highlight_cursor_color" << Store([](auto& m) {
                   // Eleven bytes, the full length of a stored colour, so the model number 9 is
                   // what makes it undecodable.
                   m.SetBytes("highlight_cursor_color", {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
               })
            << true << QVariant();
        QTest::newRow("string list whose count runs past the data")
            << "audio_device_uids" << Store([](auto& m) {
                   m.SetBytes("audio_device_uids", {0, 0, 0, 5});
               })
            << true << QVariant();
        QTest::newRow("text under a bytes key") << "audio_device_uids" << Store([](auto& m) {
            m.SetString("audio_device_uids", "mic");
        }) << false << QVariant();
    }

    void readDecodable_tellsStoredValuesFromDamage()
    {
        QFETCH(QString, key);
        QFETCH(std::function<void(Tavrel::App::ISettingsManager&)>, store);
        QFETCH(bool, holdsKind);
        QFETCH(QVariant, decoded);

        Stores stores;
        // Replaced once the key is found. If no row has the key, the comparison after the loop
        // catches it before anything is stored.
        SettingDeclaration declaration;
        for (const AnyRow& row : allRows(stores)) {
            if (row.declaration.Key() == key.toStdString()) {
                declaration = row.declaration;
            }
        }
        QCOMPARE(declaration.Key(), key.toStdString());
        store(*manager);

        QCOMPARE(HoldsStoredKind(*manager, declaration), holdsKind);
        const QVariant value = ReadDecodableStoredSetting(*manager, declaration);
        QCOMPARE(value.isValid(), decoded.isValid());
        if (decoded.isValid()) {
            QVERIFY(declaration.SameValue(value, decoded));
        }
    }

    void writeStoredSetting_refusesAValueOfAnotherType()
    {
        const auto cursor = StoreSettingTable<CaptureCursorSettings>();
        QVERIFY_EXCEPTION_THROWN(
            WriteStoredSetting(*manager, cursor.at(0).Declaration(), QVariant(QStringLiteral("x"))),
            std::invalid_argument);
        // The exception has to come before the write: a refused value leaves no key behind.
        QCOMPARE(manager->writtenKeys(), QStringList());
    }
};

QTEST_MAIN(tst_StoreSettingTables)
#include "tst_StoreSettingTables.moc"
