#pragma once

// Shared pieces of the fuzz targets: streams at the stored version, the
// checks that a value read from damaged bytes is still a well-formed value,
// and a failure report that stops the run.
//
// A reader may turn damaged input into any value, but that value must then
// behave like any other: writing it and reading the bytes back succeeds,
// consumes exactly those bytes and gives it back. Two things are not kept by
// design and are left out of the comparison: an enumeration number without a
// name (it is written as the null name and reads back as the fallback) and
// flag bits without a name (they are not written at all). A value that holds
// either is compared after one more round trip, which must then be exact.
// NaN is never equal to itself, so values holding NaN are compared by their
// written bytes only. A value read from any bytes holds only usable colours:
// none in a color model that QColor does not have, none with infinite or NaN
// components (the readers take such a colour for an absent entry).

#include "core/StreamVersion.h"
#include "io/CaptureSettingsIO.h"
#include "io/CaptureSettingsNames_p.h"
#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "model/StoredColor_p.h"

#include <QByteArray>
#include <QColor>
#include <QDataStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace LumoraFuzz {

using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CaptureSettings;

/// Reports a broken invariant and aborts, which both libFuzzer and the
/// standalone driver count as a finding.
[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

#define LUMORA_FUZZ_REQUIRE(condition)                          \
    do {                                                        \
        if (!(condition)) {                                     \
            ::LumoraFuzz::Fail(#condition, __FILE__, __LINE__); \
        }                                                       \
    } while (false)

inline QByteArray ToBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

template <typename T>
QByteArray Write(const T& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(Tavrel::StoredStreamVersion);
    stream << value;
    LUMORA_FUZZ_REQUIRE(stream.status() == QDataStream::Ok);
    return bytes;
}

template <typename T>
struct ReadResult
{
    T value{};
    QDataStream::Status status = QDataStream::Ok;
    bool atEnd = false;  ///< every byte was used
};

/// Reads one T from the start of \a bytes.
template <typename T>
ReadResult<T> Read(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(Tavrel::StoredStreamVersion);
    ReadResult<T> result;
    stream >> result.value;
    result.status = stream.status();
    result.atEnd = stream.atEnd();
    return result;
}

template <typename Enum>
bool HasName(Enum value)
{
    return !Tavrel::Lumora::Internal::EnumToName(value).isNull();
}

inline bool HasNamesOnly(CapturePreset::Modifiers modifiers)
{
    using namespace Tavrel::Lumora::Internal;
    return NamesToModifiers(ModifiersToNames(modifiers)) == modifiers;
}

/// Whether every enumeration and flag in \a value survives the stream form.
inline bool IsNamed(const CaptureSettings& value)
{
    return HasName(value.mode) && HasName(value.video.codecId) &&
           HasName(value.video.frameSizeId) && HasName(value.video.videoCaptureMethod) &&
           HasName(value.audio.quality) && HasName(value.effects.typeRecordKeystrokes) &&
           HasName(value.webCamera.cameraPosition);
}

inline bool IsNamed(const CapturePreset& value)
{
    return HasNamesOnly(value.modifiers) && IsNamed(value.settings);
}

inline bool HasNaN(const CaptureSettings& value)
{
    return std::isnan(value.area.scaleFactor) || std::isnan(value.video.frameRate) ||
           std::isnan(value.effects.volumeClickSound) || std::isnan(value.webCamera.fps);
}

inline bool HasNaN(const CapturePreset& value)
{
    return HasNaN(value.settings);
}

/// Whether every colour is one the readers hand out (see the top).
inline bool HasUsableColors(const CaptureSettings& value)
{
    using Tavrel::Lumora::Internal::IsUsableColor;
    return IsUsableColor(value.effects.highlightCursorColor) &&
           IsUsableColor(value.effects.highlightClicksColorLeft) &&
           IsUsableColor(value.effects.highlightClicksColorRight);
}

inline bool HasUsableColors(const CapturePreset& value)
{
    return HasUsableColors(value.settings);
}

/// Equality including the two switches that the records' own equality
/// leaves out.
inline bool Same(const CaptureSettings& a, const CaptureSettings& b)
{
    return a == b && a.audio.systemAudioEnabled == b.audio.systemAudioEnabled &&
           a.webCamera.enabled == b.webCamera.enabled;
}

inline bool Same(const CapturePreset& a, const CapturePreset& b)
{
    // QString's equality takes the null name for the empty one; the stream
    // keeps them apart.
    return a == b && a.name.isNull() == b.name.isNull() && Same(a.settings, b.settings);
}

/// The round-trip invariant described at the top, for a value that a reader
/// produced from arbitrary bytes.
template <typename T>
void CheckRoundTrip(const T& value)
{
    // A colour that nothing can work with is damaged data, never read.
    LUMORA_FUZZ_REQUIRE(HasUsableColors(value));
    const QByteArray written = Write(value);
    const ReadResult<T> read = Read<T>(written);
    LUMORA_FUZZ_REQUIRE(read.status == QDataStream::Ok && read.atEnd);
    const T& again = read.value;
    LUMORA_FUZZ_REQUIRE(IsNamed(again));
    if (!IsNamed(value)) {
        CheckRoundTrip(again);
        return;
    }
    if (!HasNaN(value)) {
        LUMORA_FUZZ_REQUIRE(Same(value, again));
    }
    LUMORA_FUZZ_REQUIRE(Write(again) == written);
}

/// Registration of the stream operations, once per process; the readers do
/// it themselves, this only keeps its cost out of the first input.
inline void Initialize()
{
    static const bool done = [] {
        Tavrel::Lumora::RegisterCaptureSettingsMetaTypes();
        return true;
    }();
    (void)done;
}

}  // namespace LumoraFuzz
