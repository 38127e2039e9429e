/*
 * Reads, writes, resets and diagnoses capture settings by their key, with values passed as
 * QVariant. The static functions work from the stores' declaration tables alone and need no store
 * object. Get, Set and Reset look up an entry, which binds its store through the controller at
 * first use; the controller must therefore outlive the catalog. Values then pass through the
 * store's accessors where it has them, while the stored state is judged on what the settings
 * manager itself holds.
 */
#include "controller/CaptureSettingsCatalog.h"

#include "controller/ICaptureSettingsController.h"
#include "controller/SettingRefusedError.h"
#include "controller/SettingText.h"
#include "core/NameTable_p.h"
#include "core/Pointers.h"
#include "model/EnumeratorNames_p.h"
#include "platform/Application.h"
#include "platform/SettingsManager.h"
#include "presets/CapturePresetStorage.h"
#include "stores/CaptureAudioSettings.h"
#include "stores/CaptureCursorSettings.h"
#include "stores/CaptureGeneralSettings.h"
#include "stores/CaptureKeyboardSettings.h"
#include "stores/CaptureVideoSettings.h"
#include "stores/CaptureWebCameraSettings.h"
#include "stores/StoreSetting.h"
#include "stores/StoredSetting.h"

#include <boost/throw_exception.hpp>

#include <deque>
#include <functional>
#include <stdexcept>

namespace Tavrel {
namespace Lumora {

namespace {

using State = CaptureSettingsCatalog::StoredState;

using Internal::EnumeratorName;

// Fills in the enumerators' names from the enumeration's meta type, working on a copy of the list
// that is then set back. Declarations of other types pass through unchanged.
SettingDeclaration Named(SettingDeclaration declaration)
{
    if (declaration.GetType() == SettingDeclaration::Type::ENUMERATION) {
        std::vector<SettingDeclaration::Enumerator> enumerators = declaration.Enumerators();
        for (SettingDeclaration::Enumerator& enumerator : enumerators) {
            enumerator.name = EnumeratorName(declaration.EnumerationMetaType(), enumerator.number);
        }
        declaration.SetEnumerators(std::move(enumerators));
    }
    return declaration;
}

/// A declared setting bound to one store object.
struct Entry
{
    SettingDeclaration declaration;
    // The three functions are set together or all left empty, so testing one of them tells whether
    // the setting has accessors.
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
    std::function<QString(const QVariant&)> whyRefused;
};

template <class Store>
void AppendDeclarations(std::vector<SettingDeclaration>& declarations)
{
    for (const StoreSetting<Store>& row : StoreSettingTable<Store>()) {
        declarations.push_back(Named(row.Declaration()));
    }
}

// Each function holds its own copy of the row and, where it needs the store, a shared pointer to
// it, so entries keep their store alive.
template <class Store>
void AppendEntries(std::deque<Entry>& entries, const std::shared_ptr<Store>& store)
{
    for (const StoreSetting<Store>& row : StoreSettingTable<Store>()) {
        Entry entry;
        entry.declaration = Named(row.Declaration());
        if (row.HasAccessors()) {
            entry.get = [row, store] { return row.Get(*store); };
            entry.set = [row, store](const QVariant& value) { row.Set(*store, value); };
            entry.whyRefused = [row](const QVariant& value) { return row.WhyRefused(value); };
        }
        entries.push_back(std::move(entry));
    }
}

/// Whether the stores read \a value, of the declaration's type but refused
/// by Accepts, as a value of the setting: every number of an INT or DOUBLE
/// setting is read as it is, while an enumeration's number must be one of its
/// type's values.
bool ReadByStores(const SettingDeclaration& declaration, const QVariant& value)
{
    if (declaration.GetType() != SettingDeclaration::Type::ENUMERATION) {
        return true;
    }
    return !EnumeratorName(declaration.EnumerationMetaType(), value.toInt()).isEmpty();
}

// Marked noreturn so that functions returning a value can end with this call.
[[noreturn]] void Undeclared(const std::string& key)
{
    BOOST_THROW_EXCEPTION(std::invalid_argument("no store declares the setting \"" + key + "\""));
}

/// The settings of one store, bound to its store object when a call first
/// asks about one of them: only then is the store asked of the controller.
struct StoreBinding
{
    std::string store;
    std::function<void(std::deque<Entry>&)> bind;
    bool bound = false;
};

// Takes the store's name from the first row, so the table must not be empty and its rows must all
// name the same store, or Find would bind the wrong one. The store getter runs only when bind is
// called.
template <class Store>
StoreBinding Binding(std::function<std::shared_ptr<Store>()> store)
{
    StoreBinding binding;
    binding.store = StoreSettingTable<Store>().front().Declaration().Store();
    binding.bind = [store](std::deque<Entry>& entries) { AppendEntries(entries, store()); };
    return binding;
}

}  // namespace

struct CaptureSettingsCatalog::Impl
{
    // Prepares one binding per store without asking the controller for any of them. The settings
    // manager is fetched once and kept for the catalog's life.
    explicit Impl(const ICaptureSettingsController& controller)
        : settingsManager(App::GetSettingsManager())
    {
        const ICaptureSettingsController* source = &controller;
        bindings.push_back(
            Binding<CaptureAudioSettings>([source] { return source->GetAudioSettings(); }));
        bindings.push_back(
            Binding<CaptureCursorSettings>([source] { return source->GetCursorSettings(); }));
        bindings.push_back(
            Binding<CaptureGeneralSettings>([source] { return source->GetGeneralSettings(); }));
        bindings.push_back(
            Binding<CaptureKeyboardSettings>([source] { return source->GetKeyboardSettings(); }));
        bindings.push_back(
            Binding<CaptureVideoSettings>([source] { return source->GetVideoSettings(); }));
        bindings.push_back(
            Binding<CaptureWebCameraSettings>([source] { return source->GetWebCameraSettings(); }));
    }

