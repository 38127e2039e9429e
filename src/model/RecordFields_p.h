#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the stored forms of the records, the
// controller and the command-line tool use these tables. It may change from
// version to version without notice.
//

// One field table per record: for every field its stored key, its C++ type
// and its accessor (a member pointer), plus what a field needs beyond its
// type. Everything that names the fields of a record derives it from here:
//
// - the variant-map form (io/): one entry per field under its key, the value
//   form chosen by the field's C++ type; a nested record (a field whose type
//   has a table itself) is a nested map; RecordField::absent is what the
//   reader gives for a missing key instead of the record's default;
// - the direct stream codec (io/): the key forms it writes and matches, the
//   key indices (a field's position in the table) and the order it writes
//   the entries in;
// - the text and JSON forms (controller/, the tool): the field names (the
//   key is the field's name), the parts of CaptureSettings with their flag
//   (RecordField::part) and name (the key).
//
// Order: every table lists its fields in the stored order, which is
// descending key order (QString comparison, so upper case before lower
// case): Qt 5 writes a QVariantMap from its last key to its first, and the
// direct writer walks the table as it stands. ForEachFieldAscending gives
// the order a QVariantMap iterates in.
//
// Generic code visits the fields with ForEachField and dispatches on the
// field's C++ type through overloads; the tables are constant expressions,
// so the visit compiles to the code a hand-written sequence of the fields
// would give.

#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// One field of \a Record, of type \a T.
template <class Record, class T>
struct RecordField
{
    using RecordType = Record;
    using Type = T;

    /// The stored key, which is the field's name as well. ASCII.
    std::string_view key;
    /// The accessor.
    T Record::*member;
    /// When not null, what the variant-map reader gives for a missing key
    /// (otherwise the default-constructed record's value).
    const T* absent = nullptr;
    /// For a part of CaptureSettings (the mode and each record): its flag;
    /// 0 for every other field.
    CaptureSettings::Field part = CaptureSettings::Field(0);

    constexpr const T& Of(const Record& record) const { return record.*member; }
    constexpr T& Of(Record& record) const { return record.*member; }
};

/// A field whose missing key reads as the record's default.
template <class Record, class T>
constexpr RecordField<Record, T> MakeField(std::string_view key, T Record::*member)
{
    return {key, member};
}

/// A field whose missing key reads as \a *absent.
template <class Record, class T>
constexpr RecordField<Record, T> MakeField(std::string_view key, T Record::*member, const T* absent)
{
    return {key, member, absent};
}

/// A part of CaptureSettings, named by its key.
template <class T>
constexpr RecordField<CaptureSettings, T> MakePart(std::string_view key, T CaptureSettings::*member,
                                                   CaptureSettings::Field part)
{
    return {key, member, nullptr, part};
}

/// The field table of \a Record: a static constexpr tuple `fields` of
/// RecordField, in the stored order. Only records have one.
template <class Record>
struct RecordFields;

/// A missing "codecId" reads as MJPEG, not as the record's H264: kept for
/// compatibility with the readers that wrote the stored data.
inline constexpr VideoCodecId absentCodecId = VideoCodecId::MJPEG;

template <>
struct RecordFields<AreaSettings>
{
    static constexpr auto fields = std::make_tuple(  //
        MakeField("scaleFactor", &AreaSettings::scaleFactor),
        MakeField("rect", &AreaSettings::rect));
};

template <>
struct RecordFields<VideoSettings>
{
    static constexpr auto fields = std::make_tuple(  //
        MakeField("videoCaptureMethod", &VideoSettings::videoCaptureMethod),
        MakeField("frameSizeId", &VideoSettings::frameSizeId),
        MakeField("frameRate", &VideoSettings::frameRate),
        MakeField("codecId", &VideoSettings::codecId, &absentCodecId));
};

template <>
struct RecordFields<AudioSettings>
{
    static constexpr auto fields = std::make_tuple(  //
        MakeField("systemAudioEnabled", &AudioSettings::systemAudioEnabled),
        MakeField("quality", &AudioSettings::quality),
        MakeField("deviceUids", &AudioSettings::deviceUids));
};

template <>
struct RecordFields<EffectsSettings>
{
    static constexpr auto fields = std::make_tuple(
        MakeField("volumeClickSound", &EffectsSettings::volumeClickSound),
        MakeField("useClickSounds", &EffectsSettings::useClickSounds),
        MakeField("typeRecordKeystrokes", &EffectsSettings::typeRecordKeystrokes),
        MakeField("translationRecordKeystrokes", &EffectsSettings::translationRecordKeystrokes),
        MakeField("showCursor", &EffectsSettings::showCursor),
        MakeField("highlightCursorSize", &EffectsSettings::highlightCursorSize),
        MakeField("highlightCursorColor", &EffectsSettings::highlightCursorColor),
        MakeField("highlightCursor", &EffectsSettings::highlightCursor),
        MakeField("highlightClicksColorRight", &EffectsSettings::highlightClicksColorRight),
        MakeField("highlightClicksColorLeft", &EffectsSettings::highlightClicksColorLeft),
        MakeField("highlightClicks", &EffectsSettings::highlightClicks),
        MakeField("customClickDownSound", &EffectsSettings::customClickDownSound));
};

