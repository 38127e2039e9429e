// The direct reader of the stream form. It takes exactly what the direct
// writer writes, in any key order and with keys missing, fields filled in
// place, and gives up (-1) at the first thing it does not know, so that the
// fallback reader reads it instead and every input reads as it always has.

#include "io/CaptureSettingsDirectStream_p.h"

#include "core/StreamVersion.h"
#include "core/WireTypeIds_p.h"
#include "io/CaptureSettingsNames_p.h"
#include "io/StreamFormKeys_p.h"
#include "io/WrappingRect_p.h"
#include "model/StoredColor_p.h"

#include <QColor>
#include <QtEndian>

#include <cstring>
#include <type_traits>
#include <utility>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

/// 0 for a type that is no record, 1 for a record of a few fields, 2 for a
/// larger one.
template <class T, bool = isRecord<T>>
struct RecordSize : std::integral_constant<int, 0>
{
};
template <class Record>
struct RecordSize<Record, true> : std::integral_constant<int, fieldCount<Record> <= 6 ? 1 : 2>
{
};

/// Bounds-checked reads over the bytes of one record. Every read either
/// consumes what it reads and returns true, or returns false.
class Reader
{
public:
    Reader(const char* data, int size)
        : begin_(reinterpret_cast<const uchar*>(data)),
          at_(begin_),
          end_(begin_ + size),
          forms_(TheStreamForms())
    {
    }

    int Used() const { return static_cast<int>(at_ - begin_); }

    /// A map variant of the keys of \a Record, each at most once. A record
    /// of a few fields is read inline in its parent, a larger one (the
    /// effects, the capture settings) in a function of its own: the layout
    /// that reads fastest.
    template <class Record, std::enable_if_t<RecordSize<Record>::value == 1, int> = 0>
    Q_ALWAYS_INLINE bool Value(Record& value)
    {
        return Map(value);
    }
    template <class Record, std::enable_if_t<RecordSize<Record>::value == 2, int> = 0>
    Q_NEVER_INLINE bool Value(Record& value)
    {
        return Map(value);
    }

private:
    template <class Record>
    Q_ALWAYS_INLINE bool Map(Record& value)
    {
        const KeyForms<Record>& keys = forms_.Keys<Record>();
        quint32 count = 0;
        if (!Header(WireType::QVariantMap) || !U32(count)) {
            return false;
        }
        unsigned seen = 0;
        for (quint32 i = 0; i < count; ++i) {
            int key = -1;
            if (!Key(keys, i, seen, key) ||
                !VisitField<Record>(static_cast<std::size_t>(key),
                                    [&](const auto& field) { return Value(field.Of(value)); })) {
                return false;
            }
        }
        // A missing key with a value of its own (a missing codec reads as
        // MJPEG) in a map with entries; an empty map is the record's default,
        // as the variant map reader has it.
        if (seen != 0) {
            unsigned bit = 1;
            ForEachField<Record>([&](const auto& field) {
                if (field.absent && (seen & bit) == 0) {
                    field.Of(value) = *field.absent;
                }
                bit <<= 1;
            });
        }
        return true;
    }

    bool Value(bool& value)
    {
        if (!Header(WireType::Bool) || !Left(1)) {
            return false;
        }
        value = *at_++ != 0;
        return true;
    }

    bool Value(int& value)
    {
        quint32 word = 0;
        if (!Header(WireType::Int) || !U32(word)) {
            return false;
        }
        value = static_cast<qint32>(word);
        return true;
    }

    bool Value(double& value) { return Header(WireType::Double) && DoubleBits(value); }

    /// A float variant, at double precision.
    bool Value(float& value)
    {
        double wide = 0;
        if (!Header(WireType::Float) || !DoubleBits(wide)) {
            return false;
        }
        value = static_cast<float>(wide);
        return true;
    }

