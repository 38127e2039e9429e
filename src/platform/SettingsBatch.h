#pragma once

#include "LumoraExport.h"

#include <memory>

namespace Tavrel {
namespace App {

class ISettingsManager;

/// What a settings manager offers when it can hold writes and save them
/// together: the file-backed manager saves once per batch instead of once
/// per setter. A manager that does not offer it saves each write as it comes.
class LUMORA_EXPORT ISettingsBatching
{
public:
    virtual ~ISettingsBatching();

    /// From here on, writes are held in memory (and read back from there)
    /// until the matching CommitBatch or AbandonBatch. Batches nest; only the
    /// outermost one saves.
    virtual void BeginBatch() = 0;
    /// Ends a batch. The outermost one saves every held write at once, all
    /// of them or none: on failure it throws (the file-backed manager throws
    /// SettingsWriteError) and the manager reads as it did before the batch.
    /// A batch that changed nothing saves nothing.
    virtual void CommitBatch() = 0;
    /// Ends a batch; the outermost one drops every write held since it began.
    virtual void AbandonBatch() = 0;
};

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

private:
    ISettingsBatching* batching;
    bool open;
};

}  // namespace App
}  // namespace Tavrel
