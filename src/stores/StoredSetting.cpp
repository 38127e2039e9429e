#include "stores/StoredSetting.h"

#include "model/StoredColor_p.h"
#include "platform/ISettingsPresence.h"
#include "stores/SettingAccess_p.h"
#include "stores/SettingTable_p.h"

#include <boost/throw_exception.hpp>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Tavrel {
namespace Lumora {

namespace {

using Bytes = std::vector<unsigned char>;
using Type = SettingDeclaration::Type;
using Storage = SettingDeclaration::Storage;

template <class T>
struct Tag
{
    using type = T;
};

/// Calls \a f with the Tag of the C++ type the setting is stored as.
template <class F>
auto WithStoredType(const SettingDeclaration& declaration, F&& f)
{
    switch (declaration.GetType()) {
        case Type::BOOL:
            return f(Tag<bool>());
        case Type::INT:
        case Type::ENUMERATION:
            return f(Tag<int>());
        case Type::DOUBLE:
            return f(Tag<double>());
        case Type::STRING:
            if (declaration.GetStorage() == Storage::STRING) {
                return f(Tag<std::string>());
            }
            return f(Tag<QString>());
        case Type::STRING_LIST:
            return f(Tag<QStringList>());
        case Type::COLOR:
            return f(Tag<QColor>());
        case Type::RECT:
            return f(Tag<QRect>());
        case Type::RECT_LIST:
            return f(Tag<QList<QRect>>());
        case Type::SIZE:
            return f(Tag<QSize>());
    }
    return f(Tag<bool>());
}

template <class T>
constexpr bool isDirect = std::is_same<T, bool>::value || std::is_same<T, int>::value ||
                          std::is_same<T, double>::value || std::is_same<T, std::string>::value;

/// Two different values of T, to tell a stored value from a getter's
/// default.
template <class T>
std::pair<T, T> Probes();
template <>
std::pair<bool, bool> Probes()
{
    return {false, true};
}
template <>
std::pair<int, int> Probes()
{
    return {0, 1};
}
template <>
std::pair<double, double> Probes()
{
    return {0.0, 1.0};
}
template <>
std::pair<std::string, std::string> Probes()
{
    return {"0", "1"};
}
template <>
std::pair<Bytes, Bytes> Probes()
{
    return {Bytes{0}, Bytes{1}};
}

/// What a manager offers that these reads use.
struct Offers
{
    explicit Offers(const App::ISettingsManager& manager)
        : updating(App::Updating(manager)),
          presence(dynamic_cast<const App::ISettingsPresence*>(&manager))
    {
    }
    const App::ISettingsUpdating* updating;
    const App::ISettingsPresence* presence;
};

/// The value of kind T stored under \a key, if there is one: a getter asked
/// with two different defaults answers the same both times only for a
/// stored value of its kind. A key the manager says holds nothing is not
/// asked.
template <class T>
std::optional<T> Stored(const App::ISettingsManager& manager, const Offers& offers,
                        const std::string& key)
{
    if (offers.presence && !offers.presence->Contains(key)) {
        return std::nullopt;
    }
    const auto probes = Probes<T>();
    T value = App::Detail::SettingsAccess<T>::get(manager, key, probes.first);
    if (!(value == probes.first)) {
        return value;
    }
    value = App::Detail::SettingsAccess<T>::get(manager, key, probes.second);
    if (!(value == probes.second)) {
        return value;
    }
    return std::nullopt;
}

template <class T>
bool HoldsKind(const App::ISettingsManager& manager, const std::string& key)
{
    const Offers offers(manager);
    if constexpr (isDirect<T>) {
        return Stored<T>(manager, offers, key).has_value();
    } else {
        return Stored<Bytes>(manager, offers, key).has_value();
    }
}

template <class T>
QVariant Decodable(const App::ISettingsManager& manager, const SettingDeclaration& declaration)
{
    using Traits = Internal::SettingTraits<T>;
    const std::string& key = declaration.Key();
    const Offers offers(manager);
    if constexpr (isDirect<T>) {
        const std::optional<T> value = Stored<T>(manager, offers, key);
        if constexpr (std::is_same<T, int>::value) {
            // An enumerator's name written in place of the number reads as
            // the stores read it.
            int named = 0;
            if (!value && declaration.GetType() == Type::ENUMERATION &&
                App::Detail::ReadWrittenName(offers.updating, key,
                                             declaration.EnumerationMetaType(), named)) {
                return Traits::ToVariant(named);
            }
        }
        return value ? Traits::ToVariant(*value) : QVariant();
    } else {
        const std::optional<Bytes> bytes = Stored<Bytes>(manager, offers, key);
        if (!bytes) {
            // A value written as text in the setting's text form reads as
            // the stores read it.
            T written{};
            return App::Detail::ReadWrittenText(offers.updating, key, written)
                       ? Traits::ToVariant(written)
                       : QVariant();
        }
        using Converter = typename App::Detail::SettingsConverter<T>::type;
        if constexpr (std::is_same<T, QColor>::value) {
            // QColor takes any color model number; one it does not have is
            // undefined behaviour once the colour is used.
            if (!Internal::IsUsableColorBytes(App::ByteArrayConverter<QByteArray>()(*bytes),
                                              QDataStream::BigEndian)) {
                return QVariant();
            }
        }
        const Converter converter;
        const T value = converter(*bytes);
        if (converter(value) != *bytes) {
            return QVariant();
        }
        return Traits::ToVariant(value);
    }
}

}  // namespace

QVariant ReadStoredSetting(const App::ISettingsManager& manager,
                           const SettingDeclaration& declaration)
{
    return WithStoredType(declaration, [&](auto tag) {
        using T = typename decltype(tag)::type;
        using Traits = Internal::SettingTraits<T>;
        using Access = App::Detail::SettingsAccess<T>;
        const T defaultValue = Traits::FromVariant(declaration.Default());
        typename Access::Prepared prepared = Access::Prepare(defaultValue);
        if constexpr (std::is_same<T, int>::value) {
            if (declaration.GetType() == Type::ENUMERATION) {
                prepared.enumerationMetaType = declaration.EnumerationMetaType();
            }
        }
        return Traits::ToVariant(Access::get(manager, App::Updating(manager), declaration.Key(),
                                             defaultValue, prepared));
    });
}

QVariant ReadDecodableStoredSetting(const App::ISettingsManager& manager,
                                    const SettingDeclaration& declaration)
{
    return WithStoredType(declaration, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return Decodable<T>(manager, declaration);
    });
}

