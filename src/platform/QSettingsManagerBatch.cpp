// Batches and updates: writes held in memory, read back from there and
// saved together, nested batches, and updates run within them.

#include "platform/QSettingsManager_p.h"
#include "platform/QSettingsValueText_p.h"

#include <exception>
#include <utility>

namespace Tavrel {
namespace App {

using namespace ManagerState;

using namespace ValueText;

void QSettingsManager::Impl::write(const std::string& key,
                                   const std::optional<QByteArray>& encodedValue)
{
    const QString settingsKey = Ini::NormalizedKey(checkedKey(key));
    if (batch) {
        hold(key, settingsKey, encodedValue);
        return;
    }
    Pending pending;
    pending.plain.insert(settingsKey, encodedValue);
    pending.keys.push_back(key);
    save(pending);
}

void QSettingsManager::Impl::hold(const std::string& key, const QString& settingsKey,
                                  const std::optional<QByteArray>& encodedValue)
{
    Batch& held = *batch;
    if (encodedValue) {
        held.view.Set(settingsKey, *encodedValue);
    } else {
        held.view.Remove(settingsKey);
    }
    held.cache.clear();
    if (!held.held.contains(settingsKey)) {
        held.keys.push_back(key);
    }
    held.held.insert(settingsKey, encodedValue);
    if (held.updating > 0) {
        held.updatedKeys.insert(settingsKey);
    } else {
        held.plain.insert(settingsKey, encodedValue);
    }
}

void QSettingsManager::Impl::beginBatch(const Ini::Document& base, bool replaying)
{
    batch.emplace();
    batch->view = base;
    batch->replaying = replaying;
    batchThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void QSettingsManager::Impl::endBatch()
{
    batchThread.store(std::thread::id(), std::memory_order_relaxed);
    batch.reset();
}

void QSettingsManager::Impl::restore(const Batch::Mark& mark)
{
    Batch& held = *batch;
    held.held = mark.held;
    held.plain = mark.plain;
    held.keys.resize(mark.keys);
    held.updates.erase(held.updates.begin() + std::ptrdiff_t(mark.updates), held.updates.end());
    held.updatedKeys = mark.updatedKeys;
    held.view = held.replaying ? document : storedView();
    applyChanges(held.view, held.held);
    held.cache.clear();
}

void QSettingsManager::Impl::runUpdate(const Update& update)
{
    const Batch::Mark mark = batch->mark();
    const int depth = batch->depth;
    const int floor = batch->floor;
    batch->floor = depth;
    ++batch->updating;
    // An inner batch the update left open ends with it.
    const auto close = [this, depth, floor, &mark] {
        batch->depth = depth;
        batch->marks.resize(std::size_t(depth - 1), mark);
        batch->floor = floor;
        --batch->updating;
    };
    try {
        update(self);
    } catch (...) {
        close();
        restore(mark);
        throw;
    }
    close();
}

bool QSettingsManager::Impl::endsOwnBatch() const
{
    if (batch && batch->depth <= batch->floor) {
        qWarning(
            "An update of the settings file \"%s\" ended a batch it did not begin; "
            "ignored",
            qUtf8Printable(path));
        return false;
    }
    return true;
}

void QSettingsManager::BeginBatch()
{
    if (impl->batch) {
        ++impl->batch->depth;
        impl->batch->marks.push_back(impl->batch->mark());
        return;
    }
    // The batch's setters compare with the file as it is now; within the
    // batch they see this and their own writes, and its save merges the
    // file as it is then.
    impl->reload();
    impl->beginBatch(impl->storedView(), false);
}

void QSettingsManager::CommitBatch()
{
    if (!impl->batch || !impl->endsOwnBatch()) {
        return;
    }
    if (impl->batch->depth > 1) {
        --impl->batch->depth;
        impl->batch->marks.pop_back();
        return;
    }
    Pending pending;
    pending.updates = std::move(impl->batch->updates);
    pending.plain = std::move(impl->batch->plain);
    pending.keys = std::move(impl->batch->keys);
    impl->endBatch();
    if (!pending.updates.empty() || !pending.plain.isEmpty()) {
        impl->save(pending);
    }
}

void QSettingsManager::CommitBatchWhenPossible()
{
    if (!impl->batch || !impl->endsOwnBatch()) {
        return;
    }
    if (impl->batch->depth > 1) {
        CommitBatch();  // an inner batch saves nothing
        return;
    }
    Pending pending;
    pending.updates = std::move(impl->batch->updates);
    pending.plain = std::move(impl->batch->plain);
    pending.keys = std::move(impl->batch->keys);
    Changes shown = std::move(impl->batch->held);
    impl->endBatch();
    if (pending.updates.empty() && pending.plain.isEmpty()) {
        return;
    }
    try {
        impl->save(pending);
    } catch (const SettingsWriteError& error) {
        impl->defer(std::move(pending), std::move(shown), error.what());
    } catch (const std::exception& error) {
        // An update of the batch threw when it ran again: like an update
        // that throws, it keeps nothing.
        qWarning("Settings of \"%s\" were not saved: %s", qUtf8Printable(impl->path), error.what());
    } catch (...) {
        qWarning("Settings of \"%s\" were not saved", qUtf8Printable(impl->path));
    }
}

void QSettingsManager::AbandonBatch()
{
    if (!impl->batch || !impl->endsOwnBatch()) {
        return;
    }
    if (impl->batch->depth > 1) {
        --impl->batch->depth;
        impl->restore(impl->batch->marks.back());
        impl->batch->marks.pop_back();
        return;
    }
    impl->endBatch();
}

void QSettingsManager::UpdateStored(const Update& update)
{
    if (!update) {
        return;
    }
    if (!impl->batch) {
        Pending pending;
        pending.updates.push_back(update);
        impl->save(pending);
        return;
    }
    // Within an update it is part of that update; within a batch it runs
    // now on what the batch reads, and again when the batch saves.
    const bool withinUpdate = impl->batch->updating > 0;
    impl->runUpdate(update);
    if (!withinUpdate) {
        impl->batch->updates.push_back(update);
    }
}

}  // namespace App
}  // namespace Tavrel
