// The watcher over the file-backed settings manager: a change stored by a
// store, by SyncFrom or by the tool in another process is announced with
// the stored value; a failed save is reported, and announces nothing.

#include "controller/CaptureSettingsCatalog.h"
#include "controller/CaptureSettingsController.h"
#include "controller/CaptureSettingsWatcher.h"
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
#include "ControllerOverFile.h"
#include "ToolProcess.h"

#include <QColor>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace Tavrel::Lumora;
using Tavrel::App::QSettingsManager;

// Each test builds its own watcher over a fresh controller and attaches signal spies to it. It
// then changes a setting through one route and compares the recorded signals with the values held
// by the catalog or the bytes on disk.
class tst_CaptureSettingsWatcher : public QObject
{
    Q_OBJECT

private:
    // Rebuilt before and dropped after every test function and every data row, so no stored value
    // leaks from one to the next. The watchers and catalogs are locals of the tests and are
    // destroyed before cleanup releases the controller they refer to.
    std::unique_ptr<ControllerOverFile> settings;

    // The values announced for \a key, in order.
    static QVariantList announced(const QSignalSpy& spy, const QString& key)
    {
        QVariantList values;
        for (const QList<QVariant>& arguments : spy) {
            // SettingChanged carries the key first and the value second. Signals for other keys
            // are skipped, so a caller's comparison covers one key only, but repeats of that key
            // are kept and make the list longer.
            if (arguments.at(0).toString() == key) {
                values.append(arguments.at(1));
            }
        }
        return values;
    }

private slots:
    void init()
    {
        settings = std::make_unique<ControllerOverFile>();
        // A failed check in init makes Qt Test skip the test function, so no test dereferences a
        // half-built fixture.
        QVERIFY(settings->IsReady());
    }

    void cleanup() { settings.reset(); }

