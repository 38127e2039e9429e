#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: what a store's Impl is built from. It
// may change from version to version without notice.
//

#include "core/Pointers.h"
#include "platform/Application.h"
#include "platform/SettingsCapabilities.h"
#include "stores/SettingTable_p.h"
#include "stores/StoreWatch_p.h"

#include <memory>
#include <type_traits>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// The settings of one store, read and written through the members of its
/// table (a SettingTable): the application's settings manager, taken when
/// the store is built and kept for its life, with what the manager offers
/// found out then, once.
///
/// Signals are announced only once stored. Where the manager offers
/// watching, every stored change of a setting with a signal is signalled
/// from here once Listen was called, this process's own writes included;
/// where it does not, Set signals its own write as soon as the write
/// returns.
template <class Table>
class StoreSettings
{
public:
    using Store = typename Table::StoreType;
    template <class T>
    using Member = const Setting<Store, T> Table::*;

    /// Throws std::logic_error ("NotNull can not initialized by null ...")
    /// when the application has no settings manager.
    StoreSettings(Store& store, const Table& table)
        : store(store),
          table(table),
          manager(App::GetSettingsManager()),
          offers(App::SettingsCapabilities::Of(manager.get().get()))
    {
    }

    /// Starts announcing the stored changes, where the manager tells them.
    /// Called once the store is built: what the store writes while it is
    /// built is not signalled.
    void Listen()
    {
        if (!offers.watching || table.Watchers().empty()) {
            return;
        }
        watch = std::make_unique<StoreWatch>(offers.watching);
        for (const auto& watcher : table.Watchers()) {
            watch->On(watcher.key, [this, &watcher] { watcher.announceStored(store, offers); });
        }
    }

    /// The stored value, or the default when none is stored.
    template <class T>
    T Get(Member<T> member) const
    {
        return ReadSetting(offers, table.*member);
    }

    /// Writes \a value unless the stored value equals it (by T's ==, as Get
    /// reads it, after a refresh that brings in what another process stored
    /// meanwhile), without a signal. Returns whether it wrote.
    template <class T>
    bool Write(Member<T> member, const std::common_type_t<T>& value)
    {
        const Setting<Store, T>& setting = table.*member;
        offers.RefreshIfWatched();
        return App::Detail::SettingsAccess<T>::setIfChanged(*offers.manager, offers.updating,
                                                            setting.key, value,
                                                            setting.defaultValue, setting.prepared);
    }

    /// Write, then the signal of a write the manager does not tell.
    template <class T>
    bool Set(Member<T> member, const std::common_type_t<T>& value)
    {
        const bool wrote = Write(member, value);
        AnnounceWrite(member, wrote, value);
        return wrote;
    }

    /// The signal of a write made with Write, where \a wrote and the manager
    /// does not tell it (where it does, the stored change was signalled
    /// already, or is when the batch the write is part of is stored).
    template <class T>
    void AnnounceWrite(Member<T> member, bool wrote, const std::common_type_t<T>& value)
    {
        const Setting<Store, T>& setting = table.*member;
        if (wrote && !offers.watching && setting.announce) {
            setting.announce(store, value);
        }
    }

    template <class T>
    const T& Default(Member<T> member) const
    {
        return (table.*member).defaultValue;
    }

    App::ISettingsManager& Manager() const { return *offers.manager; }
    const std::shared_ptr<App::ISettingsManager>& SharedManager() const { return manager.get(); }

private:
    Store& store;
    const Table& table;
    NotNull<std::shared_ptr<App::ISettingsManager>> manager;
    App::SettingsCapabilities offers;
    std::unique_ptr<StoreWatch> watch;
};

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
