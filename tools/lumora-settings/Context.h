#pragma once

// What every command works with: the chosen settings file, the output form,
// and, opened on first use, the settings manager bound to the application
// object, the six stores and the preset manager inside the controller. Each
// store and the preset manager is built only when a command first uses it:
// building one can write on its own (the preset manager stores both lists,
// the cursor store drops sounds whose files it cannot see now), and a
// command writes only what it was asked to.
//
// Nothing a command changes reaches the file before Commit(): a command that
// is refused or fails leaves the file exactly as it was.

#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {
class ISettingsManager;
class QSettingsManager;
}  // namespace App
namespace Lumora {
class ICaptureSettingsController;
class CapturePresetManager;
}  // namespace Lumora
}  // namespace Tavrel

namespace LumoraSettings {

class PendingSettings;

/// Refuses a settings file that cannot be worked on, before anything reads
/// it: a path that names a FIFO, a device, a socket or a folder (reading one
/// could block or never end, and a backup or a save beside it would replace
/// it by a regular file), or one whose kind cannot be told (a symbolic link
/// loop, a folder that cannot be searched). A path that names nothing yet is
/// a new file and is accepted. Throws OperationError naming the file and
/// what it is.
void RefuseUnusablePath(const QString& filePath);

class Context
{
public:
    Context(const QString& filePath, bool json, QTextStream& out, QTextStream& err);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// The settings file, as given or chosen.
    const QString& FilePath() const { return filePath; }
    /// Whether --json was given.
    bool Json() const { return json; }
    QTextStream& Out() { return out; }
    QTextStream& Err() { return err; }
    /// Whether stderr is a terminal (progress is shown only then); never
    /// with --quiet.
    bool ErrIsTerminal() const;
    /// Whether --quiet was given: notes on success (where a backup went,
    /// progress) are not printed; warnings and errors are.
    bool Quiet() const { return quiet; }
    void SetQuiet(bool isQuiet) { quiet = isQuiet; }

    /// The settings as the stores see them: the file with this command's
    /// pending writes on top. Opens the file and binds it to the application
    /// object on first use; throws SettingsFileError for a path that is not a
    /// regular file.
    PendingSettings& Settings();
    /// The file-backed manager itself, for reading what the file holds.
    Tavrel::App::QSettingsManager& File();

    /// The controller with its six stores and the preset manager, each
    /// built the way the application builds it when it is first asked for;
    /// a snapshot (CreateCaptureSettings, SyncFrom) builds them all.
    Tavrel::Lumora::ICaptureSettingsController& Controller();
    Tavrel::Lumora::CapturePresetManager& Presets();

    /// Ends the stores and the preset manager (which stores its lists as it
    /// ends), then saves the pending writes to the file (PendingSettings::
    /// Commit: updates run again on what the file holds then). Returns the
    /// keys written. Throws SettingsWriteError when the file cannot be
    /// written, or what an update throws. The stores are built again on next
    /// use. \a beforeSave as for PendingSettings::Commit (a backup, made only
    /// when the file changes).
    std::vector<std::string> Commit(const std::function<void()>& beforeSave = {});

    /// Ends the stores and the preset manager (which stores its lists as it
    /// ends) and keeps their writes pending; they are built again on next use.
    void CloseStores();

    /// The file-backed manager, shared, for updates that ask it about what
    /// the file holds when they run again at the commit.
    std::shared_ptr<Tavrel::App::QSettingsManager> SharedFile();

    /// Ends the stores and the preset manager and forgets every pending write.
    void Discard();

private:
    void closeController();

    QString filePath;
    bool json;
    bool quiet = false;
    QTextStream& out;
    QTextStream& err;
    std::shared_ptr<Tavrel::App::QSettingsManager> file;
    std::shared_ptr<PendingSettings> settings;
    std::unique_ptr<Tavrel::Lumora::ICaptureSettingsController> controller;
};

}  // namespace LumoraSettings
