#pragma once

// Device identifiers are std::string and travel inside QVariants; the
// recorded meta-type name "std::string" is written into streams and must not
// change.

#include "LumoraExport.h"
#include "core/StoredMetaType.h"

#include <QMetaType>

#include <string>

/// Stream form: the bytes unchanged as one QByteArray, the empty string as
/// length 0 (never the null byte array). Declared beside the meta type so
/// that every use of it sees them (the definitions are in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream, const std::string& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, std::string& value);

LUMORA_DECLARE_STORED_METATYPE(std::string, StdString)
