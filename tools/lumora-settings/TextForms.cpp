/*
 * Converts capture settings and presets to display text and JSON, reads presets back from JSON,
 * and words the reasons why settings or a preset are not usable. On the way out, records become
 * QVariantMaps whose values VariantText and VariantJson format by their stored type. On the way
 * in, tables of FieldReader entries drive readRecord, which calls itself for nested records and
 * adds every problem to one shared list; only a record without problems is turned into a preset.
 * For validity, FindInvalidFields and IsValid decide, while InvalidParts and PresetProblems supply
 * the explanations.
 */
#include "TextForms.h"

#include "controller/SettingText.h"

#include "io/CaptureSettingsIO.h"
#include "io/CaptureSettingsNames_p.h"

#include <QJsonArray>

#include <cmath>
#include <functional>
#include <limits>

namespace LumoraSettings {

using namespace Tavrel::Lumora;
using Tavrel::AudIO::AudioQuality;
using Tavrel::Lumora::Internal::EnumToName;
using Tavrel::Lumora::Internal::NameToEnum;

namespace {

// The enumerations' numbers all lie in this range.
constexpr int lowestEnumerator = -1;
// Bounds both the scan in enumNames and the numbers enumFromJson takes. An enumerator numbered 16
// would be missing from the accepted names and refused as a number until this is raised.
constexpr int highestEnumerator = 15;

// The name of the value, or its number in decimal when EnumToName has none. VariantJson relies on
// the second form to tell unnamed values apart.
template <class Enum>
QString enumText(Enum value)
{
    const QByteArray name = EnumToName(value);
    return name.isNull() ? QString::number(static_cast<int>(value)) : QString::fromLatin1(name);
}

// Finds the names by trying each number in the range and skipping those without one, so the list
// in an error message follows EnumToName with no table of its own.
template <class Enum>
QStringList enumNames()
{
    QStringList names;
    for (int number = lowestEnumerator; number <= highestEnumerator; ++number) {
        const QByteArray name = EnumToName(static_cast<Enum>(number));
        if (!name.isNull()) {
            names << QString::fromLatin1(name);
        }
    }
    return names;
}

/// The enumerator named \a name, or given by its number as JSON.
template <class Enum>
std::optional<Enum> enumFromJson(const QJsonValue& json)
{
    if (json.isString()) {
        const QByteArray name = json.toString().toLatin1();
        // NameToEnum returns its fallback for an unknown name, which could also be a real
        // enumerator. Converting the result back settles it: an unknown "FOO" yields Enum{}, whose
        // name is not "FOO". The test for an empty name is needed because a null QByteArray equals
        // an empty one, so an unnamed value would otherwise match "".
        const Enum value = NameToEnum(name, Enum{});
        if (EnumToName(value) == name && !name.isEmpty()) {
            return value;
        }
        return std::nullopt;
    }
    if (json.isDouble()) {
        const double number = json.toDouble();
        // The range is tested before the cast, as converting a double that does not fit an int is
        // undefined. 2.5 fails the floor comparison, and a whole number in range still needs a
        // name.
        if (number == std::floor(number) && number >= lowestEnumerator &&
            number <= highestEnumerator &&
            !EnumToName(static_cast<Enum>(static_cast<int>(number))).isNull()) {
            return static_cast<Enum>(static_cast<int>(number));
        }
    }
    return std::nullopt;
}

// Walks the flags by doubling from 1 up to REPLACE_EFFECTS. This needs REPLACE_EFFECTS to be the
// highest flag and each bit below it to be a modifier; a flag added above it would not be listed.
QStringList allModifierNames()
{
    QStringList names;
    for (int bit = 1; bit <= CapturePreset::REPLACE_EFFECTS; bit <<= 1) {
        names << QString::fromLatin1(EnumToName(static_cast<CapturePreset::Modifier>(bit)));
    }
    return names;
}

// Words a rejected value for an error message. Simple values are shown as they are, with quotes
// around texts so that "5" and 5 look different; lists and objects are only named, to keep the
// message short.
QString describe(const QJsonValue& json)
{
    switch (json.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            return DoubleText(json.toDouble());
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

// JSON has no way to write NaN or the infinities as numbers, so they become the texts that
// numberFromJson reads back.
QJsonValue numberJson(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    return value;
}

// Accepts a JSON number or one of exactly three lower-case texts. For a value that is not a string
// toString gives an empty text, so null, booleans, lists and objects end in nullopt.
std::optional<double> numberFromJson(const QJsonValue& json)
{
    if (json.isDouble()) {
        return json.toDouble();
    }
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

// Refuses instead of rounding or clamping: 2.5 and 2147483648 both give nullopt. The limits are
// checked before the cast because an out-of-range conversion is undefined.
std::optional<int> intFromJson(const QJsonValue& json)
{
    if (!json.isDouble()) {
        return std::nullopt;
    }
    const double number = json.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

// The length must match exactly, and one element that is no whole int refuses the whole list, so
// callers never get a partly converted one.
std::optional<QVariantList> intListFromJson(const QJsonValue& json, int count)
{
    if (!json.isArray() || json.toArray().size() != count) {
        return std::nullopt;
    }
    QVariantList list;
    for (const QJsonValue& element : json.toArray()) {
        const std::optional<int> number = intFromJson(element);
        if (!number) {
            return std::nullopt;
        }
        list << *number;
    }
    return list;
}

// One key of a record in the JSON form: how to read it, and what it accepts
// for the error message.
struct FieldReader
{
    QString key;
    // Completes the message "<path>: <value> is not ..." in readRecord, so it must read as a noun
    // phrase.
    QString accepted;
    // Three outcomes: nullopt means a wrong value that readRecord still has to report, an invalid
    // QVariant means the problems are already in the list, and a valid QVariant is the value to
    // store.
    std::function<std::optional<QVariant>(const QJsonValue&, const QString& path,
                                          QStringList* problems)>
        read;
};

// The QVariant carries the enum type itself and not an int. The captureless lambda is made anew
// for each Enum, so the conversion is fixed at compile time.
template <class Enum>
FieldReader enumField(const char* key)
{
    return {QString::fromLatin1(key),
            QStringLiteral("one of ") + enumNames<Enum>().join(QStringLiteral(", ")),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (const auto value = enumFromJson<Enum>(json)) {
                    return QVariant::fromValue(*value);
                }
                return std::nullopt;
            }};
}

// Strict about the type: 1 and "true" are refused, not converted.
FieldReader boolField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("true or false"),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (json.isBool()) {
                    return QVariant(json.toBool());
                }
                return std::nullopt;
            }};
}

FieldReader intField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("a whole number"),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (const auto number = intFromJson(json)) {
                    return QVariant(*number);
                }
                return std::nullopt;
            }};
}

