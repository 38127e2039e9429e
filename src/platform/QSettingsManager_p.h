#pragma once

// The state of a QSettingsManager, shared by the files that do its jobs:
// QSettingsManager.cpp (the typed getters and setters, what reads see),
// QSettingsManagerBatch.cpp (batches and updates), QSettingsManagerSave.cpp
// (a save under the file's lock) and QSettingsManagerWatch.cpp (watching the
// file and telling the listeners).

#include "platform/FileWatch_p.h"
#include "platform/IniDocument_p.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsFile_p.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Tavrel {
namespace App {

namespace ManagerState {

// Writes by normalised key: the value text, or nothing for a removal.
using Changes = QMap<QString, std::optional<QByteArray>>;

// Applies the writes and removals to the document.
void applyChanges(Ini::Document& document, const Changes& changes);

using ReadCache = std::unordered_map<std::string, std::optional<Ini::Value>>;

// Writes not saved yet, made under the file's lock on what is stored
// then: the updates run again, in order, then the plain writes go to the
// keys the updates did not write.
struct Pending
{
    std::vector<ISettingsUpdating::Update> updates;
    Changes plain;
    // The keys as the caller named them, for messages.
    std::vector<std::string> keys;
};

// What an open batch holds. Reads on the batch's thread see `view`.
struct Batch
{
    // Where an inner batch (or an update run within the batch) began,
    // to go back to when it is abandoned (or throws).
    struct Mark
    {
        Changes held;
        Changes plain;
        std::size_t keys;
        std::size_t updates;
        QSet<QString> updatedKeys;
    };

    int depth = 1;
    // While an update runs: the depth it began at, below which it cannot
    // end a batch (it did not begin those).
    int floor = 0;
    // Replaying the pending writes of a save, under the file's lock.
    bool replaying = false;
    Ini::Document view;
    // Every held write, and the part of them made outside updates.
    Changes held;
    Changes plain;
    std::vector<std::string> keys;
    // The updates run within the batch, to run again when it saves.
    std::vector<ISettingsUpdating::Update> updates;
    int updating = 0;
    QSet<QString> updatedKeys;
    std::vector<Mark> marks;
    mutable ReadCache cache;

    Mark mark() const { return Mark{held, plain, keys.size(), updates.size(), updatedKeys}; }
};

// Writes a batch committed when possible could not save: what reads
// see of them, and what the next save makes of them.
struct Deferred
{
    Pending pending;
    Changes shown;
};

}  // namespace ManagerState

struct QSettingsManager::Impl
{
    using Batch = ManagerState::Batch;
    using Changes = ManagerState::Changes;
    using Deferred = ManagerState::Deferred;
    using Pending = ManagerState::Pending;
    using ReadCache = ManagerState::ReadCache;

    Impl(QSettingsManager& self, const QString& path);

    // Calls `use` with the value under the key (nullptr if there is none)
    // and returns what it returns; `use` must not call the manager.
    template <class F>
    auto read(const std::string& key, F&& use) const;