template <>
struct RecordFields<WebCameraSettings>
{
    static constexpr auto fields = std::make_tuple(  //
        MakeField("fps", &WebCameraSettings::fps),
        MakeField("enabled", &WebCameraSettings::enabled),
        MakeField("deviceUid", &WebCameraSettings::deviceUid),
        MakeField("captureResolution", &WebCameraSettings::captureResolution),
        MakeField("cameraPosition", &WebCameraSettings::cameraPosition),
        MakeField("PiPProcentSize", &WebCameraSettings::PiPProcentSize));
};

template <>
struct RecordFields<SequenceSettings>
{
    static constexpr auto fields = std::make_tuple(  //
        MakeField("seconds", &SequenceSettings::seconds),
        MakeField("quantity", &SequenceSettings::quantity));
};

template <>
struct RecordFields<CaptureSettings>
{
    static constexpr auto fields = std::make_tuple(  //
        MakePart("webCamera", &CaptureSettings::webCamera, CaptureSettings::WEB_CAMERA),
        MakePart("video", &CaptureSettings::video, CaptureSettings::VIDEO),
        MakePart("sequence", &CaptureSettings::sequence, CaptureSettings::SEQUENCE),
        MakePart("mode", &CaptureSettings::mode, CaptureSettings::MODE),
        MakePart("effects", &CaptureSettings::effects, CaptureSettings::EFFECTS),
        MakePart("audio", &CaptureSettings::audio, CaptureSettings::AUDIO),
        MakePart("area", &CaptureSettings::area, CaptureSettings::AREA));
};

template <>
struct RecordFields<CapturePreset>
{
    static constexpr auto fields = std::make_tuple(  //
        MakeField("settings", &CapturePreset::settings), MakeField("name", &CapturePreset::name),
        MakeField("modifiers", &CapturePreset::modifiers));
};

/// Calls X(Record) for every record type, for what C++ needs spelled once
/// per record: exported functions named after the record, explicit
/// instantiations.
// clang-format off
#define LUMORA_FOR_EACH_RECORD(X) \
    X(AreaSettings) X(VideoSettings) X(AudioSettings) X(EffectsSettings) \
    X(WebCameraSettings) X(SequenceSettings) X(CaptureSettings) X(CapturePreset)
// clang-format on

/// Whether \a T is a record (has a field table): a field of such a type is
/// a nested record.
template <class T, class = void>
struct IsRecord : std::false_type
{
};
template <class T>
struct IsRecord<T, std::void_t<decltype(RecordFields<T>::fields)>> : std::true_type
{
};
template <class T>
inline constexpr bool isRecord = IsRecord<T>::value;

/// The number of fields of \a Record.
template <class Record>
inline constexpr std::size_t fieldCount =
    std::tuple_size<std::decay_t<decltype(RecordFields<Record>::fields)>>::value;

/// Calls \a f(field) for every field of \a Record, in the stored order.
template <class Record, class F>
constexpr void ForEachField(F&& f)
{
    std::apply([&f](const auto&... field) { (f(field), ...); }, RecordFields<Record>::fields);
}

namespace RecordFieldsDetail {
template <class Record, class F, std::size_t... I>
constexpr void ForEachAscending(F& f, std::index_sequence<I...>)
{
    constexpr std::size_t last = fieldCount<Record> - 1;
    (f(std::get<last - I>(RecordFields<Record>::fields)), ...);
}
}  // namespace RecordFieldsDetail

/// Calls \a f(field) for every field of \a Record in ascending key order,
/// the order a QVariantMap of the record iterates in.
template <class Record, class F>
constexpr void ForEachFieldAscending(F&& f)
{
    RecordFieldsDetail::ForEachAscending<Record>(f, std::make_index_sequence<fieldCount<Record>>());
}

/// Calls \a f(field) for the field at \a index of the stored order and gives
/// what it returns (converted to bool); false for an index past the last.
template <class Record, class F>
bool VisitField(std::size_t index, F&& f)
{
    return std::apply(
        [&f, index](const auto&... field) {
            std::size_t at = 0;
            bool result = false;
            static_cast<void>(((at++ == index ? (result = f(field), true) : false) || ...));
            return result;
        },
        RecordFields<Record>::fields);
}

namespace RecordFieldsDetail {
template <class Record, std::size_t... I>
constexpr bool KeysDescending(std::index_sequence<I...>)
{
    // std::string_view compares as unsigned bytes, which for ASCII keys is
    // the order QString compares them in.
    return ((std::get<I>(RecordFields<Record>::fields).key >
             std::get<I + 1>(RecordFields<Record>::fields).key) &&
            ...);
}
template <class Record>
constexpr bool KeysDescending()
{
    return KeysDescending<Record>(std::make_index_sequence<fieldCount<Record> - 1>());
}
}  // namespace RecordFieldsDetail

static_assert(RecordFieldsDetail::KeysDescending<AreaSettings>() &&
                  RecordFieldsDetail::KeysDescending<VideoSettings>() &&
                  RecordFieldsDetail::KeysDescending<AudioSettings>() &&
                  RecordFieldsDetail::KeysDescending<EffectsSettings>() &&
                  RecordFieldsDetail::KeysDescending<WebCameraSettings>() &&
                  RecordFieldsDetail::KeysDescending<SequenceSettings>() &&
                  RecordFieldsDetail::KeysDescending<CaptureSettings>() &&
                  RecordFieldsDetail::KeysDescending<CapturePreset>(),
              "every field table lists its keys in descending order");

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
