#pragma once

#include "LumoraExport.h"
#include "model/TypeRecordKeystrokes.h"
#include "stores/StoresFwd.h"

#include <QObject>

#include <memory>

namespace Tavrel {
namespace Lumora {

/// How keystrokes are recorded during a capture. Recording needs the
/// operating system's permission to observe input events: without it the
/// mode reads as CAPTURE_DISABLED (the stored mode is kept for when the
/// permission comes) and a request to record asks for the permission instead
/// of storing anything.
class LUMORA_EXPORT CaptureKeyboardSettings : public QObject
{
    Q_OBJECT

public:
    /// Takes the settings manager from the running application object.
    /// Throws std::logic_error ("NotNull can not initialized by null ...")
    /// when there is none.
    CaptureKeyboardSettings();
    ~CaptureKeyboardSettings() override;

    /// Not const: the first call made with the permission carries a stored
    /// "record keystrokes" yes of older versions over into
    /// CAPTURE_ALL_KEYSTROKES (announced when that changes the mode). A stored
    /// number outside TypeRecordKeystrokes is returned as it is.
    TypeRecordKeystrokes GetTypeRecordKeystrokes();
    /// Turning recording off always works; any other mode is refused silently
    /// while the permission is missing, after asking for it.
    void SetTypeRecordKeystrokes(TypeRecordKeystrokes type);
    /// GetTypeRecordKeystrokes() != CAPTURE_DISABLED, with its side effects.
    bool IsRecordKeystrokesEnabled();

signals:
    void TypeRecordKeystrokesChanged(Tavrel::Lumora::TypeRecordKeystrokes type);

    LUMORA_STORE_PRIVATE_PART
};

}  // namespace Lumora
}  // namespace Tavrel