FieldReader doubleField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("a number, \"nan\", \"inf\" or \"-inf\""),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (const auto number = numberFromJson(json)) {
                    return QVariant(*number);
                }
                return std::nullopt;
            }};
}

// Accepts the same input as doubleField but stores a float, so the QVariant has the type Float and
// VariantText formats it with FloatText.
FieldReader floatField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("a number, \"nan\", \"inf\" or \"-inf\""),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (const auto number = numberFromJson(json)) {
                    return QVariant(static_cast<float>(*number));
                }
                return std::nullopt;
            }};
}

FieldReader stringField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("a text"),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (json.isString()) {
                    return QVariant(json.toString());
                }
                return std::nullopt;
            }};
}

// Differs from stringField only in the stored type: the QVariant holds a std::string, not a
// QString. The two are separate metatypes, so the choice has to fit the field.
FieldReader stdStringField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("a text"),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (json.isString()) {
                    return QVariant::fromValue(json.toString().toStdString());
                }
                return std::nullopt;
            }};
}

// Each element is wrapped as its own std::string in a QVariantList. An empty list is accepted; a
// single element that is not a text refuses the whole list.
FieldReader stdStringListField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("a list of texts"),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (!json.isArray()) {
                    return std::nullopt;
                }
                QVariantList list;
                for (const QJsonValue& element : json.toArray()) {
                    if (!element.isString()) {
                        return std::nullopt;
                    }
                    list << QVariant::fromValue(element.toString().toStdString());
                }
                return QVariant(list);
            }};
}

