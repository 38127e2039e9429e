#pragma once

#include "LumoraExport.h"

#include <string>

namespace Tavrel {

/// A readable description of the calling thread's stack, one frame a line.
/// Used to enrich exception messages; never throws.
LUMORA_EXPORT std::string GetCallStack();

}  // namespace Tavrel
