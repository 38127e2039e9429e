// Watching the settings file for other processes' changes: the watches on
// the file and its folder, the reload they schedule, and the listeners told
// of the keys whose values changed.

#include "platform/QSettingsManager_p.h"

#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace Tavrel {
namespace App {

using namespace ManagerState;

void QSettingsManager::Impl::notify(const QStringList& changed)
{
    if (changed.isEmpty()) {
        return;
    }
    std::vector<std::string> keys;
    for (const QString& key : changed) {
        keys.push_back(key.toStdString());
    }
    // A listener may add or remove listeners.
    // No listener's exception may reach the writer that saved, or Qt's event
    // loop when the change is another process's.
    const std::map<int, Listener> current = listeners;
    for (const auto& entry : current) {
        if (!listeners.count(entry.first)) {
            continue;
        }
        try {
            entry.second(keys);
        } catch (const std::exception& error) {
            qWarning("A listener to the settings file \"%s\" failed: %s", qUtf8Printable(path),
                     error.what());
        } catch (...) {
            qWarning("A listener to the settings file \"%s\" failed", qUtf8Printable(path));
        }
    }
}

void QSettingsManager::Impl::startWatching()
{
    if (watcher) {
        return;
    }
    watcher = std::make_unique<FileWatch>([this] { scheduleReload(); });
    updateWatches();
}

void QSettingsManager::Impl::updateWatches()
{
    if (!watcher) {
        return;
    }
    // The folder shows a file replaced by a rename, deleted or created; the
    // file itself shows writes in place. On a fresh account the folder (and
    // folders above it) may not exist yet: the nearest one that does shows
    // the next one down being created, and the watch moves down to it.
    const QString folder = QFileInfo(path).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString nearest = folder;
        while (!QFileInfo(nearest).isDir()) {
            const QString parent = QFileInfo(nearest).absolutePath();
            if (parent == nearest) {
                break;
            }
            nearest = parent;
        }
        if (watcher->Folder() != nearest) {
            if (!watcher->WatchFolder(nearest)) {
                break;  // not to be watched (no permission): nothing to wait for
            }
            // A folder further down may have been created before the watch
            // began, unseen: look again.
            continue;
        }
        break;
    }
    if (QFileInfo(path).isFile()) {
        watcher->WatchFile(path);  // a replaced file is a new one to watch
    }
}

void QSettingsManager::Impl::scheduleReload()
{
    if (reloadScheduled) {
        return;
    }
    reloadScheduled = true;
    // Several events of one save (a temporary file, the rename, a deleted
    // and recreated file) make one reload.
    QTimer::singleShot(50, watcher->Context(), [this] {
        reloadScheduled = false;
        reload();
    });
}

void QSettingsManager::Impl::reload()
{
    updateWatches();
    QStringList changed;
    try {
        changed = readIfChanged(false);
    } catch (const SettingsFile::Error& error) {
        // What was read before stays; writes refuse until the file reads.
        noteUnreadable(error.reason);
        return;
    }
    if (batch && !batch->replaying) {
        // The batch's own writes stay on top of what the file holds now.
        batch->view = storedView();
        applyChanges(batch->view, batch->held);
        batch->cache.clear();
        for (auto change = batch->held.constBegin(); change != batch->held.constEnd(); ++change) {
            changed.removeAll(change.key());
        }
    }
    notify(changed);
}

int QSettingsManager::AddChangeListener(Listener listener)
{
    impl->startWatching();
    const int id = impl->nextListenerId++;
    impl->listeners.emplace(id, std::move(listener));
    return id;
}

void QSettingsManager::RemoveChangeListener(int id)
{
    impl->listeners.erase(id);
}

void QSettingsManager::RefreshNow()
{
    if (!impl->batch) {
        impl->reload();
    }
}

}  // namespace App
}  // namespace Tavrel
