#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface. It may change from version to version
// without notice.
//

#include <QMetaType>
#include <QVariant>
#include <QVariantList>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// \a value as a list, as Qt 5 converts it on either major: a text is no
/// list (Qt 6 would take it for the list of its character codes).
inline QVariantList VariantAsList(const QVariant& value)
{
    const int type = value.userType();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        return QVariantList();
    }
    return value.toList();
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
