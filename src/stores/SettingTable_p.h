#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the stores declare their settings
// tables with these helpers. It may change from version to version without
// notice.
//

#include "platform/QtUtils.h"
#include "stores/SettingDeclaration.h"
#include "stores/SettingsWrapper.h"
#include "stores/StoreSetting.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// How a stored C++ type appears in a declaration: its Type, its Storage
/// and its QVariant form (see SettingDeclaration.h).
template <class T>
struct SettingTraits;

template <>
struct SettingTraits<bool>
{
    static constexpr auto type = SettingDeclaration::Type::BOOL;
    static constexpr auto storage = SettingDeclaration::Storage::BOOL;
    static QVariant ToVariant(bool value) { return value; }
    static bool FromVariant(const QVariant& value) { return value.toBool(); }
};

template <>
struct SettingTraits<int>
{
    static constexpr auto type = SettingDeclaration::Type::INT;
    static constexpr auto storage = SettingDeclaration::Storage::INT;
    static QVariant ToVariant(int value) { return value; }
    static int FromVariant(const QVariant& value) { return value.toInt(); }
};

template <>
struct SettingTraits<double>
{
    static constexpr auto type = SettingDeclaration::Type::DOUBLE;
    static constexpr auto storage = SettingDeclaration::Storage::DOUBLE;
    static QVariant ToVariant(double value) { return value; }
    static double FromVariant(const QVariant& value) { return value.toDouble(); }
};

template <>
struct SettingTraits<std::string>
{
    static constexpr auto type = SettingDeclaration::Type::STRING;
    static constexpr auto storage = SettingDeclaration::Storage::STRING;
    static QVariant ToVariant(const std::string& value) { return Util::Utf8ToQString(value); }
    static std::string FromVariant(const QVariant& value)
    {
        return Util::QStringToUtf8(value.toString());
    }
};

template <>
struct SettingTraits<QString>
{
    static constexpr auto type = SettingDeclaration::Type::STRING;
    static constexpr auto storage = SettingDeclaration::Storage::BYTES;
    static QVariant ToVariant(const QString& value) { return value; }
    static QString FromVariant(const QVariant& value) { return value.toString(); }
};

template <>
struct SettingTraits<QStringList>
{
    static constexpr auto type = SettingDeclaration::Type::STRING_LIST;
    static constexpr auto storage = SettingDeclaration::Storage::BYTES;
    static QVariant ToVariant(const QStringList& value) { return value; }
    static QStringList FromVariant(const QVariant& value) { return value.toStringList(); }
};

template <>
struct SettingTraits<QColor>
{
    static constexpr auto type = SettingDeclaration::Type::COLOR;
    static constexpr auto storage = SettingDeclaration::Storage::BYTES;
    static QVariant ToVariant(const QColor& value) { return value; }
    static QColor FromVariant(const QVariant& value) { return value.value<QColor>(); }
};

template <>
struct SettingTraits<QRect>
{
    static constexpr auto type = SettingDeclaration::Type::RECT;
    static constexpr auto storage = SettingDeclaration::Storage::BYTES;
    static QVariant ToVariant(const QRect& value) { return value; }
    static QRect FromVariant(const QVariant& value) { return value.toRect(); }
};

template <>
struct SettingTraits<QList<QRect>>
{
    static constexpr auto type = SettingDeclaration::Type::RECT_LIST;
    static constexpr auto storage = SettingDeclaration::Storage::BYTES;
    static QVariant ToVariant(const QList<QRect>& value)
    {
        QVariantList list;
        for (const QRect& rect : value) {
            list.append(rect);
        }
        return list;
    }
    static QList<QRect> FromVariant(const QVariant& value)
    {
        QList<QRect> list;
        for (const QVariant& rect : value.toList()) {
            list.append(rect.toRect());
        }
        return list;
    }
};

template <>
struct SettingTraits<QSize>
{
    static constexpr auto type = SettingDeclaration::Type::SIZE;
    static constexpr auto storage = SettingDeclaration::Storage::BYTES;
    static QVariant ToVariant(const QSize& value) { return value; }
    static QSize FromVariant(const QVariant& value) { return value.toSize(); }
};

/// A declared setting as a store's Impl uses it: the key and the typed
/// default its wrapper is built from.
template <class T>
struct Setting
{
    std::string key;
    T defaultValue;
    /// For an enumeration stored as its number: the enumeration's Qt
    /// meta-type id, whose enumerator names the wrapper also reads; 0 else.
    int enumerationMetaType = 0;
};

/// The wrapper of a declared setting over \a manager.
template <class T>
App::SettingsWrapper<T> MakeWrapper(const std::shared_ptr<App::ISettingsManager>& manager,
                                    const Setting<T>& setting)
{
    App::SettingsWrapper<T> wrapper(manager, setting.key, setting.defaultValue);
    if constexpr (std::is_same<T, int>::value) {
        wrapper.readEnumeratorNames(setting.enumerationMetaType);
    }
    return wrapper;
}

