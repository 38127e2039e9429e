#pragma once

// Text and JSON forms of the capture settings values, as the tool prints and
// reads them:
//   enumerations  their canonical names (a number when it has no name)
//   modifiers     flag names joined by "|" ("NONE" for none); JSON: a list
//   colours       "#AARRGGBB"; an invalid colour is "invalid", JSON null
//   rectangles    "x,y,width,height"; JSON: the variant-map list [x, y, w, h]
//   sizes         "WIDTHxHEIGHT"; JSON: [width, height]
//   numbers       the shortest text that reads back to the same value;
//                 JSON: a number, or "nan", "inf", "-inf"
//
// The JSON form of a record is its variant-map form (ToQVariantMap) with
// these values, so it holds exactly the keys of that form.

#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace LumoraSettings {

QString ColorText(const QColor& color);
QString RectText(const QRect& rect);
QString SizeText(const QSize& size);
QString DoubleText(double value);
QString FloatText(float value);
QString ModifiersText(Tavrel::Lumora::CapturePreset::Modifiers modifiers);
QStringList ModifierNames(Tavrel::Lumora::CapturePreset::Modifiers modifiers);

QString ModeText(Tavrel::Lumora::CaptureMode mode);
/// "movie" or "image", any case; anything else gives no value.
std::optional<Tavrel::Lumora::CaptureMode> ModeFromText(const QString& text);

/// A value of the variant-map form as text: enumerations by name, colours,
/// flags, durations, identifiers and lists (joined by ", ") in the forms
/// above. \a key picks the rectangle and size forms for "rect" and
/// "captureResolution".
QString VariantText(const QString& key, const QVariant& value);

/// A value of the variant-map form as JSON (maps become objects).
QJsonValue VariantJson(const QVariant& value);
QJsonObject SettingsJson(const Tavrel::Lumora::CaptureSettings& settings);
QJsonObject PresetJson(const Tavrel::Lumora::CapturePreset& preset);

/// Every field of the capture settings as ("part.key", text), in the order
/// of the variant-map form: mode first, then each record.
QVector<QPair<QString, QString>> SettingsFields(const Tavrel::Lumora::CaptureSettings& settings);

/// The name of one part flag ("AREA").
QString PartName(Tavrel::Lumora::CaptureSettings::Field part);

/// Why the parts in \a parts fail: for each failing part its name and one
/// line per failing field ("area.rect is the null rectangle ...").
struct InvalidPart
{
    QString part;
    QStringList reasons;
};
QVector<InvalidPart> InvalidParts(const Tavrel::Lumora::CaptureSettings& settings,
                                  Tavrel::Lumora::CaptureSettings::Fields parts);

/// Why a preset is not usable (empty when CapturePreset::IsValid holds).
QStringList PresetProblems(const Tavrel::Lumora::CapturePreset& preset);

/// Reads a preset from its JSON form strictly: every key must be one of the
/// variant-map form's, every value of its type, every name known. Missing
/// keys take the variant-map reader's fallbacks. On failure returns no value
/// and appends one "path: reason" line per problem to \a problems.
std::optional<Tavrel::Lumora::CapturePreset> PresetFromJson(const QJsonValue& json,
                                                            const QString& path,
                                                            QStringList* problems);

}  // namespace LumoraSettings
