#pragma once

#include <Lumora/model/CaptureMode.h>

#include <QMainWindow>
#include <QSize>

class QAction;
class QListView;
class QTableView;

namespace Tavrel {
namespace Lumora {
class ICaptureSettingsController;
}  // namespace Lumora
}  // namespace Tavrel

/// The capture settings in a window: a table of every setting with an
/// editor per type, the presets of each capture mode, and a reset of the
/// selected setting to its default. What another program or instance
/// stores appears as it is stored; a value the settings refuse is named in
/// the status bar with the reason.
///
/// Built over the settings manager bound to the running application
/// object; the controller must outlive the window.
class SettingsWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SettingsWindow(const Tavrel::Lumora::ICaptureSettingsController& controller,
                            QWidget* parent = nullptr);

    QTableView* SettingsView() const { return settingsView; }
    QListView* PresetView(Tavrel::Lumora::CaptureMode mode) const;
    /// Resets the setting of the current row.
    QAction* ResetAction() const { return resetAction; }

    /// The size the window is shown and grabbed at for a screenshot.
    static QSize ScreenshotSize() { return QSize(1280, 720); }

    /// Shows \a window at ScreenshotSize(), grabs it and saves it
    /// to \a path as a PNG, then reads the file back. Returns an empty
    /// string on success, otherwise what went wrong, naming the file.
    static QString SaveScreenshot(QWidget& window, const QString& path);

private:
    void showRefusal(const QString& key, const QString& reason);

    QTableView* settingsView = nullptr;
    QListView* moviePresetView = nullptr;
    QListView* imagePresetView = nullptr;
    QAction* resetAction = nullptr;
};
