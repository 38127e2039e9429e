// The direct writer of the stream form. A record is stored as a QVariant
// holding its variant map: the map's type id and null flag, the entry count,
// then each entry as a QString key and a QVariant value, keys in descending
// order (QMap's stream writer goes from the last key to the first), which is
// the order of the field tables. Nested records are maps again; library
// types are user variants, their type name after the null flag. The writer
// produces those bytes field by field, the value form chosen by the field's
// C++ type. The few-byte appends are inlined by force: they are the hot path
// of writing preset lists, and the compiler's budget for one record's
// writer otherwise leaves some of them as calls.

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
#include <vector>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

/// Appending to the buffer the form is written into.
template <class Buffer>
class Sink;

template <>
class Sink<QByteArray>
{
public:
    explicit Sink(QByteArray& buffer) : buffer_(buffer) {}
    void append(const char* data, int size) { buffer_.append(data, size); }
    void append(const QByteArray& bytes) { buffer_.append(bytes); }
    void append(char byte) { buffer_.append(byte); }
    /// Room for \a size more bytes at the end, to be written at once.
    Q_ALWAYS_INLINE char* extend(int size)
    {
        const int at = buffer_.size();
        buffer_.resize(at + size);
        return buffer_.data() + at;
    }

private:
    QByteArray& buffer_;
};

/// Writes into the vector's own bytes, making room a few kilobytes at a
/// time (the vector's capacity grows geometrically underneath); the vector
/// has its final size once the sink is gone.
template <>
class Sink<std::vector<unsigned char>>
{
public:
    explicit Sink(std::vector<unsigned char>& buffer) : buffer_(buffer), size_(buffer.size()) {}
    ~Sink() { buffer_.resize(size_); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    Q_ALWAYS_INLINE void append(const char* data, int size)
    {
        std::memcpy(extend(size), data, std::size_t(size));
    }
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    Q_ALWAYS_INLINE void append(char byte) { *extend(1) = byte; }
    Q_ALWAYS_INLINE char* extend(int size)
    {
        const std::size_t at = size_;
        size_ += static_cast<std::size_t>(size);
        if (size_ > buffer_.size()) {
            buffer_.resize(size_ + room);
        }
        return reinterpret_cast<char*>(buffer_.data() + at);
    }

private:
    static constexpr std::size_t room = 4096;

    std::vector<unsigned char>& buffer_;
    std::size_t size_;
};

template <class Buffer>
class Writer
{
public:
    explicit Writer(Buffer& out) : out_(out), forms_(TheStreamForms()) {}

    /// A record as a map variant, its entries in the order of its table.
    template <class Record, std::enable_if_t<isRecord<Record>, int> = 0>
    void Value(const Record& value)
    {
        const KeyForms<Record>& keys = forms_.Keys<Record>();
        MapHeader(fieldCount<Record>);
        int index = 0;
        ForEachField<Record>([&](const auto& field) {
            out_.append(keys.forms[index++]);
            Value(field.Of(value));
        });
    }

private:
    void Value(bool value)
    {
        Header(WireType::Bool);
        out_.append(value ? '\1' : '\0');
    }

    void Value(int value)
    {
        Header(WireType::Int);
        Put32(static_cast<quint32>(value));
    }

    void Value(double value)
    {
        Header(WireType::Double);
        DoubleBits(value);
    }

    /// A float variant, at double precision.
    void Value(float value)
    {
        Header(WireType::Float);
        DoubleBits(static_cast<double>(value));
    }

    void Value(const QString& value)
    {
        Header(WireType::QString);
        if (value.isNull()) {
            Put32(nullLength);
            return;
        }
        const int size = value.size();
        Put32(static_cast<quint32>(size) * 2);
        qToBigEndian<ushort>(value.utf16(), size, out_.extend(2 * size));
    }

    /// Left, top, width and height as int variants, the spans wrapping.
    void Value(const QRect& rect)
    {
        ListHeader(4);
        Value(rect.left());
        Value(rect.top());
        Value(WrappingSpan(rect.left(), rect.right()));
        Value(WrappingSpan(rect.top(), rect.bottom()));
    }

    void Value(const QSize& size)
    {
        ListHeader(2);
        Value(size.width());
        Value(size.height());
    }

