/*
 * Tests the small platform layer: the settings manager bound to the application object,
 * replaceable answers about the system, UTF-8 conversion and the in-memory settings manager. Each
 * test sets up what it needs and leaves no binding or replacement behind for the next. The binding
 * tests follow the manager's reference count through the life of an application object, which they
 * create and destroy themselves.
 */
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/QtUtils.h"
#include "platform/SettingsManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtTest>

using namespace Tavrel;
using Tavrel::App::MemorySettingsManager;

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void settingsManager_isBoundToTheApplicationObject()
    {
        auto manager = std::make_shared<MemorySettingsManager>();
        // With no application object there is nothing to bind to: the call returns false and the
        // getter gives null.
        QVERIFY(!App::SetSettingsManager(manager));
        QVERIFY(!App::GetSettingsManager());

        {
            int argc = 1;
            // The application object keeps using argc and argv, so these are local variables that
            // outlive it, and the name is a writable array.
            char name[] = "tst_Platform";
            char* argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            QVERIFY(!App::GetSettingsManager());
            QVERIFY(App::SetSettingsManager(manager));
            QCOMPARE(App::GetSettingsManager(), std::shared_ptr<App::ISettingsManager>(manager));

            // Binding again replaces the first manager.
            auto other = std::make_shared<MemorySettingsManager>();
            QVERIFY(App::SetSettingsManager(other));
            QCOMPARE(App::GetSettingsManager().get(), other.get());
            // Only this test's own reference is left, so binding the second manager released the
            // first. use_count() returns long, and QCOMPARE wants both sides of one type.
            QCOMPARE(manager.use_count(), 1L);
            // Bound again so that the application object holds a reference when it is destroyed at
            // the end of the block.
            QVERIFY(App::SetSettingsManager(manager));
        }

        // The application object took its reference with it.
        QCOMPARE(manager.use_count(), 1L);
        QVERIFY(!App::GetSettingsManager());
    }

    void settingsManager_worksWithAGuiApplication()
    {
        int argc = 1;
        char name[] = "tst_Platform";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        auto manager = std::make_shared<MemorySettingsManager>();
        QVERIFY(App::SetSettingsManager(manager));
        QCOMPARE(App::GetSettingsManager().get(), manager.get());
    }

    void captureUtilities_replaceSomeAnswersAndRestore()
    {
        // This system's own answers.
        QVERIFY(Lumora::IsAccessibilityEventsAccessGranted());
        QVERIFY(!Lumora::IsWinVistaOrNewer());
        QVERIFY(!Lumora::IsWin8OrNewer());

        QList<int> requests;
        Lumora::CaptureUtilities utilities;
        utilities.isAccessibilityEventsAccessGranted = [] { return false; };
        utilities.requestAccessibilityEventsAccess = [&](Lumora::AccessibilityType type) {
            requests.append(int(type));
        };
        utilities.isWinVistaOrNewer = [] { return true; };
        Lumora::SetCaptureUtilities(utilities);

        QVERIFY(!Lumora::IsAccessibilityEventsAccessGranted());
        Lumora::RequestAccessibilityEventsAccess(Lumora::AccessibilityType::INPUT_EVENTS);
        // INPUT_EVENTS has the value 0, so the list shows that the replacement ran once and got
        // the right argument.
        QCOMPARE(requests, QList<int>{0});
        QVERIFY(Lumora::IsWinVistaOrNewer());
        QVERIFY(!Lumora::IsWin8OrNewer());  // left empty: the system answers

        // An empty set gives all answers back to the system. It also drops the function that
        // refers to the local list, which would dangle after this test.
        Lumora::SetCaptureUtilities({});
        QVERIFY(Lumora::IsAccessibilityEventsAccessGranted());
        QVERIFY(!Lumora::IsWinVistaOrNewer());
    }

    void utf8Conversions_keepText()
    {
        const std::string utf8 = "Mikrofon \xc3\xbc \xe2\x82\xac \xf0\x9f\x8e\xa4";
        const QString text = Util::Utf8ToQString(utf8);
        // 8 letters, 3 spaces, one unit each for ü and €, and two for the emoji make 15.
        QCOMPARE(text.size(), 15);  // the emoji is a surrogate pair
        QCOMPARE(Util::QStringToUtf8(text), utf8);
        QCOMPARE(Util::QStringToUtf8(QString()), std::string());
        // The explicit length 3 puts the zero byte into the string, and the conversion must not
        // stop there.
        QCOMPARE(Util::Utf8ToQString(std::string("a\0b", 3)).size(), 3);
    }

    void memoryManager_readsTheTypeItWasGiven()
    {
        MemorySettingsManager manager;
        QVERIFY(!manager.Contains("k"));
        QCOMPARE(manager.GetInt("k", 7), 7);

        manager.SetString("k", "12");
        QVERIFY(manager.Contains("k"));
        QCOMPARE(manager.GetString("k", ""), std::string("12"));
        // No conversions between kinds: another getter sees no value.
        QCOMPARE(manager.GetInt("k", 7), 7);
        QCOMPARE(manager.GetBool("k", true), true);

        // Writing a key again replaces its kind as well as its value: from here the string getter
        // gets its default. The stored 0 must also be told from an absent value.
        manager.SetInt("k", 0);
        QCOMPARE(manager.GetInt("k", 7), 0);
        QCOMPARE(manager.GetString("k", "d"), std::string("d"));

        // A write goes to its own key whatever was read last, also after a
        // read of a key that holds nothing.
        manager.SetInt("other", 1);
        QCOMPARE(manager.GetInt("k", 7), 0);
        manager.SetInt("other", 2);
        QCOMPARE(manager.GetInt("missing", 7), 7);
        manager.SetInt("k", 3);
        QCOMPARE(manager.GetInt("other", 7), 2);
        QCOMPARE(manager.GetInt("k", 7), 3);
        QVERIFY(!manager.Contains("missing"));
    }
};

// Creates no application object. The first test needs a time without one, and the tests that need
// one make their own; two at once are not allowed.
QTEST_APPLESS_MAIN(tst_Platform)
#include "tst_Platform.moc"
