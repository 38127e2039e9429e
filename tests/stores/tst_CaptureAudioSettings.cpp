/*
 * Tests the audio store against a recording settings manager that init() binds to the application
 * and cleanup() unbinds. The tests write behind the store through its published key, override its
 * virtual quality accessors in a subclass, and store the same devices in a new order. They judge
 * the result by what the getters return and which keys were written.
 */
#include "platform/Application.h"
#include "stores/CaptureAudioSettings.h"

#include "RecordingSettingsManager.h"

#include <QtTest>

using LumoraTest::RecordingSettingsManager;
using Tavrel::AudIO::AudioQuality;
using Tavrel::Lumora::CaptureAudioSettings;

namespace {

// What an embedding application does to impose a sample format.
class FixedQualityAudioSettings : public CaptureAudioSettings
{
public:
    explicit FixedQualityAudioSettings(bool* destroyed) : destroyed(destroyed) {}
    // Reports through the caller's flag that deletion by a base pointer reached the subclass, so
    // the flag must outlive the object.
    ~FixedQualityAudioSettings() override { *destroyed = true; }

    AudioQuality GetAudioQuality() const override { return AudioQuality::AQ_96_STEREO_16BIT; }
    void SetAudioQuality(AudioQuality) override {}

private:
    bool* destroyed;
};

}  // namespace

class tst_CaptureAudioSettings : public QObject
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

    void cleanup()
    {
        Tavrel::App::SetSettingsManager(nullptr);
        manager.reset();
    }

    void publishedQualityConstants_addressTheStoredSetting()
    {
        CaptureAudioSettings store;
        QCOMPARE(CaptureAudioSettings::defaultAudioQuality, AudioQuality::AQ_44_STEREO_16BIT);

        // Written after the store is built, so the getter has to pick up a later change and pass
        // on 42 as it is.
        manager->SetInt(CaptureAudioSettings::keyAudioQuality, 42);

        QCOMPARE(static_cast<int>(store.GetAudioQuality()), 42);
    }

    void overriddenQuality_isWhatCallersOfTheBaseSee_andTheSubclassIsDestroyed()
    {
        bool destroyed = false;
        std::unique_ptr<CaptureAudioSettings> store =
            std::make_unique<FixedQualityAudioSettings>(&destroyed);

        store->SetAudioQuality(AudioQuality::AQ_11_MONO_16BIT);

        QCOMPARE(store->GetAudioQuality(), AudioQuality::AQ_96_STEREO_16BIT);
        // Had the base setter run instead of the empty override, the quality key would be listed
        // here.
        QVERIFY(manager->writtenKeys().isEmpty());
        store.reset();
        QVERIFY(destroyed);
    }

    void deviceUids_inAnotherOrder_areWrittenAndReadBackInThatOrder()
    {
        CaptureAudioSettings store;
        store.SetAudioDeviceUids({"mic-1", "mic-2", "line-in"});
        // Drops the record of the first write but not the stored list, so the check below sees the
        // reordering alone.
        manager->clear();

        store.SetAudioDeviceUids({"line-in", "mic-1", "mic-2"});

        QCOMPARE(manager->writtenKeys(), QStringList{"audio_device_uids"});
        QCOMPARE(store.GetAudioDeviceUids(), (QStringList{"line-in", "mic-1", "mic-2"}));
    }
};

QTEST_GUILESS_MAIN(tst_CaptureAudioSettings)
#include "tst_CaptureAudioSettings.moc"
