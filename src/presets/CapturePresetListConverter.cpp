#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetListConverter_p.h"

#include "core/StreamVersion.h"
#include "core/WireTypeIds_p.h"
#include "io/CaptureSettingsDirectStream_p.h"
#include "io/CaptureSettingsIO.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMetaType>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace Tavrel {
namespace App {

using PresetList = QVector<std::shared_ptr<Lumora::CapturePreset>>;

std::vector<unsigned char> ByteArrayConverter<PresetList>::operator()(const PresetList& value) const
{
    // What a QDataStream of the stored version writes: the count, then each
    // preset's stream form, here written directly. Room is made for as many
    // presets as large as the first, and a quarter more.
    std::vector<unsigned char> data(sizeof(qint32));
    qToBigEndian<qint32>(value.size(), data.data());
    for (int i = 0; i < value.size(); ++i) {
        Lumora::Internal::AppendStreamForm(data, *value.at(i));
        if (i == 0) {
            const std::size_t first = data.size() - sizeof(qint32);
            data.reserve(sizeof(qint32) + first * static_cast<std::size_t>(value.size()) * 5 / 4);
        }
    }
    return data;
}

namespace {

/// The bytes a stored preset begins with: a map variant of three entries
/// whose first key is "settings" (the writer's descending key order), or
/// "modifiers" (ascending order, as other writers may store it).
QByteArray PresetStart(const char* firstKey)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StoredStreamVersion);
    stream << quint32(WireType::QVariantMap) << qint8(0) << quint32(3)
           << QString::fromLatin1(firstKey);
    return bytes;
}

int SharedPrefix(const QByteArray& a, const QByteArray& b)
{
    int length = 0;
    while (length < a.size() && length < b.size() && a.at(length) == b.at(length)) {
        ++length;
    }
    return length;
}

/// The index of the last byte other than zero among the first \a length of
/// \a bytes.
int LastNonZero(const QByteArray& bytes, int length)
{
    int last = length - 1;
    while (last > 0 && bytes.at(last) == '\0') {
        --last;
    }
    return last;
}

/// Where the presets of a stored list begin, as far as their bytes tell.
class PresetStarts
{
public:
    explicit PresetStarts(const QByteArray& data) : data_(data) {}

    /// The first start after \a position, or -1 when there is none.
    int After(int position)
    {
        // Each form is searched again only when passed, and never again once
        // it is not found, so that the whole list costs one pass over its
        // bytes per form (a form the data does not hold would otherwise be
        // searched for to the end at every preset).
        nextDescending_ = Next(descending, nextDescending_, position);
        nextAscending_ = Next(ascending, nextAscending_, position);
        if (nextDescending_ < 0 || nextAscending_ < 0) {
            return qMax(nextDescending_, nextAscending_);
        }
        return qMin(nextDescending_, nextAscending_);
    }

    /// Whether no preset begins after \a position and before \a end.
    bool NoneWithin(int position, int end) const
    {
        // Both forms begin alike (a map variant of three entries). The last
        // byte other than zero that they share, the entry count, is rare in
        // the data, so it is searched for and the bytes around it compared
        // where it is found.
        const int anchor = anchor_;
        const char anchorByte = descending.at(anchor);
        const char* const data = data_.constData();
        int from = position + 1 + anchor;
        const int to = qMin(data_.size(), end + anchor);
        while (from < to) {
            const void* hit =
                std::memchr(data + from, anchorByte, static_cast<std::size_t>(to - from));
            if (!hit) {
                return true;
            }
            const int at = static_cast<int>(static_cast<const char*>(hit) - data) - anchor;
            if (Matches(descending, at) || Matches(ascending, at)) {
                return false;
            }
            from = at + anchor + 1;
        }
        return true;
    }

    bool IsStart(int position) const
    {
        return position >= data_.size() || Matches(descending, position) ||
               Matches(ascending, position);
    }

private:
    /// Where \a start is found first after \a position, given where it was
    /// found last (\a known; -1 when not found).
    int Next(const QByteArray& start, int known, int position) const
    {
        if (known != -1 && known <= position) {
            return data_.indexOf(start, position + 1);
        }
        return known;
    }

    bool Matches(const QByteArray& start, int position) const
    {
        return data_.size() - position >= start.size() &&
               std::equal(start.cbegin(), start.cend(), data_.cbegin() + position);
    }

