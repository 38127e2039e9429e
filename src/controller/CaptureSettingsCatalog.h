#pragma once

#include "LumoraExport.h"
#include "stores/SettingDeclaration.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tavrel {
namespace App {
class ISettingsManager;
}
namespace Lumora {

class ICaptureSettingsController;

/// Every declared setting of the six stores, by key: what it is, its current
/// value through the store's getter, setting it through the store's setter
/// after checking it, resetting it, and what the settings manager really
/// holds under it. Values are in the form of the declaration's Type
/// (SettingDeclaration.h); SettingText.h gives their text forms.
///
/// The declarations come with their enumerators' canonical names. Keys
/// only carried over into a newer key are declared too: they read as what
/// is stored, are never set, and are reset with the key they carry into.
///
/// Works on the stores of one controller and on the settings manager bound
/// to the running application object when the catalog is made, which must
/// be the one the stores were made over. A store is asked of the controller
/// only when a call first needs its getter or setter (Get, Set, Reset of one
/// of its keys), so a controller that builds its stores on first use builds
/// only those; the controller must outlive the catalog. What is stored
/// (GetStoredState, GetStoredValue, DescribeStoredProblem) is read without
/// any store. Used on the thread that made it.
class LUMORA_EXPORT CaptureSettingsCatalog
{
public:
    /// What the settings manager holds under a declared key. What Set
    /// accepts from a user and what the stores read are kept apart: the
    /// stores keep whatever their setters are given (the application stores
    /// a highlight size of 0, or codec INVALID for none chosen), so a value
    /// of the setting's type that Set refuses is no damage. Only WRONG_TYPE,
    /// UNDECODABLE and NOT_ACCEPTED are values no store can read as one of
    /// the setting.
    enum class StoredState : std::int32_t
    {
        ABSENT,        ///< nothing: the setting reads as its default
        DEFAULT,       ///< a value equal to the default
        CHANGED,       ///< a value Set accepts, other than the default
        WRONG_TYPE,    ///< a value of another type than the setting's
        UNDECODABLE,   ///< bytes or text that do not read as the setting's type
        NOT_ACCEPTED,  ///< a number that is none of its enumeration type's values
        /// A value the stores read and keep, which Set does not take from a
        /// user: outside the range, an enumerator Set does not offer, a
        /// number that is not finite.
        NOT_SETTABLE,
    };

    /// Throws std::logic_error ("NotNull can not initialized by null ...")
    /// when the application holds no settings manager.
    explicit CaptureSettingsCatalog(const ICaptureSettingsController& controller);
    ~CaptureSettingsCatalog();

    CaptureSettingsCatalog(const CaptureSettingsCatalog&) = delete;
    CaptureSettingsCatalog& operator=(const CaptureSettingsCatalog&) = delete;

    /// "audio", "cursor", "general", "keyboard", "video", "web_camera".
    static std::vector<std::string> StoreNames();
    /// Every store's declarations, store by store in the order of
    /// StoreNames, each in its table's order, with enumerator names. Needs
    /// no stores and no settings manager.
    static std::vector<SettingDeclaration> Declarations();
    /// Whether a store declares \a key.
    static bool IsDeclared(const std::string& key);
    /// The declaration of \a key. Throws std::invalid_argument naming the key
    /// when no store declares it.
    static SettingDeclaration Declaration(const std::string& key);
    /// Whether \a key is one the library keeps: a declared setting or one of
    /// the preset manager's keys.
    static bool IsKnownKey(const std::string& key);

    /// Lets the catalog ask whether the settings hold an entry under a key
    /// whose text the settings manager cannot parse (QSettingsManager's
    /// Contains); without it such an entry reads as absent.
    void SetEntryQuery(std::function<bool(const std::string&)> holdsEntry);

    /// The current value through the store's getter, with the store's rules
    /// (carrying older keys over may write; the keystroke mode reads as
    /// CAPTURE_DISABLED without the permission). For a key only carried
    /// over, what is stored under it. Throws std::invalid_argument for an
    /// undeclared key.
    QVariant Get(const std::string& key) const;

    /// Stores \a value through the store's setter, which writes only a
    /// change and emits the store's signal. Throws std::invalid_argument,
    /// naming the key, the value and what is accepted, for an undeclared key
    /// or a value the setting does not accept (of another type, outside its
    /// enumeration or range); SettingRefusedError, naming the key and the
    /// reason, when the store does not store it or the key is only carried
    /// over. Nothing is written then, except what the store's own rules do
    /// (asking for a permission writes nothing).
    void Set(const std::string& key, const QVariant& value);

    /// Gives the setting its default: through the store's setter (with its
    /// signal), then, when the settings still hold something other than the
    /// default (a value of another type, bytes that do not decode), by
    /// writing the default over it. A key that holds nothing stays absent,
    /// and one that holds exactly its default is not written.
    /// Keys carried over into \a key are reset as well, so that they cannot
    /// carry an older value over again. Returns whether anything was written.
    bool Reset(const std::string& key);

    /// What the settings hold under \a key (see StoredState). Reads only.
    StoredState GetStoredState(const std::string& key) const;
    /// The value stored under \a key when it reads whole as the setting's
    /// type, accepted or not; an invalid QVariant otherwise.
    QVariant GetStoredValue(const std::string& key) const;
    /// What is wrong with what the settings hold under \a key and what is
    /// expected, as one line; empty when nothing is wrong (ABSENT, DEFAULT,
    /// CHANGED, NOT_SETTABLE).
    QString DescribeStoredProblem(const std::string& key) const;

    /// "absent", "default", "changed", "wrong-type", "undecodable",
    /// "not-accepted", "not-settable".
    static QString StoredStateName(StoredState state);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
