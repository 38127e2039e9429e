#pragma once

#include "LumoraExport.h"
#include "stores/SettingDeclaration.h"
#include "stores/StoresFwd.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace Tavrel {
namespace Lumora {

/// One row of a store's settings table: the declaration, and how the value
/// is read and written through the store's own getter and setter, so that
/// the store's rules (carrying older keys over, permissions, signals) apply.
/// Values are in the form of the declaration's Type (SettingDeclaration.h).
///
/// Keys that are only carried over into a newer key have no getter or
/// setter of their own: HasAccessors() is false and Get and Set must not be
/// called.
template <class Store>
class StoreSetting
{
public:
    using Getter = std::function<QVariant(Store&)>;
    using Setter = std::function<void(Store&, const QVariant&)>;
    /// The reason the store will refuse to store \a value right now, or an
    /// empty text when it will store it.
    using RefusalCheck = std::function<QString(const QVariant&)>;

    StoreSetting(SettingDeclaration declaration, Getter getter, Setter setter,
                 RefusalCheck refusal = {})
        : declaration(std::move(declaration)),
          getter(std::move(getter)),
          setter(std::move(setter)),
          refusal(std::move(refusal))
    {
    }

    const SettingDeclaration& Declaration() const { return declaration; }
    SettingDeclaration& Declaration() { return declaration; }

    bool HasAccessors() const { return getter && setter; }

    /// The store getter's answer.
    QVariant Get(Store& store) const { return getter(store); }
    /// Calls the store's setter with \a value, which must be in the form of
    /// the declaration's Type and accepted by it.
    void Set(Store& store, const QVariant& value) const { setter(store, value); }
    /// Why the store's setter would not store \a value now (for the keystroke
    /// mode: the operating system withholds the permission it needs); empty
    /// when it would.
    QString WhyRefused(const QVariant& value) const { return refusal ? refusal(value) : QString(); }

private:
    SettingDeclaration declaration;
    Getter getter;
    Setter setter;
    RefusalCheck refusal;
};

/// The settings table of a store, in the order of the store's wrappers:
/// every key the store reads or writes, older carried-over keys included.
/// Made anew at each call (the video store's table asks the operating-system
/// version for one default); needs no store and no settings manager.
template <class Store>
std::vector<StoreSetting<Store>> StoreSettingTable();

#define LUMORA_STORE_SETTING_TABLE(Store) \
    template <>                           \
    LUMORA_EXPORT std::vector<StoreSetting<Store>> StoreSettingTable<Store>();
LUMORA_STORE_SETTING_TABLE(CaptureAudioSettings)
LUMORA_STORE_SETTING_TABLE(CaptureCursorSettings)
LUMORA_STORE_SETTING_TABLE(CaptureGeneralSettings)
LUMORA_STORE_SETTING_TABLE(CaptureKeyboardSettings)
LUMORA_STORE_SETTING_TABLE(CaptureVideoSettings)
LUMORA_STORE_SETTING_TABLE(CaptureWebCameraSettings)
#undef LUMORA_STORE_SETTING_TABLE

}  // namespace Lumora
}  // namespace Tavrel
