/*
 * Holds the description of one persisted setting and judges values against it. A declaration is
 * built with its type and default, then completed through the setters with enumerators, a range or
 * a successor key. After that, Accepts, AcceptedText and SameValue each branch on the declared
 * type and read those same fields. VariantTypeOf ties them together: it fixes the one QVariant
 * type a value must have, and both Accepts and SameValue refuse anything else before looking at
 * the content. Nothing here reads or writes stored settings.
 */
#include "stores/SettingDeclaration.h"

#include <QColor>
#include <QLocale>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cmath>

namespace Tavrel {
namespace Lumora {

// The accessors dereference impl without a check, so every constructor allocates one and no
// operation leaves it null. The initialisers here make the empty declaration: a BOOL with an
// invalid default and both range ends open.
struct SettingDeclaration::Impl
{
    std::string store;
    std::string key;
    Type type = Type::BOOL;
    Storage storage = Storage::BOOL;
    QVariant defaultValue;
    QString meaning;
    std::vector<Enumerator> enumerators;
    int enumerationMetaType = 0;
    Range range;
    std::string carriedOverInto;
};

SettingDeclaration::SettingDeclaration() : impl(std::make_unique<Impl>()) {}

// The default is not checked against Accepts, and could not be yet: enumerators and range arrive
// later through the setters. An ENUMERATION accepts nothing, not even its own default, until
// SetEnumerators has run.
SettingDeclaration::SettingDeclaration(std::string store, std::string key, Type type,
                                       Storage storage, QVariant defaultValue, QString meaning)
    : impl(std::make_unique<Impl>())
{
    impl->store = std::move(store);
    impl->key = std::move(key);
    impl->type = type;
    impl->storage = storage;
    impl->defaultValue = std::move(defaultValue);
    impl->meaning = std::move(meaning);
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// forward-declares.
SettingDeclaration::~SettingDeclaration() = default;

// Copies the Impl itself, so later setter calls on one declaration do not show in the other.
SettingDeclaration::SettingDeclaration(const SettingDeclaration& other)
    : impl(std::make_unique<Impl>(*other.impl))
{
}

// Assigns into the existing Impl instead of replacing it, so references handed out earlier by
// Store, Default and the like stay attached to this object and then show the new values.
SettingDeclaration& SettingDeclaration::operator=(const SettingDeclaration& other)
{
    if (this != &other) {
        *impl = *other.impl;
    }
    return *this;
}

// Allocates a fresh Impl and swaps, rather than taking the pointer over. The moved-from
// declaration thus becomes an empty one whose accessors still work; a defaulted move would leave
// it with a null impl.
SettingDeclaration::SettingDeclaration(SettingDeclaration&& other) noexcept
    : impl(std::make_unique<Impl>())
{
    impl.swap(other.impl);
}

// Exchanges the two descriptions: other ends up with what this object held before, and neither
// side is left without an Impl. Moving onto itself changes nothing.
SettingDeclaration& SettingDeclaration::operator=(SettingDeclaration&& other) noexcept
{
    impl.swap(other.impl);
    return *this;
}

const std::string& SettingDeclaration::Store() const
{
    return impl->store;
}

const std::string& SettingDeclaration::Key() const
{
    return impl->key;
}

SettingDeclaration::Type SettingDeclaration::GetType() const
{
    return impl->type;
}

SettingDeclaration::Storage SettingDeclaration::GetStorage() const
{
    return impl->storage;
}

const QVariant& SettingDeclaration::Default() const
{
    return impl->defaultValue;
}

const QString& SettingDeclaration::Meaning() const
{
    return impl->meaning;
}

const std::vector<SettingDeclaration::Enumerator>& SettingDeclaration::Enumerators() const
{
    return impl->enumerators;
}

void SettingDeclaration::SetEnumerators(std::vector<Enumerator> enumerators)
{
    impl->enumerators = std::move(enumerators);
}

int SettingDeclaration::EnumerationMetaType() const
{
    return impl->enumerationMetaType;
}

// SettingTable::AddEnumeration passes qMetaTypeId of the enumeration here. Accepts and
// AcceptedText do not use it; they work from the enumerators alone.
void SettingDeclaration::SetEnumerationMetaType(int metaType)
{
    impl->enumerationMetaType = metaType;
}

const SettingDeclaration::Range& SettingDeclaration::GetRange() const
{
    return impl->range;
}

// Replaces both bounds at once. Only INT and DOUBLE consult the range; for the other types Accepts
// and AcceptedText ignore it.
void SettingDeclaration::SetRange(Range range)
{
    impl->range = range;
}

const std::string& SettingDeclaration::CarriedOverInto() const
{
    return impl->carriedOverInto;
}

// SettingTable::CarryOver calls this once both rows exist. A non-empty key is also what makes
// IsCarriedOver true.
void SettingDeclaration::SetCarriedOverInto(std::string key)
{
    impl->carriedOverInto = std::move(key);
}

namespace {

// ENUMERATION shares Int with INT because enumerators travel as their numbers. The switch has no
// default label, which lets compilers warn when a new Type is not handled; a value outside the
// enumeration falls through to UnknownType.
int VariantTypeOf(SettingDeclaration::Type type)
{
    using Type = SettingDeclaration::Type;
    switch (type) {
        case Type::BOOL:
            return QMetaType::Bool;
        case Type::INT:
        case Type::ENUMERATION:
            return QMetaType::Int;
        case Type::DOUBLE:
            return QMetaType::Double;
        case Type::STRING:
            return QMetaType::QString;
        case Type::STRING_LIST:
            return QMetaType::QStringList;
        case Type::COLOR:
            return QMetaType::QColor;
        case Type::RECT:
            return QMetaType::QRect;
        case Type::RECT_LIST:
            return QMetaType::QVariantList;
        case Type::SIZE:
            return QMetaType::QSize;
    }
    return QMetaType::UnknownType;
}

// Uses the shortest digits that read back as the same double, so a bound of 0.1 prints as "0.1"
// and not as 0.10000000000000001.
QString Number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Compares position by position, so the same rectangles in another order are different, and two
// empty lists are equal.
bool SameRects(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        // The element types are checked first because toRect gives a default QRect for a variant
        // it cannot convert; without the check, two unrelated non-rectangles would compare as
        // equal.
        if (a[i].userType() != QMetaType::QRect || b[i].userType() != QMetaType::QRect ||
            a[i].toRect() != b[i].toRect()) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool SettingDeclaration::Accepts(const QVariant& value) const
{
    // The type must match exactly; nothing is converted. A DOUBLE setting refuses an int 1, and a
    // BOOL refuses the text "true".
    if (value.userType() != VariantTypeOf(impl->type)) {
        return false;
    }
    // The outer type says only that this is a list, so each element is checked too. An empty list
    // passes.
    if (impl->type == Type::RECT_LIST) {
        for (const QVariant& element : value.toList()) {
            if (element.userType() != QMetaType::QRect) {
                return false;
            }
        }
        return true;
    }
    if (impl->type == Type::COLOR) {
        // The stores refuse colours whose components are no numbers.
        const QColor color = value.value<QColor>();
        // Only the ExtendedRgb form keeps floating-point components; the other forms hold
        // integers, which cannot be NaN or infinite, and need no check.
        return color.spec() != QColor::ExtendedRgb ||
               (std::isfinite(color.redF()) && std::isfinite(color.greenF()) &&
                std::isfinite(color.blueF()) && std::isfinite(color.alphaF()));
    }
    // Membership is by number, not by span: with enumerators 0 and 2, the value 1 is refused.
    // Names play no part.
    if (impl->type == Type::ENUMERATION) {
        const int number = value.toInt();
        for (const Enumerator& enumerator : impl->enumerators) {
            if (enumerator.number == number) {
                return true;
            }
        }
        return false;
    }
    // An int converts to double exactly, so one comparison serves both types.
    if (impl->type == Type::INT || impl->type == Type::DOUBLE) {
        const double number = value.toDouble();
        if (!std::isfinite(number)) {
            return false;
        }
        const Range& range = impl->range;
        if (range.minimum) {
            // With a minimum of 0, the value 0 passes unless minimumExclusive is set, while 0.5
            // passes either way. The maximum below has no exclusive form and is itself accepted.
            if (range.minimumExclusive ? !(number > *range.minimum) : !(number >= *range.minimum)) {
                return false;
            }
        }
        if (range.maximum && !(number <= *range.maximum)) {
            return false;
        }
    }
    // The remaining types are decided by the variant type alone.
    return true;
}

QString SettingDeclaration::AcceptedText() const
{
    switch (impl->type) {
        case Type::BOOL:
            return QStringLiteral("true or false");
        case Type::ENUMERATION: {
            QStringList values;
            for (const Enumerator& enumerator : impl->enumerators) {
                // An enumerator without a name is listed by its number only. Both arguments go to
                // one arg call, so a name that contains "%2" is not itself substituted.
                values.append(enumerator.name.isEmpty()
                                  ? QString::number(enumerator.number)
                                  : QStringLiteral("%1 (%2)").arg(
                                        enumerator.name, QString::number(enumerator.number)));
            }
            return QStringLiteral("one of ") + values.join(QStringLiteral(", "));
        }
        // A DOUBLE with an exclusive minimum of 0 and a maximum of 100 gives "a finite number > 0
        // and <= 100".
        case Type::INT:
        case Type::DOUBLE: {
            QString text = impl->type == Type::INT ? QStringLiteral("a whole number")
                                                   : QStringLiteral("a finite number");
            const Range& range = impl->range;
            QStringList bounds;
            if (range.minimum) {
                bounds.append(
                    (range.minimumExclusive ? QStringLiteral("> ") : QStringLiteral(">= ")) +
                    Number(*range.minimum));
            }
            if (range.maximum) {
                bounds.append(QStringLiteral("<= ") + Number(*range.maximum));
            }
            // An INT with no bounds is still limited by int itself, so that span is spelled out.
            // One bound is enough to suppress it: a minimum of 1 gives "a whole number >= 1".
            if (impl->type == Type::INT && bounds.isEmpty()) {
                text += QStringLiteral(" from -2147483648 to 2147483647");
            }
            if (!bounds.isEmpty()) {
                text += QLatin1Char(' ') + bounds.join(QStringLiteral(" and "));
            }
            return text;
        }
        case Type::STRING:
            return QStringLiteral("any text");
        case Type::STRING_LIST:
            return QStringLiteral("a list of texts, as a JSON array: [\"a\",\"b\"]");
        case Type::COLOR:
            return QStringLiteral("a colour #AARRGGBB or #RRGGBB");
        case Type::RECT:
            return QStringLiteral("a rectangle x,y,width,height");
        case Type::RECT_LIST:
            return QStringLiteral("rectangles x,y,width,height separated by ';' (empty for none)");
        case Type::SIZE:
            return QStringLiteral("a size WIDTHxHEIGHT");
    }
    return QString();
}

// Does not consult Accepts: two equal numbers outside the range are still the same value. Two
// variants of one wrong type are never the same, even when identical.
bool SettingDeclaration::SameValue(const QVariant& a, const QVariant& b) const
{
    const int type = VariantTypeOf(impl->type);
    if (a.userType() != type || b.userType() != type) {
        return false;
    }
    switch (impl->type) {
        case Type::BOOL:
            return a.toBool() == b.toBool();
        case Type::INT:
        case Type::ENUMERATION:
            return a.toInt() == b.toInt();
        case Type::DOUBLE:
            // Exact comparison without a tolerance; 0.0 and -0.0 count as equal.
            return a.toDouble() == b.toDouble();
        case Type::STRING:
            return a.toString() == b.toString();
        case Type::STRING_LIST:
            return a.toStringList() == b.toStringList();
        case Type::COLOR:
            // QColor equality includes the colour model, so one visible colour held as RGB and as
            // HSV counts as two different values.
            return a.value<QColor>() == b.value<QColor>();
        case Type::RECT:
            return a.toRect() == b.toRect();
        case Type::RECT_LIST:
            return SameRects(a.toList(), b.toList());
        case Type::SIZE:
            return a.toSize() == b.toSize();
    }
    return false;
}

// Depends only on its argument, not on a declaration. A value outside the enumeration gives an
// empty string.
QString SettingDeclaration::TypeName(Type type)
{
    switch (type) {
        case Type::BOOL:
            return QStringLiteral("bool");
        case Type::INT:
            return QStringLiteral("int");
        case Type::ENUMERATION:
            return QStringLiteral("enumeration");
        case Type::DOUBLE:
            return QStringLiteral("double");
        case Type::STRING:
            return QStringLiteral("string");
        case Type::STRING_LIST:
            return QStringLiteral("string-list");
        case Type::COLOR:
            return QStringLiteral("colour");
        case Type::RECT:
            return QStringLiteral("rect");
        case Type::RECT_LIST:
            return QStringLiteral("rect-list");
        case Type::SIZE:
            return QStringLiteral("size");
    }
    return QString();
}

}  // namespace Lumora
}  // namespace Tavrel