FieldReader colorField(const char* key)
{
    return {QString::fromLatin1(key), QStringLiteral("\"#AARRGGBB\", \"#RRGGBB\" or null"),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                // Null stands for an invalid QColor, the counterpart of VariantJson, which writes
                // an invalid colour as null.
                if (json.isNull()) {
                    return QVariant(QColor());
                }
                const QString text = json.toString();
                // The length test leaves only the forms with 6 or 8 hex digits. Without it QColor
                // would also take "#RGB" and other lengths; without the '#' test it would take
                // colour names. A text such as "#12345G" has the right length but fails isValid.
                if (text.startsWith(QLatin1Char('#')) && (text.size() == 7 || text.size() == 9)) {
                    QColor color(text);
                    if (color.isValid()) {
                        return QVariant(color);
                    }
                }
                return std::nullopt;
            }};
}

// The lambda captures count by value, because it runs long after this call has returned. The text
// in accepted should state the same count, since the message is built from it alone.
FieldReader intListField(const char* key, int count, const QString& accepted)
{
    return {
        QString::fromLatin1(key), accepted,
        [count](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
            if (const auto list = intListFromJson(json, count)) {
                return QVariant(*list);
            }
            return std::nullopt;
        }};
}

FieldReader secondsField(const char* key)
{
    return {
        QString::fromLatin1(key), QStringLiteral("a whole number of seconds"),
        [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
            if (json.isDouble()) {
                const double number = json.toDouble();
                // Doubles hold every whole number up to 2^53 exactly.
                if (number == std::floor(number) && std::fabs(number) <= 9007199254740992.0) {
                    // The limit above also keeps this cast within the range of qint64 and shuts
                    // out infinities. Negative whole numbers pass, as only the form is checked
                    // here.
                    return QVariant::fromValue(Tavrel::Time::Seconds(static_cast<qint64>(number)));
                }
            }
            return std::nullopt;
        }};
}

FieldReader modifiersField(const char* key)
{
    return {QString::fromLatin1(key),
            QStringLiteral("a list of ") + allModifierNames().join(QStringLiteral(", ")),
            [](const QJsonValue& json, const QString&, QStringList*) -> std::optional<QVariant> {
                if (!json.isArray()) {
                    return std::nullopt;
                }
                QList<QByteArray> names;
                for (const QJsonValue& element : json.toArray()) {
                    // NameToEnum is given NONE as its fallback, so a result of NONE means an
                    // unknown name unless the text was "NONE" itself, which is let through
                    // explicitly. An element that is not a string turns into an empty name and is
                    // refused by the isString test.
                    const QByteArray name = element.toString().toLatin1();
                    if (!element.isString() ||
                        (name != "NONE" &&
                         NameToEnum(name, CapturePreset::NONE) == CapturePreset::NONE)) {
                        return std::nullopt;
                    }
                    names << name;
                }
                return QVariant::fromValue(Tavrel::Lumora::Internal::NamesToModifiers(names));
            }};
}

using RecordReader = QVector<FieldReader>;

// Declared ahead because recordField and readRecord call each other: a record field reads its
// value as a record of its own.
std::optional<QVariantMap> readRecord(const RecordReader& fields, const QJsonValue& json,
                                      const QString& path, QStringList* problems);

// Takes a function that returns the table, not the table itself. The nested table is therefore
// looked up when a value is read, and is built on first use.
FieldReader recordField(const char* key, std::function<const RecordReader&()> record)
{
    return {QString::fromLatin1(key), QStringLiteral("an object"),
            [record](const QJsonValue& json, const QString& path,
                     QStringList* problems) -> std::optional<QVariant> {
                if (!json.isObject()) {
                    return std::nullopt;
                }
                // The same problem list and the longer path are passed down, so a fault deep in a
                // preset is reported with its full path, such as
                // "<path>.settings.video.frameRate".
                const auto map = readRecord(record(), json, path, problems);
                // A nested problem has been reported already; an empty value
                // keeps it from being reported again as a wrong type.
                return map ? QVariant(*map) : QVariant();
            }};
}

// Each table is a function-local static: it is built once on first use, and the returned reference
// stays valid afterwards. A key that is not in its table is refused by readRecord as unknown, so a
// new field must be added here before JSON may contain it.
const RecordReader& areaReader()
{
    static const RecordReader reader{
        intListField("rect", 4,
                     QStringLiteral("a list of four whole numbers [x, y, width, height]")),
        doubleField("scaleFactor")};
    return reader;
}

const RecordReader& videoReader()
{
    static const RecordReader reader{enumField<VideoCodecId>("codecId"), doubleField("frameRate"),
                                     enumField<FrameSizeId>("frameSizeId"),
                                     enumField<VideoCaptureMethod>("videoCaptureMethod")};
    return reader;
}

