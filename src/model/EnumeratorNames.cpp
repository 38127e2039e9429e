/*
 * Maps the settings' enumerators to their stored names and back. One constant table per
 * enumeration feeds both directions: the name lookups read a row by key, and the reverse lookups
 * scan the rows, by exact bytes or, for typed text, with a second chance that ignores case.
 * Callers that know the C++ type reach a table through overloads, while callers that hold just a
 * Qt meta-type id are sent to it at run time. Nothing changes the tables after static
 * initialization, so lookups must not run before it has finished.
 */
#include "model/EnumeratorNames_p.h"

#include <QMap>
#include <QMetaType>

#include <cstring>
#include <type_traits>

namespace Tavrel {
namespace Lumora {

namespace {

// Name tables. The names are written into streams and accepted as text, so
// they are stored data: never rename a row. Each table lists its rows in
// ascending numeric order; the lookups walk them in that order.

using AudIO::AudioQuality;

// clang-format off
const QMap<AudioQuality, QByteArray> audioQualityNames = {
    {AudioQuality::AQ_11_MONO_16BIT,   "11_MONO_16BIT"},
    {AudioQuality::AQ_11_STEREO_16BIT, "11_STEREO_16BIT"},
    {AudioQuality::AQ_22_MONO_16BIT,   "22_MONO_16BIT"},
    {AudioQuality::AQ_22_STEREO_16BIT, "22_STEREO_16BIT"},
    {AudioQuality::AQ_44_MONO_16BIT,   "44_MONO_16BIT"},
    {AudioQuality::AQ_44_STEREO_16BIT, "44_STEREO_16BIT"},
    {AudioQuality::AQ_48_MONO_16BIT,   "48_MONO_16BIT"},
    {AudioQuality::AQ_48_STEREO_16BIT, "48_STEREO_16BIT"},
    {AudioQuality::AQ_96_MONO_16BIT,   "96_MONO_16BIT"},
    {AudioQuality::AQ_96_STEREO_16BIT, "96_STEREO_16BIT"},
};

// "INVALID" is also a row of the codec and preset modifier tables, so a name means something only
// together with its enumeration. A search across all tables at once could not tell them apart.
const QMap<CaptureMode, QByteArray> captureModeNames = {
    {CaptureMode::INVALID, "INVALID"},
    {CaptureMode::MOVIE,   "MOVIE"},
    {CaptureMode::IMAGE,   "IMAGE"},
};

const QMap<VideoCodecId, QByteArray> videoCodecIdNames = {
    {VideoCodecId::INVALID, "INVALID"},
    {VideoCodecId::H264,    "H264"},
    {VideoCodecId::MJPEG,   "MJPEG"},
};

const QMap<FrameSizeId, QByteArray> frameSizeIdNames = {
    {FrameSizeId::ORIGIN,  "ORIGIN"},
    {FrameSizeId::HALF,    "HALF"},
    {FrameSizeId::QUARTER, "QUARTER"},
};

// The rows follow the numbers 0 to 3, so a scan meets TOP_RIGHT first and TOP_LEFT last.
const QMap<PIPWebCamPos, QByteArray> pipWebCamPosNames = {
    {PIPWebCamPos::TOP_RIGHT,    "TOP_RIGHT"},
    {PIPWebCamPos::BOTTOM_RIGHT, "BOTTOM_RIGHT"},
    {PIPWebCamPos::BOTTOM_LEFT,  "BOTTOM_LEFT"},
    {PIPWebCamPos::TOP_LEFT,     "TOP_LEFT"},
};

const QMap<TypeRecordKeystrokes, QByteArray> typeRecordKeystrokesNames = {
    {TypeRecordKeystrokes::CAPTURE_DISABLED,       "CAPTURE_DISABLED"},
    {TypeRecordKeystrokes::CAPTURE_ALL_KEYSTROKES, "CAPTURE_ALL_KEYSTROKES"},
    {TypeRecordKeystrokes::CAPTURE_HOTKEYS,        "CAPTURE_HOTKEYS"},
};

const QMap<VideoCaptureMethod, QByteArray> videoCaptureMethodNames = {
    {VideoCaptureMethod::DEFAULT, "DEFAULT"},
    {VideoCaptureMethod::DIRECTX, "DIRECTX"},
    {VideoCaptureMethod::GDI,     "GDI"},
};

// Keyed by single flags; NONE (0) is a row so that it has a name, but it
// never matches a flag set.
const QMap<CapturePreset::Modifier, QByteArray> capturePresetModifierNames = {
    {CapturePreset::NONE,              "NONE"},
    {CapturePreset::INVALID,           "INVALID"},
    {CapturePreset::MANUAL,            "MANUAL"},
    {CapturePreset::SELECT_REGION,     "SELECT_REGION"},
    {CapturePreset::SCROLL_REGION,     "SCROLL_REGION"},
    {CapturePreset::SELECT_FULLSCREEN, "SELECT_FULLSCREEN"},
    {CapturePreset::REPLACE_EFFECTS,   "REPLACE_EFFECTS"},
};
// clang-format on

template <typename Enum>
QByteArray NameOf(const QMap<Enum, QByteArray>& table, Enum value)
{
    // QMap::value on a const map inserts nothing and gives a default-constructed, null QByteArray
    // for a key without a row. That is how a number outside the enumeration ends up without a
    // name.
    return table.value(value);
}

template <typename Enum>
Enum ValueOf(const QMap<Enum, QByteArray>& table, const char* name, int size, Enum fallback)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // The length test must come first: it keeps memcmp within both buffers, and the input
        // needs no terminating zero. Every stored name has at least one character, so a size of 0
        // matches no row and the pointer is then never read.
        if (it.value().size() == size && std::memcmp(it.value().constData(), name, size) == 0) {
            return it.key();
        }
    }
    return fallback;
}

/// The number named by \a text, exactly or else in another case where only
/// one name matches that way.
template <typename Enum>
std::optional<int> NumberOf(const QMap<Enum, QByteArray>& table, const QString& text)
{
    // Holds the latest match that differs in case. It is not returned at once, because a later row
    // may still match exactly and must win.
    std::optional<int> folded;
    bool ambiguous = false;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString name = QString::fromLatin1(it.value());
        if (name == text) {
            return static_cast<int>(it.key());
        }
        if (name.compare(text, Qt::CaseInsensitive) == 0) {
            // This has to run before folded is assigned; the other way round, the first match
            // would already count as ambiguous. No two names in one table currently differ in case
            // alone, so this matters when rows are added.
            ambiguous = ambiguous || folded.has_value();
            folded = static_cast<int>(it.key());
        }
    }
    // For "h264" the exact test fails on every row and the caseless test succeeds once, so the
    // number of H264 is returned. Without any match folded is still empty, which gives nullopt as
    // well.
    return ambiguous ? std::nullopt : folded;
}

