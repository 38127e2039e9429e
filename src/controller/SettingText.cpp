/*
 * Turns setting values into text and text back into values, with the declaration's type choosing
 * the form in both directions. Reading passes two gates: a parser for the type, which answers
 * malformed text with an invalid QVariant, then the declaration's own check of the value; failing
 * either one throws. Writing refuses nothing: a value whose QVariant type does not fit the
 * declaration gets QVariant's own text. The parser has to produce the QVariant types the writer
 * tests for, or a value read here would not print in its proper form.
 */
#include "controller/SettingText.h"

#include "controller/RecordText_p.h"
#include "io/WrappingRect_p.h"
#include "model/EnumeratorNames_p.h"
#include "model/ValueText_p.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <boost/throw_exception.hpp>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace Tavrel {
namespace Lumora {

namespace {

using Type = SettingDeclaration::Type;
using Internal::ColorFromText;
using Internal::IntFromText;
using Internal::RectFromText;

// Takes the first enumerator with this number that has a name, so an unnamed entry does not hide a
// named one of the same number. Without one, the decimal number stands in, which ValueFromText
// hands to IntFromText on the way back.
QString EnumeratorText(const SettingDeclaration& declaration, int number)
{
    for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
        if (enumerator.number == number && !enumerator.name.isEmpty()) {
            return enumerator.name;
        }
    }
    return QString::number(number);
}

[[noreturn]] void Refuse(const SettingDeclaration& declaration, const QString& text)
{
    // All three texts go into one arg call, which fills the places in a single pass. With chained
    // calls, a "%3" typed by the user would itself be taken for a place and replaced by the
    // accepted text.
    BOOST_THROW_EXCEPTION(std::invalid_argument(
        QStringLiteral("setting \"%1\" does not accept \"%2\": expected %3")
            .arg(QString::fromStdString(declaration.Key()), text, declaration.AcceptedText())
            .toStdString()));
}

// An invalid QVariant is the sign for malformed text, which SettingValueFromText turns into the
// exception. The declaration's limits are not looked at here.
QVariant ValueFromText(const SettingDeclaration& declaration, const QString& text)
{
    switch (declaration.GetType()) {
        case Type::BOOL: {
            // The words people use for a switch, in any case.
            static const char* const yes[] = {"true", "1", "yes", "on"};
            static const char* const no[] = {"false", "0", "no", "off"};
            // The whole text has to match, so " yes" with a leading blank fits no word.
            for (const char* word : yes) {
                if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
                    return true;
                }
            }
            for (const char* word : no) {
                if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
                    return false;
                }
            }
            return QVariant();
        }
        case Type::INT: {
            const std::optional<int> number = IntFromText(text);
            return number ? QVariant(*number) : QVariant();
        }
        case Type::ENUMERATION: {
            // The name in any case ("h264"), as the stores read it, or the
            // number.
            if (const std::optional<int> named =
                    Internal::EnumeratorNumber(declaration.EnumerationMetaType(), text)) {
                return *named;
            }
            // The number is not compared with the enumerators here; Accepts decides about it
            // afterwards.
            const std::optional<int> number = IntFromText(text);
            return number ? QVariant(*number) : QVariant();
        }
        case Type::DOUBLE: {
            bool ok = false;
            const double number = text.toDouble(&ok);
            return ok ? QVariant(number) : QVariant();
        }
        case Type::STRING:
            // A variant holding a null string is still valid, so empty text passes the isValid
            // test in SettingValueFromText; a test with isNull would refuse it.
            return text.isEmpty() ? QString() : text;
        case Type::STRING_LIST: {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
            // Empty text is a parse error and not an empty list, which has to be written as [].
            if (error.error != QJsonParseError::NoError || !document.isArray()) {
                return QVariant();
            }
            QStringList list;
            for (const QJsonValue& element : document.array()) {
                // One element of another kind refuses the whole list: ["a",1] gives no value, not
                // a shorter list.
                if (!element.isString()) {
                    return QVariant();
                }
                list.append(element.toString());
            }
            return list;
        }
        case Type::COLOR: {
            const std::optional<QColor> color = ColorFromText(text);
            // A variant holding an invalid QColor is itself valid, so only a missing result counts
            // as malformed.
            return color ? QVariant(*color) : QVariant();
        }
        case Type::RECT: {
            const std::optional<QRect> rect = RectFromText(text);
            return rect ? QVariant(*rect) : QVariant();
        }
        case Type::RECT_LIST: {
            const std::optional<QList<QRect>> rects = Internal::RectListFromText(text);
            if (!rects) {
                return QVariant();
            }
            // Wrapped as a QVariantList because SettingValueToText tests for that type; a
            // QList<QRect> in the variant would miss its branch.
            QVariantList list;
            for (const QRect& rect : *rects) {
                list.append(rect);
            }
            return list;
        }
        case Type::SIZE: {
            const std::optional<QSize> size = Internal::SizeFromText(text);
            return size ? QVariant(*size) : QVariant();
        }
    }
    return QVariant();
}

}  // namespace

