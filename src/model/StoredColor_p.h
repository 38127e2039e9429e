#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the readers of stored colours (the
// stream form, the variant map form and the settings stores) share this
// check. It may change from version to version without notice.
//

#include "core/StreamVersion.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QIODevice>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// Size of a QColor in Qt 5's stream form: the color model as a qint8, then
/// alpha, three components and a fourth component or pad, each a quint16.
constexpr int storedColorSize = 11;

/// Whether \a bytes, a QColor in Qt 5's stream form (at least
/// storedColorSize bytes, 16-bit values in \a byteOrder), hold a colour that
/// can be used: one of QColor's color models, and for the extended RGB
/// model components that are finite numbers. Qt's reader takes the model
/// number as it is, and a QColor holding a number that is none of its models
/// is undefined behaviour as soon as it is copied; extended RGB keeps half
/// floats, NaN and infinity among them, that no drawing can use.
inline bool IsUsableColorBytes(const QByteArray& bytes, QDataStream::ByteOrder byteOrder)
{
    if (bytes.size() < storedColorSize) {
        return false;
    }
    const auto model = static_cast<qint8>(bytes.at(0));
    if (model < QColor::Invalid || model > QColor::ExtendedRgb) {
        return false;
    }
    if (model != QColor::ExtendedRgb) {
        return true;
    }
    // Alpha, red, green and blue are half floats; all exponent bits set is
    // infinity or NaN.
    constexpr quint16 exponentBits = 0x7c00;
    for (int i = 0; i < 4; ++i) {
        const auto first = static_cast<uchar>(bytes.at(1 + 2 * i));
        const auto second = static_cast<uchar>(bytes.at(2 + 2 * i));
        const quint16 half = byteOrder == QDataStream::BigEndian ? quint16(first << 8 | second)
                                                                 : quint16(second << 8 | first);
        if ((half & exponentBits) == exponentBits) {
            return false;
        }
    }
    return true;
}

/// Whether \a color is usable in the sense above. Asked of its stream form,
/// written by Qt itself, since even QColor::spec() of a colour holding an
/// unknown model is undefined behaviour.
inline bool IsUsableColor(const QColor& color)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(StoredStreamVersion);
        stream << color;
    }
    return IsUsableColorBytes(bytes, QDataStream::BigEndian);
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
