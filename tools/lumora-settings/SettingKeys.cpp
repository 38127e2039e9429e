#include "SettingKeys.h"

#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include "controller/CaptureSettingsController.h"
#include "controller/SettingText.h"
#include "platform/QSettingsManager.h"

#include <QColor>
#include <QJsonArray>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cmath>

namespace LumoraSettings {

using Tavrel::Lumora::CaptureSettingsCatalog;
using Tavrel::Lumora::SettingDeclaration;
using Type = SettingDeclaration::Type;

SettingDeclaration DeclaredSetting(const QString& key)
{
    if (!CaptureSettingsCatalog::IsDeclared(key.toStdString())) {
        // No such key: a missing thing, as an unknown preset position is.
        throw OperationError(
            QStringLiteral("unknown key %1%2")
                .arg(Quoted(key),
                     DidYouMeanOrAccepted(
                         key, DeclaredKeys(),
                         QStringLiteral("the keys \"lumora-settings list-keys\" lists"))));
    }
    return CaptureSettingsCatalog::Declaration(key.toStdString());
}

QStringList DeclaredKeys()
{
    QStringList keys;
    for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
        keys << QString::fromStdString(declaration.Key());
    }
    return keys;
}

bool IsStoreName(const QString& name)
{
    for (const std::string& store : CaptureSettingsCatalog::StoreNames()) {
        if (name.toStdString() == store) {
            return true;
        }
    }
    return false;
}

QString StoreNamesText()
{
    QStringList names;
    for (const std::string& store : CaptureSettingsCatalog::StoreNames()) {
        names << QString::fromStdString(store);
    }
    return names.join(QStringLiteral(", "));
}

std::vector<SettingDeclaration> StoreDeclarations(const QString& name)
{
    std::vector<SettingDeclaration> declarations;
    for (SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
        if (name.isEmpty() || declaration.Store() == name.toStdString()) {
            declarations.push_back(std::move(declaration));
        }
    }
    return declarations;
}

std::unique_ptr<CaptureSettingsCatalog> OpenCatalog(Context& context)
{
    auto catalog = std::make_unique<CaptureSettingsCatalog>(context.Controller());
    Tavrel::App::QSettingsManager* file = &context.File();
    catalog->SetEntryQuery([file](const std::string& key) { return file->Contains(key); });
    return catalog;
}

namespace {

QJsonArray RectJson(const QRect& rect)
{
    return QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

QJsonValue NumberJson(double value)
{
    if (std::isfinite(value)) {
        return value;
    }
    return Tavrel::Lumora::SettingValueToText(
        SettingDeclaration("", "", Type::DOUBLE, SettingDeclaration::Storage::DOUBLE, 0.0, ""),
        value);
}

}  // namespace

QJsonValue SettingJson(const SettingDeclaration& declaration, const QVariant& value)
{
    switch (declaration.GetType()) {
        case Type::BOOL:
            return value.toBool();
        case Type::INT:
            return value.toInt();
        case Type::ENUMERATION: {
            for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
                if (enumerator.number == value.toInt() && !enumerator.name.isEmpty()) {
                    return enumerator.name;
                }
            }
            return value.toInt();
        }
        case Type::DOUBLE:
            return NumberJson(value.toDouble());
        case Type::STRING:
            return value.toString();
        case Type::STRING_LIST:
            return QJsonArray::fromStringList(value.toStringList());
        case Type::COLOR: {
            const QColor color = value.value<QColor>();
            return color.isValid()
                       ? QJsonValue(Tavrel::Lumora::SettingValueToText(declaration, value))
                       : QJsonValue();
        }
        case Type::RECT:
            return RectJson(value.toRect());
        case Type::RECT_LIST: {
            QJsonArray rects;
            for (const QVariant& rect : value.toList()) {
                rects.append(RectJson(rect.toRect()));
            }
            return rects;
        }
        case Type::SIZE: {
            const QSize size = value.toSize();
            return QJsonArray{size.width(), size.height()};
        }
    }
    return QJsonValue();
}

QJsonObject DeclarationJson(const SettingDeclaration& declaration)
{
    QJsonObject json{
        {QStringLiteral("store"), QString::fromStdString(declaration.Store())},
        {QStringLiteral("key"), QString::fromStdString(declaration.Key())},
        {QStringLiteral("type"), SettingDeclaration::TypeName(declaration.GetType())},
        {QStringLiteral("default"), SettingJson(declaration, declaration.Default())},
        {QStringLiteral("accepted"), declaration.AcceptedText()},
        {QStringLiteral("meaning"), declaration.Meaning()},
    };
    if (declaration.GetType() == Type::ENUMERATION) {
        QJsonArray enumerators;
        for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
            enumerators.append(QJsonObject{{QStringLiteral("name"), enumerator.name},
                                           {QStringLiteral("number"), enumerator.number}});
        }
        json.insert(QStringLiteral("enumerators"), enumerators);
    }
    const SettingDeclaration::Range& range = declaration.GetRange();
    if (range.minimum || range.maximum) {
        QJsonObject rangeJson;
        if (range.minimum) {
            rangeJson.insert(
                range.minimumExclusive ? QStringLiteral("greaterThan") : QStringLiteral("minimum"),
                *range.minimum);
        }
        if (range.maximum) {
            rangeJson.insert(QStringLiteral("maximum"), *range.maximum);
        }
        json.insert(QStringLiteral("range"), rangeJson);
    }
    if (declaration.IsCarriedOver()) {
        json.insert(QStringLiteral("carriedOverInto"),
                    QString::fromStdString(declaration.CarriedOverInto()));
    }
    return json;
}

}  // namespace LumoraSettings