const RecordReader& audioReader()
{
    static const RecordReader reader{stdStringListField("deviceUids"),
                                     boolField("systemAudioEnabled"),
                                     enumField<AudioQuality>("quality")};
    return reader;
}

// The entries check types, not ranges. A highlightCursorSize of 0 reads without a problem here and
// is only named later by InvalidParts.
const RecordReader& effectsReader()
{
    static const RecordReader reader{enumField<TypeRecordKeystrokes>("typeRecordKeystrokes"),
                                     boolField("translationRecordKeystrokes"),
                                     boolField("showCursor"),
                                     boolField("highlightCursor"),
                                     intField("highlightCursorSize"),
                                     colorField("highlightCursorColor"),
                                     boolField("highlightClicks"),
                                     colorField("highlightClicksColorLeft"),
                                     colorField("highlightClicksColorRight"),
                                     boolField("useClickSounds"),
                                     stringField("customClickDownSound"),
                                     floatField("volumeClickSound")};
    return reader;
}

// captureResolution needs exactly two numbers, but their signs are not checked here; a negative
// side is worded by InvalidParts.
const RecordReader& webCameraReader()
{
    static const RecordReader reader{
        boolField("enabled"),
        stdStringField("deviceUid"),
        intListField("captureResolution", 2,
                     QStringLiteral("a list of two whole numbers [width, height]")),
        doubleField("fps"),
        enumField<PIPWebCamPos>("cameraPosition"),
        intField("PiPProcentSize")};
    return reader;
}

const RecordReader& sequenceReader()
{
    static const RecordReader reader{secondsField("seconds"), intField("quantity")};
    return reader;
}

// Joins the part tables into one settings record. The reader functions are passed without being
// called, so building this table does not build the nested ones.
const RecordReader& settingsReader()
{
    static const RecordReader reader{
        enumField<CaptureMode>("mode"),         recordField("area", areaReader),
        recordField("video", videoReader),      recordField("audio", audioReader),
        recordField("effects", effectsReader),  recordField("webCamera", webCameraReader),
        recordField("sequence", sequenceReader)};
    return reader;
}

const RecordReader& presetReader()
{
    static const RecordReader reader{stringField("name"), modifiersField("modifiers"),
                                     recordField("settings", settingsReader)};
    return reader;
}

// Checks the whole record before it gives up, so one run reports every unknown key and wrong
// value. The result is all or nothing: after any problem the fields that did read well are dropped
// as well. A key missing from the JSON is no problem and is simply absent from the map.
std::optional<QVariantMap> readRecord(const RecordReader& fields, const QJsonValue& json,
                                      const QString& path, QStringList* problems)
{
    if (!json.isObject()) {
        *problems << QStringLiteral("%1: %2 is not an object").arg(path, describe(json));
        return std::nullopt;
    }
    const QJsonObject object = json.toObject();
    QVariantMap map;
    bool complete = true;
    QStringList keys;
    for (const FieldReader& field : fields) {
        keys << field.key;
    }
    // Unknown keys are refused, not skipped, so a misspelt key cannot pass as a field that was
    // left out.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!keys.contains(it.key())) {
            *problems << QStringLiteral("%1: unknown key \"%2\"; accepted: %3")
                             .arg(path, it.key(), keys.join(QStringLiteral(", ")));
            complete = false;
        }
    }
    for (const FieldReader& field : fields) {
        if (!object.contains(field.key)) {
            continue;
        }
        const QString fieldPath = path + QLatin1Char('.') + field.key;
        // The number of problems before the field is read. If it has grown afterwards, something
        // nested failed, even when the reader returned a value.
        const int reported = problems->size();
        const std::optional<QVariant> value =
            field.read(object.value(field.key), fieldPath, problems);
        if (!value) {
            *problems << QStringLiteral("%1: %2 is not %3")
                             .arg(fieldPath, describe(object.value(field.key)), field.accepted);
            complete = false;
        } else if (!value->isValid() || problems->size() > reported) {
            // Nothing is added to the list here, as the nested reader has reported the cause; the
            // record only has to be marked incomplete.
            complete = false;
        } else {
            map.insert(field.key, *value);
        }
    }
    if (!complete) {
        return std::nullopt;
    }
    return map;
}

}  // namespace

QString ColorText(const QColor& color)
{
    return Tavrel::Lumora::ColorToText(color);
}