/// A store's settings table while it is declared. A store derives its table
/// from this and declares each setting as a member initialised by one of the
/// Add operations, in the order of its wrappers: the rows collect in that
/// order, and each member keeps the key and typed default for the Impl.
template <class Store>
class SettingTable
{
public:
    using Row = StoreSetting<Store>;
    using Range = SettingDeclaration::Range;

    explicit SettingTable(std::string store) : store(std::move(store)) {}

    /// A setting stored as T, read and written through the store's \a getter
    /// and \a setter (member functions or callables).
    template <class T, class Getter, class Setter>
    Setting<T> Add(const std::string& key, const T& defaultValue, const char* meaning,
                   Getter getter, Setter setter, Range range = {})
    {
        using Traits = SettingTraits<T>;
        SettingDeclaration declaration(store, key, Traits::type, Traits::storage,
                                       Traits::ToVariant(defaultValue), QString::fromUtf8(meaning));
        declaration.SetRange(range);
        rows.emplace_back(
            std::move(declaration),
            [getter](Store& s) { return Traits::ToVariant(std::invoke(getter, s)); },
            [setter](Store& s, const QVariant& value) {
                std::invoke(setter, s, Traits::FromVariant(value));
            });
        return Setting<T>{key, defaultValue};
    }

    /// An enumeration E stored as its number; \a accepted are the values
    /// the setting takes, in number order. \a refusal, when given, tells why
    /// the store's setter would not store a value at the moment.
    template <class E, class Getter, class Setter>
    Setting<int> AddEnumeration(const std::string& key, E defaultValue,
                                std::initializer_list<E> accepted, const char* meaning,
                                Getter getter, Setter setter,
                                typename Row::RefusalCheck refusal = {})
    {
        SettingDeclaration declaration(store, key, SettingDeclaration::Type::ENUMERATION,
                                       SettingDeclaration::Storage::INT,
                                       static_cast<int>(defaultValue), QString::fromUtf8(meaning));
        std::vector<SettingDeclaration::Enumerator> enumerators;
        for (const E value : accepted) {
            enumerators.push_back({static_cast<int>(value), QString()});
        }
        declaration.SetEnumerators(std::move(enumerators));
        declaration.SetEnumerationMetaType(qMetaTypeId<E>());
        rows.emplace_back(
            std::move(declaration),
            [getter](Store& s) { return QVariant(static_cast<int>(std::invoke(getter, s))); },
            [setter](Store& s, const QVariant& value) {
                std::invoke(setter, s, static_cast<E>(value.toInt()));
            },
            std::move(refusal));
        return Setting<int>{key, static_cast<int>(defaultValue), qMetaTypeId<E>()};
    }

    /// An enumeration E of which this library names only some values and
    /// keeps every other number as it is: declared as an INT.
    template <class E, class Getter, class Setter>
    Setting<int> AddNumbered(const std::string& key, E defaultValue, const char* meaning,
                             Getter getter, Setter setter)
    {
        SettingDeclaration declaration(store, key, SettingDeclaration::Type::INT,
                                       SettingDeclaration::Storage::INT,
                                       static_cast<int>(defaultValue), QString::fromUtf8(meaning));
        rows.emplace_back(
            std::move(declaration),
            [getter](Store& s) { return QVariant(static_cast<int>(std::invoke(getter, s))); },
            [setter](Store& s, const QVariant& value) {
                std::invoke(setter, s, static_cast<E>(value.toInt()));
            });
        return Setting<int>{key, static_cast<int>(defaultValue)};
    }

    /// A key of older versions that the store only reads, to carry it over
    /// into a newer key (named with CarryOver); it has no getter or setter of
    /// its own.
    template <class T>
    Setting<T> AddCarriedOver(const std::string& key, const T& defaultValue, const char* meaning)
    {
        using Traits = SettingTraits<T>;
        SettingDeclaration declaration(store, key, Traits::type, Traits::storage,
                                       Traits::ToVariant(defaultValue), QString::fromUtf8(meaning));
        rows.emplace_back(std::move(declaration), typename Row::Getter(), typename Row::Setter());
        return Setting<T>{key, defaultValue};
    }

    /// Marks the row of \a older as carried over into \a newer. Called once
    /// both are declared, so that the rows keep the wrappers' order.
    template <class T, class U>
    void CarryOver(const Setting<T>& older, const Setting<U>& newer)
    {
        for (Row& row : rows) {
            if (row.Declaration().Key() == older.key) {
                row.Declaration().SetCarriedOverInto(newer.key);
            }
        }
    }

    const std::vector<Row>& Rows() const { return rows; }

private:
    std::string store;
    std::vector<Row> rows;
};

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
