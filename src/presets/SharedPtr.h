#pragma once

#include <memory>

namespace Tavrel {
namespace Lumora {

/// The spelling of shared objects in signal signatures. Moc records the
/// parameter type as written, so "SharedPtr<CapturePreset>" is the name that
/// connections and QSignalSpy look up.
template <class T>
using SharedPtr = std::shared_ptr<T>;

}  // namespace Lumora
}  // namespace Tavrel