    void storeSetter_announcesStoredValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("audio") << "system_audio_enabled" << QVariant(false);
        QTest::newRow("cursor") << "highlight_cursor_color" << QVariant(QColor(1, 2, 3, 4));
        QTest::newRow("general") << "capture/stream_write_mode" << QVariant(1);
        QTest::newRow("keyboard") << "type_record_keystrokes" << QVariant(1);
        QTest::newRow("video") << "frame_rate" << QVariant(24.0);
        QTest::newRow("web_camera") << "web_camera_output_frame_size" << QVariant(QSize(320, 240));
    }
    void storeSetter_announcesStoredValue()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        CaptureSettingsWatcher watcher(*settings->controller);
        // A spy records only what is emitted after it is constructed, so it has to exist before
        // the value is set.
        QSignalSpy changed(&watcher, &CaptureSettingsWatcher::SettingChanged);
        CaptureSettingsCatalog catalog(*settings->controller);

        catalog.Set(key.toStdString(), value);

        // No event loop runs between Set and this line, so the announcement must have arrived by
        // the time Set returns. Comparing whole lists also rejects a duplicate: for frame_rate the
        // list must be exactly one 24.0.
        QCOMPARE(announced(changed, key), QVariantList{value});
        QCOMPARE(catalog.GetStoredValue(key.toStdString()), value);
    }

    void syncFrom_announcesEveryStoredChange()
    {
        CaptureSettingsWatcher watcher(*settings->controller);
        QSignalSpy changed(&watcher, &CaptureSettingsWatcher::SettingChanged);
        CaptureSettingsCatalog catalog(*settings->controller);

        settings->controller->SyncFrom(SampleCaptureSettings());

        // Without this check the loop below would pass when nothing at all was announced.
        QVERIFY(!changed.isEmpty());
        for (const QList<QVariant>& arguments : changed) {
            const std::string key = arguments.at(0).toString().toStdString();
            QVERIFY2(CaptureSettingsCatalog::IsDeclared(key), key.c_str());
            // The comparison is with what is stored after the whole sync, so an announced
            // intermediate value that was later replaced would fail here.
            QCOMPARE(arguments.at(1), catalog.GetStoredValue(key));
        }
    }

    void reset_announcesDefault()
    {
        CaptureSettingsWatcher watcher(*settings->controller);
        CaptureSettingsCatalog catalog(*settings->controller);
        // Stored before the spy exists, so 24.0 is not recorded and the reset to 30.0 is the only
        // expected entry.
        catalog.Set("frame_rate", 24.0);
        QSignalSpy changed(&watcher, &CaptureSettingsWatcher::SettingChanged);

        QVERIFY(catalog.Reset("frame_rate"));

        QCOMPARE(announced(changed, QStringLiteral("frame_rate")), QVariantList{QVariant(30.0)});
    }

    void toolInAnotherProcess_announcedOnReload()
    {
        CaptureSettingsWatcher watcher(*settings->controller);
        QSignalSpy changed(&watcher, &CaptureSettingsWatcher::SettingChanged);
        const QStringList arguments{QStringLiteral("--file"), settings->path, QStringLiteral("set"),
                                    QStringLiteral("frame_rate"), QStringLiteral("25")};

        const ToolResult result =
            RunTool(arguments, ToolEnvironment(settings->dir.filePath("config")));

        // Checked first, so that a failed tool run shows its own output instead of a timeout in
        // the next check.
        QVERIFY2(result.status == 0, Describe(arguments, result).constData());
        // The change is made outside this process, so the check is repeated while the event loop
        // runs, for up to two seconds. The text "25" given to the tool must arrive as the number
        // 25.0, once.
        QTRY_COMPARE_WITH_TIMEOUT(announced(changed, QStringLiteral("frame_rate")),
                                  QVariantList{QVariant(25.0)}, 2000);
    }

    void set_refusedOrFailed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("locked");
        // Separates the two kinds of failure: a refused key or value makes Set return false
        // without SaveFailed, while an acceptable value that cannot be written also emits the
        // signal.
        QTest::addColumn<bool>("saveFailed");
        QTest::newRow("another type")
            << "frame_rate" << QVariant(QStringLiteral("fast")) << false << false;
        QTest::newRow("out of range") << "volume_sound_click" << QVariant(-5) << false << false;
        QTest::newRow("undeclared") << "no_such_key" << QVariant(1) << false << false;
        // 24.0 is accepted for this key when the file is free, so the lock alone causes this
        // failure.
        QTest::newRow("file locked elsewhere") << "frame_rate" << QVariant(24.0) << true << true;
    }
    void set_refusedOrFailed()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, locked);
        QFETCH(bool, saveFailed);
        // Keeps the locked row short, as the manager gives up on the lock after 100 ms.
        settings->manager->SetLockTimeout(std::chrono::milliseconds(100));
        CaptureSettingsWatcher watcher(*settings->controller);
        QSignalSpy changed(&watcher, &CaptureSettingsWatcher::SettingChanged);
        QSignalSpy failed(&watcher, &CaptureSettingsWatcher::SaveFailed);
        const QByteArray stored = FileBytes(settings->path);
        // Constructing the lock object takes nothing; only the tryLock below does, and with a
        // timeout of 0 it fails at once instead of waiting.
        QLockFile otherWriter(settings->path + QStringLiteral(".lock"));
        if (locked) {
            QVERIFY(otherWriter.tryLock(0));
        }

        QString reason;
        QVERIFY(!watcher.Set(key, value, &reason));

        QVERIFY2(reason.contains(key), qPrintable(reason));
        QCOMPARE(failed.count(), saveFailed ? 1 : 0);
        if (saveFailed) {
            QCOMPARE(failed.at(0).at(0).toString(), reason);
            QVERIFY(failed.at(0).at(1).toStringList().contains(key));
        }
        // Released before the wait, so a write that was merely postponed until the lock came free
        // would still be caught by the checks below. Unlocking does nothing in the rows that never
        // locked.
        otherWriter.unlock();
        // Runs the event loop, giving a late announcement time to reach the spy before the count
        // is taken.
        QTest::qWait(100);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(FileBytes(settings->path), stored);
    }

    void resetMethod_resetsOrReportsWithoutThrowing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("reset");
        QTest::newRow("changed value") << "frame_rate" << false << true;
        QTest::newRow("undeclared") << "no_such_key" << false << false;
        QTest::newRow("file locked elsewhere") << "frame_rate" << true << false;
    }
    void resetMethod_resetsOrReportsWithoutThrowing()
    {
        QFETCH(QString, key);
        QFETCH(bool, locked);
        QFETCH(bool, reset);
        CaptureSettingsWatcher watcher(*settings->controller);
        // Moves frame_rate off its default so that a reset has something to change. It must
        // precede the lock, which would make this save fail, and the spies, which would record it.
        QVERIFY(watcher.Set(QStringLiteral("frame_rate"), 24.0));
        settings->manager->SetLockTimeout(std::chrono::milliseconds(100));
        QSignalSpy changed(&watcher, &CaptureSettingsWatcher::SettingChanged);
        QSignalSpy failed(&watcher, &CaptureSettingsWatcher::SaveFailed);
        const QByteArray stored = FileBytes(settings->path);
        QLockFile otherWriter(settings->path + QStringLiteral(".lock"));
        if (locked) {
            QVERIFY(otherWriter.tryLock(0));
        }

        QString reason;
        QCOMPARE(watcher.Reset(key, &reason), reset);

        otherWriter.unlock();
        if (reset) {
            QCOMPARE(announced(changed, key), QVariantList{QVariant(30.0)});
            // The remaining checks describe a reset that did not happen; here the file has changed
            // and no reason is expected.
            return;
        }
        QVERIFY2(reason.contains(key), qPrintable(reason));
        // An undeclared key is reported through the return value and the reason alone; only the
        // locked file counts as a failed save.
        QCOMPARE(failed.count(), locked ? 1 : 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(FileBytes(settings->path), stored);
    }

    void throwingSlot_staysInside()
    {
        CaptureSettingsWatcher watcher(*settings->controller);
        // Slots run in the order they were connected, so the spy must come before the throwing
        // slot to record the signal first.
        QSignalSpy changed(&watcher, &CaptureSettingsWatcher::SettingChanged);
        connect(&watcher, &CaptureSettingsWatcher::SettingChanged, this,
                [] { throw std::runtime_error("a slot failed"); });

        // The slot throws while Set is still running. Set must return true all the same, since the
        // value has been accepted; an exception leaving it would end the test here.
        QVERIFY(watcher.Set(QStringLiteral("show_cursor"), false));

        QCOMPARE(announced(changed, QStringLiteral("show_cursor")), QVariantList{QVariant(false)});
    }
};

// Creates a QCoreApplication, which supplies the event loop the timed waits need without requiring
// a display.
QTEST_GUILESS_MAIN(tst_CaptureSettingsWatcher)
#include "tst_CaptureSettingsWatcher.moc"
