// The reference settings window over a settings file of its own: its table,
// its editors storing what they are given, the tool's changes from another
// process appearing in it, and the screenshot option of its program.

#include "ControllerOverFile.h"
#include "ToolProcess.h"

#include "ColorButton.h"
#include "SettingsWindow.h"

#include <Lumora/controller/CaptureSettingsCatalog.h>
#include <Lumora/controller/CaptureSettingsController.h>
#include <Lumora/controller/CaptureSettingsModel.h>
#include <Lumora/platform/Application.h>
#include <Lumora/platform/QSettingsManager.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include <climits>
#include <memory>

using namespace Tavrel::Lumora;

// Drives the settings window both in this process and as a separate program, always over a
// settings file made for the one test. Before each test a window is built on a controller that
// works on that file, and afterwards it is torn down in the opposite order. Edits made in the
// window are checked twice, in its table and in what the command line tool reads from the file;
// changes made by the tool must in turn show up in the table. The remaining tests start the built
// program and judge it by its exit code, its output and the picture it writes.
class tst_SettingsWindow : public QObject
{
    Q_OBJECT

private:
    // Declared in the order of dependence: the window is given a reference to the controller, so
    // it must go first, and members are destroyed from the last to the first.
    std::unique_ptr<ToolFixture> fixture;
    std::unique_ptr<CaptureSettingsController> controller;
    std::unique_ptr<SettingsWindow> window;

    // Gives null when the view shows some other model; init() checks for that once, so the tests
    // use the result unchecked.
    CaptureSettingsModel* model() const
    {
        return qobject_cast<CaptureSettingsModel*>(window->SettingsView()->model());
    }
    QModelIndex valueIndex(const QString& key) const
    {
        return model()->index(model()->RowOf(key), CaptureSettingsModel::ValueColumn);
    }
    // What the tool, in another process, reads from the file for \a key.
    QString storedText(const QString& key) const
    {
        // Goes through the file and not through this process's controller, so a value that was
        // only changed in memory would not pass. The trim drops the line end of the tool's output.
        return fixture->RunOk({QStringLiteral("get"), key}).out.trimmed();
    }

