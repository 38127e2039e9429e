#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the stores declare their settings
// tables with these helpers, each setting once: its row, the key and default
// its reads and writes go through, and the signal that announces it. It may change from version to
// version without notice.
//

#include "model/VariantList_p.h"
#include "platform/QtUtils.h"
#include "platform/SettingsCapabilities.h"
#include "stores/SettingAccess_p.h"
#include "stores/SettingDeclaration.h"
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
template <class T, SettingDeclaration::Type TypeOf, SettingDeclaration::Storage StorageOf>
struct PlainSettingTraits
{
    static constexpr auto type = TypeOf;
    static constexpr auto storage = StorageOf;
    static QVariant ToVariant(const T& value) { return QVariant::fromValue(value); }
    static T FromVariant(const QVariant& value) { return value.value<T>(); }
};

template <class T>
struct SettingTraits;

using DeclaredType = SettingDeclaration::Type;
using DeclaredStorage = SettingDeclaration::Storage;

template <>
struct SettingTraits<bool> : PlainSettingTraits<bool, DeclaredType::BOOL, DeclaredStorage::BOOL>
{
};
template <>
struct SettingTraits<int> : PlainSettingTraits<int, DeclaredType::INT, DeclaredStorage::INT>
{
};
template <>
struct SettingTraits<double>
    : PlainSettingTraits<double, DeclaredType::DOUBLE, DeclaredStorage::DOUBLE>
{
};
template <>
struct SettingTraits<QString>
    : PlainSettingTraits<QString, DeclaredType::STRING, DeclaredStorage::BYTES>
{
};
template <>
struct SettingTraits<QStringList>
    : PlainSettingTraits<QStringList, DeclaredType::STRING_LIST, DeclaredStorage::BYTES>
{
};
template <>
struct SettingTraits<QColor>
    : PlainSettingTraits<QColor, DeclaredType::COLOR, DeclaredStorage::BYTES>
{
};
template <>
struct SettingTraits<QRect> : PlainSettingTraits<QRect, DeclaredType::RECT, DeclaredStorage::BYTES>
{
};
template <>
struct SettingTraits<QSize> : PlainSettingTraits<QSize, DeclaredType::SIZE, DeclaredStorage::BYTES>
{
};

template <>
struct SettingTraits<std::string>
{
    static constexpr auto type = DeclaredType::STRING;
    static constexpr auto storage = DeclaredStorage::STRING;
    static QVariant ToVariant(const std::string& value) { return Util::Utf8ToQString(value); }
    static std::string FromVariant(const QVariant& value)
    {
        return Util::QStringToUtf8(value.toString());
    }
};

template <>
struct SettingTraits<QList<QRect>>
{
    static constexpr auto type = DeclaredType::RECT_LIST;
    static constexpr auto storage = DeclaredStorage::BYTES;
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
        for (const QVariant& rect : Lumora::Internal::VariantAsList(value)) {
            list.append(rect.toRect());
        }
        return list;
    }
};

/// A declared setting as the store reads and writes it: its key, its typed
/// default with what is worked out from it once, and how its change is
/// announced.
template <class Store, class T>
struct Setting
{
    std::string key;
    T defaultValue;
    /// The default's stored form (and for an enumeration stored as its
    /// number, the enumeration's Qt meta-type id, whose enumerator names
    /// reads also take).
    App::StoredDefault<T> prepared;
    /// Emits the store's change signal of the setting with a value; empty for
    /// a setting without one.
    std::function<void(Store&, const T&)> announce;
    /// Where given: whether a stored change to this value is announced.
    std::function<bool(const T&)> announceStoredIf;
};

/// The stored value of \a setting (its default when none is stored), read
/// through what the manager offers.
template <class Store, class T>
T ReadSetting(const App::SettingsCapabilities& offers, const Setting<Store, T>& setting)
{
    return App::Detail::SettingsAccess<T>::get(*offers.manager, offers.updating, setting.key,
                                               setting.defaultValue, setting.prepared);
}

/// Tells a declaration that a stored change is announced only when \a
/// predicate holds for the stored value; the setter's own write is announced
/// as it is.
template <class Predicate>
struct AnnounceStoredIf
{
    Predicate predicate;
};
template <class Predicate>
AnnounceStoredIf<Predicate> AnnounceOnlyIf(Predicate predicate)
{
    return {std::move(predicate)};
}

/// A store's settings table while it is declared. A store derives its table
/// from this and declares each setting as a member initialised by one of the
/// Add operations, in the order the rows should have: each member is all
/// the store needs of that setting (StoreSettings reads and writes through
/// it). Options that follow a setting's getter and setter, in any order: a
/// Range; the store's change signal of the setting (a pointer to it), which
/// its writes and the stored changes then emit; AnnounceOnlyIf; and for an
/// enumeration, a refusal check (QString(const QVariant&)).
template <class Store>
class SettingTable
{
public:
    using StoreType = Store;
    using Row = StoreSetting<Store>;
    using Range = SettingDeclaration::Range;
    template <class T>
    using Setting = Internal::Setting<Store, T>;

    /// What announces a stored change of a setting with a signal.
    struct Watcher
    {
        std::string key;
        std::function<void(Store&, const App::SettingsCapabilities&)> announceStored;
    };

    explicit SettingTable(std::string store) : store(std::move(store)) {}

