/*
 * Tests the keystroke store, whose mode depends on a stored number, an older on/off switch and the
 * system's permission to watch input. init() installs fake permission callbacks that answer from
 * grantedAnswers and log requests, then builds the store and a spy on its change signal. The tests
 * alter the stored values or the answers afterwards and check what the getter returns, what is
 * written and whether permission was asked for.
 */
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "stores/CaptureKeyboardSettings.h"

#include "RecordingSettingsManager.h"

#include <QtTest>

using namespace Tavrel::Lumora;
using Mode = TypeRecordKeystrokes;
using LumoraTest::RecordingSettingsManager;

class tst_CaptureKeyboardSettings : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;
    std::unique_ptr<CaptureKeyboardSettings> store;
    std::unique_ptr<QSignalSpy> changed;
    // The answers the store gets from the permission checks, in order; once
    // used up, the last one repeats.
    QList<bool> grantedAnswers;
    int permissionChecks = 0;
    QList<AccessibilityType> requests;

    // A single answer holds for any number of checks, because the last entry repeats.
    void setGranted(bool granted) { grantedAnswers = {granted}; }

private slots:
    // QSignalSpy can record the signal's argument only if its type is known to the meta-type
    // system.
    void initTestCase() { qRegisterMetaType<TypeRecordKeystrokes>(); }

    void init()
    {
        manager = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
        grantedAnswers = {true};
        permissionChecks = 0;
        requests.clear();
        CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [this] {
            // With the answers true, false, three checks use the indexes 0, 1 and 1. The list must
            // not be empty, or the index would be -1.
            const int index = qMin(permissionChecks++, grantedAnswers.size() - 1);
            return grantedAnswers.at(index);
        };
        utilities.requestAccessibilityEventsAccess = [this](AccessibilityType type) {
            requests.append(type);
        };
        SetCaptureUtilities(utilities);
        store = std::make_unique<CaptureKeyboardSettings>();
        // Made after the store, so signals sent during construction are not counted.
        changed = std::make_unique<QSignalSpy>(
            store.get(), &CaptureKeyboardSettings::TypeRecordKeystrokesChanged);
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): the spy before the store it watches, the
        // store before its manager. The callbacks go last; they capture this test object and its
        // answers.
        changed.reset();
        store.reset();
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
        SetCaptureUtilities({});
    }

    void read_withoutPermission_givesDisabledAndKeepsTheStoredMode()
    {
        manager->SetInt("type_record_keystrokes", 2);
        manager->SetBool("record_keystrokes", true);
        manager->clear();
        setGranted(false);

        QCOMPARE(store->GetTypeRecordKeystrokes(), Mode::CAPTURE_DISABLED);
        QVERIFY(!store->IsRecordKeystrokesEnabled());

        // Without permission the getter answers before it touches the manager at all, not even to
        // read. This is checked ahead of the direct reads below, which go to the same manager.
        QCOMPARE(manager->calls(), QStringList());
        QVERIFY(requests.isEmpty());
        QCOMPARE(changed->count(), 0);
        QCOMPARE(manager->GetInt("type_record_keystrokes", -1), 2);
        QCOMPARE(manager->GetBool("record_keystrokes", false), true);
    }

    void read_withPermission_givesTheStoredMode()
    {
        manager->SetInt("type_record_keystrokes", 2);
        manager->clear();

        QCOMPARE(store->GetTypeRecordKeystrokes(), Mode::CAPTURE_HOTKEYS);
        QVERIFY(store->IsRecordKeystrokesEnabled());
        QCOMPARE(manager->writtenKeys(), QStringList());
    }

    void read_carriesTheOlderSwitchOverOnce_data()
    {
        QTest::addColumn<int>("storedMode");  // -1: none stored
        QTest::addColumn<int>("expectedSignals");

        // No mode is stored, so carrying the switch over turns the default into all keystrokes and
        // sends one signal.
        QTest::newRow("no mode stored") << -1 << 1;
        // Mode 1 is already all keystrokes: the switch is cleared but the mode does not change,
        // hence no signal.
        QTest::newRow("all keystrokes already stored") << 1 << 0;
        QTest::newRow("hotkeys stored, overridden") << 2 << 1;
    }
    void read_carriesTheOlderSwitchOverOnce()
    {
        QFETCH(int, storedMode);
        QFETCH(int, expectedSignals);
        manager->SetBool("record_keystrokes", true);
        if (storedMode >= 0) {
            manager->SetInt("type_record_keystrokes", storedMode);
        }

        QCOMPARE(store->GetTypeRecordKeystrokes(), Mode::CAPTURE_ALL_KEYSTROKES);

        QCOMPARE(changed->count(), expectedSignals);
        if (expectedSignals) {
            QCOMPARE(changed->first().first().value<Mode>(), Mode::CAPTURE_ALL_KEYSTROKES);
        }
        // The fallback values, -1 and true, are the opposite of what is expected, so a missing key
        // fails as well.
        QCOMPARE(manager->GetInt("type_record_keystrokes", -1), 1);
        QCOMPARE(manager->GetBool("record_keystrokes", true), false);
        manager->clear();

        // With the older switch now off, a second read has nothing to carry over: the signal count
        // stays and nothing is written.
        QCOMPARE(store->GetTypeRecordKeystrokes(), Mode::CAPTURE_ALL_KEYSTROKES);

        QCOMPARE(changed->count(), expectedSignals);
        QCOMPARE(manager->writtenKeys(), QStringList());
        QVERIFY(requests.isEmpty());
    }

    void read_permissionGoneAtTheSecondCheck_requestsItAndStillClearsTheOlderSwitch()
    {
        manager->SetBool("record_keystrokes", true);
        // The first check lets the getter go on to the older switch; the second, while the mode is
        // being carried over, refuses it.
        grantedAnswers = {true, false};

        QCOMPARE(store->GetTypeRecordKeystrokes(), Mode::CAPTURE_DISABLED);

        QCOMPARE(requests, QList<AccessibilityType>{AccessibilityType::INPUT_EVENTS});
        QCOMPARE(changed->count(), 0);
        QVERIFY(!manager->Contains("type_record_keystrokes"));
        // The switch is cleared although no mode was stored, so the next read does not ask for
        // permission again on its account.
        QCOMPARE(manager->GetBool("record_keystrokes", true), false);
    }

    void setRecording_withoutPermission_asksForItAndStoresNothing()
    {
        setGranted(false);

        store->SetTypeRecordKeystrokes(Mode::CAPTURE_HOTKEYS);

        QCOMPARE(requests, QList<AccessibilityType>{AccessibilityType::INPUT_EVENTS});
        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(changed->count(), 0);
        // Permission is given now so that the read shows the stored state; without it the getter
        // would say disabled whatever was stored.
        setGranted(true);
        QCOMPARE(store->GetTypeRecordKeystrokes(), Mode::CAPTURE_DISABLED);
    }

    void setDisabled_withoutPermission_isStoredAndAnnouncedWithoutAsking()
    {
        manager->SetInt("type_record_keystrokes", 2);
        setGranted(false);
        // Forgets checks made while the store was built, so the zero below speaks for the setter
        // alone.
        permissionChecks = 0;

        store->SetTypeRecordKeystrokes(Mode::CAPTURE_DISABLED);

        QCOMPARE(permissionChecks, 0);
        QVERIFY(requests.isEmpty());
        QCOMPARE(manager->GetInt("type_record_keystrokes", -1), 0);
        QCOMPARE(changed->count(), 1);
        QCOMPARE(changed->first().first().value<Mode>(), Mode::CAPTURE_DISABLED);
    }
};

QTEST_GUILESS_MAIN(tst_CaptureKeyboardSettings)
#include "tst_CaptureKeyboardSettings.moc"