    /// The entry of \a key, its store bound first if it is not yet. Entries
    /// live in a deque, so a reference to one stays valid while other
    /// stores are bound.
    const Entry& Find(const std::string& key)
    {
        // Settings of stores already bound are found here, without building the declaration list.
        for (const Entry& entry : entries) {
            if (entry.declaration.Key() == key) {
                return entry;
            }
        }
        // Throws for an undeclared key, before any store is bound for it.
        const std::string store = CaptureSettingsCatalog::Declaration(key).Store();
        for (StoreBinding& binding : bindings) {
            if (!binding.bound && binding.store == store) {
                // Set before the recursive call, so a store is not bound again: a key that its
                // entries still lack falls through to Undeclared instead of recursing forever.
                binding.bound = true;
                binding.bind(entries);
                return Find(key);
            }
        }
        Undeclared(key);
    }

    App::ISettingsManager& Manager() const { return *settingsManager.get(); }

    // The query adds to what the settings manager reports and is optional; while it is unset, only
    // the manager's answer counts.
    bool HoldsEntry(const std::string& key) const
    {
        return HoldsAnyValue(Manager(), key) || (holdsEntry && holdsEntry(key));
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    std::vector<StoreBinding> bindings;
    std::deque<Entry> entries;
    std::function<bool(const std::string&)> holdsEntry;
};

CaptureSettingsCatalog::CaptureSettingsCatalog(const ICaptureSettingsController& controller)
    : impl(std::make_unique<Impl>(controller))
{
}

CaptureSettingsCatalog::~CaptureSettingsCatalog() = default;

// Compares each name with the last one only. That is enough because Declarations lists one store's
// settings next to each other: settings of stores A, A, B give A, B.
std::vector<std::string> CaptureSettingsCatalog::StoreNames()
{
    std::vector<std::string> names;
    for (const SettingDeclaration& declaration : Declarations()) {
        if (names.empty() || names.back() != declaration.Store()) {
            names.push_back(declaration.Store());
        }
    }
    return names;
}

// Builds a new list on every call, store by store; StoreNames relies on that grouping.
std::vector<SettingDeclaration> CaptureSettingsCatalog::Declarations()
{
    std::vector<SettingDeclaration> declarations;
    AppendDeclarations<CaptureAudioSettings>(declarations);
    AppendDeclarations<CaptureCursorSettings>(declarations);
    AppendDeclarations<CaptureGeneralSettings>(declarations);
    AppendDeclarations<CaptureKeyboardSettings>(declarations);
    AppendDeclarations<CaptureVideoSettings>(declarations);
    AppendDeclarations<CaptureWebCameraSettings>(declarations);
    return declarations;
}

bool CaptureSettingsCatalog::IsDeclared(const std::string& key)
{
    for (const SettingDeclaration& declaration : Declarations()) {
        if (declaration.Key() == key) {
            return true;
        }
    }
    return false;
}

SettingDeclaration CaptureSettingsCatalog::Declaration(const std::string& key)
{
    for (SettingDeclaration& declaration : Declarations()) {
        if (declaration.Key() == key) {
            // The list is a temporary of this call, so its element can be moved out instead of
            // copied.
            return std::move(declaration);
        }
    }
    Undeclared(key);
}

// Wider than IsDeclared: the preset manager's own keys are known too, though Get and Set throw for
// a key that no store declares.
bool CaptureSettingsCatalog::IsKnownKey(const std::string& key)
{
    return IsDeclared(key) || CapturePresetStorage::IsPresetManagerKey(key);
}

// Affects GetStoredState alone, and Reset through it: an entry that only the query reports counts
// as UNDECODABLE rather than ABSENT, so Reset overwrites it. A later call replaces the earlier
// query.
void CaptureSettingsCatalog::SetEntryQuery(std::function<bool(const std::string&)> holdsEntry)
{
    impl->holdsEntry = std::move(holdsEntry);
}

QVariant CaptureSettingsCatalog::Get(const std::string& key) const
{
    const Entry& entry = impl->Find(key);
    // A setting without accessors is read straight from the settings manager.
    if (!entry.get) {
        return ReadStoredSetting(impl->Manager(), entry.declaration);
    }
    return entry.get();
}

// Throws invalid_argument for an undeclared key or a value the declaration does not accept, and
// SettingRefusedError when the setting or its store turns the value down. Both the type of setting
// and the value are checked before anything is read or written.
void CaptureSettingsCatalog::Set(const std::string& key, const QVariant& value)
{
    const Entry& entry = impl->Find(key);
    const SettingDeclaration& declaration = entry.declaration;
    if (!entry.set) {
        throw SettingRefusedError(key, "it is only read to be carried over into \"" +
                                           declaration.CarriedOverInto() + "\"; set that instead");
    }
    if (!declaration.Accepts(value)) {
        BOOST_THROW_EXCEPTION(std::invalid_argument(
            QStringLiteral("setting \"%1\" does not accept \"%2\": expected %3")
                .arg(QString::fromStdString(key), SettingValueToText(declaration, value),
                     declaration.AcceptedText())
                .toStdString()));
    }
    // Older keys are carried over at the first read; read first, so that
    // they cannot carry over a value over this one later.
    for (const SettingDeclaration& older : Declarations()) {
        if (older.CarriedOverInto() == key) {
            entry.get();
            break;
        }
    }
    // A reason does not stop the write: the store is still given the value and deals with it in
    // its own way, and the reason is thrown afterwards.
    const QString reason = entry.whyRefused(value);
    entry.set(value);
    if (!reason.isEmpty()) {
        throw SettingRefusedError(key, reason.toStdString());
    }
    // Reads back from the settings manager rather than from the store, so a value that never
    // reached the settings is reported even if the store gave no reason.
    if (!declaration.SameValue(ReadStoredSetting(impl->Manager(), declaration), value)) {
        throw SettingRefusedError(key, "the store kept its value");
    }
}

// Puts the default in place of whatever is stored, unreadable values included, and returns whether
// anything was written. Older keys carried over into this one are reset first, as they could
// otherwise bring an old value back over the default. The recursion ends only if carry-over never
// runs in a circle.
bool CaptureSettingsCatalog::Reset(const std::string& key)
{
    const Entry& entry = impl->Find(key);
    const SettingDeclaration& declaration = entry.declaration;
    bool wrote = false;
    for (const SettingDeclaration& older : Declarations()) {
        if (older.CarriedOverInto() == key) {
            // The call stands before "|| wrote", so each older key is reset even after an earlier
            // one has written.
            wrote = Reset(older.Key()) || wrote;
        }
    }
    const State state = GetStoredState(key);
    // An absent entry already reads as the default, so none is created for it.
    if (state == State::ABSENT || state == State::DEFAULT) {
        return wrote;
    }
    if (entry.set) {
        entry.set(declaration.Default());
    }
    // Covers settings without a setter as well as a store whose setter did not leave the default
    // in the settings: the default is then written directly.
    if (GetStoredState(key) != State::DEFAULT) {
        WriteStoredSetting(impl->Manager(), declaration, declaration.Default());
    }
    return true;
}

// Narrows down step by step: a value that decodes is judged by the declaration, and one that does
// not is sorted by what the settings still hold. If an INT setting accepts 1 to 60, a stored 90 is
// NOT_SETTABLE, since the stores read it all the same; an enumeration number without an enumerator
// is NOT_ACCEPTED.
CaptureSettingsCatalog::StoredState CaptureSettingsCatalog::GetStoredState(
    const std::string& key) const
{
    // Declaration returns by value; binding the result to a const reference keeps it alive until
    // the function ends.
    const SettingDeclaration& declaration = Declaration(key);
    const QVariant stored = ReadDecodableStoredSetting(impl->Manager(), declaration);
    if (stored.isValid()) {
        if (!declaration.Accepts(stored)) {
            return ReadByStores(declaration, stored) ? State::NOT_SETTABLE : State::NOT_ACCEPTED;
        }
        return declaration.SameValue(stored, declaration.Default()) ? State::DEFAULT
                                                                    : State::CHANGED;
    }
    // Something of the right kind is there although decoding it gave nothing above. This must be
    // asked before the wider HoldsAnyValue, which would report it as a wrong type.
    if (HoldsStoredKind(impl->Manager(), declaration)) {
        return State::UNDECODABLE;
    }
    if (HoldsAnyValue(impl->Manager(), key)) {
        return State::WRONG_TYPE;
    }
    // An entry whose text does not parse as any type.
    return impl->HoldsEntry(key) ? State::UNDECODABLE : State::ABSENT;
}

// Returns an invalid QVariant when nothing decodable is stored. Unlike Get it binds no store and
// goes through no accessor, so it shows the value as it stands in the settings.
QVariant CaptureSettingsCatalog::GetStoredValue(const std::string& key) const
{
    return ReadDecodableStoredSetting(impl->Manager(), Declaration(key));
}

// An empty text means there is nothing to report. NOT_SETTABLE belongs there too, because the
// stores still read such a value although Set would turn it down.
QString CaptureSettingsCatalog::DescribeStoredProblem(const std::string& key) const
{
    const SettingDeclaration& declaration = Declaration(key);
    const QString type = SettingDeclaration::TypeName(declaration.GetType());
    // Has no default case, so compilers can warn when a new state is not handled; the return below
    // serves only values outside the enumeration.
    switch (GetStoredState(key)) {
        case State::ABSENT:
        case State::DEFAULT:
        case State::CHANGED:
        case State::NOT_SETTABLE:
            return QString();
        case State::WRONG_TYPE:
            return QStringLiteral("holds a value of another type; expected a %1: %2")
                .arg(type, declaration.AcceptedText());
        case State::UNDECODABLE:
            return QStringLiteral("holds a value that does not read as a %1; expected %2")
                .arg(type, declaration.AcceptedText());
        case State::NOT_ACCEPTED:
            return QStringLiteral("holds \"%1\", which is no value of its enumeration; expected %2")
                .arg(SettingValueToText(declaration, GetStoredValue(key)),
                     declaration.AcceptedText());
    }
    return QString();
}

// A state added to the enumeration needs a row here as well as a case in DescribeStoredProblem.
QString CaptureSettingsCatalog::StoredStateName(StoredState state)
{
    return Internal::NameIn(state, {{State::ABSENT, "absent"},
                                    {State::DEFAULT, "default"},
                                    {State::CHANGED, "changed"},
                                    {State::WRONG_TYPE, "wrong-type"},
                                    {State::UNDECODABLE, "undecodable"},
                                    {State::NOT_ACCEPTED, "not-accepted"},
                                    {State::NOT_SETTABLE, "not-settable"}});
}

}  // namespace Lumora
}  // namespace Tavrel