QString RectText(const QRect& rect)
{
    return Tavrel::Lumora::RectToText(rect);
}

QString SizeText(const QSize& size)
{
    return Tavrel::Lumora::SizeToText(size);
}

QString DoubleText(double value)
{
    return Tavrel::Lumora::DoubleToText(value);
}

// Finds the shortest decimal text that reads back as the same float. For 0.1f one digit already
// gives "0.1", which converts back to 0.1f, where nine digits would show 0.100000001.
QString FloatText(float value)
{
    // A NaN never equals itself, so the search below could not succeed for it.
    if (!std::isfinite(value)) {
        return DoubleText(value);
    }
    for (int precision = 1; precision < 9; ++precision) {
        const QString text = QString::number(double(value), 'g', precision);
        if (text.toFloat() == value) {
            return text;
        }
    }
    // Nine significant digits are enough to identify every float, so no further comparison is
    // needed.
    return QString::number(double(value), 'g', 9);
}

QStringList ModifierNames(CapturePreset::Modifiers modifiers)
{
    QStringList names;
    for (const QByteArray& name : Tavrel::Lumora::Internal::ModifiersToNames(modifiers)) {
        names << QString::fromLatin1(name);
    }
    return names;
}

// The one-line form, with names joined by '|'. An empty set is shown as "NONE" so that the field
// is not blank.
QString ModifiersText(CapturePreset::Modifiers modifiers)
{
    const QStringList names = ModifierNames(modifiers);
    return names.isEmpty() ? QStringLiteral("NONE") : names.join(QLatin1Char('|'));
}

QString ModeText(CaptureMode mode)
{
    return enumText(mode);
}

// Ignores case and accepts just these two words. "INVALID" gives nullopt like an unknown word, so
// the caller cannot receive that mode from a typed text.
std::optional<CaptureMode> ModeFromText(const QString& text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("movie")) {
        return CaptureMode::MOVIE;
    }
    if (lower == QLatin1String("image")) {
        return CaptureMode::IMAGE;
    }
    return std::nullopt;
}

// Chooses the format by the type stored in the variant; the key matters only for the two lists
// with a special layout. The chain of ifs is needed because ids from qMetaTypeId are known only at
// run time and cannot be case labels.
QString VariantText(const QString& key, const QVariant& value)
{
    const int type = value.userType();
    if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        // A rect of 10, 20, 640 and 480 becomes "10,20,640,480". With any other length the list
        // falls through to the general form below, so the indexing stays within bounds.
        if (key == QLatin1String("rect") && list.size() == 4) {
            return QStringLiteral("%1,%2,%3,%4")
                .arg(list[0].toInt())
                .arg(list[1].toInt())
                .arg(list[2].toInt())
                .arg(list[3].toInt());
        }
        if (key == QLatin1String("captureResolution") && list.size() == 2) {
            return QStringLiteral("%1x%2").arg(list[0].toInt()).arg(list[1].toInt());
        }
        QStringList texts;
        for (const QVariant& element : list) {
            // The elements get an empty key, so a list inside a list is never taken for a rect or
            // a resolution.
            texts << VariantText(QString(), element);
        }
        return texts.isEmpty() ? QStringLiteral("(none)") : texts.join(QStringLiteral(", "));
    }
    if (type == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (type == QMetaType::Double) {
        return DoubleText(value.toDouble());
    }
    if (type == QMetaType::Float) {
        return FloatText(value.toFloat());
    }
    if (type == QMetaType::QColor) {
        return ColorText(value.value<QColor>());
    }
    if (type == QMetaType::QString) {
        const QString text = value.toString();
        // An empty text is shown as a pair of quotes, so that it can be told from a missing value.
        return text.isEmpty() ? QStringLiteral("\"\"") : text;
    }
    if (type == qMetaTypeId<std::string>()) {
        const QString text = QString::fromStdString(value.value<std::string>());
        return text.isEmpty() ? QStringLiteral("\"\"") : text;
    }
    if (type == qMetaTypeId<Tavrel::Time::Seconds>()) {
        return QString::number(value.value<Tavrel::Time::Seconds>().count()) + QStringLiteral(" s");
    }
    if (type == qMetaTypeId<CaptureMode>()) {
        return enumText(value.value<CaptureMode>());
    }
    if (type == qMetaTypeId<VideoCodecId>()) {
        return enumText(value.value<VideoCodecId>());
    }
    if (type == qMetaTypeId<FrameSizeId>()) {
        return enumText(value.value<FrameSizeId>());
    }
    if (type == qMetaTypeId<VideoCaptureMethod>()) {
        return enumText(value.value<VideoCaptureMethod>());
    }
    if (type == qMetaTypeId<AudioQuality>()) {
        return enumText(value.value<AudioQuality>());
    }
    if (type == qMetaTypeId<TypeRecordKeystrokes>()) {
        return enumText(value.value<TypeRecordKeystrokes>());
    }
    if (type == qMetaTypeId<PIPWebCamPos>()) {
        return enumText(value.value<PIPWebCamPos>());
    }
    if (type == qMetaTypeId<CapturePreset::Modifiers>()) {
        return ModifiersText(value.value<CapturePreset::Modifiers>());
    }
    // Plain ints end up here. A new enum type needs its own branch above to be shown by the name
    // EnumToName gives it, and VariantJson depends on the same branch.
    return value.toString();
}