    bool Value(QString& value)
    {
        quint32 length = 0;
        if (!Header(WireType::QString) || !U32(length)) {
            return false;
        }
        if (length == nullLength) {
            value = QString();
            return true;
        }
        if (length % 2 != 0 || !Left(length)) {
            return false;
        }
        if (length == 0) {
            value = QString(QLatin1String(""));
            return true;
        }
        const int size = static_cast<int>(length / 2);
        value = QString(size, Qt::Uninitialized);
        qFromBigEndian<ushort>(at_, size, value.data());
        at_ += length;
        return true;
    }

    bool Value(QRect& value)
    {
        qint32 edges[4];
        if (!IntList(edges, 4)) {
            return false;
        }
        value = QRect(QPoint(edges[0], edges[1]),
                      QPoint(WrappingEdge(edges[0], edges[2]), WrappingEdge(edges[1], edges[3])));
        return true;
    }

    bool Value(QSize& value)
    {
        qint32 size[2];
        if (!IntList(size, 2)) {
            return false;
        }
        value = QSize(size[0], size[1]);
        return true;
    }

    bool Value(std::string& value)
    {
        View bytes;
        if (!Bytes(forms_.Header<std::string>()) || !Name(bytes)) {
            return false;
        }
        value.assign(bytes.data, static_cast<std::size_t>(bytes.size));
        return true;
    }

    bool Value(QVector<std::string>& values)
    {
        quint32 count = 0;
        if (!Header(WireType::QVariantList) || !U32(count)) {
            return false;
        }
        // Each element takes bytes, so a count larger than the data ends in
        // a failed read, not in a large reservation.
        QVector<std::string> read;
        read.reserve(static_cast<int>(qMin<qint64>(count, (end_ - at_) / minStdStringSize)));
        for (quint32 i = 0; i < count; ++i) {
            std::string uid;
            if (!Value(uid)) {
                return false;
            }
            read.append(std::move(uid));
        }
        values = std::move(read);
        return true;
    }

    bool Value(Time::Seconds& value)
    {
        quint64 seconds = 0;
        if (!Bytes(forms_.Header<Time::Seconds>()) || !U64(seconds)) {
            return false;
        }
        value = Time::Seconds(static_cast<qint64>(seconds));
        return true;
    }

    template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
    bool Value(E& value)
    {
        View name;
        if (!Bytes(forms_.Header<E>()) || !Name(name)) {
            return false;
        }
        value = NameToEnum(name.data, name.size, UnknownStreamName<E>());
        return true;
    }

    /// The flag names, read as the flags' stream reader reads them: it stops
    /// after a name that ends the data, whatever the count says.
    bool Value(CapturePreset::Modifiers& value)
    {
        quint32 count = 0;
        if (!Bytes(forms_.Header<CapturePreset::Modifiers>()) || !U32(count)) {
            return false;
        }
        CapturePreset::Modifiers modifiers;
        for (quint32 i = 0; i < count; ++i) {
            View name;
            if (!Name(name)) {
                return false;
            }
            modifiers |= NameToEnum(name.data, name.size, CapturePreset::NONE);
            if (at_ == end_) {
                break;
            }
        }
        value = modifiers;
        return true;
    }

    /// A colour the readers take as it is: a usable one, in RGB with a zero
    /// pad or the invalid colour decoded here, any other model by Qt.
    bool Value(QColor& value)
    {
        if (!Header(WireType::QColor) || !Left(storedColorSize)) {
            return false;
        }
        const QByteArray form =
            QByteArray::fromRawData(reinterpret_cast<const char*>(at_), storedColorSize);
        if (!IsUsableColorBytes(form, QDataStream::BigEndian)) {
            return false;
        }
        const auto component = [this](int slot) {
            return qFromBigEndian<quint16>(at_ + 1 + 2 * slot);
        };
        const auto model = static_cast<qint8>(at_[0]);
        if (model == QColor::Rgb && component(4) == 0) {
            value = QColor::fromRgba64(component(1), component(2), component(3), component(0));
        } else if (model == QColor::Invalid && component(0) == 0xffff && component(1) == 0 &&
                   component(2) == 0 && component(3) == 0 && component(4) == 0) {
            value = QColor();
        } else {
            QDataStream stream(form);
            stream.setVersion(StoredStreamVersion);
            stream >> value;
        }
        at_ += storedColorSize;
        return true;
    }

