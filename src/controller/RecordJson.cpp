// The JSON form of the records, written and read field by field from their
// field tables.

#include "controller/RecordJson_p.h"
#include "controller/RecordText_p.h"
#include "controller/SettingText.h"

#include "io/WrappingRect_p.h"
#include "model/ValueText_p.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

// The enumerations' numbers all lie in this range.
constexpr int lowestEnumerator = -1;
// An enumerator outside the range would still be read by its name, but refused by its number and
// left out of the Accepted list, so the range has to grow with the enumerations.
constexpr int highestEnumerator = 15;

// Words a value for the problem messages. Scalars show their content, lists and objects just their
// kind. Texts are quoted, so that the text "5" can be told from the number 5.
QString Describe(const QJsonValue& json)
{
    switch (json.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            return DoubleToText(json.toDouble());
        case QJsonValue::String:
            return QLatin1Char('"') + json.toString() + QLatin1Char('"');
        case QJsonValue::Array:
            return QStringLiteral("a list");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("nothing");
}

// JSON has no literal for NaN or the infinities, so these travel as texts. They are matched
// exactly: "NaN" or "5" gives nothing.
std::optional<double> NumberFromJson(const QJsonValue& json)
{
    if (json.isDouble()) {
        return json.toDouble();
    }
    // A value that is no string gives an empty text here, matches none of the three and ends as
    // nullopt.
    const QString text = json.toString();
    if (text == QLatin1String("nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == QLatin1String("inf")) {
        return std::numeric_limits<double>::infinity();
    }
    if (text == QLatin1String("-inf")) {
        return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

QJsonValue NumberJson(double value)
{
    // Qt's JSON writer would turn a non-finite number into null and lose which one it was. The
    // texts written here have to be the ones NumberFromJson matches.
    if (std::isnan(value) || std::isinf(value)) {
        return DoubleToText(value);
    }
    return value;
}

std::optional<int> IntFromJson(const QJsonValue& json)
{
    if (!json.isDouble()) {
        return std::nullopt;
    }
    const double number = json.toDouble();
    // JSON has one number type, so being whole is judged by value: 3.0 is taken, 3.5 and
    // 3000000000 are not. The range is tested before the cast, which is undefined outside it.
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

/// Exactly \a count whole numbers.
bool IntsFromJson(const QJsonValue& json, int count, int* numbers)
{
    // For a value that is no list, toArray gives an empty array, so the kind can be tested after
    // the call.
    const QJsonArray array = json.toArray();
    if (!json.isArray() || array.size() != count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const std::optional<int> number = IntFromJson(array.at(i));
        if (!number) {
            return false;
        }
        // When a later element fails, the earlier ones have been written already, so a caller may
        // use numbers only after true. The QRect and QSize forms do so.
        numbers[i] = *number;
    }
    return true;
}

// The JSON form of each type a record's field has: Write, Read (false for a
// value not of the form, leaving the field as it was) and Accepted, what the
// form takes, for the messages.
template <class T, class = void>
struct JsonForm;

template <>
struct JsonForm<bool>
{
    static QJsonValue Write(bool value) { return value; }
    static bool Read(const QJsonValue& json, bool& value)
    {
        // For a value that is no bool, toBool gives back its argument, so the field is assigned
        // its own content and stays as it was.
        value = json.toBool(value);
        return json.isBool();
    }
    static QString Accepted() { return QStringLiteral("true or false"); }
};

template <>
struct JsonForm<int>
{
    static QJsonValue Write(int value) { return value; }
    static bool Read(const QJsonValue& json, int& value)
    {
        const std::optional<int> number = IntFromJson(json);
        value = number.value_or(value);
        return number.has_value();
    }
    static QString Accepted() { return QStringLiteral("a whole number"); }
};

// Serves float and double. A float is written as the double of the same value, so the narrowing on
// reading gives the same float back.
template <class T>
struct JsonForm<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
    static QJsonValue Write(T value) { return NumberJson(double(value)); }
    static bool Read(const QJsonValue& json, T& value)
    {
        const std::optional<double> number = NumberFromJson(json);
        value = number ? static_cast<T>(*number) : value;
        return number.has_value();
    }
    static QString Accepted() { return QStringLiteral("a number, \"nan\", \"inf\" or \"-inf\""); }
};

template <class Enum>
struct JsonForm<Enum, std::enable_if_t<std::is_enum_v<Enum>>>
{
    static QJsonValue Write(Enum value)
    {
        // The number is the fallback for a value without a name. Read does not take such a number
        // back, as it accepts the numbers of named enumerators alone.
        const QByteArray name = EnumToName(value);
        return name.isNull() ? QJsonValue(static_cast<int>(value))
                             : QJsonValue(QString::fromLatin1(name));
    }
    /// The enumerator named exactly, or given by its number.
    static bool Read(const QJsonValue& json, Enum& value)
    {
        if (json.isString()) {
            const QByteArray name = json.toString().toLatin1();
            const Enum named = NameToEnum(name, Enum{});
            // NameToEnum falls back to Enum{} for a name it does not know, so the result is turned
            // into a name again and compared. The empty name is refused separately: it would
            // compare equal to the null name of an Enum{} that has none.
            if (name.isEmpty() || EnumToName(named) != name) {
                return false;
            }
            value = named;
            return true;
        }
        const std::optional<int> number = IntFromJson(json);
        // The range is tested before the cast, and EnumToName then rejects the numbers inside it
        // that this enumeration does not use.
        if (!number || *number < lowestEnumerator || *number > highestEnumerator ||
            EnumToName(static_cast<Enum>(*number)).isNull()) {
            return false;
        }
        value = static_cast<Enum>(*number);
        return true;
    }
    static QString Accepted()
    {
        QStringList names;
        // Tries each number of the range and keeps those with a name, so the message lists the
        // names in the order of their numbers.
        for (int number = lowestEnumerator; number <= highestEnumerator; ++number) {
            const QByteArray name = EnumToName(static_cast<Enum>(number));
            if (!name.isNull()) {
                names << QString::fromLatin1(name);
            }
        }
        return QStringLiteral("one of ") + names.join(QStringLiteral(", "));
    }
};

template <>
struct JsonForm<CapturePreset::Modifiers>
{
    static QJsonValue Write(CapturePreset::Modifiers value)
    {
        return QJsonArray::fromStringList(ModifierNames(value));
    }
    static bool Read(const QJsonValue& json, CapturePreset::Modifiers& value)
    {
        if (!json.isArray()) {
            return false;
        }
        QList<QByteArray> names;
        for (const QJsonValue& element : json.toArray()) {
            const QByteArray name = element.toString().toLatin1();
            // NameToEnum gives NONE both for the name "NONE" and for one it does not know, so the
            // name itself has to tell the two cases apart. An element that is no text is refused
            // before that.
            if (!element.isString() ||
                (name != "NONE" && NameToEnum(name, CapturePreset::NONE) == CapturePreset::NONE)) {
                return false;
            }
            names << name;
        }
        // Reached once each element has passed, so a bad name leaves value as it was. An empty
        // list gets here too, with no names to combine.
        value = NamesToModifiers(names);
        return true;
    }
    static QString Accepted()
    {
        QStringList names;
        // Visits the bits 1, 2, 4 and so on up to REPLACE_EFFECTS. A modifier added above that bit
        // would be missing from the message until this limit is raised.
        for (int bit = 1; bit <= CapturePreset::REPLACE_EFFECTS; bit <<= 1) {
            names << QString::fromLatin1(EnumToName(static_cast<CapturePreset::Modifier>(bit)));
        }
        return QStringLiteral("a list of ") + names.join(QStringLiteral(", "));
    }
};

template <>
struct JsonForm<QString>
{
    static QJsonValue Write(const QString& value) { return value; }
    static bool Read(const QJsonValue& json, QString& value)
    {
        value = json.isString() ? json.toString() : value;
        return json.isString();
    }
    static QString Accepted() { return QStringLiteral("a text"); }
};

template <>
struct JsonForm<std::string>
{
    // QString::fromStdString and toStdString both use UTF-8, so text beyond ASCII comes back as it
    // was.
    static QJsonValue Write(const std::string& value) { return QString::fromStdString(value); }
    static bool Read(const QJsonValue& json, std::string& value)
    {
        value = json.isString() ? json.toString().toStdString() : value;
        return json.isString();
    }
    static QString Accepted() { return QStringLiteral("a text"); }
};

template <>
struct JsonForm<QVector<std::string>>
{
    static QJsonValue Write(const QVector<std::string>& value)
    {
        QJsonArray array;
        for (const std::string& text : value) {
            array.append(QString::fromStdString(text));
        }
        return array;
    }
    static bool Read(const QJsonValue& json, QVector<std::string>& value)
    {
        if (!json.isArray()) {
            return false;
        }
        // Collected apart from value and assigned after the loop, so that a list with one wrong
        // element changes nothing.
        QVector<std::string> texts;
        for (const QJsonValue& element : json.toArray()) {
            if (!element.isString()) {
                return false;
            }
            texts << element.toString().toStdString();
        }
        value = texts;
        return true;
    }
    static QString Accepted() { return QStringLiteral("a list of texts"); }
};

template <>
struct JsonForm<QColor>
{
    static QJsonValue Write(const QColor& value)
    {
        // An invalid colour is written as null, and Read turns null back into an invalid colour
        // and counts that as success.
        return value.isValid() ? QJsonValue(ColorToText(value)) : QJsonValue(QJsonValue::Null);
    }
    static bool Read(const QJsonValue& json, QColor& value)
    {
        if (json.isNull()) {
            value = QColor();
            return true;
        }
        // The length keeps out a line break after the digits, which the
        // text reader lets through.
        const QString text = json.toString();
        // 7 characters fit "#RRGGBB" and 9 fit "#AARRGGBB". A value that is no string gives an
        // empty text and fails on its length.
        const std::optional<QColor> color =
            text.size() == 7 || text.size() == 9 ? ColorFromText(text) : std::nullopt;
        value = color.value_or(value);
        return color.has_value();
    }
    static QString Accepted() { return QStringLiteral("\"#AARRGGBB\", \"#RRGGBB\" or null"); }
};

template <>
struct JsonForm<QRect>
{
    static QJsonValue Write(const QRect& value)
    {
        // QRect keeps its right and bottom edges inclusive: left 10 and right 109 make a width of
        // 100. The helpers convert between an edge and a span, here and in Read.
        return QJsonArray{value.left(), value.top(), WrappingSpan(value.left(), value.right()),
                          WrappingSpan(value.top(), value.bottom())};
    }
    static bool Read(const QJsonValue& json, QRect& value)
    {
        int n[4];
        if (!IntsFromJson(json, 4, n)) {
            return false;
        }
        // Built from two corners: [10, 20, 100, 50] gives (10, 20) and (109, 69).
        value =
            QRect(QPoint(n[0], n[1]), QPoint(WrappingEdge(n[0], n[2]), WrappingEdge(n[1], n[3])));
        return true;
    }
    static QString Accepted()
    {
        return QStringLiteral("a list of four whole numbers [x, y, width, height]");
    }
};

template <>
struct JsonForm<QSize>
{
    static QJsonValue Write(const QSize& value)
    {
        return QJsonArray{value.width(), value.height()};
    }
    static bool Read(const QJsonValue& json, QSize& value)
    {
        int n[2];
        if (!IntsFromJson(json, 2, n)) {
            return false;
        }
        // Negative numbers are taken as well, so the size of a default QSize, -1 by -1, survives
        // being written and read.
        value = QSize(n[0], n[1]);
        return true;
    }
    static QString Accepted()
    {
        return QStringLiteral("a list of two whole numbers [width, height]");
    }
};

template <>
struct JsonForm<Time::Seconds>
{
    static QJsonValue Write(Time::Seconds value) { return double(value.count()); }
    static bool Read(const QJsonValue& json, Time::Seconds& value)
    {
        // Read as a double and not through IntFromJson, so that counts beyond int, such as
        // 3000000000, are accepted.
        const double number = json.toDouble();
        // Doubles hold every whole number up to 2^53 exactly.
        if (!json.isDouble() || number != std::floor(number) ||
            std::fabs(number) > 9007199254740992.0) {
            return false;
        }
        value = Time::Seconds(static_cast<qint64>(number));
        return true;
    }
    static QString Accepted() { return QStringLiteral("a whole number of seconds"); }
};

/// Calls \a f(field) for every field of \a Record in the order a reader of
/// the record reports its keys and its problems in: its own values first,
/// then its nested records, each in the order the record declares them
/// (found once, from the members' addresses).
template <class Record, class F>
void ForEachFieldDeclared(F&& f)
{
    using Order = std::array<std::size_t, fieldCount<Record>>;
    // Worked out on the first call for a Record type and kept, as the order depends on the type
    // alone. If the table lists b, the nested n, then a, and the record declares a before b, the
    // result is the table indexes 2, 0, 1.
    static const Order order = [] {
        // Just the addresses of this sample's members matter; within an object, members of the
        // same access lie in the order of their declaration.
        const Record record{};
        struct Member
        {
            bool nested;
            const char* address;
            std::size_t index;
        };
        std::array<Member, fieldCount<Record>> members;
        std::size_t index = 0;
        ForEachField<Record>([&](const auto& field) {
            using T = typename std::decay_t<decltype(field)>::Type;
            // index is the field's place in the field table, which is what VisitField takes below
            // once the members have been sorted.
            members[index] = {isRecord<T>, reinterpret_cast<const char*>(&field.Of(record)), index};
            ++index;
        });
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            if (a.nested != b.nested) {
                // If b alone is nested this is true and a goes first; if a alone is nested it is
                // false.
                return b.nested;
            }
            // std::less gives a total order for pointers, which the built-in comparison does not
            // promise in general.
            return std::less<const char*>()(a.address, b.address);
        });
        Order sorted;
        std::transform(members.begin(), members.end(), sorted.begin(),
                       [](const Member& member) { return member.index; });
        return sorted;
    }();
    for (const std::size_t index : order) {
        VisitField<Record>(index, [&f](const auto& field) {
            f(field);
            return true;
        });
    }
}

// Goes through the field table, with nested records becoming nested objects. The table's order
// does not show in the result, because QJsonObject keeps its keys sorted.
template <class Record>
QJsonObject RecordToJson(const Record& record)
{
    QJsonObject object;
    ForEachField<Record>([&](const auto& field) {
        using T = typename std::decay_t<decltype(field)>::Type;
        // The choice is made at compile time, since a nested record has no JsonForm. A field of a
        // new plain type does not compile until a JsonForm is written for it.
        if constexpr (isRecord<T>) {
            object.insert(KeyText(field.key), RecordToJson(field.Of(record)));
        } else {
            object.insert(KeyText(field.key), JsonForm<T>::Write(field.Of(record)));
        }
    });
    return object;
}

/// Reads \a json, at \a path, into \a record, reporting every problem; on
/// one leaves \a record as it was and returns false. An empty object leaves
/// \a record as it is; otherwise the fields start from the record's default
/// and a missing key takes the field's absent value where it has one.
template <class Record>
bool RecordFromJson(const QJsonValue& json, const QString& path, QStringList* problems,
                    Record& record)
{
    if (!json.isObject()) {
        *problems << QStringLiteral("%1: %2 is not an object").arg(path, Describe(json));
        return false;
    }
    const QJsonObject object = json.toObject();
    QStringList keys;
    // Collected in declared order, so that the message for an unknown key lists the accepted ones
    // in that order.
    ForEachFieldDeclared<Record>([&](const auto& field) { keys << KeyText(field.key); });
    bool complete = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keys.contains(it.key())) {
            *problems << QStringLiteral("%1: unknown key \"%2\"; accepted: %3")
                             .arg(path, it.key(), keys.join(QStringLiteral(", ")));
            // Reading goes on after an unknown key, so that one call reports the problems of the
            // remaining keys and fields too.
            complete = false;
        }
    }
    if (object.isEmpty()) {
        // Nothing can have been reported for an empty object. Returning before read is built is
        // what keeps the caller's values from being replaced by defaults.
        return true;
    }
    // The fields are read into a separate record and copied over at the end, so a problem in a
    // late field cannot leave the caller's record half changed.
    Record read;
    ForEachFieldDeclared<Record>([&](const auto& field) {
        using T = typename std::decay_t<decltype(field)>::Type;
        const QString key = KeyText(field.key);
        const auto it = object.constFind(key);
        if (it == object.constEnd()) {
            if (field.absent) {
                field.Of(read) = *field.absent;
            }
            return;
        }
        // Nested calls lengthen the path step by step, so key "b" inside "a" under path "p" is
        // reported as "p.a.b".
        const QString fieldPath = path + QLatin1Char('.') + key;
        if constexpr (isRecord<T>) {
            // The call stands to the left of &&, because otherwise an earlier problem would skip
            // it and those of the nested record would go unreported. A nested empty object counts
            // as present: it keeps the defaults in read, and the field's absent value is not used.
            complete = RecordFromJson(*it, fieldPath, problems, field.Of(read)) && complete;
        } else if (!JsonForm<T>::Read(*it, field.Of(read))) {
            *problems << QStringLiteral("%1: %2 is not %3")
                             .arg(fieldPath, Describe(*it), JsonForm<T>::Accepted());
            complete = false;
        }
    });
    if (complete) {
        record = read;
    }
    return complete;
}

}  // namespace

