// The tool changing a settings file while the application runs on it: the
// running stores signal what the tool changed, within a second and for
// nothing else, and the application's own stores never undo the tool's
// edits, not even the preset manager's store when it is destroyed.

#include "ToolProcess.h"

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Tavrel::Lumora;

class tst_ToolBesideRunningApplication : public QObject
{
    Q_OBJECT

private:
    ToolResult tool(const QStringList& arguments)
    {
        return RunTool(QStringList{QStringLiteral("--file"), path} + arguments,
                       ToolEnvironment(dir->filePath(QStringLiteral("config"))));
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString path;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath(QStringLiteral("lumora.ini"));
        QVERIFY(
            Tavrel::App::SetSettingsManager(std::make_shared<Tavrel::App::QSettingsManager>(path)));
    }

    void cleanup() { Tavrel::App::SetSettingsManager(nullptr); }

    void toolChangesAreSignalledWithinASecond()
    {
        CaptureCursorSettings cursor;
        CaptureWebCameraSettings camera;
        cursor.SetCursorHighlightSize(40);
        QSignalSpy size(&cursor, &CaptureCursorSettings::CursorHighlightSizeChanged);
        QSignalSpy shown(&cursor, &CaptureCursorSettings::CursorEnabledChanged);
        QSignalSpy enabled(&camera, &CaptureWebCameraSettings::WebCameraStateChanged);

        const ToolResult result = tool({"set", "highlight_cursor_size", "80"});
        QCOMPARE(result.status, 0);

        QTRY_COMPARE_WITH_TIMEOUT(size.size(), 1, 1000);
        QCOMPARE(size.first().first().toInt(), 80);
        QCOMPARE(cursor.GetCursorHighlightSize(), 80);
        QTest::qWait(300);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(enabled.size(), 0);
    }

    void presetSavedByTheToolSurvivesTheRunningManager()
    {
        auto presets = std::make_unique<CapturePresetManager>();
        QSignalSpy added(presets.get(), &CapturePresetManager::PresetAdded);

        QCOMPARE(tool({"set", "user_capture_selected_area", "0,0,640,480"}).status, 0);
        const ToolResult saved = tool({"presets", "save", "From the tool", "--mode", "movie"});
        QVERIFY2(saved.status == 0, qPrintable(saved.err));
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 1, 1000);
        presets.reset();

        const ToolResult listed = tool({"presets", "list", "movie"});
        QCOMPARE(listed.status, 0);
        QVERIFY2(listed.out.contains(QLatin1String("From the tool")), qPrintable(listed.out));
    }
};

QTEST_GUILESS_MAIN(tst_ToolBesideRunningApplication)
#include "tst_ToolBesideRunningApplication.moc"
