/*
 * Lays out a table of settings beside one preset list per capture mode, and sends the refusals of
 * the models and the failures of the cell editors to one status bar handler. Edits pass from the
 * delegate and the lists to models built over the controller; the window itself keeps only
 * pointers to its views and the reset action. Saving a screenshot is a separate static path that
 * works on whichever widget it is given.
 */
#include "SettingsWindow.h"

#include "SettingEditorDelegate.h"

#include <Lumora/controller/CapturePresetModel.h>
#include <Lumora/controller/CaptureSettingsModel.h>
#include <Lumora/controller/ICaptureSettingsController.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QListView>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

using namespace Tavrel::Lumora;

SettingsWindow::SettingsWindow(const ICaptureSettingsController& controller, QWidget* parent)
    : QMainWindow(parent)
{
    // Every setting, with an editor per type in the value column.
    auto* settings = new CaptureSettingsModel(controller, this);
    // Made without a parent: the splitter takes the view over in addWidget(), and
    // setCentralWidget() hands the splitter to the window.
    settingsView = new QTableView;
    settingsView->setModel(settings);
    // setItemDelegateForColumn() does not take ownership, so the view is made the parent.
    auto* editors = new SettingEditorDelegate(settingsView);
    settingsView->setItemDelegateForColumn(CaptureSettingsModel::ValueColumn, editors);
    settingsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    settingsView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(settings, &CaptureSettingsModel::Refused, this, &SettingsWindow::showRefusal);
    connect(editors, &SettingEditorDelegate::Failed, this, &SettingsWindow::showRefusal);

    // Reset to default, from the toolbar or the row's context menu.
    resetAction = new QAction(tr("Reset to default"), this);
    // With no current cell, row() is -1. An empty key ends the action before ResetToDefault(), and
    // the message appears only when that call returns true.
    connect(resetAction, &QAction::triggered, this, [this, settings] {
        const QString key = settings->KeyAt(settingsView->currentIndex().row());
        if (!key.isEmpty() && settings->ResetToDefault(key)) {
            statusBar()->showMessage(tr("%1 has its default again").arg(key));
        }
    });
    addToolBar(tr("Settings"))->addAction(resetAction);
    // This policy builds the context menu from the view's own actions, so the action must also be
    // added to the view.
    settingsView->setContextMenuPolicy(Qt::ActionsContextMenu);
    settingsView->addAction(resetAction);

    // The presets of each capture mode; the manager lives as long as the
    // controller.
    CapturePresetManager& presets = *controller.GetCapturePresetManager();
    auto* modes = new QTabWidget;
    for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        auto* list = new QListView;
        // setModel() does not take ownership either; as a child of its list, the model goes when
        // the list does.
        auto* model = new CapturePresetModel(presets, mode, list);
        list->setModel(model);
        connect(model, &CapturePresetModel::Refused, this, &SettingsWindow::showRefusal);
        modes->addTab(list, mode == CaptureMode::MOVIE ? tr("Recording") : tr("Screenshot"));
        (mode == CaptureMode::MOVIE ? moviePresetView : imagePresetView) = list;
    }

    auto* splitter = new QSplitter;
    splitter->addWidget(settingsView);
    splitter->addWidget(modes);
    // Only the table stretches, so extra width goes to it and the presets keep theirs. The sizes
    // below add up to 1280, the width of ScreenshotSize().
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({1000, 280});
    setCentralWidget(splitter);
    setWindowTitle(tr("Capture settings"));
    settingsView->verticalHeader()->hide();
    settingsView->setWordWrap(false);
    // Fitted once, to the contents present now; a longer value stored later does not widen its
    // column.
    for (const int column : {CaptureSettingsModel::KeyColumn, CaptureSettingsModel::ValueColumn,
                             CaptureSettingsModel::DefaultColumn}) {
        settingsView->resizeColumnToContents(column);
    }
    settingsView->horizontalHeader()->setSectionResizeMode(CaptureSettingsModel::MeaningColumn,
                                                           QHeaderView::Stretch);
    // The first call creates the bar. Doing it here keeps the layout from shifting when the first
    // message arrives.
    statusBar();
}

QListView* SettingsWindow::PresetView(CaptureMode mode) const
{
    // Any mode other than IMAGE, CaptureMode::INVALID included, gets the recording list.
    return mode == CaptureMode::IMAGE ? imagePresetView : moviePresetView;
}

void SettingsWindow::showRefusal(const QString& key, const QString& reason)
{
    // Key "a/b" with reason "out of range" shows "a/b: out of range"; a reason that already names
    // the key is shown unchanged.
    statusBar()->showMessage(reason.contains(key) ? reason : key + QStringLiteral(": ") + reason);
}

QString SettingsWindow::SaveScreenshot(QWidget& window, const QString& path)
{
    window.resize(ScreenshotSize());
    window.show();
    // Handles the pending show and layout events before the grab, since the caller may not have
    // entered exec() yet.
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    if (shot.isNull()) {
        return tr("cannot grab the window for %1").arg(path);
    }
    if (!shot.save(path, "PNG")) {
        return tr("cannot write %1").arg(path);
    }
    // What is on disk, not what save() said.
    QImageReader reader(path, "png");
    const QImage written = reader.read();
    // Both sizes are in device pixels, so at a pixel ratio of 2 a 1280x720 window compares as
    // 2560x1440 on both sides.
    if (written.isNull() || written.size() != shot.size()) {
        return tr("%1 does not hold the screenshot: %2")
            .arg(path, written.isNull() ? reader.errorString() : tr("another size"));
    }
    return QString();
}
