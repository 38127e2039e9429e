#include "stores/CaptureKeyboardSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "platform/SettingsBatch.h"
#include "stores/SettingTable_p.h"
#include "stores/SettingsWrapper.h"
#include "stores/StoreAccess_p.h"
#include "stores/StoreWatch_p.h"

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

struct Table : Internal::SettingTable<Store>
{
    Table() : SettingTable("keyboard") { CarryOver(recordKeystrokes, typeRecordKeystrokes); }

    // Written by older versions; only read to carry it over, then cleared.
    const Internal::Setting<bool> recordKeystrokes =
        AddCarriedOver("record_keystrokes", false, "whether keystrokes were recorded");
    const Internal::Setting<int> typeRecordKeystrokes = AddEnumeration(
        "type_record_keystrokes", TypeRecordKeystrokes::CAPTURE_DISABLED,
        {TypeRecordKeystrokes::CAPTURE_DISABLED, TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES,
         TypeRecordKeystrokes::CAPTURE_HOTKEYS},
        "which keystrokes are recorded; reads as CAPTURE_DISABLED while the operating system "
        "withholds the permission to observe input events",
        &Store::GetTypeRecordKeystrokes, &Store::SetTypeRecordKeystrokes, RefusalWithoutPermission);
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

struct CaptureKeyboardSettings::Impl
{
    explicit Impl(const Table& table = TheTable())
        : settingsManager(App::GetSettingsManager()),
          recordKeystrokes(Internal::MakeWrapper(settingsManager.get(), table.recordKeystrokes)),
          typeRecordKeystrokes(
              Internal::MakeWrapper(settingsManager.get(), table.typeRecordKeystrokes))
    {
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<bool> recordKeystrokes;
    App::SettingsWrapper<int> typeRecordKeystrokes;
    std::unique_ptr<Internal::StoreWatch> watch;
};

CaptureKeyboardSettings::CaptureKeyboardSettings()
    : QObject(nullptr), impl(std::make_unique<Impl>())
{
    // Where the manager offers watching, every stored change of the mode is
    // signalled from here, this process's own writes included. The mode is
    // read as stored, without carrying the older key over: a handler runs
    // while a save is being told and does not write. While the permission is
    // withheld every mode reads as disabled, so only a change to disabled is
    // announced, as the setter does.
    impl->watch = std::make_unique<Internal::StoreWatch>(impl->settingsManager.get());
    impl->watch->On(TheTable().typeRecordKeystrokes.key, [this] {
        const auto stored = static_cast<TypeRecordKeystrokes>(impl->typeRecordKeystrokes.get());
        if (stored == TypeRecordKeystrokes::CAPTURE_DISABLED ||
            IsAccessibilityEventsAccessGranted()) {
            emit TypeRecordKeystrokesChanged(stored);
        }
    });
}

CaptureKeyboardSettings::~CaptureKeyboardSettings() = default;

std::shared_ptr<App::ISettingsManager> Internal::StoreAccess::SettingsManager(
    const CaptureKeyboardSettings& store)
{
    return store.impl->settingsManager.get();
}

TypeRecordKeystrokes CaptureKeyboardSettings::GetTypeRecordKeystrokes()
{
    // Without the permission nothing could be recorded, whatever is stored;
    // the stored mode stays for when the permission is granted.
    if (!IsAccessibilityEventsAccessGranted()) {
        return TypeRecordKeystrokes::CAPTURE_DISABLED;
    }

    if (impl->recordKeystrokes.get()) {
        // Asked again rather than remembered: the system may withdraw it at any time.
        const bool granted = IsAccessibilityEventsAccessGranted();
        if (!granted) {
            RequestAccessibilityEventsAccess(AccessibilityType::INPUT_EVENTS);
        }
        // A reader must not fail: what cannot be saved now is saved with the
        // next save that succeeds, and the mode reads as carried over.
        const auto all = TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES;
        bool wrote = false;
        App::WriteWhenPossible(*impl->settingsManager.get(), [&](App::ISettingsManager&) {
            if (granted) {
                wrote = impl->typeRecordKeystrokes.set(static_cast<int>(all));
            }
            // Cleared either way, so that the older choice is carried over once.
            impl->recordKeystrokes.set(false);
        });
        impl->watch->AfterWrite(wrote, [&] { emit TypeRecordKeystrokesChanged(all); });
        if (granted) {
            return all;
        }
    }

    return static_cast<TypeRecordKeystrokes>(impl->typeRecordKeystrokes.get());
}

void CaptureKeyboardSettings::SetTypeRecordKeystrokes(TypeRecordKeystrokes type)
{
    if (type != TypeRecordKeystrokes::CAPTURE_DISABLED && !IsAccessibilityEventsAccessGranted()) {
        // The answer comes later; the caller sees the refusal as a missing
        // TypeRecordKeystrokesChanged.
        RequestAccessibilityEventsAccess(AccessibilityType::INPUT_EVENTS);
        return;
    }
    impl->watch->AfterWrite(impl->typeRecordKeystrokes.set(static_cast<int>(type)),
                            [&] { emit TypeRecordKeystrokesChanged(type); });
}

bool CaptureKeyboardSettings::IsRecordKeystrokesEnabled()
{
    return GetTypeRecordKeystrokes() != TypeRecordKeystrokes::CAPTURE_DISABLED;
}

}  // namespace Lumora
}  // namespace Tavrel