QJsonObject CaptureSettingsToJson(const CaptureSettings& settings)
{
    return RecordToJson(settings);
}

QJsonObject CapturePresetToJson(const CapturePreset& preset)
{
    return RecordToJson(preset);
}

// Chooses the JSON form by the declaration's type and shares JsonForm with the records, so
// doubles, rectangles and sizes look the same in both.
QJsonValue SettingValueToJson(const SettingDeclaration& declaration, const QVariant& value)
{
    using Type = SettingDeclaration::Type;
    switch (declaration.GetType()) {
        case Type::BOOL:
            return value.toBool();
        case Type::INT:
            return value.toInt();
        case Type::ENUMERATION: {
            for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
                // An enumerator with an empty name is passed over, so its value is written as a
                // number after the loop.
                if (enumerator.number == value.toInt() && !enumerator.name.isEmpty()) {
                    return enumerator.name;
                }
            }
            return value.toInt();
        }
        case Type::DOUBLE:
            return JsonForm<double>::Write(value.toDouble());
        case Type::STRING:
            return value.toString();
        case Type::STRING_LIST:
            return QJsonArray::fromStringList(value.toStringList());
        case Type::COLOR:
            // A value of another type that converts to a colour keeps its
            // own text.
            return value.value<QColor>().isValid()
                       ? QJsonValue(SettingValueToText(declaration, value))
                       : QJsonValue(QJsonValue::Null);
        case Type::RECT:
            return JsonForm<QRect>::Write(value.toRect());
        case Type::RECT_LIST: {
            QJsonArray rects;
            // An element that does not convert to a rectangle is written as a default QRect, so
            // the list keeps its length and order.
            for (const QVariant& rect : value.toList()) {
                rects.append(JsonForm<QRect>::Write(rect.toRect()));
            }
            return rects;
        }
        case Type::SIZE:
            return JsonForm<QSize>::Write(value.toSize());
    }
    // Reached if the type matches no case; the result is then a JSON null.
    return QJsonValue();
}

// An empty object succeeds and gives a default preset, since RecordFromJson then leaves preset as
// it was built. On failure the reasons have been added to problems, which must not be null: it is
// written to without a test.
std::optional<CapturePreset> CapturePresetFromJson(const QJsonValue& json, const QString& path,
                                                   QStringList* problems)
{
    CapturePreset preset;
    if (!RecordFromJson(json, path, problems, preset)) {
        return std::nullopt;
    }
    return preset;
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
