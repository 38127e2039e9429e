// Values a person wrote into the settings file in the text form of a setting
// that the stores keep as bytes or as an enumeration's number.

#include "stores/SettingAccess_p.h"

#include "model/EnumeratorNames_p.h"
#include "model/ValueText_p.h"
#include "platform/ISettingsUpdating.h"

#include <optional>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {
namespace Detail {

namespace {

using Items = std::vector<std::string>;

std::optional<Items> Written(const ISettingsUpdating* updating, const std::string& key)
{
    return updating ? updating->WrittenText(key) : std::nullopt;
}

/// The one text of the entry: a text, or a list of one item.
std::optional<QString> OneText(const std::optional<Items>& items)
{
    if (!items || items->size() != 1) {
        return std::nullopt;
    }
    return QString::fromStdString(items->front());
}

/// The entry's text with a list's commas put back, for the forms that hold
/// commas ("x,y,width,height"): the file's reader splits them into items.
std::optional<QString> JoinedText(const std::optional<Items>& items)
{
    if (!items) {
        return std::nullopt;
    }
    QStringList parts;
    for (const std::string& item : *items) {
        parts.append(QString::fromStdString(item));
    }
    return parts.join(QLatin1Char(','));
}

/// Reads the text \a text stands for with \a parse into \a value.
template <class T, class Parse>
bool ReadWith(const std::optional<QString>& text, Parse parse, T& value)
{
    if (!text) {
        return false;
    }
    const std::optional<T> parsed = parse(*text);
    if (!parsed) {
        return false;
    }
    value = *parsed;
    return true;
}

/// Readers never throw: a text that cannot be read at all (no memory) reads
/// as no text.
template <class F>
bool NeverThrowing(F&& read)
{
    try {
        return read();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key, QString& value)
{
    return NeverThrowing([&] {
        const std::optional<QString> text = OneText(Written(updating, key));
        if (!text) {
            return false;
        }
        value = *text;
        return true;
    });
}

bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key, QStringList& value)
{
    return NeverThrowing([&] {
        const std::optional<Items> items = Written(updating, key);
        if (!items) {
            return false;
        }
        QStringList list;
        // An empty text, "key=", is the empty list.
        if (!(items->size() == 1 && items->front().empty())) {
            for (const std::string& item : *items) {
                list.append(QString::fromStdString(item));
            }
        }
        value = list;
        return true;
    });
}

bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key, QColor& value)
{
    return NeverThrowing([&] {
        return ReadWith(OneText(Written(updating, key)), Lumora::Internal::ColorFromText, value);
    });
}

bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key, QRect& value)
{
    return NeverThrowing([&] {
        return ReadWith(JoinedText(Written(updating, key)), Lumora::Internal::RectFromText, value);
    });
}

bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key, QSize& value)
{
    return NeverThrowing([&] {
        return ReadWith(OneText(Written(updating, key)), Lumora::Internal::SizeFromText, value);
    });
}

bool ReadWrittenText(const ISettingsUpdating* updating, const std::string& key, QList<QRect>& value)
{
    return NeverThrowing([&] {
        return ReadWith(JoinedText(Written(updating, key)), Lumora::Internal::RectListFromText,
                        value);
    });
}

bool ReadWrittenName(const ISettingsUpdating* updating, const std::string& key,
                     int enumerationMetaType, int& value)
{
    return NeverThrowing([&] {
        return ReadWith(
            OneText(Written(updating, key)),
            [enumerationMetaType](const QString& text) {
                return Lumora::Internal::EnumeratorNumber(enumerationMetaType, text);
            },
            value);
    });
}

}  // namespace Detail
}  // namespace App
}  // namespace Tavrel
