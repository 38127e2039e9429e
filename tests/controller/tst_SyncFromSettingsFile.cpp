// SyncFrom over the file-backed settings manager: one save on the manager
// the stores write to, every store signal once it is stored, and nothing
// written or signalled when the save fails.

#include "controller/CaptureSettingsController.h"
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include "CaptureSettingsSamples.h"
#include "SignalRecorder.h"

#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace Tavrel::Lumora;
using LumoraTest::SignalRecorder;
using Tavrel::App::QSettingsManager;
using Tavrel::App::SettingsWriteError;

namespace {

// A file that is missing or cannot be opened gives an empty array, so the bytes before and after
// can be compared even if nothing has been stored yet.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The signals of the three stores that have them, in one list.
struct StoreSignals
{
    // Make it after the controller, so that signals from building the stores are not recorded, and
    // before the SyncFrom() call under test.
    explicit StoreSignals(const CaptureSettingsController& controller)
        : cursor(controller.GetCursorSettings().get()),
          keyboard(controller.GetKeyboardSettings().get()),
          camera(controller.GetWebCameraSettings().get())
    {
    }
    // Grouped by store, not by time: the cursor's signals come first even if the camera fired
    // earlier.
    QStringList fired() const { return cursor.fired() + keyboard.fired() + camera.fired(); }

    SignalRecorder cursor;
    SignalRecorder keyboard;
    SignalRecorder camera;
};

}  // namespace

// The tests share an order of steps: bind a manager, build the controller, attach the recorders,
// then call SyncFrom(). The stores keep the manager that was bound when they were built, so
// binding has to come first.
class tst_SyncFromSettingsFile : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can put a fresh folder in its place for each test; the old
    // one is deleted with its files.
    std::unique_ptr<QTemporaryDir> dir;

    // The six stores and a preset manager over whatever manager is bound now.
    static std::unique_ptr<CaptureSettingsController> makeController()
    {
        return std::make_unique<CaptureSettingsController>(
            std::make_shared<CaptureAudioSettings>(), std::make_shared<CaptureCursorSettings>(),
            std::make_shared<CaptureGeneralSettings>(), std::make_shared<CaptureKeyboardSettings>(),
            std::make_shared<CaptureVideoSettings>(), std::make_shared<CaptureWebCameraSettings>(),
            std::make_shared<CapturePresetManager>());
    }

