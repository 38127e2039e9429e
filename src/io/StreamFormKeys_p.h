#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the direct writer and reader of the
// stream form share these. It may change from version to version without
// notice.
//

// The parts of the stream form that depend on names only, worked out once:
// the key forms of every record, from its field table, and the headers of
// the library's user types.

#include "model/CapturePreset.h"
#include "model/CaptureSettings.h"
#include "model/RecordFields_p.h"

#include <QByteArray>
#include <QMetaType>

#include <tuple>

namespace Tavrel {
namespace Lumora {
namespace Internal {

// QDataStream's marker for a null QString or QByteArray.
constexpr quint32 nullLength = 0xffffffffu;

/// The keys of \a Record in their stream form (a QString: the byte length,
/// then UTF-16 big-endian), indexed as its field table.
template <class Record>
struct KeyForms
{
    static_assert(fieldCount<Record> < 32, "key sets are kept as 32-bit masks");
    QByteArray forms[fieldCount<Record>];
};

/// The header of a user variant of type \a T: type id, null flag and type
/// name.
template <class T>
struct UserHeader
{
    QByteArray form;
};

struct StreamForms
{
    std::tuple<KeyForms<CapturePreset>, KeyForms<CaptureSettings>, KeyForms<AreaSettings>,
               KeyForms<VideoSettings>, KeyForms<AudioSettings>, KeyForms<EffectsSettings>,
               KeyForms<WebCameraSettings>, KeyForms<SequenceSettings>>
        keys;
    std::tuple<UserHeader<CaptureMode>, UserHeader<VideoCodecId>, UserHeader<FrameSizeId>,
               UserHeader<VideoCaptureMethod>, UserHeader<AudIO::AudioQuality>,
               UserHeader<TypeRecordKeystrokes>, UserHeader<PIPWebCamPos>, UserHeader<std::string>,
               UserHeader<Time::Seconds>, UserHeader<CapturePreset::Modifiers>>
        headers;

    template <class Record>
    const KeyForms<Record>& Keys() const
    {
        return std::get<KeyForms<Record>>(keys);
    }
    template <class T>
    const QByteArray& Header() const
    {
        return std::get<UserHeader<T>>(headers).form;
    }
};

/// The forms, made on first use (which registers the library's types).
const StreamForms& TheStreamForms();

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
