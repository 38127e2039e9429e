// The tool changing a settings file while the application runs on it: the
// running stores signal what the tool changed, within a second and for
// nothing else, and the application's own stores never undo the tool's
// edits, not even the preset manager's store when it is destroyed; an import
// of thousands of presets and a preset the application adds meanwhile both
// stay.

#include "ToolProcess.h"

#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureWebCameraSettings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    // A rename by the tool reaches the running manager as a change of the
    // same preset in its place, not as a removal and an addition.
    void renameByTheToolIsARenameInTheRunningManager()
    {
        QCOMPARE(tool({"set", "user_capture_selected_area", "0,0,640,480"}).status, 0);
        QCOMPARE(tool({"presets", "save", "Old", "--mode", "movie"}).status, 0);
        QCOMPARE(tool({"presets", "save", "Other", "--mode", "movie"}).status, 0);
        auto presets = std::make_unique<CapturePresetManager>();
        const auto held = presets->GetAllCapturePresets(CaptureMode::MOVIE).at(3);
        QCOMPARE(held->name, QStringLiteral("Old"));
        QSignalSpy changed(presets.get(), &CapturePresetManager::PresetChanged);
        QSignalSpy removed(presets.get(), &CapturePresetManager::PresetRemoved);
        QSignalSpy added(presets.get(), &CapturePresetManager::PresetAdded);

        const ToolResult renamed = tool({"presets", "rename", "Old", "New", "--mode", "movie"});
        QVERIFY2(renamed.status == 0, qPrintable(renamed.err));
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 1000);
        QCOMPARE(held->name, QStringLiteral("New"));
        QCOMPARE(presets->GetAllCapturePresets(CaptureMode::MOVIE).indexOf(held), 3);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(added.size(), 0);
        presets.reset();

        const ToolResult listed = tool({"presets", "list", "movie"});
        QVERIFY2(listed.out.contains(QLatin1String("New")) &&
                     !listed.out.contains(QLatin1String("Old")) &&
                     listed.out.contains(QLatin1String("Other")),
                 qPrintable(listed.out));
    }

    // The application adds its preset at one of several moments of the
    // import: before the tool reads the file, while it works, around its
    // save, after it. Whenever it lands, the end state is the same.
    void importWhileTheApplicationAddsAPreset_keepsBoth_data()
    {
        QTest::addColumn<int>("offsetMs");
        for (const int offset : {0, 100, 200, 300, 500}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 ms into the import").arg(offset)))
                << offset;
        }
    }

    void importWhileTheApplicationAddsAPreset_keepsBoth()
    {
        QFETCH(int, offsetMs);
        constexpr int imported = 2000;
        const QString own = QStringLiteral("Added by the application");
        const auto namesIn = [&](const QVector<std::shared_ptr<CapturePreset>>& list) {
            QMap<QString, int> counts;
            for (const auto& preset : list) {
                const QString name =
                    preset->name.startsWith(QLatin1String("Imported ")) ? "imported" : preset->name;
                ++counts[name];
            }
            return counts;
        };

        auto presets = std::make_unique<CapturePresetManager>();
        QJsonArray document;
        for (int i = 0; i < imported; ++i) {
            document.append(QJsonObject{{"name", QStringLiteral("Imported %1").arg(i)},
                                        {"modifiers", QJsonArray{"SELECT_REGION"}},
                                        {"settings", QJsonObject{{"mode", "MOVIE"}}}});
        }
        const QString documentPath = dir->filePath(QStringLiteral("presets.json"));
        QFile file(documentPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"format", "lumora-capture-presets"},
                                             {"version", 1},
                                             {"presets", document}})
                       .toJson());
        file.close();

        QProcess import;
        import.setProcessEnvironment(ToolEnvironment(dir->filePath(QStringLiteral("config"))));
        import.start(QStringLiteral(LUMORA_SETTINGS_PATH),
                     {"--file", path, "presets", "import", documentPath});
        QVERIFY(import.waitForStarted(30000));
        QTest::qWait(offsetMs);
        auto mine = std::make_shared<CapturePreset>(own);
        mine->settings.mode = CaptureMode::MOVIE;
        mine->modifiers = CapturePreset::SELECT_REGION;
        presets->AddCapturePreset(mine);
        QTRY_VERIFY_WITH_TIMEOUT(import.state() == QProcess::NotRunning, 60000);
        const QString out = QString::fromUtf8(import.readAllStandardOutput());
        QVERIFY2(import.exitStatus() == QProcess::NormalExit && import.exitCode() == 0,
                 qPrintable(out + QString::fromUtf8(import.readAllStandardError())));
        QVERIFY2(out.contains(QStringLiteral("%1 added").arg(imported)), qPrintable(out));

        // The application takes the import over by its live reload at the
        // latest, and still holds its own preset, once.
        QTRY_COMPARE_WITH_TIMEOUT(
            namesIn(presets->GetAllCapturePresets(CaptureMode::MOVIE)).value("imported"), imported,
            20000);
        QCOMPARE(namesIn(presets->GetAllCapturePresets(CaptureMode::MOVIE)).value(own), 1);
        presets.reset();

        // So does the file, after the application's store at shutdown.
        const Tavrel::App::QSettingsManager stored(path);
        const auto list = CapturePresetStorage::Read(stored, CaptureMode::MOVIE);
        QVERIFY(list.readWhole);
        QCOMPARE(namesIn(list.presets).value("imported"), imported);
        QCOMPARE(namesIn(list.presets).value(own), 1);
        QCOMPARE(list.presets.size(), 3 + imported + 1);
    }
};

QTEST_GUILESS_MAIN(tst_ToolBesideRunningApplication)
#include "tst_ToolBesideRunningApplication.moc"