    // What reads see outside a batch: the file, and what is deferred. The
    // writing thread reads it as it likes; other threads hold viewMutex.
    const Ini::Document& storedView() const { return overlaid ? *overlaid : document; }
    // Whether the calling thread is the one whose batch is open: it reads
    // the batch's view, every other thread what is stored.
    bool onBatchThread() const
    {
        return batchThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Calls `use` with the view the calling thread reads.
    template <class F>
    auto withView(F&& use) const
    {
        if (onBatchThread()) {
            return use(batch->view);
        }
        const std::shared_lock<std::shared_mutex> shared(viewMutex);
        return use(storedView());
    }

    // A setter's write (a removal without a value): held in a batch, else
    // saved at once.
    void write(const std::string& key, const std::optional<QByteArray>& encodedValue);
    void hold(const std::string& key, const QString& settingsKey,
              const std::optional<QByteArray>& encodedValue);
    void beginBatch(const Ini::Document& base, bool replaying);
    void endBatch();
    void restore(const Batch::Mark& mark);
    // Runs `update` within the open batch; if it throws, nothing it wrote
    // is held and the exception passes through.
    void runUpdate(const Update& update);
    // False (and logged) when a running update ends a batch it did not begin.
    bool endsOwnBatch() const;

    // Saves the pending writes at once.
    void save(const Pending& pending);
    // The locked part of save(); fills `othersChanged` as soon as it knows,
    // and `ownChanged` (the keys whose stored values the save changed) once
    // the file is saved.
    void saveLocked(const Pending& pending, QStringList* othersChanged, QStringList* ownChanged);
    // Runs the deferred writes and then `pending` on the freshly read
    // document: each one's updates, then its plain writes. Returns what they
    // change and names the keys of `pending` in `keys`.
    Changes replay(const Pending& pending, std::vector<std::string>* keys);
    // Keeps what the outermost batch could not save, to be read and saved
    // with the next save that succeeds; says so once.
    void defer(Pending pending, Changes shown, const char* reason);
    // The keys that `pending` would write now, for a message when it
    // cannot be saved before its updates could run.
    std::vector<std::string> keysOf(const Pending& pending);
    // Writes the document with `changes` applied; call it holding the lock.
    void writeLocked(const Changes& changes, QStringList* ownChanged);

    // Replaces the document (the file's content) and forgets what was
    // read from the old one.
    void setDocument(Ini::Document fresh);
    // Lays what is deferred over the document for reads, after `deferred`
    // changed.
    void overlayDeferred();
    std::optional<Ini::Document> overlayOf(const Ini::Document& base) const;
    // The cached value of a key in `view`, worked out and cached if needed;
    // nullptr if the key holds none.
    static const Ini::Value* lookUp(ReadCache& cache, const Ini::Document& view,
                                    const std::string& key);
    // What read() worked out per key of the stored view; cleared whenever
    // it changes.
    mutable ReadCache readCache;
    // Reads the file into `document` if it changed since it was last read
    // or saved (always when `force`), and returns the keys whose values
    // changed. Throws SettingsFile::Error, leaving the document as it was,
    // when the file cannot be read.
    QStringList readIfChanged(bool force);
    // Brings the document up to date with the file for a save; call it
    // holding the lock. Returns the keys another process changed. Throws
    // SettingsFile::Error saying why the file cannot be saved.
    QStringList refresh();
    // Calls the listeners with keys another process changed.
    void notify(const QStringList& changed);
    // Remembers why the file cannot be read, and says so once.
    void noteUnreadable(const QString& reason);
    void checkSize(const std::string& key, std::size_t size) const;

    QSettingsManager& self;
    const QString path;
    Ini::Document document;
    // The bytes and the identity of the file that `document` was read from
    // or last saved as.
    QByteArray fileBytes;
    SettingsFile::Identity identity;
    // Why the file could not be read, while it cannot.
    QString unreadableReason;
    bool unreadableLogged = false;
    std::chrono::milliseconds lockTimeout{5000};

    // Watching the file for other processes' changes, once someone listens.
    void startWatching();
    // Watches the file's folder and the file, or while the folder does not
    // exist yet, the nearest folder above it that does.
    void updateWatches();
    void scheduleReload();
    void reload();
    std::map<int, Listener> listeners;
    int nextListenerId = 1;
    std::unique_ptr<FileWatch> watcher;
    bool reloadScheduled = false;

    // Held by the writing thread when it changes what other threads read
    // (document, overlaid, readCache); shared by those threads as they read.
    mutable std::shared_mutex viewMutex;

    std::optional<Batch> batch;
    // The thread whose batch is open; no thread outside a batch.
    std::atomic<std::thread::id> batchThread{};
    // Oldest first; a later write of a key takes it out of the earlier ones.
    std::vector<Deferred> deferred;
    // The document with the deferred writes, while there are any.
    std::optional<Ini::Document> overlaid;
};

template <class F>
auto QSettingsManager::Impl::read(const std::string& key, F&& use) const
{
    // Reads repeat: the key's checks, its normalised form and the unescaped
    // value are worked out once per key until what the manager reads changes.
    if (onBatchThread()) {
        return use(lookUp(batch->cache, batch->view, key));
    }
    {
        // Readers look up at once; only the first read of a key (after a
        // change) fills the cache, alone.
        const std::shared_lock<std::shared_mutex> shared(viewMutex);
        const auto cached = readCache.find(key);
        if (cached != readCache.end()) {
            return use(cached->second ? &*cached->second : nullptr);
        }
    }
    const std::unique_lock<std::shared_mutex> exclusive(viewMutex);
    return use(lookUp(readCache, storedView(), key));
}

}  // namespace App
}  // namespace Tavrel
