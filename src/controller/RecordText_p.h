#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the controller's text forms and the
// command-line tool use these. It may change from version to version
// without notice.
//

// Names of the records' fields, taken from their field tables
// (model/RecordFields_p.h), and the reasons a record is not usable, worded
// with those names.

#include "LumoraExport.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "model/EnumeratorNames_p.h"
#include "model/RecordFields_p.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVector>

#include <type_traits>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// The canonical name of \a value, or its number when it has none.
template <class Enum>
QString EnumeratorText(Enum value)
{
    const QByteArray name = EnumToName(value);
    return name.isNull() ? QString::number(static_cast<int>(value)) : QString::fromLatin1(name);
}

/// The names of the flags in \a modifiers, in ascending bit order.
LUMORA_EXPORT QStringList ModifierNames(CapturePreset::Modifiers modifiers);

inline QString KeyText(std::string_view key)
{
    return QLatin1String(key.data(), static_cast<int>(key.size()));
}

/// The key of the field of \a Record that \a member is.
template <class Record, class T>
QString FieldKey(T Record::*member)
{
    QString key;
    ForEachField<Record>([&](const auto& field) {
        if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, T>) {
            if (field.member == member) {
                key = KeyText(field.key);
            }
        }
    });
    return key;
}

/// "part.key" for a field of one of the records CaptureSettings holds
/// ("video.frameRate"), or the key of a field of CaptureSettings ("mode").
template <class Record, class T>
QString FieldPath(T Record::*member)
{
    if constexpr (std::is_same_v<Record, CaptureSettings>) {
        return FieldKey(member);
    } else {
        QString part;
        ForEachField<CaptureSettings>([&](const auto& field) {
            if constexpr (std::is_same_v<typename std::decay_t<decltype(field)>::Type, Record>) {
                part = KeyText(field.key);
            }
        });
        return part + QLatin1Char('.') + FieldKey(member);
    }
}

/// The name of one part flag: its key in capitals, words split by "_"
/// ("WEB_CAMERA").
LUMORA_EXPORT QString PartName(CaptureSettings::Field part);

/// Why one part of the capture settings fails: its name and one line per
/// failing field ("area.rect is the null rectangle ...").
struct InvalidPart
{
    QString part;
    QStringList reasons;
};

/// The failing parts among \a parts, in the order of their flags.
LUMORA_EXPORT QVector<InvalidPart> InvalidParts(const CaptureSettings& settings,
                                                CaptureSettings::Fields parts);

/// Why a preset is not usable (empty when CapturePreset::IsValid holds).
LUMORA_EXPORT QStringList PresetProblems(const CapturePreset& preset);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
