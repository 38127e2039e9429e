#pragma once

// Device identifiers are std::string and travel inside QVariants; the
// recorded meta-type name "std::string" is written into streams and must not
// change.

#include <QMetaType>

#include <string>

Q_DECLARE_METATYPE(std::string)
