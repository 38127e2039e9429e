#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface. It may change from version to version
// without notice.
//

#include <QChar>
#include <QString>

namespace Tavrel {
namespace Internal {

/// The text of a whole number as Qt 5's QString::toInt and toLongLong take
/// it, for Qt's number parsers of either major: blanks of every kind
/// QChar::isSpace knows around it removed (U+00A0, U+2000 and the like) and
/// U+2212 as its minus sign turned into '-'. Qt 6's parsers take only ASCII
/// blanks and '-', and a text reads the same whichever Qt the library is
/// built with.
inline QString Qt5NumberText(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(QChar(0x2212))) {
        trimmed[0] = QLatin1Char('-');
    }
    return trimmed;
}

}  // namespace Internal
}  // namespace Tavrel