    const QByteArray descending = PresetStart("settings");
    const QByteArray ascending = PresetStart("modifiers");
    const int anchor_ = LastNonZero(descending, SharedPrefix(descending, ascending));
    const QByteArray& data_;
    int nextDescending_ = 0;
    int nextAscending_ = 0;
};

/// Reads one preset from \a data at \a position, at most \a length bytes
/// of it. Gives the number of bytes it took, or -1 when the preset cannot be
/// read.
int ReadPreset(const QByteArray& data, int position, int length, Lumora::CapturePreset& preset,
               bool direct)
{
    const int used =
        direct ? Lumora::Internal::ReadStreamFormDirect(data.constData() + position, length, preset)
               : -1;
    if (used >= 0) {
        return used;
    }
    const QByteArray bytes = QByteArray::fromRawData(data.constData() + position, length);
    QDataStream stream(bytes);
    stream.setVersion(StoredStreamVersion);
    Lumora::Internal::ReadWithGenericReader(stream, preset);
    if (stream.status() != QDataStream::Ok) {
        return -1;
    }
    return static_cast<int>(stream.device()->pos());
}

/// The list in \a bytes, with the direct preset reader where \a direct
/// holds and with the generic one alone otherwise.
PresetList ReadList(const std::vector<unsigned char>& bytes, bool direct)
{
    // The bytes are only read, and only during this call.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<int>(bytes.size()));
    QDataStream countStream(data);
    countStream.setVersion(StoredStreamVersion);
    qint32 count = 0;
    countStream >> count;

    // A stored preset carries no length of its own. Its extent is taken to
    // run to where the next preset begins (known by the bytes every stored
    // preset begins with) and it is read within that extent, so that damage
    // inside one preset (an unknown type, a broken count, a modifier count
    // larger than its names) costs only that preset and the ones after it
    // are still read. A preset that cannot be read within its extent is read
    // once more without one, for a name that happens to hold those bytes; it
    // is kept only if it then ends where a preset begins or at the end of the
    // data.
    //
    // No reserve: the count comes from stored data. A preset is appended only
    // once it has been read without error; the preset reader bounds every
    // count inside a preset by the data left.
    PresetList result;
    PresetStarts starts(data);
    int position = static_cast<int>(sizeof(qint32));
    for (qint32 i = 0; i < count && position < data.size(); ++i) {
        // A preset read whole in its exact form, ending where a preset
        // begins or at the end, with no preset beginning inside it, reads
        // the same within its extent: it is taken without looking for where
        // the next one begins.
        if (direct) {
            Lumora::CapturePreset preset;
            const int used = Lumora::Internal::ReadStreamFormDirect(data.constData() + position,
                                                                    data.size() - position, preset);
            if (used > 0 && starts.IsStart(position + used) &&
                starts.NoneWithin(position, position + used)) {
                result.append(std::make_shared<Lumora::CapturePreset>(std::move(preset)));
                position += used;
                continue;
            }
        }
        const int next = starts.After(position);
        const int extent = (next < 0 ? data.size() : next) - position;
        Lumora::CapturePreset preset;
        int used = ReadPreset(data, position, extent, preset, direct);
        if (used < 0 && next >= 0) {
            Lumora::CapturePreset unbounded;
            used = ReadPreset(data, position, data.size() - position, unbounded, direct);
            if (used >= 0 && used > extent && starts.IsStart(position + used)) {
                preset = std::move(unbounded);
            } else {
                used = -1;
            }
        }
        if (used >= 0) {
            result.append(std::make_shared<Lumora::CapturePreset>(std::move(preset)));
        }
        if (used > extent) {
            position += used;
        } else if (next >= 0) {
            position = next;  // past anything left over or damaged
        } else if (used > 0) {
            position += used;
        } else {
            break;  // damaged, and nothing after it to go on with
        }
    }
    return result;
}

}  // namespace

PresetList ByteArrayConverter<PresetList>::operator()(const std::vector<unsigned char>& bytes) const
{
    return ReadList(bytes, true);
}

PresetList ReadPresetListGenerically(const std::vector<unsigned char>& bytes)
{
    return ReadList(bytes, false);
}

}  // namespace App
}  // namespace Tavrel
