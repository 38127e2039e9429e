#pragma once

#include "LumoraExport.h"

#include <QString>

#include <string>

namespace Tavrel {
namespace Util {

/// Decodes UTF-8 bytes; malformed sequences become U+FFFD.
LUMORA_EXPORT QString Utf8ToQString(const std::string& utf8);
/// Encodes as UTF-8; an unpaired surrogate becomes U+FFFD's encoding.
LUMORA_EXPORT std::string QStringToUtf8(const QString& text);

}  // namespace Util
}  // namespace Tavrel
