// Stores over the file-backed settings manager signal what is stored, once,
// whoever stored it: their own setters' writes right after the save,
// another process's values once the manager reads them, and nothing that
// was not saved.

#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsBatch.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include "SignalRecorder.h"

#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using LumoraTest::SignalRecorder;
using Tavrel::App::QSettingsManager;
using Tavrel::App::SettingsBatch;
using Tavrel::App::SettingsWriteError;
using namespace Tavrel::Lumora;

namespace {

// Checks when stores over a real settings file emit their signals: at a setter's save, at a
// batch's commit, after another manager's write, and not at all when nothing was saved. init()
// binds a manager over a file in a new directory, and it must do so before a test builds its
// stores. The row-driven tests pass an index into ownWrites(), whose entries pair a setter call
// with the signal and value it should produce. The remaining tests set up one situation each.
struct Stores
{
    CaptureCursorSettings cursor;
    CaptureKeyboardSettings keyboard;
    CaptureWebCameraSettings camera;
};

// One write through a store's setter: the signal it stands for and the
// value that signal carries.
struct OwnWrite
{
    const char* name;
    // Returns the store as a plain QObject, so one recorder type serves all three stores.
    std::function<QObject*(Stores&)> store;
    std::function<void(Stores&)> write;
    QByteArray signal;
    // Holds the type the signal carries, since sameValue() chooses its comparison by it.
    QVariant value;
};

// Built once on first use and then shared, so an index handed out by addOwnWriteRows() still names
// the same entry when the test runs.
const std::vector<OwnWrite>& ownWrites()
{
    // The values differ from the stores' defaults, for example a click volume of 30 against 100. A
    // value equal to the default would be no change, and its setter would stay silent.
    static const std::vector<OwnWrite> writes{
        {"cursor shown", [](Stores& s) -> QObject* { return &s.cursor; },
         [](Stores& s) { s.cursor.SetCursorEnabled(false); }, "CursorEnabledChanged(bool)",
         QVariant(false)},
        {"cursor colour", [](Stores& s) -> QObject* { return &s.cursor; },
         [](Stores& s) { s.cursor.SetCursorHighlightColor(QColor(1, 2, 3, 4)); },
         "CursorHighlightColorChanged(QColor)", QVariant(QColor(1, 2, 3, 4))},
        {"click volume", [](Stores& s) -> QObject* { return &s.cursor; },
         [](Stores& s) { s.cursor.SetVolumeClick(30); }, "VolumeClickChanged(int)", QVariant(30)},
        {"keystroke mode", [](Stores& s) -> QObject* { return &s.keyboard; },
         [](Stores& s) {
             s.keyboard.SetTypeRecordKeystrokes(TypeRecordKeystrokes::CAPTURE_HOTKEYS);
         },
         "TypeRecordKeystrokesChanged(Tavrel::Lumora::TypeRecordKeystrokes)",
         QVariant::fromValue(TypeRecordKeystrokes::CAPTURE_HOTKEYS)},
        {"web camera", [](Stores& s) -> QObject* { return &s.camera; },
         [](Stores& s) { s.camera.SetWebCameraUid("cam-3"); }, "CurrentDeviceChanged(std::string)",
         QVariant::fromValue(std::string("cam-3"))},
        {"web camera state", [](Stores& s) -> QObject* { return &s.camera; },
         [](Stores& s) { s.camera.SetWebCameraEnabled(true); }, "WebCameraStateChanged(bool)",
         QVariant(true)},
    };
    return writes;
}

// QVariant compares a std::string by address only.
bool sameValue(const QVariant& actual, const QVariant& expected)
{
    // Goes by the expected value's type. An actual value that holds no string comes out as an
    // empty one and so does not match "cam-3".
    if (expected.userType() == qMetaTypeId<std::string>()) {
        return actual.value<std::string>() == expected.value<std::string>();
    }
    return actual == expected;
}

// Passes an index and not the entry, so OwnWrite need not be a meta type.
void addOwnWriteRows()
{
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < ownWrites().size(); ++i) {
        QTest::newRow(ownWrites()[i].name) << int(i);
    }
}

}  // namespace

