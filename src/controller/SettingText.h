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
//
// and of the capture settings records' fields (CaptureSettingsFieldTexts):
//   enumerations  the canonical name ("H264"), or the number when it has none
//   modifiers     flag names joined by "|" ("NONE" for none)
//   float         the shortest decimal text that reads back to the same float
//   durations     a whole number of seconds and " s" ("5 s")
//   texts         the text itself; an empty one is ""
//   lists         their elements' texts joined by ", " ("(none)" for none)

#include "LumoraExport.h"
#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "stores/SettingDeclaration.h"

#include <QColor>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace Tavrel {
namespace Lumora {

/// The text forms of single values, as above: "#AARRGGBB" ("invalid"),
/// "x,y,width,height", "WIDTHxHEIGHT", and the shortest decimal text of a
/// double ("nan", "inf", "-inf").
LUMORA_EXPORT QString ColorToText(const QColor& color);
LUMORA_EXPORT QString RectToText(const QRect& rect);
LUMORA_EXPORT QString SizeToText(const QSize& size);
LUMORA_EXPORT QString DoubleToText(double value);

/// The shortest decimal text that reads back as the same float ("0.7"),
/// "nan", "inf" or "-inf".
LUMORA_EXPORT QString FloatToText(float value);

/// The canonical name of \a mode ("MOVIE", "IMAGE", "INVALID").
LUMORA_EXPORT QString CaptureModeToText(CaptureMode mode);
/// The capture mode "movie" or "image" names, in any case; no value for
/// any other text (INVALID included).
LUMORA_EXPORT std::optional<CaptureMode> CaptureModeFromText(const QString& text);

/// The names of the flags in \a modifiers joined by "|", in ascending bit
/// order ("SELECT_REGION|REPLACE_EFFECTS"); "NONE" when none is set.
LUMORA_EXPORT QString ModifiersToText(CapturePreset::Modifiers modifiers);

/// Every field of \a settings as ("part.key", text) in the forms above:
/// "mode" first, then the fields of each record part in the order of the
/// parts' flags (area, video, audio, effects, webCamera, sequence), each
/// record's fields in the order of their keys.
LUMORA_EXPORT QVector<QPair<QString, QString>> CaptureSettingsFieldTexts(
    const CaptureSettings& settings);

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