    void Value(const std::string& value)
    {
        out_.append(forms_.Header<std::string>());
        Put32(static_cast<quint32>(value.size()));
        out_.append(value.data(), static_cast<int>(value.size()));
    }

    void Value(const QVector<std::string>& values)
    {
        ListHeader(static_cast<quint32>(values.size()));
        for (const std::string& value : values) {
            Value(value);
        }
    }

    void Value(Time::Seconds value)
    {
        out_.append(forms_.Header<Time::Seconds>());
        Put64(static_cast<quint64>(value.count()));
    }

    /// An enumeration as its name.
    template <class E, std::enable_if_t<std::is_enum<E>::value, int> = 0>
    void Value(E value)
    {
        out_.append(forms_.Header<E>());
        Name(EnumToName(value));
    }

    /// The count, then the names of the flags.
    void Value(CapturePreset::Modifiers value)
    {
        out_.append(forms_.Header<CapturePreset::Modifiers>());
        const QList<QByteArray> names = ModifiersToNames(value);
        Put32(static_cast<quint32>(names.size()));
        for (const QByteArray& name : names) {
            Name(name);
        }
    }

    void Value(const QColor& value)
    {
        Header(WireType::QColor);
        // RGB colours (with the zero pad QColor gives them) and the invalid
        // colour directly; any other model as Qt writes it.
        if (value.spec() == QColor::Rgb) {
            const QRgba64 rgba = value.rgba64();
            if (QColor::fromRgba64(rgba) == value) {
                ColorForm(QColor::Rgb, rgba.alpha(), rgba.red(), rgba.green(), rgba.blue());
                return;
            }
        } else if (value.spec() == QColor::Invalid && value == QColor()) {
            ColorForm(QColor::Invalid, 0xffff, 0, 0, 0);
            return;
        }
        QByteArray form;
        {
            QDataStream stream(&form, QIODevice::WriteOnly);
            stream.setVersion(StoredStreamVersion);
            stream << value;
        }
        out_.append(form);
    }

    void ColorForm(int model, quint16 alpha, quint16 red, quint16 green, quint16 blue)
    {
        char form[storedColorSize];
        form[0] = static_cast<char>(model);
        qToBigEndian<quint16>(alpha, form + 1);
        qToBigEndian<quint16>(red, form + 3);
        qToBigEndian<quint16>(green, form + 5);
        qToBigEndian<quint16>(blue, form + 7);
        qToBigEndian<quint16>(0, form + 9);
        out_.append(form, storedColorSize);
    }

    /// A variant's type id and a clear null flag.
    Q_ALWAYS_INLINE void Header(quint32 type)
    {
        Put32(type);
        out_.append('\0');
    }

    void MapHeader(quint32 count)
    {
        Header(WireType::QVariantMap);
        Put32(count);
    }

    void ListHeader(quint32 count)
    {
        Header(WireType::QVariantList);
        Put32(count);
    }

    /// A byte array's stream form: the null one as the null length.
    void Name(const QByteArray& name)
    {
        if (name.isNull()) {
            Put32(nullLength);
            return;
        }
        Put32(static_cast<quint32>(name.size()));
        out_.append(name);
    }

    void DoubleBits(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Put64(bits);
    }

    Q_ALWAYS_INLINE void Put32(quint32 value)
    {
        char word[4];
        qToBigEndian<quint32>(value, word);
        out_.append(word, 4);
    }

    Q_ALWAYS_INLINE void Put64(quint64 value)
    {
        char word[8];
        qToBigEndian<quint64>(value, word);
        out_.append(word, 8);
    }

    Sink<Buffer> out_;
    const StreamForms& forms_;
};

template <class Buffer, class Record>
void Append(Buffer& out, const Record& value)
{
    Writer<Buffer>(out).Value(value);
}

}  // namespace

template <class Record>
void AppendStreamForm(QByteArray& out, const Record& value)
{
    Append(out, value);
}

#define LUMORA_INSTANTIATE(Record) \
    template void AppendStreamForm(QByteArray& out, const Record& value);
LUMORA_FOR_EACH_RECORD(LUMORA_INSTANTIATE)
#undef LUMORA_INSTANTIATE

void AppendStreamForm(std::vector<unsigned char>& out, const CapturePreset& value)
{
    Append(out, value);
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