    // Runs the window's program with \a arguments, on the offscreen platform
    // unless \a offscreen is false; false when it did not end within a
    // minute.
    bool run(QProcess& program, const QStringList& arguments, bool offscreen = true) const
    {
        QProcessEnvironment environment = fixture->Environment();
        if (offscreen) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // No window system at all.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            // The xcb platform cannot start without a display, and Qt aborts a program whose
            // platform fails to load. A run that ends normally therefore shows that the arguments
            // were answered before a GUI application was created.
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(SETTINGS_WINDOW_PATH), arguments);
        // True says only that the process ended, even by a crash, so callers still check the exit
        // status and code.
        return program.waitForFinished(60000);
    }
    bool screenshot(QProcess& program, const QString& file) const
    {
        return run(program, {QStringLiteral("--screenshot"), file});
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no test sees values
    // stored by another.
    void init()
    {
        fixture = std::make_unique<ToolFixture>();
        QVERIFY(fixture->IsValid());
        // Comes before the controller and the window are made, so that they work on the fixture's
        // file.
        QVERIFY(Tavrel::App::SetSettingsManager(
            std::make_shared<Tavrel::App::QSettingsManager>(fixture->File())));
        controller = NewCaptureSettingsController();
        window = std::make_unique<SettingsWindow>(*controller);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(model());
    }

    // Runs after a failed test too, because a failed check only returns from its own function. The
    // window goes before the controller it refers to, and the fixture goes last, once nothing here
    // works on its file.
    void cleanup()
    {
        window.reset();
        controller.reset();
        Tavrel::App::SetSettingsManager(nullptr);
        fixture.reset();
    }

    // The expected keys come from the catalogue in its own order, and whole lists are compared, so
    // a missing, repeated or misplaced row fails as well.
    void opens_withEverySettingAndBothPresetLists()
    {
        QStringList expected;
        for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
            if (!declaration.IsCarriedOver()) {
                expected << QString::fromStdString(declaration.Key());
            }
        }
        const QTableView* view = window->SettingsView();
        QStringList shown;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            // A hidden row still counts in the model, so the view itself is asked.
            QVERIFY2(!view->isRowHidden(row), qPrintable(QString::number(row)));
            shown << view->model()->index(row, CaptureSettingsModel::KeyColumn).data().toString();
        }
        QCOMPARE(shown, expected);

        const auto presets = controller->GetCapturePresetManager();
        for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            QCOMPARE(window->PresetView(mode)->model()->rowCount(),
                     presets->GetAllCapturePresets(mode).size());
        }
    }

    void edit_throughEditor_storesValue_data()
    {
        QTest::addColumn<QString>("key");
        // The class name is wrapped in QByteArray in each row because Qt Test stores a plain
        // string literal as a QString, which would not match this column.
        QTest::addColumn<QByteArray>("editorClass");
        QTest::addColumn<QVariant>("choice");
        QTest::addColumn<QString>("stored");
        QTest::newRow("int") << "highlight_cursor_size" << QByteArray("QSpinBox") << QVariant(42)
                             << "42";
        QTest::newRow("double") << "frame_rate" << QByteArray("QDoubleSpinBox") << QVariant(24.5)
                                << "24.5";
        QTest::newRow("enumeration") << "video_codec_id" << QByteArray("QComboBox")
                                     << QVariant(QStringLiteral("MJPEG")) << "MJPEG";
        QTest::newRow("bool") << "show_cursor" << QByteArray("QCheckBox") << QVariant(false)
                              << "false";
        // QColor takes red, green, blue, alpha, while the stored text puts alpha first: 10, 20, 30
        // with alpha 80 becomes #80102030.
        QTest::newRow("colour") << "highlight_cursor_color" << QByteArray("ColorButton")
                                << QVariant(QColor(0x10, 0x20, 0x30, 0x80)) << "#80102030";
        QTest::newRow("size: text") << "web_camera_output_frame_size" << QByteArray("QLineEdit")
                                    << QVariant(QStringLiteral("320x240")) << "320x240";
    }
    // Opens the editor the delegate makes for the value cell, checks its class and limits, gives
    // it the new value in the way its type needs, and confirms with Enter.
    void edit_throughEditor_storesValue()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, editorClass);
        QFETCH(QVariant, choice);
        QFETCH(QString, stored);
        QTableView* view = window->SettingsView();
        const QModelIndex index = valueIndex(key);
        QVERIFY(index.isValid());

        view->edit(index);
        QWidget* editor = view->indexWidget(index);
        QVERIFY2(editor, qPrintable(key));
        QCOMPARE(QByteArray(editor->metaObject()->className()), editorClass);
        const SettingDeclaration::Range range =
            CaptureSettingsCatalog::Declaration(key.toStdString()).GetRange();
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            // A whole-number editor can only exclude its minimum by starting one higher: an
            // exclusive minimum of 0 means the spin box starts at 1. With no declared limit the
            // full int range is expected, and nothing is added to INT_MIN.
            QCOMPARE(spin->minimum(), static_cast<int>(range.minimum.value_or(INT_MIN)) +
                                          (range.minimum && range.minimumExclusive ? 1 : 0));
            QCOMPARE(spin->maximum(), static_cast<int>(range.maximum.value_or(INT_MAX)));
            spin->setValue(choice.toInt());
        } else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(editor)) {
            // Fractions have no next value to compare with, so an exclusive minimum is only
            // required to lie below the editor's.
            if (range.minimum && range.minimumExclusive) {
                QVERIFY(doubleSpin->minimum() > *range.minimum);
            } else {
                QCOMPARE(doubleSpin->minimum(), range.minimum.value_or(doubleSpin->minimum()));
            }
            doubleSpin->setValue(choice.toDouble());
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // findText() gives -1 for an unknown name, which clears the selection and is caught by
            // the next check.
            combo->setCurrentIndex(combo->findText(choice.toString()));
            QVERIFY(combo->currentIndex() >= 0);
        } else if (auto* box = qobject_cast<QCheckBox*>(editor)) {
            box->setChecked(choice.toBool());
        } else if (auto* button = qobject_cast<ColorButton*>(editor)) {
            button->SetColor(choice.value<QColor>());
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(choice.toString());
        }
        QTest::keyClick(editor, Qt::Key_Enter);

        // The delegate commits, then closes the editor.
        QTRY_VERIFY(!view->indexWidget(index));
        QCOMPARE(index.data().toString(), stored);
        QCOMPARE(storedText(key), stored);
    }

    void edit_refused_namedInStatusBar_fileUnchanged()
    {
        const QString key = QStringLiteral("user_capture_selected_area");
        // Puts a known value into the file first, so that the comparison below is made against
        // real content.
        fixture->RunOk({QStringLiteral("set"), QStringLiteral("frame_rate"), QStringLiteral("25")});
        const QByteArray before = FileBytes(fixture->File());
        QTableView* view = window->SettingsView();
        const QModelIndex index = valueIndex(key);
        view->edit(index);
        auto* line = qobject_cast<QLineEdit*>(view->indexWidget(index));
        QVERIFY(line);

        line->setText(QStringLiteral("no rectangle"));
        QTest::keyClick(line, Qt::Key_Enter);

        // Waiting for the message first means the refusal has been handled by the time the bytes
        // are compared.
        QTRY_VERIFY(window->statusBar()->currentMessage().contains(key));
        QCOMPARE(FileBytes(fixture->File()), before);
    }

    void resetAction_givesCurrentRowItsDefault()
    {
        const QString key = QStringLiteral("volume_sound_click");
        // Moves the value away from its default of 100, and the wait below makes sure the window
        // has taken it over before the reset.
        fixture->RunOk({QStringLiteral("set"), key, QStringLiteral("40")});
        const QModelIndex index = valueIndex(key);
        QTRY_COMPARE(index.data().toString(), QStringLiteral("40"));
        window->SettingsView()->setCurrentIndex(index);
        // Offered in the row's context menu as well as on the toolbar.
        QCOMPARE(window->SettingsView()->contextMenuPolicy(), Qt::ActionsContextMenu);
        // Under this policy Qt builds the context menu from the view's own actions, so the action
        // has to be among them.
        QVERIFY(window->SettingsView()->actions().contains(window->ResetAction()));

        window->ResetAction()->trigger();

        QCOMPARE(index.data().toString(), QStringLiteral("100"));
        QCOMPARE(storedText(key), QStringLiteral("100"));
    }

    void toolInAnotherProcess_appearsInView_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("int") << "volume_sound_click"
                             << "42";
        QTest::newRow("enumeration") << "web_camera_position"
                                     << "TOP_LEFT";
    }
    void toolInAnotherProcess_appearsInView()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QModelIndex index = valueIndex(key);
        QVERIFY(index.isValid());
        // If the row already showed the value, the final check would pass without any change
        // having arrived.
        QVERIFY(index.data().toString() != value);

        fixture->RunOk({QStringLiteral("set"), key, value});

        // Runs the event loop while waiting, for at most two seconds instead of the macro's usual
        // five.
        QTRY_COMPARE_WITH_TIMEOUT(index.data().toString(), value, 2000);
    }

    void commandLine_answeredWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--screenshot";
        QTest::newRow("unknown option") << QStringList{"--no-such-option"} << 2 << "no-such-option";
        QTest::newRow("missing value") << QStringList{"--file"} << 2 << "--file";
    }
    void commandLine_answeredWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QProcess program;
        QVERIFY(run(program, arguments, false));

        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(program.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == status, qPrintable(error));
        // Help is expected on standard output, and complaints about the arguments on standard
        // error.
        QVERIFY2((status == 0 ? out : error).contains(output), qPrintable(out + error));
    }

    void screenshotOption_writesPngOfWindow()
    {
        const QString shot = fixture->Path(QStringLiteral("window.png"));
        QProcess program;
        QVERIFY(screenshot(program, shot));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 program.readAllStandardError().constData());

        const QImage image(shot, "PNG");
        QVERIFY2(!image.isNull(), qPrintable(shot));
        QCOMPARE(image.size(), SettingsWindow::ScreenshotSize());
        // A window drawn, not a blank area.
        QSet<QRgb> colours;
        // Looks at every seventh pixel in both directions, which is enough to tell a drawn window
        // from an area of one or two colours.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) {
                colours.insert(image.pixel(x, y));
            }
        }
        QVERIFY2(colours.size() > 2, qPrintable(QString::number(colours.size())));
    }

    void screenshotOption_unwritableFile_failsNamingIt()
    {
        // The parent folder does not exist, so the file cannot be created there.
        const QString shot = fixture->Path(QStringLiteral("no-such-folder/window.png"));
        QProcess program;
        QVERIFY(screenshot(program, shot));

        const QString error = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() != 0, qPrintable(error));
        QVERIFY2(error.contains(shot), qPrintable(error));
        QVERIFY(!QFile::exists(shot));
    }
};

// Creates the application object that widgets need before the first window is built, then runs the
// test slots.
QTEST_MAIN(tst_SettingsWindow)
#include "tst_SettingsWindow.moc"