QString ColorToText(const QColor& color)
{
    // QColor::name writes eight bits per channel, alpha first and in lower case: red 255 at alpha
    // 128 gives "#80ff0000", raised here to "#80FF0000".
    return color.isValid() ? color.name(QColor::HexArgb).toUpper() : QStringLiteral("invalid");
}

QString RectToText(const QRect& rect)
{
    // The spans as the stored forms carry them, wrapping where the edges
    // are far apart.
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(Internal::WrappingSpan(rect.left(), rect.right()))
        .arg(Internal::WrappingSpan(rect.top(), rect.bottom()));
}

QString SizeToText(const QSize& size)
{
    // A default QSize has sides of -1 and prints as "-1x-1".
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString DoubleToText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString FloatToText(float value)
{
    // NaN has to leave before the loop: it does not equal even itself, so no precision would
    // match. Widening to double keeps NaN and the infinities.
    if (!std::isfinite(value)) {
        return DoubleToText(value);
    }
    // Adds a digit until the text reads back as the same float. 0.7f widened to double is about
    // 0.69999999; one digit gives "0.7", which reads back equal, so the loop ends at once.
    for (int precision = 1; precision < 9; ++precision) {
        const QString text = QString::number(double(value), 'g', precision);
        if (text.toFloat() == value) {
            return text;
        }
    }
    // Nine significant digits identify any single-precision float, so this text needs no test.
    return QString::number(double(value), 'g', 9);
}

QString CaptureModeToText(CaptureMode mode)
{
    return Internal::EnumeratorText(mode);
}

std::optional<CaptureMode> CaptureModeFromText(const QString& text)
{
    const QString lower = text.toLower();
    // INVALID is left out of this list, which is why its name is not read.
    for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        if (lower == CaptureModeToText(mode).toLower()) {
            return mode;
        }
    }
    return std::nullopt;
}

QString ModifiersToText(CapturePreset::Modifiers modifiers)
{
    const QStringList names = Internal::ModifierNames(modifiers);
    return names.isEmpty() ? QStringLiteral("NONE") : names.join(QLatin1Char('|'));
}

QString SettingValueToText(const SettingDeclaration& declaration, const QVariant& value)
{
    // Each branch wants exactly its own QVariant type and converts nothing: a BOOL setting given
    // the int 1 leaves the switch and prints "1", not "true".
    switch (declaration.GetType()) {
        case Type::BOOL:
            if (value.userType() == QMetaType::Bool) {
                return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            }
            break;
        case Type::INT:
            if (value.userType() == QMetaType::Int) {
                return QString::number(value.toInt());
            }
            break;
        case Type::ENUMERATION:
            if (value.userType() == QMetaType::Int) {
                return EnumeratorText(declaration, value.toInt());
            }
            break;
        case Type::DOUBLE:
            if (value.userType() == QMetaType::Double) {
                return DoubleToText(value.toDouble());
            }
            break;
        case Type::STRING:
            if (value.userType() == QMetaType::QString) {
                return value.toString();
            }
            break;
        case Type::STRING_LIST:
            if (value.userType() == QMetaType::QStringList) {
                return QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromStringList(value.toStringList()))
                        .toJson(QJsonDocument::Compact));
            }
            break;
        case Type::COLOR:
            if (value.userType() == QMetaType::QColor) {
                const QColor color = value.value<QColor>();
                return ColorToText(color);
            }
            break;
        case Type::RECT:
            if (value.userType() == QMetaType::QRect) {
                return RectToText(value.toRect());
            }
            break;
        case Type::RECT_LIST:
            if (value.userType() == QMetaType::QVariantList) {
                QStringList rects;
                for (const QVariant& rect : value.toList()) {
                    // An element that does not convert to a rectangle prints as the null one,
                    // "0,0,0,0".
                    rects.append(RectToText(rect.toRect()));
                }
                return rects.join(QLatin1Char(';'));
            }
            break;
        case Type::SIZE:
            if (value.userType() == QMetaType::QSize) {
                return SizeToText(value.toSize());
            }
            break;
    }
    // A type that QVariant cannot turn into text, such as QRect, comes out empty here.
    return value.toString();
}

QVariant SettingValueFromText(const SettingDeclaration& declaration, const QString& text)
{
    const QVariant value = ValueFromText(declaration, text);
    // Accepts is asked only about values that parsed. Both failures report the text as it was
    // typed.
    if (!value.isValid() || !declaration.Accepts(value)) {
        Refuse(declaration, text);
    }
    return value;
}

}  // namespace Lumora
}  // namespace Tavrel
