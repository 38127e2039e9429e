#pragma once

#include "LumoraExport.h"

namespace Tavrel {
namespace App {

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
    /// Ends a batch like CommitBatch, but never throws: what the outermost
    /// one cannot save stays held (reads see it) and is saved with the next
    /// save that succeeds; the failure is logged once. For writes a reader
    /// makes on its own (carrying an older key over, dropping a value that
    /// no longer applies), which must not keep the application from reading.
    virtual void CommitBatchWhenPossible() = 0;
    /// Ends a batch; the outermost one drops every write held since it began.
    /// An inner one drops the writes held since it began, and the outer one
    /// goes on without them.
    virtual void AbandonBatch() = 0;
};

}  // namespace App
}  // namespace Tavrel