private slots:
    // Registers the argument type of TypeRecordKeystrokesChanged, so that Qt can carry the value
    // in a QVariant.
    void initTestCase() { qRegisterMetaType<TypeRecordKeystrokes>(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        CaptureUtilities utilities;
        // Reports the access as granted, so that the result does not hang on the permissions of
        // the machine running the test.
        utilities.isAccessibilityEventsAccessGranted = [] { return true; };
        SetCaptureUtilities(utilities);
    }

    void cleanup()
    {
        // The bound manager and the utilities are global to the process. Qt Test calls cleanup()
        // after a failed test too, so neither reaches the next one.
        Tavrel::App::SetSettingsManager(nullptr);
        SetCaptureUtilities({});
    }

    void failedSave_throwsAndSignalsNothing()
    {
        const QString path = dir->filePath(QStringLiteral("lumora.ini"));
        const auto manager = std::make_shared<QSettingsManager>(path);
        // The lock is held for the whole save below, so this wait is spent in full before the save
        // gives up.
        manager->SetLockTimeout(std::chrono::milliseconds(100));
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
        const auto controller = makeController();
        const CaptureSettings before = controller->CreateCaptureSettings();
        // Taken after the stores are built and before the save, so that anything written while
        // building them counts as the old state.
        const QByteArray stored = fileBytes(path);
        StoreSignals storeSignals(*controller);
        // Stands in for another process that is writing. The name has to be the one the manager
        // locks, the settings path plus ".lock", or the save would go through.
        QLockFile otherWriter(path + QStringLiteral(".lock"));
        QVERIFY(otherWriter.tryLock(0));

        QVERIFY_EXCEPTION_THROWN(controller->SyncFrom(SampleCaptureSettings()), SettingsWriteError);

        QCOMPARE(storeSignals.fired(), QStringList());
        // The refused values must not linger in the stores or the manager's memory either.
        QVERIFY(controller->CreateCaptureSettings() == before);
        otherWriter.unlock();
        // With the lock free again, a save or signal that had merely been put off could now get
        // through while the event loop runs.
        QTest::qWait(100);
        QCOMPARE(storeSignals.fired(), QStringList());
        QCOMPARE(fileBytes(path), stored);
    }

    void savedSnapshot_signalsEachChangeOnce()
    {
        const QString path = dir->filePath(QStringLiteral("lumora.ini"));
        QVERIFY(Tavrel::App::SetSettingsManager(std::make_shared<QSettingsManager>(path)));
        const auto controller = makeController();
        StoreSignals storeSignals(*controller);

        controller->SyncFrom(SampleCaptureSettings());

        // Every field of the sample with a signal differs from the default,
        // but the right-click colour.
        QStringList expected{"CursorEnabledChanged(bool)",
                             "CursorHighlightEnabledChanged(bool)",
                             "CursorHighlightSizeChanged(int)",
                             "CursorHighlightColorChanged(QColor)",
                             "ClicksHighlightEnabledChanged(bool)",
                             "LeftClicksHighlightColorChanged(QColor)",
                             "UseClickSoundsChanged(bool)",
                             "CustomClickDownSoundChanged(QString)",
                             "VolumeClickChanged(int)",
                             "TypeRecordKeystrokesChanged(Tavrel::Lumora::TypeRecordKeystrokes)",
                             "CurrentDeviceChanged(std::string)",
                             "WebCameraStateChanged(bool)"};
        // Sorting removes the dependence on the order of emission but keeps duplicates, so a
        // signal fired twice still makes the lists differ.
        expected.sort();
        QStringList fired = storeSignals.fired();
        fired.sort();
        QCOMPARE(fired, expected);
        // One emission with one argument. The snapshot holds the volume as a float, while the
        // signal carries a whole number.
        QCOMPARE(storeSignals.cursor.emissions("VolumeClickChanged(int)"),
                 QList<QVariantList>{{75}});
        // Leaves time for a late repeat, for instance one set off by the change of the file.
        QTest::qWait(100);
        QCOMPARE(storeSignals.fired().size(), expected.size());
    }

    // The stores copied the manager they were built with; SyncFrom saves
    // there, in one batch, whatever manager is bound when it is called.
    void batchesOnTheManagerTheStoresWriteTo()
    {
        const QString pathA = dir->filePath(QStringLiteral("a.ini"));
        const QString pathB = dir->filePath(QStringLiteral("b.ini"));
        const auto managerA = std::make_shared<QSettingsManager>(pathA);
        QVERIFY(Tavrel::App::SetSettingsManager(managerA));
        const auto controller = makeController();
        int saves = 0;
        // Added once the stores exist, so that only saves made from here on are counted.
        const int listener =
            managerA->AddChangeListener([&](const std::vector<std::string>&) { ++saves; });
        // Bound after the stores took manager A, so the two managers differ when SyncFrom() runs.
        QVERIFY(Tavrel::App::SetSettingsManager(std::make_shared<QSettingsManager>(pathB)));

        controller->SyncFrom(SampleCaptureSettings());

        // The listener refers to the local counter, so it is removed before that goes out of
        // scope.
        managerA->RemoveChangeListener(listener);
        QCOMPARE(saves, 1);
        QVERIFY(!QFile::exists(pathB));
        // A new manager reads the file itself, not what manager A holds in memory. The fallback 0
        // would show that the key was never stored.
        QCOMPARE(QSettingsManager(pathA).GetInt("highlight_cursor_size", 0), 24);
    }
};

QTEST_GUILESS_MAIN(tst_SyncFromSettingsFile)
#include "tst_SyncFromSettingsFile.moc"
