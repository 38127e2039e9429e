#include "stores/CaptureKeyboardSettings.h"

#include "core/Pointers.h"
#include "platform/Application.h"
#include "platform/CaptureUtils.h"
#include "stores/SettingsWrapper.h"

namespace Tavrel {
namespace Lumora {

namespace {

// Written by older versions; only read to carry it over, then cleared.
const std::string keyRecordKeystrokes = "record_keystrokes";
const bool defaultRecordKeystrokes = false;
const std::string keyTypeRecordKeystrokes = "type_record_keystrokes";
const int defaultTypeRecordKeystrokes = static_cast<int>(TypeRecordKeystrokes::CAPTURE_DISABLED);

}  // namespace

struct CaptureKeyboardSettings::Impl
{
    Impl()
        : settingsManager(App::GetSettingsManager()),
          recordKeystrokes(settingsManager.get(), keyRecordKeystrokes, defaultRecordKeystrokes),
          typeRecordKeystrokes(settingsManager.get(), keyTypeRecordKeystrokes,
                               defaultTypeRecordKeystrokes)
    {
    }

    NotNull<std::shared_ptr<App::ISettingsManager>> settingsManager;
    App::SettingsWrapper<bool> recordKeystrokes;
    App::SettingsWrapper<int> typeRecordKeystrokes;
};

CaptureKeyboardSettings::CaptureKeyboardSettings()
    : QObject(nullptr), impl(std::make_unique<Impl>())
{
}

CaptureKeyboardSettings::~CaptureKeyboardSettings() = default;

TypeRecordKeystrokes CaptureKeyboardSettings::GetTypeRecordKeystrokes()
{
    // Without the permission nothing could be recorded, whatever is stored;
    // the stored mode stays for when the permission is granted.
    if (!IsAccessibilityEventsAccessGranted()) {
        return TypeRecordKeystrokes::CAPTURE_DISABLED;
    }

    if (impl->recordKeystrokes.get()) {
        // Asked again rather than remembered: the system may withdraw it at any time.
        if (IsAccessibilityEventsAccessGranted()) {
            const auto all = TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES;
            if (impl->typeRecordKeystrokes.set(static_cast<int>(all))) {
                emit TypeRecordKeystrokesChanged(all);
            }
        } else {
            RequestAccessibilityEventsAccess(AccessibilityType::INPUT_EVENTS);
        }
        // Cleared either way, so that the older choice is carried over once.
        impl->recordKeystrokes.set(false);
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
    if (impl->typeRecordKeystrokes.set(static_cast<int>(type))) {
        emit TypeRecordKeystrokesChanged(type);
    }
}

bool CaptureKeyboardSettings::IsRecordKeystrokesEnabled()
{
    return GetTypeRecordKeystrokes() != TypeRecordKeystrokes::CAPTURE_DISABLED;
}

}  // namespace Lumora
}  // namespace Tavrel