    /// A setting stored as T, read and written through the store's \a getter
    /// and \a setter (member functions or callables).
    template <class T, class Getter, class Setter, class... Options>
    Setting<T> Add(const std::string& key, const T& defaultValue, const char* meaning,
                   Getter getter, Setter setter, Options... options)
    {
        using Traits = SettingTraits<T>;
        Declared<T> declared{Declaration(key, Traits::type, Traits::storage,
                                         Traits::ToVariant(defaultValue), meaning),
                             MakeSetting(key, defaultValue),
                             {}};
        (declared.Apply(options), ...);
        return AddRow(
            std::move(declared),
            [getter](Store& s) { return Traits::ToVariant(std::invoke(getter, s)); },
            [setter](Store& s, const QVariant& value) {
                std::invoke(setter, s, Traits::FromVariant(value));
            });
    }

    /// An enumeration E stored as its number; \a accepted are the values
    /// the setting takes, in number order. A refusal check among the options
    /// tells why the store's setter would not store a value at the moment.
    template <class E, class Getter, class Setter, class... Options>
    Setting<int> AddEnumeration(const std::string& key, E defaultValue,
                                std::initializer_list<E> accepted, const char* meaning,
                                Getter getter, Setter setter, Options... options)
    {
        Declared<int> declared{
            Declaration(key, SettingDeclaration::Type::ENUMERATION,
                        SettingDeclaration::Storage::INT, static_cast<int>(defaultValue), meaning),
            MakeSetting(key, static_cast<int>(defaultValue)),
            {}};
        std::vector<SettingDeclaration::Enumerator> enumerators;
        for (const E value : accepted) {
            enumerators.push_back({static_cast<int>(value), QString()});
        }
        declared.declaration.SetEnumerators(std::move(enumerators));
        declared.declaration.SetEnumerationMetaType(qMetaTypeId<E>());
        declared.setting.prepared.enumerationMetaType = qMetaTypeId<E>();
        (declared.Apply(options), ...);
        return AddNumberRow<E>(std::move(declared), getter, setter);
    }

    /// An enumeration E of which this library names only some values and
    /// keeps every other number as it is: declared as an INT.
    template <class E, class Getter, class Setter, class... Options>
    Setting<int> AddNumbered(const std::string& key, E defaultValue, const char* meaning,
                             Getter getter, Setter setter, Options... options)
    {
        Declared<int> declared{
            Declaration(key, SettingDeclaration::Type::INT, SettingDeclaration::Storage::INT,
                        static_cast<int>(defaultValue), meaning),
            MakeSetting(key, static_cast<int>(defaultValue)),
            {}};
        (declared.Apply(options), ...);
        return AddNumberRow<E>(std::move(declared), getter, setter);
    }

    /// A key of older versions that the store only reads, to carry it over
    /// into a newer key (named with CarryOver); it has no getter or setter of
    /// its own.
    template <class T>
    Setting<T> AddCarriedOver(const std::string& key, const T& defaultValue, const char* meaning)
    {
        using Traits = SettingTraits<T>;
        return AddRow(Declared<T>{Declaration(key, Traits::type, Traits::storage,
                                              Traits::ToVariant(defaultValue), meaning),
                                  MakeSetting(key, defaultValue),
                                  {}},
                      typename Row::Getter(), typename Row::Setter());
    }

    /// Marks the row of \a older as carried over into \a newer. Called once
    /// both are declared, so that the rows keep the declarations' order.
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
    /// The settings with a change signal, in the rows' order.
    const std::vector<Watcher>& Watchers() const { return watchers; }

private:
    /// A setting while it is declared, with what its options add.
    template <class T>
    struct Declared
    {
        SettingDeclaration declaration;
        Setting<T> setting;
        typename Row::RefusalCheck refusal;

        void Apply(const Range& range) { declaration.SetRange(range); }
        template <class Arg>
        void Apply(void (Store::*signal)(Arg))
        {
            setting.announce = [signal](Store& s, const T& value) {
                (s.*signal)(static_cast<std::decay_t<Arg>>(value));
            };
        }
        template <class Predicate>
        void Apply(AnnounceStoredIf<Predicate> only)
        {
            setting.announceStoredIf = std::move(only.predicate);
        }
        void Apply(QString (*refusalCheck)(const QVariant&)) { refusal = refusalCheck; }
    };

    SettingDeclaration Declaration(const std::string& key, SettingDeclaration::Type type,
                                   SettingDeclaration::Storage storage, const QVariant& value,
                                   const char* meaning) const
    {
        return SettingDeclaration(store, key, type, storage, value, QString::fromUtf8(meaning));
    }

    template <class T>
    static Setting<T> MakeSetting(const std::string& key, const T& defaultValue)
    {
        Setting<T> setting;
        setting.key = key;
        setting.defaultValue = defaultValue;
        setting.prepared = App::Detail::SettingsAccess<T>::Prepare(defaultValue);
        return setting;
    }

    template <class E, class T, class Getter, class Setter>
    Setting<T> AddNumberRow(Declared<T> declared, Getter getter, Setter setter)
    {
        return AddRow(
            std::move(declared),
            [getter](Store& s) { return QVariant(static_cast<int>(std::invoke(getter, s))); },
            [setter](Store& s, const QVariant& value) {
                std::invoke(setter, s, static_cast<E>(value.toInt()));
            });
    }

    template <class T>
    Setting<T> AddRow(Declared<T> declared, typename Row::Getter getter,
                      typename Row::Setter setter)
    {
        rows.emplace_back(std::move(declared.declaration), std::move(getter), std::move(setter),
                          std::move(declared.refusal));
        const Setting<T>& setting = declared.setting;
        if (setting.announce) {
            watchers.push_back(
                {setting.key, [setting](Store& s, const App::SettingsCapabilities& offers) {
                     const T stored = ReadSetting(offers, setting);
                     if (!setting.announceStoredIf || setting.announceStoredIf(stored)) {
                         setting.announce(s, stored);
                     }
                 }});
        }
        return setting;
    }

    std::string store;
    std::vector<Row> rows;
    std::vector<Watcher> watchers;
};

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
