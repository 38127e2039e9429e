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
    open = false;
    batching->CommitBatch();
}

}  // namespace App
}  // namespace Tavrel
