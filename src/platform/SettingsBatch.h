#pragma once

#include "LumoraExport.h"
#include "platform/ISettingsBatching.h"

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

private:
    ISettingsBatching* batching;
    bool open;
};

}  // namespace App
}  // namespace Tavrel
