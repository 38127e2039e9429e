#pragma once

#include "LumoraExport.h"
#include "core/StoredMetaType.h"

#include <QMetaType>

#include <chrono>

namespace Tavrel {
namespace Time {

/// A duration in whole seconds (a signed 64-bit count).
using Seconds = std::chrono::seconds;

}  // namespace Time
}  // namespace Tavrel

/// Stream form: the count of seconds as one qint64. Declared beside the
/// type so that every use of its meta type sees them (the definitions are
/// in io/).
LUMORA_EXPORT QDataStream& operator<<(QDataStream& stream, const Tavrel::Time::Seconds& value);
LUMORA_EXPORT QDataStream& operator>>(QDataStream& stream, Tavrel::Time::Seconds& value);

// Declared through the alias so that the recorded meta-type name is
// "Tavrel::Time::Seconds"; that name is written into streams and must not
// change. No other declaration of std::chrono::seconds may exist.
LUMORA_DECLARE_STORED_METATYPE(Tavrel::Time::Seconds, Seconds)