// Every test gets its own directory, file name and manager from init(), so nothing stored by one
// row can reach the next.
class tst_StoreReload : public QObject
{
    Q_OBJECT

private:
    // Replaced in init(), which also deletes the directory of the test before.
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
    std::shared_ptr<QSettingsManager> manager;

private slots:
    void initTestCase() { qRegisterMetaType<TypeRecordKeystrokes>(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath(QStringLiteral("lumora.ini"));
        manager = std::make_shared<QSettingsManager>(path);
        // Bounds how long a save waits for the lock file. The rows of failedSave_signalsNothing
        // keep that lock taken and would otherwise wait out a longer timeout.
        manager->SetLockTimeout(std::chrono::milliseconds(100));
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
        CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [] { return true; };
        // Does nothing, so that a store asking for access raises no system prompt during the
        // tests.
        utilities.requestAccessibilityEventsAccess = [](AccessibilityType) {};
        SetCaptureUtilities(utilities);
    }

    void cleanup()
    {
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
        SetCaptureUtilities({});
    }

    // Two managers share one file: the stores listen to the first, the second plays the other
    // process.
    void valuesStoredElsewhereAreSignalled()
    {
        CaptureCursorSettings cursor;
        CaptureWebCameraSettings camera;
        // Done before the spies exist, so this own write is not counted. It also makes the later
        // 80 a change from a stored 40.
        cursor.SetCursorHighlightSize(40);
        QSignalSpy size(&cursor, &CaptureCursorSettings::CursorHighlightSizeChanged);
        QSignalSpy shown(&cursor, &CaptureCursorSettings::CursorEnabledChanged);
        QSignalSpy color(&cursor, &CaptureCursorSettings::CursorHighlightColorChanged);
        QSignalSpy device(&camera, &CaptureWebCameraSettings::CurrentDeviceChanged);

        // Another process: a manager of its own over the same file.
        QSettingsManager other(path);
        other.SetString("web_camera_device_uid", "cam-2");
        other.SetInt("highlight_cursor_size", 80);

        // Waits in the event loop, because the first manager learns of the foreign write only
        // while events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(size.size(), 1, 1000);
        QCOMPARE(size.first().first().toInt(), 80);
        QTRY_COMPARE_WITH_TIMEOUT(device.size(), 1, 1000);
        QCOMPARE(device.first().first().value<std::string>(), std::string("cam-2"));
        // Leaves time for late or repeated signals, then checks that untouched settings stayed
        // silent although the file had changed.
        QTest::qWait(200);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(color.size(), 0);
        QCOMPARE(size.size(), 1);
    }

    void ownWrite_isSignalledOnceBeforeTheSetterReturns_data() { addOwnWriteRows(); }
    void ownWrite_isSignalledOnceBeforeTheSetterReturns()
    {
        QFETCH(int, row);
        const OwnWrite& write = ownWrites()[std::size_t(row)];
        Stores stores;
        SignalRecorder recorder(write.store(stores));

        write.write(stores);

        // Looked at before the event loop has run, so the signal must have come from within the
        // setter call.
        QCOMPARE(recorder.fired(), QStringList{QString::fromLatin1(write.signal)});
        QVERIFY(sameValue(recorder.emissions(write.signal).first().first(), write.value));
        // Told once by the save, and the event loop adds nothing.
        QTest::qWait(100);
        // The save also changes the file the manager watches; that must not make it signal its own
        // value a second time.
        QCOMPARE(recorder.fired(), QStringList{QString::fromLatin1(write.signal)});
    }

    void batch_signalsOnceItIsStored_data() { addOwnWriteRows(); }
    void batch_signalsOnceItIsStored()
    {
        QFETCH(int, row);
        const OwnWrite& write = ownWrites()[std::size_t(row)];
        Stores stores;
        SignalRecorder recorder(write.store(stores));

        // Opened on the same manager the stores use, which is how it holds back a write made
        // through a store's setter.
        SettingsBatch batch(*manager);
        write.write(stores);
        // The setter has returned, but nothing is saved yet and so nothing may be announced.
        QCOMPARE(recorder.fired(), QStringList());
        batch.Commit();

        QCOMPARE(recorder.fired(), QStringList{QString::fromLatin1(write.signal)});
        QVERIFY(sameValue(recorder.emissions(write.signal).first().first(), write.value));
    }

    void abandonedBatch_signalsNothing_data() { addOwnWriteRows(); }
    void abandonedBatch_signalsNothing()
    {
        QFETCH(int, row);
        const OwnWrite& write = ownWrites()[std::size_t(row)];
        Stores stores;
        SignalRecorder recorder(write.store(stores));

        {
            // The inner scope ends without Commit(), so the batch is destroyed with the write
            // still pending and drops it.
            SettingsBatch batch(*manager);
            write.write(stores);
        }

        QCOMPARE(recorder.fired(), QStringList());
        // The directory was new, so a missing file shows that nothing at all was saved.
        QVERIFY(!QFile::exists(path));
    }

    void failedSave_signalsNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("inBatch");
        // Two rows per entry, because the failure surfaces in different places: the setter throws
        // when alone, Commit() when in a batch.
        for (std::size_t i = 0; i < ownWrites().size(); ++i) {
            QTest::addRow("%s, alone", ownWrites()[i].name) << int(i) << false;
            QTest::addRow("%s, in a batch", ownWrites()[i].name) << int(i) << true;
        }
    }
    void failedSave_signalsNothing()
    {
        QFETCH(int, row);
        QFETCH(bool, inBatch);
        const OwnWrite& write = ownWrites()[std::size_t(row)];
        Stores stores;
        SignalRecorder recorder(write.store(stores));
        // Takes the lock file next to the settings file, so the manager cannot get it and its save
        // has to fail.
        QLockFile otherWriter(path + QStringLiteral(".lock"));
        QVERIFY(otherWriter.tryLock(0));

        bool threw = false;
        try {
            // Optional so that one body serves both kinds of row. It lives inside the try block,
            // so the batch is gone before the checks begin.
            std::optional<SettingsBatch> batch;
            if (inBatch) {
                batch.emplace(*manager);
            }
            write.write(stores);
            if (batch) {
                batch->Commit();
            }
        } catch (const SettingsWriteError&) {
            threw = true;
        }

        QVERIFY(threw);
        QCOMPARE(recorder.fired(), QStringList());
        QVERIFY(!QFile::exists(path));
        // With the lock free again a retry could succeed. The wait shows that the failed value is
        // not announced later either.
        otherWriter.unlock();
        QTest::qWait(100);
        QCOMPARE(recorder.fired(), QStringList());
    }

