#pragma once

#include <QDataStream>

namespace Tavrel {

/// The QDataStream version of everything this library stores. Users' machines
/// hold data written by Qt 5.6; Qt 5.15 writes the same bytes for every type we
/// use, but pinning the version keeps it so under any later Qt, on reading
/// and writing alike.
constexpr QDataStream::Version StoredStreamVersion = QDataStream::Qt_5_6;

}  // namespace Tavrel