// Builds JSON from the stored types, calling itself for maps and lists. The special forms, such as
// null for a colour or texts for non-finite numbers, are those the field readers accept, so the
// two sides must change together.
QJsonValue VariantJson(const QVariant& value)
{
    const int type = value.userType();
    if (type == QMetaType::QVariantMap) {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            object.insert(it.key(), VariantJson(it.value()));
        }
        return object;
    }
    if (type == QMetaType::QVariantList) {
        QJsonArray array;
        for (const QVariant& element : value.toList()) {
            array.append(VariantJson(element));
        }
        return array;
    }
    if (type == QMetaType::Bool) {
        return value.toBool();
    }
    if (type == QMetaType::Int) {
        return value.toInt();
    }
    // Widening a float to double is exact, and floatField narrows it back to the same value: 0.1f
    // is written as roughly 0.10000000149.
    if (type == QMetaType::Double || type == QMetaType::Float) {
        return numberJson(value.toDouble());
    }
    if (type == QMetaType::QColor) {
        const QColor color = value.value<QColor>();
        return color.isValid() ? QJsonValue(ColorText(color)) : QJsonValue(QJsonValue::Null);
    }
    if (type == qMetaTypeId<Tavrel::Time::Seconds>()) {
        // JSON numbers are doubles, so the count is exact up to 2^53, the same limit secondsField
        // puts on input.
        return double(value.value<Tavrel::Time::Seconds>().count());
    }
    if (type == qMetaTypeId<CapturePreset::Modifiers>()) {
        return QJsonArray::fromStringList(ModifierNames(value.value<CapturePreset::Modifiers>()));
    }
    if (type == QMetaType::QString) {
        return value.toString();
    }
    if (type == qMetaTypeId<std::string>()) {
        return QString::fromStdString(value.value<std::string>());
    }
    // The enumerations: their names, or the number for a value without one.
    const QString text = VariantText(QString(), value);
    // VariantText yields a number only for a value without a name, so a text that parses as an int
    // is written as a JSON number. enumFromJson refuses such a number on reading, because it
    // requires a name.
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    return isNumber ? QJsonValue(number) : QJsonValue(text);
}

QJsonObject SettingsJson(const CaptureSettings& settings)
{
    return VariantJson(ToQVariantMap(settings)).toObject();
}

QJsonObject PresetJson(const CapturePreset& preset)
{
    return VariantJson(ToQVariantMap(preset)).toObject();
}

// Lists the fields as "part.key" with their texts. The mode comes first and the parts follow in
// the fixed order below; inside a part the keys are in alphabetical order, because QVariantMap
// iterates sorted by key.
QVector<QPair<QString, QString>> SettingsFields(const CaptureSettings& settings)
{
    QVector<QPair<QString, QString>> fields;
    const QVariantMap map = ToQVariantMap(settings);
    fields << qMakePair(QStringLiteral("mode"),
                        VariantText(QStringLiteral("mode"), map.value(QStringLiteral("mode"))));
    for (const char* part : {"area", "video", "audio", "effects", "webCamera", "sequence"}) {
        const QString name = QString::fromLatin1(part);
        const QVariantMap record = map.value(name).toMap();
        for (auto it = record.begin(); it != record.end(); ++it) {
            // The label has the part name in front, but VariantText gets the bare key, since it
            // compares with "rect" and "captureResolution".
            fields << qMakePair(name + QLatin1Char('.') + it.key(),
                                VariantText(it.key(), it.value()));
        }
    }
    return fields;
}

