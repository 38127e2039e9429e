#pragma once

#include <QMetaType>

#include <chrono>

namespace Tavrel {
namespace Time {

/// A duration in whole seconds (a signed 64-bit count).
using Seconds = std::chrono::seconds;

}  // namespace Time
}  // namespace Tavrel

// Declared through the alias so that the recorded meta-type name is
// "Tavrel::Time::Seconds"; that name is written into streams and must not
// change. No other declaration of std::chrono::seconds may exist.
Q_DECLARE_METATYPE(Tavrel::Time::Seconds)
