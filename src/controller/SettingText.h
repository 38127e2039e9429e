#pragma once

// Text forms of declared settings' values, for tools that print and read
// them, in the form of the declaration's Type (SettingDeclaration.h):
//   bool         "true" / "false"; read also "1"/"0", "yes"/"no", "on"/"off",
//                each in any case
//   int          decimal
//   enumeration  the canonical name, or the number when it has none; read:
//                the name (in any case) or the number
//   double       the shortest decimal text that reads back to the same value
//   string       the text itself; read: an empty text is the null string
//   string-list  a JSON array of strings: ["a","b"] ([] for none)
//   colour       "#AARRGGBB" ("invalid" for an invalid colour); read also
//                "#RRGGBB" (opaque)
//   rect         "x,y,width,height" (the null rectangle is "0,0,0,0")
//   rect-list    rectangles separated by ";" (empty for none)
//   size         "WIDTHxHEIGHT"

#include "LumoraExport.h"
#include "stores/SettingDeclaration.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

namespace Tavrel {
namespace Lumora {

/// The text forms of single values, as above: "#AARRGGBB" ("invalid"),
/// "x,y,width,height", "WIDTHxHEIGHT", and the shortest decimal text of a
/// double ("nan", "inf", "-inf").
LUMORA_EXPORT QString ColorToText(const QColor& color);
LUMORA_EXPORT QString RectToText(const QRect& rect);
LUMORA_EXPORT QString SizeToText(const QSize& size);
LUMORA_EXPORT QString DoubleToText(double value);

/// \a value (in the form of the declaration's Type) as text. A value of
/// another form gives its QVariant text.
LUMORA_EXPORT QString SettingValueToText(const SettingDeclaration& declaration,
                                         const QVariant& value);

/// The value \a text stands for, in the form of the declaration's Type.
/// Throws std::invalid_argument, with a message that names the key and the
/// text and says what is accepted, when the text is not of that form or the
/// setting does not accept the value (outside the enumeration or range).
LUMORA_EXPORT QVariant SettingValueFromText(const SettingDeclaration& declaration,
                                            const QString& text);

}  // namespace Lumora
}  // namespace Tavrel
