#include "stores/CaptureKeyboardSettings.h"

#include "platform/CaptureUtils.h"
#include "platform/SettingsBatch.h"
#include "stores/StoreAccess_p.h"
#include "stores/StoreSettings_p.h"

namespace Tavrel {
namespace Lumora {

namespace {

using Store = CaptureKeyboardSettings;

QString RefusalWithoutPermission(const QVariant& value)
{
    if (value.toInt() != static_cast<int>(TypeRecordKeystrokes::CAPTURE_DISABLED) &&
        !IsAccessibilityEventsAccessGranted()) {
        return QStringLiteral(
            "the operating system does not let the application observe input events; recording "
            "keystrokes needs that permission (it has been asked for)");
    }
    return QString();
}

// While the permission is withheld every mode reads as disabled, so only a
// stored change to disabled is announced, as the setter does. The mode is
// read as stored, without carrying the older key over: a stored change is
// told while a save is, and is not the moment to write.
bool AnnouncedWhileStored(const int& stored)
{
    return stored == static_cast<int>(TypeRecordKeystrokes::CAPTURE_DISABLED) ||
           IsAccessibilityEventsAccessGranted();
}

struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("keyboard") { CarryOver(recordKeystrokes, typeRecordKeystrokes); }

    // Written by older versions; only read to carry it over, then cleared.
    const Setting<bool> recordKeystrokes =
        AddCarriedOver("record_keystrokes", false, "whether keystrokes were recorded");
    const Setting<int> typeRecordKeystrokes = AddEnumeration(
        "type_record_keystrokes", TypeRecordKeystrokes::CAPTURE_DISABLED,
        {TypeRecordKeystrokes::CAPTURE_DISABLED, TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES,
         TypeRecordKeystrokes::CAPTURE_HOTKEYS},
        "which keystrokes are recorded; reads as CAPTURE_DISABLED while the operating system "
        "withholds the permission to observe input events",
        &Store::GetTypeRecordKeystrokes, &Store::SetTypeRecordKeystrokes, RefusalWithoutPermission,
        &Store::TypeRecordKeystrokesChanged, Internal::AnnounceOnlyIf(AnnouncedWhileStored));
};

// Built once per process; every store reads it.
const Table& TheTable()
{
    static const Table table;
    return table;
}

}  // namespace

template <>
std::vector<StoreSetting<CaptureKeyboardSettings>> StoreSettingTable<CaptureKeyboardSettings>()
{
    return TheTable().Rows();
}

struct CaptureKeyboardSettings::Impl : Internal::StoreSettings<Table>
{
    using StoreSettings::StoreSettings;
};

CaptureKeyboardSettings::CaptureKeyboardSettings()
    : QObject(nullptr), impl(std::make_unique<Impl>(*this, TheTable()))
{
    impl->Listen();
}

CaptureKeyboardSettings::~CaptureKeyboardSettings() = default;

std::shared_ptr<App::ISettingsManager> Internal::StoreAccess::SettingsManager(
    const CaptureKeyboardSettings& store)
{
    return store.impl->SharedManager();
}

TypeRecordKeystrokes CaptureKeyboardSettings::GetTypeRecordKeystrokes()
{
    // Without the permission nothing could be recorded, whatever is stored;
    // the stored mode stays for when the permission is granted.
    if (!IsAccessibilityEventsAccessGranted()) {
        return TypeRecordKeystrokes::CAPTURE_DISABLED;
    }

    if (impl->Get(&Table::recordKeystrokes)) {
        // Asked again rather than remembered: the system may withdraw it at any time.
        const bool granted = IsAccessibilityEventsAccessGranted();
        if (!granted) {
            RequestAccessibilityEventsAccess(AccessibilityType::INPUT_EVENTS);
        }
        // A reader must not fail: what cannot be saved now is saved with the
        // next save that succeeds, and the mode reads as carried over.
        const int all = static_cast<int>(TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES);
        bool wrote = false;
        App::WriteWhenPossible(impl->Manager(), [&](App::ISettingsManager&) {
            if (granted) {
                wrote = impl->Write(&Table::typeRecordKeystrokes, all);
            }
            // Cleared either way, so that the older choice is carried over once.
            impl->Write(&Table::recordKeystrokes, false);
        });
        impl->AnnounceWrite(&Table::typeRecordKeystrokes, wrote, all);
        if (granted) {
            return TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES;
        }
    }

    return static_cast<TypeRecordKeystrokes>(impl->Get(&Table::typeRecordKeystrokes));
}

void CaptureKeyboardSettings::SetTypeRecordKeystrokes(TypeRecordKeystrokes type)
{
    if (type != TypeRecordKeystrokes::CAPTURE_DISABLED && !IsAccessibilityEventsAccessGranted()) {
        // The answer comes later; the caller sees the refusal as a missing
        // TypeRecordKeystrokesChanged.
        RequestAccessibilityEventsAccess(AccessibilityType::INPUT_EVENTS);
        return;
    }
    impl->Set(&Table::typeRecordKeystrokes, static_cast<int>(type));
}

bool CaptureKeyboardSettings::IsRecordKeystrokesEnabled()
{
    return GetTypeRecordKeystrokes() != TypeRecordKeystrokes::CAPTURE_DISABLED;
}

}  // namespace Lumora
}  // namespace Tavrel