/// Calls \a use with the name table of the enumeration whose meta-type id
/// is \a metaType; \a none when it is none of them.
template <class Use, class Result>
Result WithTable(int metaType, Use&& use, Result none)
{
    // Meta-type ids of user types are assigned at run time, so they cannot be switch labels and
    // are compared one by one. A new enumeration needs a branch here besides its table and
    // overloads. CapturePreset::Modifier has no branch, so its id yields none.
    if (metaType == qMetaTypeId<AudioQuality>()) {
        return use(audioQualityNames);
    }
    if (metaType == qMetaTypeId<CaptureMode>()) {
        return use(captureModeNames);
    }
    if (metaType == qMetaTypeId<VideoCodecId>()) {
        return use(videoCodecIdNames);
    }
    if (metaType == qMetaTypeId<FrameSizeId>()) {
        return use(frameSizeIdNames);
    }
    if (metaType == qMetaTypeId<PIPWebCamPos>()) {
        return use(pipWebCamPosNames);
    }
    if (metaType == qMetaTypeId<TypeRecordKeystrokes>()) {
        return use(typeRecordKeystrokesNames);
    }
    if (metaType == qMetaTypeId<VideoCaptureMethod>()) {
        return use(videoCaptureMethodNames);
    }
    return none;
}

// Overload for callers that already hold a QByteArray. Enum is deduced from both the table and the
// fallback, so a mismatched pair does not compile.
template <typename Enum>
Enum ValueOf(const QMap<Enum, QByteArray>& table, const QByteArray& name, Enum fallback)
{
    // QByteArray equality is exact: equal lengths and equal bytes.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value() == name) {
            return it.key();
        }
    }
    return fallback;
}

}  // namespace

