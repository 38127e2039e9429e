#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the readers and writers of stored
// rectangles share this arithmetic. It may change from version to version
// without notice.
//

namespace Tavrel {
namespace Lumora {
namespace Internal {

// QRect's own width()/height() and its (x, y, w, h) constructor overflow for
// extreme edges; the stored form is defined with 32-bit wrap-around, so the
// arithmetic is done unsigned.

/// The span from \a from to \a to, both included.
inline int WrappingSpan(int from, int to)
{
    return static_cast<int>(static_cast<unsigned>(to) - static_cast<unsigned>(from) + 1u);
}

/// The last coordinate of a span of \a span starting at \a from.
inline int WrappingEdge(int from, int span)
{
    return static_cast<int>(static_cast<unsigned>(from) + static_cast<unsigned>(span) - 1u);
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