bool HoldsStoredKind(const App::ISettingsManager& manager, const SettingDeclaration& declaration)
{
    return WithStoredType(declaration, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return HoldsKind<T>(manager, declaration.Key());
    });
}

bool HoldsAnyValue(const App::ISettingsManager& manager, const std::string& key)
{
    const Offers offers(manager);
    return Stored<bool>(manager, offers, key) || Stored<int>(manager, offers, key) ||
           Stored<double>(manager, offers, key) || Stored<std::string>(manager, offers, key) ||
           Stored<Bytes>(manager, offers, key);
}

void WriteStoredSetting(App::ISettingsManager& manager, const SettingDeclaration& declaration,
                        const QVariant& value)
{
    SettingDeclaration anyValue = declaration;
    anyValue.SetRange({});
    // Accepts() checks the variant's type; an enumeration's numbers are not
    // examined here, so that any stored number can be written back.
    if (declaration.GetType() == Type::ENUMERATION) {
        anyValue.SetEnumerators({{value.toInt(), QString()}});
    }
    if (!anyValue.Accepts(value)) {
        BOOST_THROW_EXCEPTION(std::invalid_argument(
            "Cannot store setting \"" + declaration.Key() + "\": the value is not a " +
            SettingDeclaration::TypeName(declaration.GetType()).toStdString()));
    }
    WithStoredType(declaration, [&](auto tag) {
        using T = typename decltype(tag)::type;
        using Traits = Internal::SettingTraits<T>;
        App::Detail::SettingsAccess<T>::set(manager, declaration.Key(), Traits::FromVariant(value));
    });
}

}  // namespace Lumora
}  // namespace Tavrel
