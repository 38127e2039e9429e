#pragma once

// What the key commands and check share: finding declared settings by the
// names given on the command line, a catalog over the context's stores, and
// the JSON form of a setting's value.

#include "controller/CaptureSettingsCatalog.h"
#include "controller/RecordJson_p.h"
#include "model/CaptureSettings.h"
#include "stores/SettingDeclaration.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace LumoraSettings {

class Context;

/// The declaration of \a key; throws OperationError naming the key, and the
/// closest declared keys, when no store declares it.
Tavrel::Lumora::SettingDeclaration DeclaredSetting(const QString& key);
/// Every declared key.
QStringList DeclaredKeys();

/// Whether \a name is a store's name.
bool IsStoreName(const QString& name);
/// The store names joined by ", ".
QString StoreNamesText();
/// The declarations of the store \a name (every store's for an empty name).
std::vector<Tavrel::Lumora::SettingDeclaration> StoreDeclarations(const QString& name);

/// A catalog over the context's controller that also sees entries of the
/// settings file that do not parse.
std::unique_ptr<Tavrel::Lumora::CaptureSettingsCatalog> OpenCatalog(Context& context);

/// A field of the capture settings record, as "show" names it
/// ("video.frameRate"), and the declared setting the controller reads it from
/// and stores it into. The mode, the area's scale factor and the sequence
/// come from no setting and have no row.
struct FieldSetting
{
    QString field;
    const char* key;
    /// The field's value in the form of the key's type (the click volume, 0
    /// to 1 in the record, as the percent the key holds); a value of another
    /// type where the field holds what the key cannot (a volume that is no
    /// number), which the key then does not accept.
    QVariant (*value)(const Tavrel::Lumora::CaptureSettings& settings);
};
const std::vector<FieldSetting>& FieldSettings();
/// The key backing \a field ("video.frameRate"); empty when none does.
QString FieldKey(const QString& field);
/// One "PATH.FIELD: reason" line for each field of \a settings whose value
/// the setting backing it does not accept, by the rule "set" applies to that
/// key (type, enumerators, range, a finite number).
QStringList DeclaredRuleProblems(const Tavrel::Lumora::CaptureSettings& settings,
                                 const QString& path);

/// A setting's value as JSON (controller/RecordJson_p.h).
using Tavrel::Lumora::Internal::SettingValueToJson;

/// The declaration's type, default, accepted values, meaning and, for an
/// older key, what it is carried over into, as JSON fields.
QJsonObject DeclarationJson(const Tavrel::Lumora::SettingDeclaration& declaration);

}  // namespace LumoraSettings
