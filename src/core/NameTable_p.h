#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the library and its tool name their
// enumerators through this lookup. It may change from version to version
// without notice.
//

#include <QString>

#include <initializer_list>
#include <utility>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// The name \a names gives \a value (Latin-1), or an empty text when it
/// lists none for it.
template <class Enum>
QString NameIn(Enum value, std::initializer_list<std::pair<Enum, const char*>> names)
{
    for (const auto& [listed, name] : names) {
        if (listed == value) {
            return QString::fromLatin1(name);
        }
    }
    return QString();
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
