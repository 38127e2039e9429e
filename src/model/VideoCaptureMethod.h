#pragma once

#include <QMetaType>

#include <cstdint>

namespace Tavrel {
namespace Lumora {

/// How the screen is grabbed. The numbers are stored in users' settings and
/// must never be renumbered.
enum class VideoCaptureMethod : std::int32_t
{
    DEFAULT = 0,
    DIRECTX = 1,
    GDI = 2,
};

}  // namespace Lumora
}  // namespace Tavrel

Q_DECLARE_METATYPE(Tavrel::Lumora::VideoCaptureMethod)
