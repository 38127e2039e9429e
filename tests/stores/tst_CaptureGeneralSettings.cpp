/*
 * Tests that the general store leaves the settings untouched while its write mode is at the
 * default, writes real changes by number, and cannot be built without a settings manager. Most
 * checks look past the store at the manager, which init() replaces before each test.
 */
#include "platform/Application.h"
#include "stores/CaptureGeneralSettings.h"

#include "RecordingSettingsManager.h"

#include <QtTest>

using Tavrel::Lumora::CaptureGeneralSettings;
using Mode = CaptureGeneralSettings::StreamsWriteMode;
using LumoraTest::RecordingSettingsManager;

class tst_CaptureGeneralSettings : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;

private slots:
    void init()
    {
        manager = std::make_shared<RecordingSettingsManager>();
        QVERIFY(Tavrel::App::SetSettingsManager(manager));
    }

    void cleanup() { Tavrel::App::SetSettingsManager(nullptr); }

    void emptyManager_givesDefaultAndWritesNothing()
    {
        CaptureGeneralSettings store;
        QCOMPARE(store.GetStreamsWriteMode(), Mode::DEFAULT);

        store.SetStreamsWriteMode(Mode::DEFAULT);
        QVERIFY(manager->writtenKeys().isEmpty());
        QVERIFY(!manager->Contains("capture/stream_write_mode"));
    }

    void setMode_writesOnlyRealChanges_andASecondStoreSeesIt()
    {
        CaptureGeneralSettings store;
        // A number kept exactly as given: -7 is stored and read back, not replaced by DEFAULT.
        const Mode unnamed = static_cast<Mode>(-7);

        store.SetStreamsWriteMode(unnamed);
        // Repeats the value just stored, so it must not add a second entry to the written keys.
        store.SetStreamsWriteMode(unnamed);

        QCOMPARE(manager->writtenKeys(), QStringList{"capture/stream_write_mode"});
        QCOMPARE(manager->GetInt("capture/stream_write_mode", 0), -7);
        CaptureGeneralSettings second;
        QCOMPARE(second.GetStreamsWriteMode(), unnamed);
    }

    void missingManager_throwsAndBuildsNoStore()
    {
        // Undoes what init() bound, since the constructor looks for the manager and throws when
        // there is none.
        Tavrel::App::SetSettingsManager(nullptr);
        try {
            CaptureGeneralSettings store;
            QFAIL("constructed without a settings manager");
        } catch (const std::logic_error& e) {
            // Compares the first line of the message and leaves open what follows it.
            QVERIFY(QByteArray(e.what()).startsWith("NotNull can not initialized by null\n"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CaptureGeneralSettings)
#include "tst_CaptureGeneralSettings.moc"
