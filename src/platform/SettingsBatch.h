#pragma once

#include "LumoraExport.h"
#include "platform/ISettingsBatching.h"

#include <functional>
#include <memory>

namespace Tavrel {
namespace App {

class ISettingsManager;

/// A scope whose writes to a settings manager land together. Without
/// Commit() (an exception, an early return) they are dropped. Over a manager
/// that does not offer batching it does nothing, and each write has already
/// been saved when it was made.
///
///     SettingsBatch batch(*manager);
///     manager->SetInt("a", 1);
///     manager->SetInt("b", 2);
///     batch.Commit();  // both saved, or SettingsWriteError and neither
class LUMORA_EXPORT SettingsBatch
{
public:
    explicit SettingsBatch(ISettingsManager& manager);
    ~SettingsBatch();

    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    /// Saves the batch (see ISettingsBatching::CommitBatch). Once only.
    void Commit();

    /// Saves the batch if it can and otherwise keeps its writes for the next
    /// save that succeeds (see ISettingsBatching::CommitBatchWhenPossible).
    /// Never throws. Once only.
    void CommitWhenPossible();

private:
    ISettingsBatching* batching;
    bool open;
};

/// Makes the writes of `write` for a reader that must not fail: in a batch
/// committed with CommitWhenPossible where the manager offers batching;
/// elsewhere each write is made at once, and one that throws is logged and
/// skipped. Never throws.
LUMORA_EXPORT void WriteWhenPossible(ISettingsManager& manager,
                                     const std::function<void(ISettingsManager&)>& write);

}  // namespace App
}  // namespace Tavrel
