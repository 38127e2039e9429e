/*
 * Converts between UTF-8 std::string and QString, passing explicit lengths both ways so that a NUL
 * character inside the text does not cut it short.
 */
#include "platform/QtUtils.h"

#include <QByteArray>

namespace Tavrel {
namespace Util {

QString Utf8ToQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

std::string QStringToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace Util
}  // namespace Tavrel
