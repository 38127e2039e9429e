#pragma once

// Reading and writing a declared setting's stored form directly, past the
// store's getter and setter: for keys that only carry over, for resetting a
// value the store cannot read, and for telling what a settings manager
// really holds under a key. Every value is in the form of the declaration's
// Type (SettingDeclaration.h), and goes through the same wrapper and
// converter as the store's own, so the stored bytes are the store's.

#include "LumoraExport.h"
#include "platform/SettingsManager.h"
#include "stores/SettingDeclaration.h"

#include <QVariant>

#include <string>

namespace Tavrel {
namespace Lumora {

/// The value stored under the declaration's key, as the store's wrapper
/// reads it; the declaration's default when none is stored.
LUMORA_EXPORT QVariant ReadStoredSetting(const App::ISettingsManager& manager,
                                         const SettingDeclaration& declaration);

/// The value stored under the declaration's key when the key holds one of
/// the setting's stored kind (bool, int, double, string or bytes) that
/// decodes exactly: bytes that the setting's converter writes for the value
/// they read as, and for a colour one QColor can use; or a value written by
/// hand in the setting's text form, which the store reads as that value
/// (see SettingsWrapper). An invalid
/// QVariant otherwise: nothing stored, a value of another kind, bytes that do
/// not decode, text that is not of the setting's form. A key the manager
/// says holds nothing (ISettingsPresence) is not read; a value is told from
/// the getter's default by asking with two different defaults.
LUMORA_EXPORT QVariant ReadDecodableStoredSetting(const App::ISettingsManager& manager,
                                                  const SettingDeclaration& declaration);

/// Whether the key holds a value of the setting's stored kind, whether its
/// bytes decode or not.
LUMORA_EXPORT bool HoldsStoredKind(const App::ISettingsManager& manager,
                                   const SettingDeclaration& declaration);

/// Whether the key holds a value of any kind the settings manager's typed
/// getters return. A manager that cannot parse a stored text answers every
/// getter with the default and so hides that value from this test.
LUMORA_EXPORT bool HoldsAnyValue(const App::ISettingsManager& manager, const std::string& key);

/// Writes \a value under the declaration's key unconditionally, in the
/// store's stored form (the wrapper's forceSet). Throws std::invalid_argument,
/// naming the key, when \a value is not in the form of the declaration's Type.
LUMORA_EXPORT void WriteStoredSetting(App::ISettingsManager& manager,
                                      const SettingDeclaration& declaration, const QVariant& value);

}  // namespace Lumora
}  // namespace Tavrel
