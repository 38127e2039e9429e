#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the settings stores (reading values a
// person wrote into the settings file) and the tools' text forms share these
// readers. It may change from version to version without notice.
//

#include "LumoraExport.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace Tavrel {
namespace Lumora {
namespace Internal {

// The text forms of single values:
//   int        decimal
//   colour     "#AARRGGBB" or "#RRGGBB" (opaque)
//   rect       "x,y,width,height", spaces allowed around each number
//   rect-list  rectangles separated by ";"; an empty (or blank) text for none
//   size       "WIDTHxHEIGHT"
// Each reader gives nullopt for a text that is not of its form.

LUMORA_EXPORT std::optional<int> IntFromText(const QString& text);
LUMORA_EXPORT std::optional<QColor> ColorFromText(const QString& text);
LUMORA_EXPORT std::optional<QRect> RectFromText(const QString& text);
LUMORA_EXPORT std::optional<QList<QRect>> RectListFromText(const QString& text);
LUMORA_EXPORT std::optional<QSize> SizeFromText(const QString& text);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