QString PartName(CaptureSettings::Field part)
{
    switch (part) {
        case CaptureSettings::MODE:
            return QStringLiteral("MODE");
        case CaptureSettings::AREA:
            return QStringLiteral("AREA");
        case CaptureSettings::VIDEO:
            return QStringLiteral("VIDEO");
        case CaptureSettings::AUDIO:
            return QStringLiteral("AUDIO");
        case CaptureSettings::EFFECTS:
            return QStringLiteral("EFFECTS");
        case CaptureSettings::WEB_CAMERA:
            return QStringLiteral("WEB_CAMERA");
        case CaptureSettings::SEQUENCE:
            return QStringLiteral("SEQUENCE");
    }
    // Reached by a value that is not one of the single flags above, such as a combination of
    // flags; it is shown as its number.
    return QString::number(int(part));
}

// FindInvalidFields decides which of the requested parts are invalid; the code below only explains
// that decision. Reasons are collected for each part in turn whether or not it is flagged, and add
// drops those of parts that are not. The result follows the order of the add calls.
QVector<InvalidPart> InvalidParts(const CaptureSettings& settings, CaptureSettings::Fields parts)
{
    // Asked once and captured by add, so that all parts are judged by the same answer.
    const CaptureSettings::Fields invalid = settings.FindInvalidFields(parts);
    QVector<InvalidPart> result;
    const auto add = [&](CaptureSettings::Field part, const QStringList& reasons) {
        if (invalid.testFlag(part)) {
            result << InvalidPart{PartName(part), reasons};
        }
    };

    add(CaptureSettings::MODE, {QStringLiteral("mode is INVALID; accepted: MOVIE, IMAGE")});
    add(CaptureSettings::AREA,
        {QStringLiteral("area.rect is the null rectangle: no capture area is chosen")});

    QStringList video;
    if (settings.video.codecId == VideoCodecId::INVALID) {
        video << QStringLiteral("video.codecId is INVALID; accepted: H264, MJPEG");
    }
    // Written as a negated comparison so that NaN is caught too: NaN <= 0.0 is false and would
    // leave the part without a reason.
    if (!(settings.video.frameRate > 0.0)) {
        video << QStringLiteral("video.frameRate is %1; it must be above 0")
                     .arg(DoubleText(settings.video.frameRate));
    }
    add(CaptureSettings::VIDEO, video);

    const EffectsSettings& e = settings.effects;
    QStringList effects;
    if (e.highlightCursorSize < 1) {
        effects << QStringLiteral("effects.highlightCursorSize is %1; it must be at least 1")
                       .arg(e.highlightCursorSize);
    }
    // An empty sound path counts as a reason only while click sounds are on; otherwise the text
    // would name a field that does not matter.
    if (e.useClickSounds && e.customClickDownSound.isEmpty()) {
        effects << QStringLiteral(
            "effects.customClickDownSound is empty while effects.useClickSounds is on");
    }
    // Zero is allowed here, unlike for the frame rate. The negation again catches NaN, which then
    // appears in the message through FloatText.
    if (!(e.volumeClickSound >= 0.0f)) {
        effects << QStringLiteral("effects.volumeClickSound is %1; it must be at least 0")
                       .arg(FloatText(e.volumeClickSound));
    }
    add(CaptureSettings::EFFECTS, effects);

    const WebCameraSettings& w = settings.webCamera;
    QStringList webCamera;
    // Nothing here looks at w.enabled. These reasons come out only if FindInvalidFields flagged
    // the web camera, and the message's "is on" rests on that.
    if (w.deviceUid.empty()) {
        webCamera << QStringLiteral("webCamera.deviceUid is empty while the web camera is on");
    }
    // One negative side is enough. A default QSize is -1 by -1 and is reported, while 0x0 passes.
    if (w.captureResolution.width() < 0 || w.captureResolution.height() < 0) {
        webCamera << QStringLiteral("webCamera.captureResolution is %1; it must be at least 0x0")
                         .arg(SizeText(w.captureResolution));
    }
    if (!(w.fps > 0.0)) {
        webCamera
            << QStringLiteral("webCamera.fps is %1; it must be above 0").arg(DoubleText(w.fps));
    }
    if (w.PiPProcentSize <= 0) {
        webCamera << QStringLiteral("webCamera.PiPProcentSize is %1; it must be above 0")
                         .arg(w.PiPProcentSize);
    }
    add(CaptureSettings::WEB_CAMERA, webCamera);

    add(CaptureSettings::SEQUENCE,
        {QStringLiteral("sequence.quantity is %1 and sequence.seconds is %2; one of them must "
                        "be positive or 0 seconds")
             .arg(settings.sequence.quantity)
             .arg(settings.sequence.seconds.count())});
    return result;
}