    bool Left(qint64 size) const { return end_ - at_ >= size; }

    /// A big-endian word.
    template <class Word>
    bool Take(Word& value)
    {
        if (!Left(sizeof(Word))) {
            return false;
        }
        value = qFromBigEndian<Word>(at_);
        at_ += sizeof(Word);
        return true;
    }
    bool U32(quint32& value) { return Take(value); }
    bool U64(quint64& value) { return Take(value); }

    bool DoubleBits(double& value)
    {
        quint64 bits = 0;
        if (!U64(bits)) {
            return false;
        }
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

    /// Exactly these bytes next.
    bool Bytes(const QByteArray& form)
    {
        const int size = form.size();
        if (!Left(size) ||
            std::memcmp(at_, form.constData(), static_cast<std::size_t>(size)) != 0) {
            return false;
        }
        at_ += size;
        return true;
    }

    /// A variant's type id and a clear null flag (the only flag written).
    bool Header(quint32 type)
    {
        if (!Left(5) || qFromBigEndian<quint32>(at_) != type || at_[4] != 0) {
            return false;
        }
        at_ += 5;
        return true;
    }

    /// The key of \a table at entry \a entry of its map, not seen before in
    /// that map; its index in \a key. The writer's order is tried first.
    template <class Record>
    bool Key(const KeyForms<Record>& table, quint32 entry, unsigned& seen, int& key)
    {
        constexpr int count = static_cast<int>(fieldCount<Record>);
        quint32 length = 0;
        if (!U32(length) || !Left(length)) {
            return false;
        }
        const auto matches = [&](int i) {
            const QByteArray& form = table.forms[i];
            return static_cast<quint32>(form.size() - 4) == length &&
                   std::memcmp(at_, form.constData() + 4, length) == 0;
        };
        int found = -1;
        if (entry < static_cast<quint32>(count) && matches(static_cast<int>(entry))) {
            found = static_cast<int>(entry);
        } else {
            for (int i = 0; i < count && found < 0; ++i) {
                if (matches(i)) {
                    found = i;
                }
            }
        }
        if (found < 0 || (seen & (1u << found)) != 0) {
            return false;  // another key, or a key stored twice
        }
        seen |= 1u << found;
        at_ += length;
        key = found;
        return true;
    }

    /// A list of exactly \a count int variants.
    bool IntList(qint32* values, quint32 count)
    {
        quint32 stored = 0;
        if (!Header(WireType::QVariantList) || !U32(stored) || stored != count) {
            return false;
        }
        for (quint32 i = 0; i < count; ++i) {
            if (!Value(values[i])) {
                return false;
            }
        }
        return true;
    }

    /// A view of bytes in the data.
    struct View
    {
        const char* data = nullptr;
        int size = 0;
    };

    /// A byte array's stream form, as a view of the data (the null one is
    /// empty, as it is to every reader of names).
    bool Name(View& name)
    {
        quint32 length = 0;
        if (!U32(length)) {
            return false;
        }
        if (length == nullLength) {
            name = View();
            return true;
        }
        if (!Left(length)) {
            return false;
        }
        name.data = reinterpret_cast<const char*>(at_);
        name.size = static_cast<int>(length);
        at_ += length;
        return true;
    }

    // A std::string variant takes at least its header and a length.
    static constexpr int minStdStringSize = 4;

    const uchar* const begin_;
    const uchar* at_;
    const uchar* const end_;
    const StreamForms& forms_;
};

}  // namespace

template <class Record>
int ReadStreamFormDirect(const char* data, int size, Record& value)
{
    if (size < 0) {
        return -1;
    }
    Reader reader(data, size);
    Record record;
    if (!reader.Value(record)) {
        return -1;
    }
    value = std::move(record);
    return reader.Used();
}

#define LUMORA_INSTANTIATE(Record) \
    template int ReadStreamFormDirect(const char* data, int size, Record& value);
LUMORA_FOR_EACH_RECORD(LUMORA_INSTANTIATE)
#undef LUMORA_INSTANTIATE

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
