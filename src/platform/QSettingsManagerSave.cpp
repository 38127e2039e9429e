// A save: under the file's lock, the file read again, the pending writes
// (and the updates, run again) applied to what it holds then, the new text
// checked and saved durably; writes that could not be saved kept for later.

#include "platform/QSettingsManager_p.h"

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <exception>
#include <utility>

namespace Tavrel {
namespace App {

using namespace ManagerState;

namespace {

std::string joinKeys(const std::vector<std::string>& keys)
{
    std::string joined;
    for (const std::string& key : keys) {
        joined += (joined.empty() ? "" : "\", \"") + key;
    }
    return joined;
}

}  // namespace

QStringList QSettingsManager::Impl::refresh()
{
    try {
        return readIfChanged(false);
    } catch (const SettingsFile::Error& error) {
        if (error.kind == SettingsFile::Error::Kind::NotRegular) {
            throw SettingsFile::Error{error.kind,
                                      error.reason + QStringLiteral(", and it is not replaced")};
        }
        noteUnreadable(error.reason);
        throw SettingsFile::Error{
            error.kind, QStringLiteral("the file cannot be read (%1), and replacing it would lose "
                                       "the settings it holds")
                            .arg(error.reason)};
    }
}

std::vector<std::string> QSettingsManager::Impl::keysOf(const Pending& pending)
{
    if (pending.updates.empty()) {
        return pending.keys;
    }
    beginBatch(storedView(), false);
    try {
        for (const Update& update : pending.updates) {
            runUpdate(update);
        }
    } catch (...) {
        // Only the keys are asked for; the update throws again when it runs.
    }
    std::vector<std::string> keys = batch->keys;
    endBatch();
    for (const std::string& key : pending.keys) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    return keys;
}

Changes QSettingsManager::Impl::replay(const Pending& pending, std::vector<std::string>* keys)
{
    const bool withUpdates =
        !pending.updates.empty() ||
        std::any_of(deferred.begin(), deferred.end(),
                    [](const Deferred& kept) { return !kept.pending.updates.empty(); });
    if (!withUpdates) {
        Changes changes;
        for (const Deferred& kept : deferred) {
            changes.insert(kept.pending.plain);
        }
        changes.insert(pending.plain);
        return changes;
    }
    beginBatch(document, true);
    try {
        const auto run = [this](const Pending& record, bool own) {
            batch->updatedKeys.clear();
            for (const Update& update : record.updates) {
                if (own) {
                    runUpdate(update);
                    continue;
                }
                try {
                    runUpdate(update);
                } catch (const std::exception& error) {
                    // It threw now where it did not before; what it wrote
                    // then goes, the rest of the save does not.
                    qWarning(
                        "A deferred update of the settings file \"%s\" failed and is "
                        "dropped: %s",
                        qUtf8Printable(path), error.what());
                }
            }
            for (auto change = record.plain.constBegin(); change != record.plain.constEnd();
                 ++change) {
                if (!batch->updatedKeys.contains(change.key())) {
                    hold(change.key().toStdString(), change.key(), change.value());
                }
            }
        };
        for (const Deferred& kept : deferred) {
            run(kept.pending, false);
        }
        const std::size_t ownKeys = batch->keys.size();
        run(pending, true);
        keys->assign(batch->keys.begin() + std::ptrdiff_t(ownKeys), batch->keys.end());
    } catch (...) {
        endBatch();
        throw;
    }
    Changes changes = std::move(batch->held);
    endBatch();
    return changes;
}

void QSettingsManager::Impl::defer(Pending pending, Changes shown, const char* reason)
{
    // What this writes again, earlier deferred writes need not.
    for (Deferred& kept : deferred) {
        for (auto key = shown.keyBegin(); key != shown.keyEnd(); ++key) {
            kept.pending.plain.remove(*key);
            kept.shown.remove(*key);
        }
    }
    deferred.erase(std::remove_if(deferred.begin(), deferred.end(),
                                  [](const Deferred& kept) {
                                      return kept.pending.updates.empty() &&
                                             kept.pending.plain.isEmpty();
                                  }),
                   deferred.end());
    deferred.push_back(Deferred{std::move(pending), std::move(shown)});
    overlayDeferred();
    qWarning("%s; the settings are read as written and saved with the next save that succeeds",
             reason);
}

void QSettingsManager::Impl::save(const Pending& pending)
{
    // What another process changed and this save merged is told once the
    // lock is released (a listener may write), whether the save succeeds or
    // not: the manager reads it either way. The keys this save changed are
    // told with it, only once they are stored.
    QStringList othersChanged;
    QStringList ownChanged;
    try {
        saveLocked(pending, &othersChanged, &ownChanged);
    } catch (...) {
        notify(othersChanged);
        throw;
    }
    for (const QString& key : ownChanged) {
        if (!othersChanged.contains(key)) {
            othersChanged.append(key);
        }
    }
    notify(othersChanged);
}

void QSettingsManager::Impl::saveLocked(const Pending& pending, QStringList* othersChanged,
                                        QStringList* ownChanged)
{
    std::vector<std::string> keys = pending.keys;
    // A batch knows its keys; an update alone names them once it has run.
    bool keysKnown = pending.updates.empty() || !pending.keys.empty();
    try {
        const SettingsFile::Lock lock(path, lockTimeout);
        *othersChanged = refresh();
        Changes changes = pending.plain;
        if (!pending.updates.empty() || !deferred.empty()) {
            changes = replay(pending, &keys);
            keysKnown = true;
        }
        writeLocked(changes, ownChanged);
    } catch (const SettingsFile::Error& error) {
        if (!keysKnown) {
            keys = keysOf(pending);
        }
        BOOST_THROW_EXCEPTION(SettingsWriteError(path, joinKeys(keys), error.reason));
    }
}

void QSettingsManager::Impl::writeLocked(const Changes& changes, QStringList* ownChanged)
{
    Ini::Document updated = document;
    applyChanges(updated, changes);
    QStringList changedHere = document.ChangedKeys(updated);
    // The lines this save changes are read back; the rest is copied as it is.
    Ini::Document::Checked checked = updated.CheckedText(document);
    const QByteArray& text = checked.text;
    if (text.size() > SettingsFile::maxFileBytes) {
        throw SettingsFile::Error{SettingsFile::Error::Kind::Io,
                                  QStringLiteral("the file would be %1 bytes, more than the %2 "
                                                 "bytes a settings file may hold")
                                      .arg(text.size())
                                      .arg(SettingsFile::maxFileBytes)};
    }
    if (identity.exists ? text == fileBytes : changedHere.isEmpty()) {
        // The file already holds exactly this, what was deferred too.
        if (!deferred.empty()) {
            deferred.clear();
            overlayDeferred();
        }
        return;
    }
    // Never save what would not read back as intended.
    if (!checked.problem.isEmpty()) {
        throw SettingsFile::Error{
            SettingsFile::Error::Kind::Io,
            QStringLiteral("the new text of the file would not read back as written: ") +
                checked.problem};
    }
    if (identity.exists && !checked.lossReasons.isEmpty()) {
        SettingsFile::KeepCopy(path, fileBytes, document.LossReasons().join(QStringLiteral(", ")));
    }
    SettingsFile::Save(path, text);
    SettingsFile::RemoveLeftovers(path);
    deferred.clear();
    fileBytes = text;
    setDocument(std::move(updated));
    identity = SettingsFile::Stat(path);
    *ownChanged = std::move(changedHere);
}

}  // namespace App
}  // namespace Tavrel
