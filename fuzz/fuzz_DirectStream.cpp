// The direct stream form of presets and capture settings against the generic
// one, on the same input:
// - reading: where the direct reader takes the bytes, the generic reader
//   reads them without error, stops at the same byte and gives the same
//   value; and the stream operators, which try the direct reader first, end
//   with the generic reader's value, stream status and position;
// - writing: for the value read, and for a value made from the input's bytes
//   (any colour model, NaN, null strings, numbers without a name), the
//   direct writer writes the generic writer's bytes, and the direct reader
//   reads those bytes back whole, as the generic reader does.
//
// The first byte picks the record (bit 0: preset or capture settings) and the
// stream version (the next bits: one from Qt 5.0 to this Qt's default; on
// Qt 6 its own versions too, where the direct codec does not apply and the
// generic writer must still write the direct writer's bytes); the rest is the
// stream form.

#include "FuzzSupport.h"

#include "io/CaptureSettingsDirectStream_p.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using Tavrel::Lumora::AudioSettings;
using Tavrel::Lumora::CapturePreset;
using Tavrel::Lumora::CaptureSettings;
namespace Internal = Tavrel::Lumora::Internal;

/// Takes values from the input's bytes, zeros once they run out.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take()
    {
        T value{};
        unsigned char raw[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && at_ < size_; ++i) {
            raw[i] = data_[at_++];
        }
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    QString Text()
    {
        const uint8_t kind = Take<uint8_t>();
        if (kind % 4 == 0) {
            return QString();
        }
        QString text;
        for (int i = 0, length = kind % 9; i < length; ++i) {
            text.append(QChar(Take<ushort>()));
        }
        return text;
    }

    std::string Utf8()
    {
        std::string text;
        for (int i = 0, length = Take<uint8_t>() % 6; i < length; ++i) {
            text.push_back(Take<char>());
        }
        return text;
    }

    QColor Color()
    {
        const ushort a = Take<ushort>(), r = Take<ushort>(), g = Take<ushort>(), b = Take<ushort>();
        switch (Take<uint8_t>() % 7) {
            case 0:
                return QColor();
            case 1:
                return QColor::fromRgba64(r, g, b, a);
            case 2:
                return QColor::fromHsv(r % 360, g % 256, b % 256, a % 256);
            case 3:
                return QColor::fromCmyk(r % 256, g % 256, b % 256, a % 256);
            case 4:
                return QColor::fromHsl(r % 360, g % 256, b % 256, a % 256);
            case 5:
                return QColor::fromRgbF(r / 65535.0, g / 65535.0, b / 65535.0).toExtendedRgb();
            default: {
                QColor color = QColor::fromRgba64(r, g, b, a);
                color.setAlphaF(Take<uint8_t>() / 255.0);
                return color;
            }
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

template <typename Enum>
Enum AnyEnum(Bytes& bytes)
{
    return static_cast<Enum>(bytes.Take<int8_t>());
}

CaptureSettings SettingsFrom(Bytes& bytes)
{
    CaptureSettings value;
    value.mode = AnyEnum<Tavrel::Lumora::CaptureMode>(bytes);
    value.area.rect = QRect(QPoint(bytes.Take<int>(), bytes.Take<int>()),
                            QPoint(bytes.Take<int>(), bytes.Take<int>()));
    value.area.scaleFactor = bytes.Take<double>();
    value.video.codecId = AnyEnum<Tavrel::Lumora::VideoCodecId>(bytes);
    value.video.frameRate = bytes.Take<double>();
    value.video.frameSizeId = AnyEnum<Tavrel::Lumora::FrameSizeId>(bytes);
    value.video.videoCaptureMethod = AnyEnum<Tavrel::Lumora::VideoCaptureMethod>(bytes);
    for (int i = 0, count = bytes.Take<uint8_t>() % 4; i < count; ++i) {
        value.audio.deviceUids.append(bytes.Utf8());
    }
    value.audio.systemAudioEnabled = bytes.Take<uint8_t>() & 1;
    value.audio.quality = AnyEnum<Tavrel::AudIO::AudioQuality>(bytes);
    auto& effects = value.effects;
    effects.typeRecordKeystrokes = AnyEnum<Tavrel::Lumora::TypeRecordKeystrokes>(bytes);
    const uint8_t switches = bytes.Take<uint8_t>();
    effects.translationRecordKeystrokes = switches & 1;
    effects.showCursor = switches & 2;
    effects.highlightCursor = switches & 4;
    effects.highlightClicks = switches & 8;
    effects.useClickSounds = switches & 16;
    value.webCamera.enabled = switches & 32;
    effects.highlightCursorSize = bytes.Take<int>();
    effects.highlightCursorColor = bytes.Color();
    effects.highlightClicksColorLeft = bytes.Color();
    effects.highlightClicksColorRight = bytes.Color();
    effects.customClickDownSound = bytes.Text();
    effects.volumeClickSound = bytes.Take<float>();
    value.webCamera.deviceUid = bytes.Utf8();
    value.webCamera.captureResolution = QSize(bytes.Take<int>(), bytes.Take<int>());
    value.webCamera.fps = bytes.Take<double>();
    value.webCamera.cameraPosition = AnyEnum<Tavrel::Lumora::PIPWebCamPos>(bytes);
    value.webCamera.PiPProcentSize = bytes.Take<int>();
    value.sequence.seconds = Tavrel::Time::Seconds(bytes.Take<qint64>());
    value.sequence.quantity = bytes.Take<int>();
    return value;
}

void From(Bytes& bytes, CaptureSettings& value)
{
    value = SettingsFrom(bytes);
}

void From(Bytes& bytes, CapturePreset& value)
{
    value.name = bytes.Text();
    value.modifiers = CapturePreset::Modifiers(bytes.Take<int>());
    value.settings = SettingsFrom(bytes);
}

QDataStream::Version VersionOf(uint8_t selector)
{
    // The versions from Qt 5.0 up to the one this Qt writes by default.
    const int first = QDataStream::Qt_5_0;
    const int count = QDataStream::Qt_DefaultCompiledVersion - first + 1;
    return static_cast<QDataStream::Version>(first + (selector >> 1) % count);
}

template <typename T>
QByteArray GenericBytes(const T& value, QDataStream::Version version)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    Internal::WriteWithGenericWriter(stream, value);
    LUMORA_FUZZ_REQUIRE(stream.status() == QDataStream::Ok);
    return bytes;
}

/// Values compared by their generic bytes, which keeps NaN comparable, and
/// by the parts those bytes leave out (see Same).
template <typename T>
bool Equal(const T& a, const T& b, QDataStream::Version version)
{
    return GenericBytes(a, version) == GenericBytes(b, version) &&
           (LumoraFuzz::HasNaN(a) || LumoraFuzz::Same(a, b));
}

template <typename T>
struct Outcome
{
    T value{};
    QDataStream::Status status = QDataStream::Ok;
    qint64 position = 0;
};

/// Reads with the generic reader, or with the stream operator (which tries
/// the direct reader first).
template <typename T>
Outcome<T> ReadThrough(const QByteArray& bytes, QDataStream::Version version, bool generic)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(version);
    Outcome<T> outcome;
    if (generic) {
        Internal::ReadWithGenericReader(stream, outcome.value);
    } else {
        stream >> outcome.value;
    }
    outcome.status = stream.status();
    outcome.position = buffer.pos();
    return outcome;
}

template <typename T>
void CheckReaders(const QByteArray& bytes, QDataStream::Version version)
{
    const Outcome<T> generic = ReadThrough<T>(bytes, version, true);
    const Outcome<T> viaOperator = ReadThrough<T>(bytes, version, false);
    LUMORA_FUZZ_REQUIRE(viaOperator.status == generic.status);
    LUMORA_FUZZ_REQUIRE(viaOperator.position == generic.position);
    LUMORA_FUZZ_REQUIRE(Equal(viaOperator.value, generic.value, version));

    T direct;
    const int used = Internal::ReadStreamFormDirect(bytes.constData(), bytes.size(), direct);
    if (used >= 0) {
        LUMORA_FUZZ_REQUIRE(generic.status == QDataStream::Ok);
        LUMORA_FUZZ_REQUIRE(used == generic.position);
        LUMORA_FUZZ_REQUIRE(Equal(direct, generic.value, version));
    }
}

template <typename T>
void CheckWriter(const T& value, QDataStream::Version version)
{
    const QByteArray generic = GenericBytes(value, version);
    QByteArray direct;
    Internal::AppendStreamForm(direct, value);
    LUMORA_FUZZ_REQUIRE(direct == generic);

    // What the writer writes, the direct reader reads whole.
    T read;
    LUMORA_FUZZ_REQUIRE(Internal::ReadStreamFormDirect(direct.constData(), direct.size(), read) ==
                        direct.size());
    CheckReaders<T>(direct, version);
}

template <typename T>
void Check(const uint8_t* data, size_t size, QDataStream::Version version)
{
    const QByteArray bytes = LumoraFuzz::ToBytes(data, size);
    CheckReaders<T>(bytes, version);
    CheckWriter(ReadThrough<T>(bytes, version, true).value, version);

    Bytes source(data, size);
    T made;
    From(source, made);
    CheckWriter(made, version);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumoraFuzz::Initialize();
    if (size == 0) {
        return 0;
    }
    const uint8_t selector = data[0];
    const QDataStream::Version version = VersionOf(selector);
    if (selector & 1) {
        Check<CaptureSettings>(data + 1, size - 1, version);
    } else {
        Check<CapturePreset>(data + 1, size - 1, version);
    }
    return 0;
}
