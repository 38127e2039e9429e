#pragma once

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// Which keystrokes are recorded and shown. The numbers are stored in users'
/// settings and must never be renumbered.
enum class TypeRecordKeystrokes : std::int32_t
{
    CAPTURE_DISABLED = 0,
    CAPTURE_ALL_KEYSTROKES = 1,
    CAPTURE_HOTKEYS = 2,
};

}  // namespace Lumora
}  // namespace Tavrel

Q_DECLARE_METATYPE(Tavrel::Lumora::TypeRecordKeystrokes)