// Explains why IsValid refuses a preset; an empty result means it is usable. Problems with the
// modifiers and the mode are collected together, and the settings are examined only when there are
// none.
QStringList PresetProblems(const CapturePreset& preset)
{
    if (preset.IsValid()) {
        return {};
    }
    QStringList problems;
    if (preset.modifiers.testFlag(CapturePreset::INVALID)) {
        problems << QStringLiteral("modifiers hold INVALID");
    }
    if (preset.settings.mode == CaptureMode::INVALID) {
        problems << QStringLiteral("settings.mode is INVALID");
    }
    if (!preset.AreModifiersValid()) {
        problems << QStringLiteral(
            "modifiers hold more than one of SELECT_REGION, SCROLL_REGION, SELECT_FULLSCREEN");
    }
    // The mode selects the required parts below. An INVALID mode would be measured against the
    // parts for images, so it must not get that far.
    if (!problems.isEmpty()) {
        return problems;
    }
    // As CapturePreset::IsValid decides: the parts the mode needs first, then
    // the area unless an area modifier excuses it, then the effects unless
    // REPLACE_EFFECTS does.
    const CaptureSettings::Fields all(0x7f);
    const CaptureSettings::Fields invalid = preset.settings.FindInvalidFields(all);
    // AREA and EFFECTS are in neither set, because a modifier can excuse them; they are judged
    // separately below.
    const CaptureSettings::Fields required =
        preset.settings.mode == CaptureMode::MOVIE
            ? CaptureSettings::Fields(CaptureSettings::MODE) | CaptureSettings::VIDEO |
                  CaptureSettings::AUDIO | CaptureSettings::WEB_CAMERA
            : CaptureSettings::Fields(CaptureSettings::MODE) | CaptureSettings::SEQUENCE;
    const auto areaModifiers = CapturePreset::SELECT_REGION | CapturePreset::SCROLL_REGION |
                               CapturePreset::SELECT_FULLSCREEN;
    // Only one stage is reported at a time. With a frame rate of 0 and no area chosen, the VIDEO
    // reason is given alone, and the area is named once the frame rate is right.
    CaptureSettings::Fields failing = invalid & required;
    if (!failing) {
        if (invalid.testFlag(CaptureSettings::AREA)) {
            if (!(preset.modifiers & areaModifiers)) {
                failing = CaptureSettings::AREA;
            }
        } else if (invalid.testFlag(CaptureSettings::EFFECTS) &&
                   !preset.modifiers.testFlag(CapturePreset::REPLACE_EFFECTS)) {
            failing = CaptureSettings::EFFECTS;
        }
    }
    for (const InvalidPart& part : InvalidParts(preset.settings, failing)) {
        for (const QString& reason : part.reasons) {
            // The reasons begin with a path such as "video.frameRate"; the prefix turns it into
            // the path the field has in the preset's JSON.
            problems << QStringLiteral("settings.") + reason;
        }
    }
    if (problems.isEmpty()) {
        // IsValid has already said no, so the list must not stay empty: a caller would take that
        // for a usable preset. This covers a refusal for which no reason was worded.
        problems << QStringLiteral("the preset is not usable");
    }
    return problems;
}

// Reads one preset. path is the start of each reported location, and problems must not be null:
// messages are appended to it and earlier ones stay, so several presets can share a list. Success
// means the form was right, not that the preset is usable; PresetProblems answers that.
std::optional<CapturePreset> PresetFromJson(const QJsonValue& json, const QString& path,
                                            QStringList* problems)
{
    const std::optional<QVariantMap> map = readRecord(presetReader(), json, path, problems);
    if (!map) {
        return std::nullopt;
    }
    // The map holds only the keys the JSON gave, so a default preset is passed along with it.
    return CapturePresetFromQVariantMap(*map, CapturePreset());
}

}  // namespace LumoraSettings
