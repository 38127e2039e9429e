/*
 * Groups settings writes through the manager's batching interface, if a cross-cast finds one. The
 * constructor begins the batch, and either a commit or the destructor ends it, with the open flag
 * keeping the two apart. WriteWhenPossible runs a callback inside such a scope, or directly on a
 * manager without batching.
 */
#include "platform/SettingsBatch.h"

#include "platform/SettingsManager.h"

#include <QtGlobal>

#include <exception>

namespace Tavrel {
namespace App {

SettingsBatch::SettingsBatch(ISettingsManager& manager)
    : batching(dynamic_cast<ISettingsBatching*>(&manager)), open(batching != nullptr)
{
    if (batching) {
        batching->BeginBatch();
    }
}

SettingsBatch::~SettingsBatch()
{
    if (open) {
        // The destructor may run while another exception unwinds the stack, where one escaping
        // from here would terminate the program.
        try {
            batching->AbandonBatch();
        } catch (const std::exception& error) {
            qWarning("Could not drop the unsaved settings of a batch: %s", error.what());
        }
    }
}

void SettingsBatch::Commit()
{
    if (!open) {
        return;
    }
    // Cleared before the call, so that when CommitBatch throws, the destructor does not call
    // AbandonBatch as well.
    open = false;
    batching->CommitBatch();
}

void SettingsBatch::CommitWhenPossible()
{
    if (!open) {
        return;
    }
    open = false;
    batching->CommitBatchWhenPossible();
}

void WriteWhenPossible(ISettingsManager& manager,
                       const std::function<void(ISettingsManager&)>& write)
{
    if (dynamic_cast<ISettingsBatching*>(&manager)) {
        try {
            // If write throws, batch is destroyed before the handler runs, so the writes made up
            // to then are dropped.
            SettingsBatch batch(manager);
            write(manager);
            batch.CommitWhenPossible();
        } catch (const std::exception& error) {
            // Only `write` itself can throw here (a refused key or value).
            qWarning("Could not make a settings write: %s", error.what());
        }
        return;
    }
    try {
        write(manager);
    } catch (const std::exception& error) {
        qWarning("Could not save a settings write, it is made again at the next read: %s",
                 error.what());
    }
}

}  // namespace App
}  // namespace Tavrel
