#pragma once

// What the key commands and check share: finding declared settings by the
// names given on the command line, a catalog over the context's stores, and
// the JSON form of a setting's value.

#include "controller/CaptureSettingsCatalog.h"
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

/// The value as JSON: bools, numbers and texts as themselves, an
/// enumeration by its name (its number when it has none), a string list as
/// an array, a colour as "#AARRGGBB" (null when invalid), a rectangle as
/// [x, y, width, height], a rectangle list as an array of those, a size as
/// [width, height].
QJsonValue SettingJson(const Tavrel::Lumora::SettingDeclaration& declaration,
                       const QVariant& value);

/// The declaration's type, default, accepted values, meaning and, for an
/// older key, what it is carried over into, as JSON fields.
QJsonObject DeclarationJson(const Tavrel::Lumora::SettingDeclaration& declaration);

}  // namespace LumoraSettings
