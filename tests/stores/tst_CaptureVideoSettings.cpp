/*
 * Tests the video store's published keys and defaults, a default that depends on the Windows
 * version, the takeover of an older DirectX switch, and the order of stored screens. The Windows
 * version is faked through the capture utilities and has to be set before the store is built.
 * cleanup() empties both the settings manager and the utilities, so neither reaches the next test.
 */
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "stores/CaptureVideoSettings.h"

#include "RecordingSettingsManager.h"

#include <QtTest>

using namespace Tavrel::Lumora;
using LumoraTest::RecordingSettingsManager;

class tst_CaptureVideoSettings : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<RecordingSettingsManager> manager;

    // Replaces the whole set of utilities, leaving the other callbacks empty. The answers are
    // captured by value and stay valid after this function returns.
    static void useWindowsVersion(bool vistaOrNewer, bool win8OrNewer)
    {
        CaptureUtilities utilities;
        utilities.isWinVistaOrNewer = [vistaOrNewer] { return vistaOrNewer; };
        utilities.isWin8OrNewer = [win8OrNewer] { return win8OrNewer; };
        SetCaptureUtilities(utilities);
    }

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
        SetCaptureUtilities({});
    }

    void publishedConstants_addressTheStoredSettings()
    {
        QCOMPARE(CaptureVideoSettings::defaultVideoCodecId, VideoCodecId::H264);
        QCOMPARE(CaptureVideoSettings::defaultFrameRate, 30.0);
        QCOMPARE(CaptureVideoSettings::defaultFrameSize, FrameSizeId::ORIGIN);
        CaptureVideoSettings store;

        manager->SetInt(CaptureVideoSettings::keyVideoCodecId, 1);
        manager->SetDouble(CaptureVideoSettings::keyFrameRate, 12.5);
        // 99 comes back unchanged from the getter; it is neither clamped nor replaced by the
        // default.
        manager->SetInt(CaptureVideoSettings::keyFrameSize, 99);

        QCOMPARE(store.GetVideoCodecId(), VideoCodecId::MJPEG);
        QCOMPARE(store.GetFrameRate(), 12.5);
        QCOMPARE(static_cast<int>(store.GetFrameSizeId()), 99);
    }

    void desktopCompositionDefault_followsTheWindowsVersion_data()
    {
        QTest::addColumn<bool>("vistaOrNewer");
        QTest::addColumn<bool>("win8OrNewer");
        QTest::addColumn<bool>("expected");

        QTest::newRow("before Vista") << false << false << false;
        // The default is true only for Vista or newer that is not also 8 or newer, which makes
        // this the one row expecting true.
        QTest::newRow("Vista or 7") << true << false << true;
        QTest::newRow("8 or newer") << true << true << false;
        QTest::newRow("not Vista, whatever 8 says") << false << true << false;
    }
    void desktopCompositionDefault_followsTheWindowsVersion()
    {
        QFETCH(bool, vistaOrNewer);
        QFETCH(bool, win8OrNewer);
        QFETCH(bool, expected);
        useWindowsVersion(vistaOrNewer, win8OrNewer);

        CaptureVideoSettings store;
        // Decided when the store is built, not at each read.
        useWindowsVersion(!vistaOrNewer, !win8OrNewer);

        QCOMPARE(store.IsDesktopCompositionNeedDisabled(), expected);
        QCOMPARE(manager->writtenKeys(), QStringList());
    }

    void desktopComposition_storedValueWinsOverTheVersionDefault()
    {
        // The default is true for this version, so storing false is a real change and gets
        // written.
        useWindowsVersion(true, false);
        CaptureVideoSettings store;

        store.SetDesktopCompositionNeedDisabled(false);

        QCOMPARE(manager->writtenKeys(), QStringList{"desktop_composition_need_disabled"});
        QVERIFY(!store.IsDesktopCompositionNeedDisabled());
        // A store built afresh computes the same default of true, so false can come only from the
        // stored value.
        QVERIFY(!CaptureVideoSettings().IsDesktopCompositionNeedDisabled());
    }

    void captureMethod_carriesTheOlderDirectXSwitchOverOnce()
    {
        manager->SetBool("use_directX_for_capturing", true);
        CaptureVideoSettings store;
        manager->clear();

        QCOMPARE(store.GetVideoCaptureMethod(), VideoCaptureMethod::DIRECTX);

        // The new key is written before the old switch is cleared, so at no point is the choice
        // missing from both.
        QCOMPARE(manager->writtenKeys(),
                 (QStringList{"video_capture_method", "use_directX_for_capturing"}));
        QCOMPARE(manager->GetInt("video_capture_method", -1), 1);
        QCOMPARE(manager->GetBool("use_directX_for_capturing", true), false);
        manager->clear();

        QCOMPARE(store.GetVideoCaptureMethod(), VideoCaptureMethod::DIRECTX);
        QCOMPARE(manager->writtenKeys(), QStringList());
    }

    void captureMethod_chosenMethod_leavesTheOlderSwitchAlone()
    {
        manager->SetBool("use_directX_for_capturing", true);
        // A stored method, here 2, decides alone; the older switch counts only when no method has
        // been chosen.
        manager->SetInt("video_capture_method", 2);
        CaptureVideoSettings store;
        manager->clear();

        QCOMPARE(store.GetVideoCaptureMethod(), VideoCaptureMethod::GDI);

        // The switch is not even read, let alone cleared. clear() above has dropped whatever the
        // constructor read.
        QVERIFY(!manager->readKeys().contains("use_directX_for_capturing"));
        QCOMPARE(manager->writtenKeys(), QStringList());
        QCOMPARE(manager->GetBool("use_directX_for_capturing", false), true);
    }

    void lastDesktopScreens_inAnotherOrder_areWrittenAndReadBackInThatOrder()
    {
        const QRect left(0, 0, 1920, 1080);
        // The negative top makes the round trip cover signed coordinates, as for a screen placed
        // higher than the main one.
        const QRect right(1920, -200, 1280, 1024);
        CaptureVideoSettings store;
        store.SetLastDesktopScreens({left, right});
        manager->clear();

        // Holds the same two rectangles as before, so a comparison that ignored order would skip
        // the write.
        store.SetLastDesktopScreens({right, left});

        QCOMPARE(manager->writtenKeys(), QStringList{"last_desktop_screens"});
        QCOMPARE(store.GetLastDesktopScreens(), (QList<QRect>{right, left}));
    }
};

QTEST_GUILESS_MAIN(tst_CaptureVideoSettings)
#include "tst_CaptureVideoSettings.moc"