namespace Internal {

QByteArray EnumToName(AudIO::AudioQuality value)
{
    return NameOf(audioQualityNames, value);
}

QByteArray EnumToName(CaptureMode value)
{
    return NameOf(captureModeNames, value);
}

QByteArray EnumToName(VideoCodecId value)
{
    return NameOf(videoCodecIdNames, value);
}

QByteArray EnumToName(FrameSizeId value)
{
    return NameOf(frameSizeIdNames, value);
}

QByteArray EnumToName(PIPWebCamPos value)
{
    return NameOf(pipWebCamPosNames, value);
}

QByteArray EnumToName(TypeRecordKeystrokes value)
{
    return NameOf(typeRecordKeystrokesNames, value);
}

QByteArray EnumToName(VideoCaptureMethod value)
{
    return NameOf(videoCaptureMethodNames, value);
}

// The lookup is by whole value: MANUAL combined with SELECT_REGION is no key and gives a null
// name. Use ModifiersToNames for sets.
QByteArray EnumToName(CapturePreset::Modifier value)
{
    return NameOf(capturePresetModifierNames, value);
}

AudIO::AudioQuality NameToEnum(const QByteArray& name, AudIO::AudioQuality fallback)
{
    return ValueOf(audioQualityNames, name, fallback);
}

AudIO::AudioQuality NameToEnum(const char* name, int size, AudIO::AudioQuality fallback)
{
    return ValueOf(audioQualityNames, name, size, fallback);
}

CaptureMode NameToEnum(const QByteArray& name, CaptureMode fallback)
{
    return ValueOf(captureModeNames, name, fallback);
}

CaptureMode NameToEnum(const char* name, int size, CaptureMode fallback)
{
    return ValueOf(captureModeNames, name, size, fallback);
}

VideoCodecId NameToEnum(const QByteArray& name, VideoCodecId fallback)
{
    return ValueOf(videoCodecIdNames, name, fallback);
}

VideoCodecId NameToEnum(const char* name, int size, VideoCodecId fallback)
{
    return ValueOf(videoCodecIdNames, name, size, fallback);
}

// Case counts here: "HALF" gives HALF, but "half" gives the fallback, although EnumeratorNumber
// would accept it.
FrameSizeId NameToEnum(const QByteArray& name, FrameSizeId fallback)
{
    return ValueOf(frameSizeIdNames, name, fallback);
}

FrameSizeId NameToEnum(const char* name, int size, FrameSizeId fallback)
{
    return ValueOf(frameSizeIdNames, name, size, fallback);
}

PIPWebCamPos NameToEnum(const QByteArray& name, PIPWebCamPos fallback)
{
    return ValueOf(pipWebCamPosNames, name, fallback);
}

PIPWebCamPos NameToEnum(const char* name, int size, PIPWebCamPos fallback)
{
    return ValueOf(pipWebCamPosNames, name, size, fallback);
}

TypeRecordKeystrokes NameToEnum(const QByteArray& name, TypeRecordKeystrokes fallback)
{
    return ValueOf(typeRecordKeystrokesNames, name, fallback);
}

TypeRecordKeystrokes NameToEnum(const char* name, int size, TypeRecordKeystrokes fallback)
{
    return ValueOf(typeRecordKeystrokesNames, name, size, fallback);
}

VideoCaptureMethod NameToEnum(const QByteArray& name, VideoCaptureMethod fallback)
{
    return ValueOf(videoCaptureMethodNames, name, fallback);
}

VideoCaptureMethod NameToEnum(const char* name, int size, VideoCaptureMethod fallback)
{
    return ValueOf(videoCaptureMethodNames, name, size, fallback);
}

// With NONE as the fallback, an unknown name and the name "NONE" give the same result; pass
// another fallback to tell them apart.
CapturePreset::Modifier NameToEnum(const QByteArray& name, CapturePreset::Modifier fallback)
{
    return ValueOf(capturePresetModifierNames, name, fallback);
}

CapturePreset::Modifier NameToEnum(const char* name, int size, CapturePreset::Modifier fallback)
{
    return ValueOf(capturePresetModifierNames, name, size, fallback);
}

QList<QByteArray> ModifiersToNames(CapturePreset::Modifiers modifiers)
{
    QList<QByteArray> names;
    for (auto it = capturePresetModifierNames.cbegin(); it != capturePresetModifierNames.cend();
         ++it) {
        // The test for NONE is an AND with 0 and so always fails. MANUAL with REPLACE_EFFECTS
        // gives those two names in table order, and an empty set gives an empty list.
        if (modifiers & it.key()) {
            names.append(it.value());
        }
    }
    return names;
}

CapturePreset::Modifiers NamesToModifiers(const QList<QByteArray>& names)
{
    CapturePreset::Modifiers modifiers;
    for (const QByteArray& name : names) {
        // NONE is 0, so OR-ing it in for an unknown name leaves the flags gathered so far
        // unchanged.
        modifiers |= NameToEnum(name, CapturePreset::NONE);
    }
    return modifiers;
}

QString EnumeratorName(int metaType, int number)
{
    return WithTable(
        metaType,
        [number](const auto& table) {
            using Enum = typename std::decay_t<decltype(table)>::key_type;
            // The generic lambda sees only the table, so it takes the enumeration from the key
            // type; decay_t first strips the const reference. For FrameSizeId, 1 gives "HALF" and
            // 7, which has no row, gives an empty string.
            return QString::fromLatin1(table.value(static_cast<Enum>(number)));
        },
        QString());
}

std::optional<int> EnumeratorNumber(int metaType, const QString& text)
{
    // The last argument also fixes the result type, so it must be a typed empty optional; a bare
    // std::nullopt would deduce nullopt_t. Capturing text by reference is enough because the
    // lambda runs before this call returns.
    return WithTable(
        metaType, [&text](const auto& table) { return NumberOf(table, text); },
        std::optional<int>());
}

}  // namespace Internal

}  // namespace Lumora
}  // namespace Tavrel
