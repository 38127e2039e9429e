#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the command-line tool reads and writes
// presets and settings in these forms. It may change from version to
// version without notice.
//

// The JSON form of the records: one object per record, keyed by its fields'
// keys (model/RecordFields_p.h), a nested record a nested object. Values:
//   enumerations  their canonical names (a number for one without a name)
//   modifiers     a list of flag names
//   colours       "#AARRGGBB"; an invalid colour is null
//   rectangles    [x, y, width, height]
//   sizes         [width, height]
//   numbers       a number, or "nan", "inf", "-inf"
//   durations     a whole number of seconds
//   texts         a text; lists of texts, a list

#include "LumoraExport.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "stores/SettingDeclaration.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Tavrel {
namespace Lumora {
namespace Internal {

LUMORA_EXPORT QJsonObject CaptureSettingsToJson(const CaptureSettings& settings);
LUMORA_EXPORT QJsonObject CapturePresetToJson(const CapturePreset& preset);

/// Reads a preset from its JSON form strictly: every key must be one of its
/// record's, every value of its field's form, every name known. A missing
/// key takes what the variant-map reader gives for it; so does an empty
/// object. On failure returns no value and appends one "path: reason" line
/// per problem to \a problems, \a path naming \a json: a record's unknown
/// keys first, then its fields, its own values before its nested records,
/// each in the order the record declares them.
LUMORA_EXPORT std::optional<CapturePreset> CapturePresetFromJson(const QJsonValue& json,
                                                                 const QString& path,
                                                                 QStringList* problems);

/// \a value, in the form of the declaration's Type, as JSON in the forms
/// above: bools, numbers and texts as themselves, an enumeration by its
/// name (its number when it has none), a string list as a list, a colour
/// as its text (null when invalid), a rectangle list as a list of
/// rectangles.
LUMORA_EXPORT QJsonValue SettingValueToJson(const SettingDeclaration& declaration,
                                            const QVariant& value);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
