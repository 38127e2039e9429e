#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: tests and fuzz targets compare the
// preset list converter with this. It may change from version to version
// without notice.
//

#include "LumoraExport.h"
#include "model/CapturePreset.h"

#include <QVector>

#include <memory>
#include <vector>

namespace Tavrel {
namespace App {

/// The stored preset list in \a bytes as the converter reads it, but with
/// the generic preset reader alone: what the converter, with its direct
/// reader, must give for every input.
LUMORA_EXPORT QVector<std::shared_ptr<Lumora::CapturePreset>> ReadPresetListGenerically(
    const std::vector<unsigned char>& bytes);

}  // namespace App
}  // namespace Tavrel
