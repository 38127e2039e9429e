#pragma once

#include "LumoraExport.h"
#include "model/CapturePreset.h"
#include "stores/SettingsWrapper.h"

#include <QVector>

#include <memory>
#include <vector>

namespace Tavrel {
namespace App {

/// The stored form of a preset list: a qint32 count, then each preset in its
/// stream form. Stored bytes are not trusted: a preset that cannot be read is
/// left out and the presets after it are still read wherever their start can
/// be found by the bytes a stored preset begins with; reading ends at the end
/// of the data or after as many presets as the count says. Nothing is
/// allocated ahead for the stored count. The writer expects no null elements.
template <>
struct LUMORA_EXPORT ByteArrayConverter<QVector<std::shared_ptr<Lumora::CapturePreset>>>
{
    std::vector<unsigned char> operator()(
        const QVector<std::shared_ptr<Lumora::CapturePreset>>& value) const;
    QVector<std::shared_ptr<Lumora::CapturePreset>> operator()(
        const std::vector<unsigned char>& bytes) const;
};

}  // namespace App
}  // namespace Tavrel
