// Variant map form of the records: writers and readers, driven by the field
// tables. One entry per field under its key; the value form follows the
// field's C++ type (the overloads of ToVariant and ReadEntry below).

#include "io/CaptureSettingsIO.h"
#include "io/VariantMapForm_p.h"
#include "io/WrappingRect_p.h"
#include "model/RecordFields_p.h"
#include "model/StoredColor_p.h"
#include "model/VariantList_p.h"

#include <QLatin1String>
#include <QVariantList>

#include <type_traits>

namespace Tavrel {
namespace Lumora {

namespace {

using Internal::ForEachField;
using Internal::isRecord;
using Internal::RecordFromMap;
using Internal::RecordToMap;
using Internal::VariantAsList;
using Internal::WrappingEdge;
using Internal::WrappingSpan;

QLatin1String KeyOf(std::string_view key)
{
    return QLatin1String(key.data(), static_cast<int>(key.size()));
}

// Value forms. Library types (enumerations, std::string, durations, the
// modifier set) and QColor travel as variants of their registered types; a
// float stays a float variant, kept for compatibility with stored data (the
// stream carries the type id).

template <class T>
QVariant ToVariant(const T& value)
{
    return QVariant::fromValue(value);
}

QVariant ToVariant(const QRect& rect)
{
    return QVariantList{rect.left(), rect.top(), WrappingSpan(rect.left(), rect.right()),
                        WrappingSpan(rect.top(), rect.bottom())};
}

QVariant ToVariant(const QSize& size)
{
    return QVariantList{size.width(), size.height()};
}

QVariant ToVariant(const QVector<std::string>& uids)
{
    QVariantList list;
    list.reserve(uids.size());
    for (const std::string& uid : uids) {
        list.append(QVariant::fromValue(uid));
    }
    return list;
}

template <class Record, class T>
void WriteEntry(QVariantMap& map, const Internal::RecordField<Record, T>& field,
                const Record& value)
{
    if constexpr (isRecord<T>) {
        map.insert(KeyOf(field.key), RecordToMap(field.Of(value)));
    } else {
        map.insert(KeyOf(field.key), ToVariant(field.Of(value)));
    }
}

// Readers of one entry: \a value holds the fallback on entry (the field's
// default, or its absent value) and is left alone where the key is absent.

/// The entry converted to T (the zero value of T when it does not convert).
template <class T>
void ReadEntry(const QVariantMap& map, QLatin1String key, T& value)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd()) {
        value = it->value<T>();
    }
}

/// The entry as a modifier set: a set, or a text through the converter from
/// text (once registered). Nothing else converts, as on Qt 5; Qt 6 would
/// take a number for the flags themselves.
void ReadEntry(const QVariantMap& map, QLatin1String key, CapturePreset::Modifiers& value)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd()) {
        const int type = it->userType();
        value = type == qMetaTypeId<CapturePreset::Modifiers>() || type == QMetaType::QString
                    ? it->value<CapturePreset::Modifiers>()
                    : CapturePreset::Modifiers();
    }
}

/// A colour that cannot be used is damaged data and reads as absent.
void ReadEntry(const QVariantMap& map, QLatin1String key, QColor& value)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd()) {
        const QColor color = it->value<QColor>();
        if (Internal::IsUsableColor(color)) {
            value = color;
        }
    }
}

/// The list under \a key when it holds at least \a minimumSize elements;
/// otherwise (absent, too short, or not a list) nothing, which readers treat
/// like an absent key.
bool ListEntry(const QVariantMap& map, QLatin1String key, int minimumSize, QVariantList& list)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return false;
    }
    list = VariantAsList(*it);
    return list.size() >= minimumSize;
}

void ReadEntry(const QVariantMap& map, QLatin1String key, QRect& value)
{
    QVariantList rect;
    if (ListEntry(map, key, 4, rect)) {
        const int left = rect.at(0).toInt();
        const int top = rect.at(1).toInt();
        value = QRect(QPoint(left, top), QPoint(WrappingEdge(left, rect.at(2).toInt()),
                                                WrappingEdge(top, rect.at(3).toInt())));
    }
}

void ReadEntry(const QVariantMap& map, QLatin1String key, QSize& value)
{
    QVariantList size;
    if (ListEntry(map, key, 2, size)) {
        value = QSize(size.at(0).toInt(), size.at(1).toInt());
    }
}

void ReadEntry(const QVariantMap& map, QLatin1String key, QVector<std::string>& value)
{
    const auto it = map.constFind(key);
    if (it != map.constEnd()) {
        // An element that does not convert still takes its place, as an
        // empty identifier.
        for (const QVariant& uid : VariantAsList(*it)) {
            value.append(uid.value<std::string>());
        }
    }
}

template <class Record, class T>
void ReadField(const QVariantMap& map, const Internal::RecordField<Record, T>& field, Record& value)
{
    T& target = field.Of(value);
    if constexpr (isRecord<T>) {
        // A nested record falls back to the part of the default-constructed
        // parent, never to the caller's defaultValue.
        target = RecordFromMap(map.value(KeyOf(field.key)).toMap(), target);
    } else {
        if (field.absent) {
            target = *field.absent;
        }
        ReadEntry(map, KeyOf(field.key), target);
    }
}

}  // namespace

namespace Internal {

template <class Record>
QVariantMap RecordToMap(const Record& value)
{
    QVariantMap map;
    ForEachField<Record>([&](const auto& field) { WriteEntry(map, field, value); });
    return map;
}

// An absent key gives the field's default as the writer would have written
// it; converting that fallback back is the identity, so the default is kept
// directly.
template <class Record>
Record RecordFromMap(const QVariantMap& map, const Record& defaultValue)
{
    if (map.isEmpty()) {
        return defaultValue;
    }
    Record value;
    ForEachField<Record>([&](const auto& field) { ReadField(map, field, value); });
    return value;
}

#define LUMORA_INSTANTIATE(Record)                         \
    template QVariantMap RecordToMap(const Record& value); \
    template Record RecordFromMap(const QVariantMap& map, const Record& defaultValue);
LUMORA_FOR_EACH_RECORD(LUMORA_INSTANTIATE)
#undef LUMORA_INSTANTIATE

}  // namespace Internal

#define LUMORA_VARIANT_MAP_FORM(Record)                                                \
    QVariantMap ToQVariantMap(const Record& value)                                     \
    {                                                                                  \
        return Internal::RecordToMap(value);                                           \
    }                                                                                  \
    Record Record##FromQVariantMap(const QVariantMap& map, const Record& defaultValue) \
    {                                                                                  \
        return Internal::RecordFromMap(map, defaultValue);                             \
    }
LUMORA_FOR_EACH_RECORD(LUMORA_VARIANT_MAP_FORM)
#undef LUMORA_VARIANT_MAP_FORM

}  // namespace Lumora
}  // namespace Tavrel
