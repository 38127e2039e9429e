// Stores over the file-backed settings manager signal the values that
// another process stores, as their setters would, and nothing else.

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Tavrel::App::QSettingsManager;
using namespace Tavrel::Lumora;

class tst_StoreReload : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath(QStringLiteral("lumora.ini"));
        QVERIFY(Tavrel::App::SetSettingsManager(std::make_shared<QSettingsManager>(path)));
    }

    void valuesStoredElsewhereAreSignalled()
    {
        CaptureCursorSettings cursor;
        CaptureWebCameraSettings camera;
        cursor.SetCursorHighlightSize(40);
        QSignalSpy size(&cursor, &CaptureCursorSettings::CursorHighlightSizeChanged);
        QSignalSpy shown(&cursor, &CaptureCursorSettings::CursorEnabledChanged);
        QSignalSpy color(&cursor, &CaptureCursorSettings::CursorHighlightColorChanged);
        QSignalSpy device(&camera, &CaptureWebCameraSettings::CurrentDeviceChanged);

        // Another process: a manager of its own over the same file.
        QSettingsManager other(path);
        other.SetString("web_camera_device_uid", "cam-2");
        other.SetInt("highlight_cursor_size", 80);

        QTRY_COMPARE_WITH_TIMEOUT(size.size(), 1, 1000);
        QCOMPARE(size.first().first().toInt(), 80);
        QTRY_COMPARE_WITH_TIMEOUT(device.size(), 1, 1000);
        QCOMPARE(device.first().first().value<std::string>(), std::string("cam-2"));
        QTest::qWait(200);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(color.size(), 0);
        QCOMPARE(size.size(), 1);
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

QTEST_GUILESS_MAIN(tst_StoreReload)
#include "tst_StoreReload.moc"
