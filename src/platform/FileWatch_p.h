#pragma once

// What the file-backed settings manager uses to learn that its file changed:
// one inotify instance watching the file's folder and the file, read on the
// thread that made it.

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

namespace Tavrel {
namespace App {

/// Watches a folder (files created, deleted, renamed in it) and a file
/// (written in place, replaced, removed), and calls `changed` from the event
/// loop of the thread that made it whenever some of that happened.
///
/// Closing an inotify instance waits in the kernel until its watches are
/// released, for several milliseconds; the destructor hands the close to a
/// thread of its own, so that destroying a watch (an application's settings
/// manager at exit) does not wait for it.
class FileWatch
{
public:
    explicit FileWatch(std::function<void()> changed);
    ~FileWatch();

    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    /// The folder watched, empty while none is.
    QString Folder() const { return folder; }
    /// Watches `path` instead of the folder watched so far; false (and no
    /// folder watched) if it cannot be watched.
    bool WatchFolder(const QString& path);
    /// Watches the file at `path`: the file that is there now, which after
    /// a rename over it is another one than before.
    void WatchFile(const QString& path);
    /// Lives as long as the watch, for timers that must not outlive it.
    QObject* Context() const;

private:
    void readEvents();

    std::function<void()> changed;
    int instance = -1;
    int folderWatch = -1;
    QString folder;
    std::unique_ptr<QObject> context;
    std::unique_ptr<QSocketNotifier> notifier;
};

}  // namespace App
}  // namespace Tavrel