    // With access refused, turning the mode off must still count as a change from the stored 2 and
    // be signalled, exactly once.
    void keystrokeMode_turnedOffWithoutPermission_isSignalledOnce()
    {
        // Stored through the manager before the store and the spy exist, so it is the starting
        // value and not a counted change.
        manager->SetInt("type_record_keystrokes", 2);
        // Filled by position: access refused, a request that does nothing, and the other two
        // functions left empty.
        SetCaptureUtilities({[] { return false; }, [](AccessibilityType) {}, {}, {}});
        CaptureKeyboardSettings keyboard;
        QSignalSpy changed(&keyboard, &CaptureKeyboardSettings::TypeRecordKeystrokesChanged);

        keyboard.SetTypeRecordKeystrokes(TypeRecordKeystrokes::CAPTURE_DISABLED);

        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<TypeRecordKeystrokes>(),
                 TypeRecordKeystrokes::CAPTURE_DISABLED);
    }

    // Here a getter writes: the first read turns the boolean into a mode, stores that and signals
    // it. The second read finds the mode in place and must stay quiet.
    void keystrokeMode_carriedOverByAReader_isSignalledOnce()
    {
        manager->SetBool("record_keystrokes", true);
        CaptureKeyboardSettings keyboard;
        QSignalSpy changed(&keyboard, &CaptureKeyboardSettings::TypeRecordKeystrokesChanged);

        QCOMPARE(keyboard.GetTypeRecordKeystrokes(), TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES);
        QCOMPARE(keyboard.GetTypeRecordKeystrokes(), TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES);

        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<TypeRecordKeystrokes>(),
                 TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES);
        // A new manager reads the file itself, not what the first one holds in memory.
        QSettingsManager stored(path);
        QCOMPARE(stored.GetInt("type_record_keystrokes", 0), 1);
        // The fallback is true, so a missing key would fail as well: false has to be stored
        // explicitly.
        QCOMPARE(stored.GetBool("record_keystrokes", true), false);
    }

    // A listener's slot that throws keeps neither the store's other signals
    // of the same save from coming nor the writer from going on.
    void throwingSlot_leavesTheOtherSignalsOfTheSave()
    {
        CaptureCursorSettings cursor;
        QSignalSpy size(&cursor, &CaptureCursorSettings::CursorHighlightSizeChanged);
        QObject::connect(&cursor, &CaptureCursorSettings::CursorEnabledChanged,
                         [] { throw std::runtime_error("a slot failed"); });
        // Has to be announced before the commit that prints it. QtTest also fails the test if the
        // warning does not come, so the swallowed exception must be reported with its key and
        // text.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("show_cursor.*a slot failed")));

        // The batch puts both changes into one save, so the failing slot and the spied signal
        // belong to the same round of notifications.
        SettingsBatch batch(*manager);
        cursor.SetCursorEnabled(false);
        cursor.SetCursorHighlightSize(90);
        // Must return normally although a slot threw; an exception escaping here would fail the
        // test.
        batch.Commit();

        QCOMPARE(size.count(), 1);
        QCOMPARE(size.first().first().toInt(), 90);
        QCOMPARE(QSettingsManager(path).GetInt("highlight_cursor_size", 0), 90);
    }
};

// QTRY_COMPARE_WITH_TIMEOUT and qWait() need an event loop, for which a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(tst_StoreReload)
#include "tst_StoreReload.moc"
