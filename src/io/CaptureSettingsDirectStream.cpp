// The stream form of presets and capture settings, written and read without
// QVariant. A record is stored as a QVariant holding its variant map: the
// map's type id and null flag, the entry count, then each entry as a QString
// key and a QVariant value, keys in descending order (QMap's stream writer
// goes from the last key to the first). Nested records are maps again;
// library types are user variants, their type name after the null flag.
//
// The writer produces those bytes field by field. The reader takes exactly
// what the writer writes, in any key order and with keys missing, and gives
// up (-1) at the first thing it does not know, so that the generic reader
// reads it instead and every input reads as it always has.

#include "io/CaptureSettingsDirectStream_p.h"

#include "io/CaptureSettingsIO.h"
#include "io/CaptureSettingsNames_p.h"
#include "io/WrappingRect_p.h"
#include "model/StoredColor_p.h"

#include <QColor>
#include <QMetaType>
#include <QtEndian>

#include <cstring>
#include <utility>
#include <vector>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

// The length word of a null string or byte array, which keeps null apart from empty, stored as
// length 0. Readers compare with it before using a length as a size.
constexpr quint32 nullLength = 0xffffffffu;

// Variant type ids as Qt 5 writes them; library types all go as User.
constexpr quint32 typeBool = QMetaType::Bool;
constexpr quint32 typeInt = QMetaType::Int;
constexpr quint32 typeDouble = QMetaType::Double;
constexpr quint32 typeFloat = QMetaType::Float;
constexpr quint32 typeString = QMetaType::QString;
constexpr quint32 typeList = QMetaType::QVariantList;
constexpr quint32 typeMap = QMetaType::QVariantMap;
constexpr quint32 typeColor = QMetaType::QColor;
// Written for every library type in place of its run-time id, which depends on the order of
// registration. The type name that follows is what tells these types apart.
constexpr quint32 typeUser = QMetaType::User;

// Big-endian, the only byte order TakesDirectForm accepts. The size is given to append because the
// word may hold zero bytes.
void Put32(QByteArray& out, quint32 value)
{
    char word[4];
    qToBigEndian<quint32>(value, word);
    out.append(word, 4);
}

/// A QString key in its stream form: the byte length, then UTF-16
/// big-endian. Keys are ASCII.
QByteArray KeyForm(const char* key)
{
    const int length = static_cast<int>(std::strlen(key));
    QByteArray form;
    // The length counts bytes, not characters: "mode" gives 00 00 00 08 and then 00 6d 00 6f 00 64
    // 00 65.
    Put32(form, static_cast<quint32>(2 * length));
    for (int i = 0; i < length; ++i) {
        // The high byte of each UTF-16 unit, zero for ASCII. A key with other characters would
        // need a real conversion here.
        form.append('\0');
        form.append(key[i]);
    }
    return form;
}

/// A user variant's type id, null flag and type name, as QVariant writes
/// them: the name as a C string, its length counting the terminating zero.
QByteArray UserHeader(int typeId)
{
    // The type must be registered by now: typeName returns null for an id it does not know, and
    // strlen needs a string.
    const char* name = QMetaType::typeName(typeId);
    const quint32 length = static_cast<quint32>(std::strlen(name)) + 1;
    QByteArray form;
    Put32(form, typeUser);
    form.append('\0');
    Put32(form, length);
    // The explicit length takes the terminating zero along. A name of 11 characters is stored with
    // length 12, and the whole header is 4 + 1 + 4 + 12 = 21 bytes.
    form.append(name, static_cast<int>(length));
    return form;
}

/// The keys of one record, in the order the writer writes them (descending).
template <int Count>
struct KeyTable
{
    // Each form is the length word followed by the text. The writer appends it whole; Reader::Key
    // has already read the length and compares from byte 4 on.
    QByteArray forms[Count];
};

// Indices into the key tables: the writer's order.
enum PresetKey
{
    // The values serve three ends: index into the table, position in the writer's order, and bit
    // number in the reader's mask of keys seen. A new key therefore has to go in at its sorted
    // place, here, in MakeForms and in the writer alike.
    presetSettings,
    presetName,
    presetModifiers,
    presetKeyCount
};
// The closing count sizes the key table and is also the entry count the writer puts in the map
// header, so it has to stay last.
enum SettingsKey
{
    settingsWebCamera,
    settingsVideo,
    settingsSequence,
    settingsMode,
    settingsEffects,
    settingsAudio,
    settingsArea,
    settingsKeyCount
};
enum AreaKey
{
    areaScaleFactor,
    areaRect,
    areaKeyCount
};
enum VideoKey
{
    videoCaptureMethod,
    videoFrameSizeId,
    videoFrameRate,
    videoCodecId,
    videoKeyCount
};
enum AudioKey
{
    audioSystemAudioEnabled,
    audioQuality,
    audioDeviceUids,
    audioKeyCount
};
// Of two names where one begins the other, the longer sorts higher and so comes first here:
// highlightCursorSize, highlightCursorColor, then highlightCursor.
enum EffectsKey
{
    effectsVolumeClickSound,
    effectsUseClickSounds,
    effectsTypeRecordKeystrokes,
    effectsTranslationRecordKeystrokes,
    effectsShowCursor,
    effectsHighlightCursorSize,
    effectsHighlightCursorColor,
    effectsHighlightCursor,
    effectsHighlightClicksColorRight,
    effectsHighlightClicksColorLeft,
    effectsHighlightClicks,
    effectsCustomClickDownSound,
    effectsKeyCount
};
// Keys sort by character code, and capitals lie below small letters, which is why PiPProcentSize
// comes last.
enum WebCameraKey
{
    webCameraFps,
    webCameraEnabled,
    webCameraDeviceUid,
    webCameraCaptureResolution,
    webCameraCameraPosition,
    webCameraPiPProcentSize,
    webCameraKeyCount
};
enum SequenceKey
{
    sequenceSeconds,
    sequenceQuantity,
    sequenceKeyCount
};

/// Everything of the form that depends on names only, worked out once.
struct Forms
{
    // One table for each kind of map. Nested maps have their own, so equal names in different
    // records cannot be mixed up.
    KeyTable<presetKeyCount> preset;
    KeyTable<settingsKeyCount> settings;
    KeyTable<areaKeyCount> area;
    KeyTable<videoKeyCount> video;
    KeyTable<audioKeyCount> audio;
    KeyTable<effectsKeyCount> effects;
    KeyTable<webCameraKeyCount> webCamera;
    KeyTable<sequenceKeyCount> sequence;

    // Complete user variant headers. The writer copies them and the reader compares them byte for
    // byte, so a value stored under another type name makes the direct read give up.
    QByteArray captureMode;
    QByteArray videoCodecId;
    QByteArray frameSizeId;
    QByteArray videoCaptureMethod;
    QByteArray audioQuality;
    QByteArray typeRecordKeystrokes;
    QByteArray pipWebCamPos;
    QByteArray stdString;
    QByteArray seconds;
    QByteArray modifiers;
};

// Builds all key forms and headers. Names and enumerators are tied by position only: a name out of
// place would put a value under the wrong key, and the compiler would not notice.
Forms MakeForms()
{
    // The type names are those the registration gives.
    RegisterCaptureSettingsMetaTypes();
    Forms f;
    // Fills a table from the front. The list must have as many names as the table has forms: there
    // is no bounds check, and a form left empty would write an entry without a key.
    const auto keys = [](auto& table, std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* name : names) {
            table.forms[i++] = KeyForm(name);
        }
    };
    keys(f.preset, {"settings", "name", "modifiers"});
    keys(f.settings, {"webCamera", "video", "sequence", "mode", "effects", "audio", "area"});
    keys(f.area, {"scaleFactor", "rect"});
    keys(f.video, {"videoCaptureMethod", "frameSizeId", "frameRate", "codecId"});
    keys(f.audio, {"systemAudioEnabled", "quality", "deviceUids"});
    // These twelve follow EffectsKey one to one, from volumeClickSound at 0 to
    // customClickDownSound at 11.
    keys(f.effects, {"volumeClickSound", "useClickSounds", "typeRecordKeystrokes",
                     "translationRecordKeystrokes", "showCursor", "highlightCursorSize",
                     "highlightCursorColor", "highlightCursor", "highlightClicksColorRight",
                     "highlightClicksColorLeft", "highlightClicks", "customClickDownSound"});
    keys(f.webCamera,
         {"fps", "enabled", "deviceUid", "captureResolution", "cameraPosition", "PiPProcentSize"});
    keys(f.sequence, {"seconds", "quantity"});

    // qMetaTypeId gives the id of this run, which serves only to look up the name; the id itself
    // does not reach the stream.
    f.captureMode = UserHeader(qMetaTypeId<CaptureMode>());
    f.videoCodecId = UserHeader(qMetaTypeId<VideoCodecId>());
    f.frameSizeId = UserHeader(qMetaTypeId<FrameSizeId>());
    f.videoCaptureMethod = UserHeader(qMetaTypeId<VideoCaptureMethod>());
    f.audioQuality = UserHeader(qMetaTypeId<AudIO::AudioQuality>());
    f.typeRecordKeystrokes = UserHeader(qMetaTypeId<TypeRecordKeystrokes>());
    f.pipWebCamPos = UserHeader(qMetaTypeId<PIPWebCamPos>());
    f.stdString = UserHeader(qMetaTypeId<std::string>());
    f.seconds = UserHeader(qMetaTypeId<Time::Seconds>());
    f.modifiers = UserHeader(qMetaTypeId<CapturePreset::Modifiers>());
    return f;
}

const Forms& TheForms()
{
    // Built on the first call, which C++ makes happen once even with several threads, and kept
    // until the program ends. Writers and readers can therefore hold plain references to it.
    static const Forms forms = MakeForms();
    return forms;
}

// ---------------------------------------------------------------- writer

/// Appending to the buffer the form is written into.
template <class Buffer>
class Sink;

// Passes everything on to the byte array, after whatever it already holds.
template <>
class Sink<QByteArray>
{
public:
    explicit Sink(QByteArray& buffer) : buffer_(buffer) {}
    void append(const char* data, int size) { buffer_.append(data, size); }
    void append(const QByteArray& bytes) { buffer_.append(bytes); }
    void append(char byte) { buffer_.append(byte); }
    /// Room for \a size more bytes at the end, to be written at once.
    char* extend(int size)
    {
        // The old size is kept as an offset because resize may move the bytes. For the same reason
        // the returned pointer is good only until the next append or extend.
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
    // Starts at the vector's present size, so bytes already in it stay in front of the record.
    explicit Sink(std::vector<unsigned char>& buffer) : buffer_(buffer), size_(buffer.size()) {}
    // Cuts off the spare room. Until this has run, the vector's own size may count bytes that were
    // never written; size_ is the true end.
    ~Sink() { buffer_.resize(size_); }
    // A copy would keep its own end, and whichever sink went last would cut the shared vector to
    // its idea of the size.
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void append(const char* data, int size) { std::memcpy(extend(size), data, std::size_t(size)); }
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    void append(char byte) { *extend(1) = byte; }
    char* extend(int size)
    {
        // With 10 bytes in the vector, extend(5) moves the end to 15, resizes the vector to 15 +
        // 4096 = 4111 and returns the address of byte 10. Later calls only move size_ until it
        // passes 4111.
        const std::size_t at = size_;
        size_ += static_cast<std::size_t>(size);
        if (size_ > buffer_.size()) {
            buffer_.resize(size_ + room);
        }
        return reinterpret_cast<char*>(buffer_.data() + at);
    }

private:
    // Spare bytes added with each resize. Without them every small append would resize the vector,
    // as most values are only a few bytes long.
    static constexpr std::size_t room = 4096;

    std::vector<unsigned char>& buffer_;
    std::size_t size_;
};

// Writes one record at the end of the buffer. A map is its header and then, for every entry, a Key
// call followed by one call that writes the value with its variant header. Nothing checks the
// pairing, so each method must write exactly as many entries as its header announces, in the order
// of its key enum.
template <class Buffer>
class Writer
{
public:
    explicit Writer(Buffer& out) : out_(out), forms_(TheForms()) {}

    // The settings go in as a nested map with a header of their own, so the same Settings method
    // serves a whole record and a preset's entry.
    void Preset(const CapturePreset& value)
    {
        MapHeader(presetKeyCount);
        Key(forms_.preset, presetSettings);
        Settings(value.settings);
        Key(forms_.preset, presetName);
        String(value.name);
        Key(forms_.preset, presetModifiers);
        Modifiers(value.modifiers);
    }

    void Settings(const CaptureSettings& value)
    {
        const auto& keys = forms_.settings;
        MapHeader(settingsKeyCount);
        Key(keys, settingsWebCamera);
        WebCamera(value.webCamera);
        Key(keys, settingsVideo);
        Video(value.video);
        Key(keys, settingsSequence);
        // Sequence and area are short enough to be written in place; the reader has methods of
        // their own for them.
        MapHeader(sequenceKeyCount);
        Key(forms_.sequence, sequenceSeconds);
        out_.append(forms_.seconds);
        // The cast keeps the bits of a negative count, and Reader::Sequence casts back to signed,
        // so the value survives the round trip.
        Put64(static_cast<quint64>(value.sequence.seconds.count()));
        Key(forms_.sequence, sequenceQuantity);
        Int(value.sequence.quantity);
        Key(keys, settingsMode);
        Enum(forms_.captureMode, value.mode);
        Key(keys, settingsEffects);
        Effects(value.effects);
        Key(keys, settingsAudio);
        Audio(value.audio);
        Key(keys, settingsArea);
        MapHeader(areaKeyCount);
        Key(forms_.area, areaScaleFactor);
        Double(value.area.scaleFactor);
        Key(forms_.area, areaRect);
        // Stored as left, top and the two spans, not as right and bottom. Reader::Area turns the
        // spans back into edges with WrappingEdge, so the two helpers have to remain inverses.
        const QRect& rect = value.area.rect;
        ListHeader(4);
        Int(rect.left());
        Int(rect.top());
        Int(WrappingSpan(rect.left(), rect.right()));
        Int(WrappingSpan(rect.top(), rect.bottom()));
    }

private:
    void Video(const VideoSettings& value)
    {
        const auto& keys = forms_.video;
        MapHeader(videoKeyCount);
        Key(keys, videoCaptureMethod);
        Enum(forms_.videoCaptureMethod, value.videoCaptureMethod);
        Key(keys, videoFrameSizeId);
        Enum(forms_.frameSizeId, value.frameSizeId);
        Key(keys, videoFrameRate);
        Double(value.frameRate);
        Key(keys, videoCodecId);
        Enum(forms_.videoCodecId, value.codecId);
    }

    void Audio(const AudioSettings& value)
    {
        const auto& keys = forms_.audio;
        MapHeader(audioKeyCount);
        Key(keys, audioSystemAudioEnabled);
        Bool(value.systemAudioEnabled);
        Key(keys, audioQuality);
        Enum(forms_.audioQuality, value.quality);
        Key(keys, audioDeviceUids);
        // A list has no keys: the count, then the elements as variants in their own order. An
        // empty list ends after the count.
        ListHeader(static_cast<quint32>(value.deviceUids.size()));
        for (const std::string& uid : value.deviceUids) {
            StdString(uid);
        }
    }

    void Effects(const EffectsSettings& value)
    {
        const auto& keys = forms_.effects;
        MapHeader(effectsKeyCount);
        Key(keys, effectsVolumeClickSound);
        // The variant is marked as float, yet its value takes eight bytes, because Qt streams a
        // float as a double at double precision. Widening is exact, so 0.5f is stored as the
        // double 0.5 and narrows back to the same float.
        Header(typeFloat);
        DoubleBits(static_cast<double>(value.volumeClickSound));
        Key(keys, effectsUseClickSounds);
        Bool(value.useClickSounds);
        Key(keys, effectsTypeRecordKeystrokes);
        Enum(forms_.typeRecordKeystrokes, value.typeRecordKeystrokes);
        Key(keys, effectsTranslationRecordKeystrokes);
        Bool(value.translationRecordKeystrokes);
        Key(keys, effectsShowCursor);
        Bool(value.showCursor);
        Key(keys, effectsHighlightCursorSize);
        Int(value.highlightCursorSize);
        Key(keys, effectsHighlightCursorColor);
        Color(value.highlightCursorColor);
        Key(keys, effectsHighlightCursor);
        Bool(value.highlightCursor);
        Key(keys, effectsHighlightClicksColorRight);
        Color(value.highlightClicksColorRight);
        Key(keys, effectsHighlightClicksColorLeft);
        Color(value.highlightClicksColorLeft);
        Key(keys, effectsHighlightClicks);
        Bool(value.highlightClicks);
        Key(keys, effectsCustomClickDownSound);
        String(value.customClickDownSound);
    }

    void WebCamera(const WebCameraSettings& value)
    {
        const auto& keys = forms_.webCamera;
        MapHeader(webCameraKeyCount);
        Key(keys, webCameraFps);
        Double(value.fps);
        Key(keys, webCameraEnabled);
        Bool(value.enabled);
        Key(keys, webCameraDeviceUid);
        StdString(value.deviceUid);
        Key(keys, webCameraCaptureResolution);
        // Width, then height, as a list of two int variants; Reader::WebCamera refuses any other
        // count.
        ListHeader(2);
        Int(value.captureResolution.width());
        Int(value.captureResolution.height());
        Key(keys, webCameraCameraPosition);
        Enum(forms_.pipWebCamPos, value.cameraPosition);
        Key(keys, webCameraPiPProcentSize);
        Int(value.PiPProcentSize);
    }

    // The count is deduced from the table, so one method serves them all. The index is not tied to
    // the table by type, and a key of another enum would compile.
    template <int Count>
    void Key(const KeyTable<Count>& table, int index)
    {
        out_.append(table.forms[index]);
    }

    void Header(quint32 type)
    {
        Put32(type);
        out_.append('\0');  // not null
    }

    // The count is a promise: the reader reads that many entries and would take the bytes after
    // the map for another key if it were too high.
    void MapHeader(quint32 count)
    {
        Header(typeMap);
        Put32(count);
    }

    void ListHeader(quint32 count)
    {
        Header(typeList);
        Put32(count);
    }

    void Bool(bool value)
    {
        Header(typeBool);
        out_.append(value ? '\1' : '\0');
    }

    void Int(int value)
    {
        Header(typeInt);
        // The cast keeps the two's complement bits: -1 goes out as ff ff ff ff.
        Put32(static_cast<quint32>(value));
    }

    // Without a header, since the float in Effects needs the same eight bytes after a different
    // type id. Copying the bits also preserves negative zero and NaN values.
    void DoubleBits(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Put64(bits);
    }

    void Double(double value)
    {
        Header(typeDouble);
        DoubleBits(value);
    }

    /// A QString's stream form, without a variant header.
    void StringForm(const QString& value)
    {
        // Null and empty are distinct in the stream: null is the length word ffffffff alone, empty
        // is length 0 with no bytes after it. Reader::String restores each as it was.
        if (value.isNull()) {
            Put32(nullLength);
            return;
        }
        const int size = value.size();
        // Two bytes for every UTF-16 unit: "abc" has length 6.
        Put32(static_cast<quint32>(size) * 2);
        // Swaps the units straight into the room just made, without a temporary. The length word
        // has to be out before this, as extend hands out the very end of the buffer.
        qToBigEndian<ushort>(value.utf16(), size, out_.extend(2 * size));
    }

    void String(const QString& value)
    {
        Header(typeString);
        StringForm(value);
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

    // Enums are stored by name, so renumbering the enumerators leaves old records readable while
    // renaming them in EnumToName does not.
    template <class E>
    void Enum(const QByteArray& header, E value)
    {
        out_.append(header);
        Name(EnumToName(value));
    }

    // Length and raw bytes, with no conversion and no terminator, so embedded zeros are kept.
    // There is no null form here: an empty string has length 0.
    void StdString(const std::string& value)
    {
        out_.append(forms_.stdString);
        Put32(static_cast<quint32>(value.size()));
        out_.append(value.data(), static_cast<int>(value.size()));
    }

    void Modifiers(CapturePreset::Modifiers value)
    {
        out_.append(forms_.modifiers);
        // The flags go out as a count and one byte array per name, in the order ModifiersToNames
        // returns them.
        const QList<QByteArray> names = ModifiersToNames(value);
        Put32(static_cast<quint32>(names.size()));
        for (const QByteArray& name : names) {
            Name(name);
        }
    }

    void Color(const QColor& value)
    {
        Header(typeColor);
        // RGB colours (with the zero pad QColor gives them) and the invalid
        // colour directly; any other model as Qt writes it.
        if (value.spec() == QColor::Rgb) {
            const QRgba64 rgba = value.rgba64();
            // Rebuilding the colour and comparing makes sure the four components say everything
            // about it. A colour that differs in any way, its pad included, falls through to Qt's
            // own writer below.
            if (QColor::fromRgba64(rgba) == value) {
                ColorForm(QColor::Rgb, rgba.alpha(), rgba.red(), rgba.green(), rgba.blue());
                return;
            }
        } else if (value.spec() == QColor::Invalid && value == QColor()) {
            // A default QColor is not all zeros: its alpha is ffff. Reader::Color tests for the
            // same pattern.
            ColorForm(QColor::Invalid, 0xffff, 0, 0, 0);
            return;
        }
        // Holds the colour only, as the variant header is already out. The inner block ends the
        // stream before its bytes are used.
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
        // One byte of model, then alpha, red, green, blue and pad in two bytes each, at offsets 1,
        // 3, 5, 7 and 9. Opaque red is 01, ffff, ffff, 0000, 0000, 0000.
        char form[storedColorSize];
        form[0] = static_cast<char>(model);
        qToBigEndian<quint16>(alpha, form + 1);
        qToBigEndian<quint16>(red, form + 3);
        qToBigEndian<quint16>(green, form + 5);
        qToBigEndian<quint16>(blue, form + 7);
        qToBigEndian<quint16>(0, form + 9);
        out_.append(form, storedColorSize);
    }

    void Put32(quint32 value)
    {
        char word[4];
        qToBigEndian<quint32>(value, word);
        out_.append(word, 4);
    }

    void Put64(quint64 value)
    {
        char word[8];
        qToBigEndian<quint64>(value, word);
        out_.append(word, 8);
    }

    // Held by value, so the sink ends with the writer and a vector then gets its final size.
    Sink<Buffer> out_;
    const Forms& forms_;
};

// ---------------------------------------------------------------- reader

/// Bounds-checked reads over the bytes of one record. Every read either
/// consumes what it reads and returns true, or returns false.
class Reader
{
public:
    // Keeps pointers into the data and copies nothing, so the data must outlive the reader.
    Reader(const char* data, int size)
        : begin_(reinterpret_cast<const uchar*>(data)),
          at_(begin_),
          end_(begin_ + size),
          forms_(TheForms())
    {
    }

    // Meaningful after a successful read only, as a failed one may stop in the middle of a value.
    // May be less than the size given: bytes after the record are left to the caller.
    int Used() const { return static_cast<int>(at_ - begin_); }

    // Map finds each key and hands its index to the lambda, which reads the value into the
    // matching field. A key that is missing leaves its field as it was, which in ReadDirect means
    // the record's default.
    bool Preset(CapturePreset& value)
    {
        return Map(forms_.preset, [&](int key) {
            switch (key) {
                case presetSettings:
                    return Settings(value.settings);
                case presetName:
                    return String(value.name);
                case presetModifiers:
                    return Modifiers(value.modifiers);
            }
            // Not reached for indices from the table, since every one has a case above. A key
            // added to the enum without a case would end here and fail the direct read.
            return false;
        });
    }

    bool Settings(CaptureSettings& value)
    {
        return Map(forms_.settings, [&](int key) {
            switch (key) {
                case settingsWebCamera:
                    return WebCamera(value.webCamera);
                case settingsVideo:
                    return Video(value.video);
                case settingsSequence:
                    return Sequence(value.sequence);
                case settingsMode:
                    return Enum(forms_.captureMode, value.mode);
                case settingsEffects:
                    return Effects(value.effects);
                case settingsAudio:
                    return Audio(value.audio);
                case settingsArea:
                    return Area(value.area);
            }
            return false;
        });
    }

private:
    /// A map variant of keys of \a table, each entry read by \a readEntry
    /// given its key's index; \a seen gets a bit for every key read.
    template <int Count, class ReadEntry>
    bool Map(const KeyTable<Count>& table, ReadEntry readEntry, unsigned* seen = nullptr)
    {
        // A wild count cannot keep the loop going: Key refuses a key it has already met, so at
        // most Count entries succeed before the read fails.
        quint32 count = 0;
        if (!Header(typeMap) || !U32(count)) {
            return false;
        }
        // One bit per key index, fresh for each map, so nested maps do not disturb one another. A
        // preset with settings (0) and modifiers (2) but no name ends with 101 in binary.
        unsigned keys = 0;
        for (quint32 i = 0; i < count; ++i) {
            int key = -1;
            // The key's text stands before its value, so Key must have moved past it before
            // readEntry looks at the data.
            if (!Key(table, i, keys, key) || !readEntry(key)) {
                return false;
            }
        }
        if (seen) {
            *seen = keys;
        }
        return true;
    }

    bool Area(AreaSettings& value)
    {
        return Map(forms_.area, [&](int key) {
            switch (key) {
                case areaScaleFactor:
                    return Double(value.scaleFactor);
                case areaRect: {
                    // All four are read before the rectangle is built, because the right and
                    // bottom edges need left and top as well as the spans.
                    qint32 edges[4];
                    if (!IntList(edges, 4)) {
                        return false;
                    }
                    value.rect = QRect(
                        QPoint(edges[0], edges[1]),
                        QPoint(WrappingEdge(edges[0], edges[2]), WrappingEdge(edges[1], edges[3])));
                    return true;
                }
            }
            return false;
        });
    }

    bool Video(VideoSettings& value)
    {
        unsigned seen = 0;
        const bool read = Map(
            forms_.video,
            [&](int key) {
                switch (key) {
                    case videoCaptureMethod:
                        return Enum(forms_.videoCaptureMethod, value.videoCaptureMethod);
                    case videoFrameSizeId:
                        return Enum(forms_.frameSizeId, value.frameSizeId);
                    case videoFrameRate:
                        return Double(value.frameRate);
                    case videoCodecId:
                        return Enum(forms_.videoCodecId, value.codecId);
                }
                return false;
            },
            &seen);
        // A map with entries but no codec reads as MJPEG, an empty one as
        // the record's default, as the variant map reader has it.
        if (read && seen != 0 && (seen & (1u << videoCodecId)) == 0) {
            // Can only be decided after the whole map, as keys may come in any order. With just a
            // frame rate, seen is 4 and the codec's bit is 8, so the codec becomes MJPEG.
            value.codecId = VideoCodecId::MJPEG;
        }
        return read;
    }

    bool Audio(AudioSettings& value)
    {
        return Map(forms_.audio, [&](int key) {
            switch (key) {
                case audioSystemAudioEnabled:
                    return Bool(value.systemAudioEnabled);
                case audioQuality:
                    return Enum(forms_.audioQuality, value.quality);
                case audioDeviceUids:
                    return StdStringList(value.deviceUids);
            }
            return false;
        });
    }

    bool Effects(EffectsSettings& value)
    {
        return Map(forms_.effects, [&](int key) {
            switch (key) {
                case effectsVolumeClickSound: {
                    // Read at full width after the float header and then narrowed, the reverse of
                    // Writer::Effects. A variant marked as double is refused here, not converted.
                    double volume = 0;
                    if (!Header(typeFloat) || !DoubleBits(volume)) {
                        return false;
                    }
                    value.volumeClickSound = static_cast<float>(volume);
                    return true;
                }
                case effectsUseClickSounds:
                    return Bool(value.useClickSounds);
                case effectsTypeRecordKeystrokes:
                    return Enum(forms_.typeRecordKeystrokes, value.typeRecordKeystrokes);
                case effectsTranslationRecordKeystrokes:
                    return Bool(value.translationRecordKeystrokes);
                case effectsShowCursor:
                    return Bool(value.showCursor);
                case effectsHighlightCursorSize:
                    return Int(value.highlightCursorSize);
                case effectsHighlightCursorColor:
                    return Color(value.highlightCursorColor);
                case effectsHighlightCursor:
                    return Bool(value.highlightCursor);
                case effectsHighlightClicksColorRight:
                    return Color(value.highlightClicksColorRight);
                case effectsHighlightClicksColorLeft:
                    return Color(value.highlightClicksColorLeft);
                case effectsHighlightClicks:
                    return Bool(value.highlightClicks);
                case effectsCustomClickDownSound:
                    return String(value.customClickDownSound);
            }
            return false;
        });
    }

    bool WebCamera(WebCameraSettings& value)
    {
        return Map(forms_.webCamera, [&](int key) {
            switch (key) {
                case webCameraFps:
                    return Double(value.fps);
                case webCameraEnabled:
                    return Bool(value.enabled);
                case webCameraDeviceUid:
                    return StdStringForm(value.deviceUid);
                case webCameraCaptureResolution: {
                    qint32 size[2];
                    if (!IntList(size, 2)) {
                        return false;
                    }
                    value.captureResolution = QSize(size[0], size[1]);
                    return true;
                }
                case webCameraCameraPosition:
                    return Enum(forms_.pipWebCamPos, value.cameraPosition);
                case webCameraPiPProcentSize:
                    return Int(value.PiPProcentSize);
            }
            return false;
        });
    }

    bool Sequence(SequenceSettings& value)
    {
        return Map(forms_.sequence, [&](int key) {
            switch (key) {
                case sequenceSeconds: {
                    quint64 seconds = 0;
                    // The header is compared as a whole, type name included, and only then are the
                    // eight bytes of the count taken.
                    if (!Bytes(forms_.seconds) || !U64(seconds)) {
                        return false;
                    }
                    value.seconds = Time::Seconds(static_cast<qint64>(seconds));
                    return true;
                }
                case sequenceQuantity:
                    return Int(value.quantity);
            }
            return false;
        });
    }

    // Compares sizes instead of forming at_ + size, which could point beyond the data. The signed
    // 64-bit parameter holds every 32-bit length, so a stored fffffffe stays a large positive
    // number and fails.
    bool Left(qint64 size) const { return end_ - at_ >= size; }

    // On failure neither the position nor the value changes. The same holds for U64.
    bool U32(quint32& value)
    {
        if (!Left(4)) {
            return false;
        }
        value = qFromBigEndian<quint32>(at_);
        at_ += 4;
        return true;
    }

    bool U64(quint64& value)
    {
        if (!Left(8)) {
            return false;
        }
        value = qFromBigEndian<quint64>(at_);
        at_ += 8;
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
        // All five bytes are checked before any is consumed. Types must match exactly: an int
        // where a double is expected fails, as does a variant whose null flag is set.
        if (!Left(5) || qFromBigEndian<quint32>(at_) != type || at_[4] != 0) {
            return false;
        }
        at_ += 5;
        return true;
    }

    /// The key of \a table at entry \a entry of its map, not seen before in
    /// that map; its index in \a key. The writer's order is tried first.
    template <int Count>
    bool Key(const KeyTable<Count>& table, quint32 entry, unsigned& seen, int& key)
    {
        quint32 length = 0;
        if (!U32(length) || !Left(length)) {
            return false;
        }
        // Skips the length word of the stored form, as the data's own length has been read
        // already. Lengths are compared first, so memcmp stays within the form; Left has vouched
        // for the data.
        const auto matches = [&](int i) {
            const QByteArray& form = table.forms[i];
            return static_cast<quint32>(form.size() - 4) == length &&
                   std::memcmp(at_, form.constData() + 4, length) == 0;
        };
        int found = -1;
        // For records from this writer the first guess is right each time, at one comparison per
        // key.
        if (entry < static_cast<quint32>(Count) && matches(static_cast<int>(entry))) {
            found = static_cast<int>(entry);
        } else {
            // Needed once a key is missing or out of order. In a preset without a name, entry 1 is
            // tried as "name", does not match, and is found here as "modifiers", index 2.
            for (int i = 0; i < Count && found < 0; ++i) {
                if (matches(i)) {
                    found = i;
                }
            }
        }
        if (found < 0 || (seen & (1u << found)) != 0) {
            return false;  // another key, or a key stored twice
        }
        // The mask is an unsigned, so a table may not have more keys than it has bits. The largest
        // now has twelve.
        seen |= 1u << found;
        at_ += length;
        key = found;
        return true;
    }

    bool Bool(bool& value)
    {
        if (!Header(typeBool) || !Left(1)) {
            return false;
        }
        // Any byte other than zero counts as true, though the writer stores only 0 and 1.
        value = *at_++ != 0;
        return true;
    }

    bool Int(int& value)
    {
        quint32 word = 0;
        if (!Header(typeInt) || !U32(word)) {
            return false;
        }
        value = static_cast<qint32>(word);
        return true;
    }

    bool DoubleBits(double& value)
    {
        quint64 bits = 0;
        if (!U64(bits)) {
            return false;
        }
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }

    bool Double(double& value) { return Header(typeDouble) && DoubleBits(value); }

    /// A list of exactly \a count int variants.
    bool IntList(qint32* values, quint32 count)
    {
        quint32 stored = 0;
        // The count must match exactly, because the caller's array has room for just that many
        // values.
        if (!Header(typeList) || !U32(stored) || stored != count) {
            return false;
        }
        for (quint32 i = 0; i < count; ++i) {
            if (!Int(values[i])) {
                return false;
            }
        }
        return true;
    }

    bool String(QString& value)
    {
        quint32 length = 0;
        if (!Header(typeString) || !U32(length)) {
            return false;
        }
        // Has to come before the test for an even length: ffffffff is odd and would be refused
        // there.
        if (length == nullLength) {
            value = QString();
            return true;
        }
        if (length % 2 != 0 || !Left(length)) {
            return false;
        }
        if (length == 0) {
            // Empty but not null, so that writing the value again gives length 0 and not the null
            // length.
            value = QString(QLatin1String(""));
            return true;
        }
        // Fits an int: Left has shown that this many bytes are there, and the size of the data
        // came in as an int.
        const int size = static_cast<int>(length / 2);
        // Left uninitialized because the next line fills every unit.
        value = QString(size, Qt::Uninitialized);
        qFromBigEndian<ushort>(at_, size, value.data());
        at_ += length;
        return true;
    }

    /// A view of bytes in the data.
    struct View
    {
        // Points into the reader's data and is not zero-terminated, so it must be used together
        // with size and not kept after the data is gone.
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
            // Resets the view, so that nothing is left from an earlier name.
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

    template <class E>
    bool Enum(const QByteArray& header, E& value)
    {
        View name;
        if (!Bytes(header) || !Name(name)) {
            return false;
        }
        // A name is never a reason to give up here: UnknownStreamName goes to NameToEnum with it,
        // and whatever comes back is taken.
        value = NameToEnum(name.data, name.size, UnknownStreamName<E>());
        return true;
    }

    bool StdStringForm(std::string& value)
    {
        View bytes;
        if (!Bytes(forms_.stdString) || !Name(bytes)) {
            return false;
        }
        value.assign(bytes.data, static_cast<std::size_t>(bytes.size));
        return true;
    }

    bool StdStringList(QVector<std::string>& values)
    {
        quint32 count = 0;
        if (!Header(typeList) || !U32(count)) {
            return false;
        }
        // Each element takes bytes, so a count larger than the data ends in
        // a failed read, not in a large reservation.
        QVector<std::string> read;
        // Reserves no more than the bytes left could hold: a count of 1000000000 with 400 bytes to
        // go reserves 400 / 4 = 100 strings.
        read.reserve(static_cast<int>(qMin<qint64>(count, (end_ - at_) / minStdStringSize)));
        for (quint32 i = 0; i < count; ++i) {
            std::string uid;
            if (!StdStringForm(uid)) {
                return false;
            }
            read.append(std::move(uid));
        }
        // Handed over only when every element has been read, so a list that breaks off leaves
        // values alone.
        values = std::move(read);
        return true;
    }

    /// The flag names, read as the flags' stream reader reads them: it stops
    /// after a name that ends the data, whatever the count says.
    bool Modifiers(CapturePreset::Modifiers& value)
    {
        quint32 count = 0;
        if (!Bytes(forms_.modifiers) || !U32(count)) {
            return false;
        }
        // Starts without flags, so a count of 0 gives an empty set.
        CapturePreset::Modifiers modifiers;
        for (quint32 i = 0; i < count; ++i) {
            View name;
            if (!Name(name)) {
                return false;
            }
            // Flags are combined with or, so the order of the names does not matter and a repeated
            // one changes nothing.
            modifiers |= NameToEnum(name.data, name.size, CapturePreset::NONE);
            // Tested after a name, not before: with a count of 3 and data ending after the second
            // name, the two flags are accepted. If the data ends right after a count above 0, Name
            // fails instead.
            if (at_ == end_) {
                break;
            }
        }
        value = modifiers;
        return true;
    }

    /// A colour the readers take as it is: a usable one, in RGB with a zero
    /// pad or the invalid colour decoded here, any other model by Qt.
    bool Color(QColor& value)
    {
        if (!Header(typeColor) || !Left(storedColorSize)) {
            return false;
        }
        // A view without a copy. The position stays put until the end of the method, so this view
        // and component look at the same bytes.
        const QByteArray form =
            QByteArray::fromRawData(reinterpret_cast<const char*>(at_), storedColorSize);
        // Checked on the raw bytes, before any of them becomes a QColor. A refusal fails the whole
        // direct read.
        if (!IsUsableColorBytes(form, QDataStream::BigEndian)) {
            return false;
        }
        // Slots are two bytes wide and follow the model byte: 0 is alpha, 1 to 3 are red, green
        // and blue, and 4 is the pad, at offset 1 + 2 * 4 = 9.
        const auto component = [this](int slot) {
            return qFromBigEndian<quint16>(at_ + 1 + 2 * slot);
        };
        const auto model = static_cast<qint8>(at_[0]);
        if (model == QColor::Rgb && component(4) == 0) {
            // fromRgba64 takes alpha last, while the stored form has it first.
            value = QColor::fromRgba64(component(1), component(2), component(3), component(0));
        } else if (model == QColor::Invalid && component(0) == 0xffff && component(1) == 0 &&
                   component(2) == 0 && component(3) == 0 && component(4) == 0) {
            value = QColor();
        } else {
            QDataStream stream(form);
            stream.setVersion(StoredStreamVersion);
            stream >> value;
        }
        // Moves on by the fixed size for all three branches, whichever of them decoded the colour.
        at_ += storedColorSize;
        return true;
    }

    // A std::string variant takes at least its header and a length.
    static constexpr int minStdStringSize = 4;

    // The constructor sets at_ and end_ from begin_, and members are initialized in the order
    // declared, so begin_ must stay first.
    const uchar* const begin_;
    const uchar* at_;
    const uchar* const end_;
    const Forms& forms_;
};

// Shared by both record types; the member pointer picks the Reader method to start with. Returns
// the number of bytes read, or -1.
template <class Record>
int ReadDirect(const char* data, int size, Record& value, bool (Reader::*read)(Record&))
{
    if (size < 0) {
        return -1;
    }
    Reader reader(data, size);
    // A fresh record, not the caller's: a read that fails midway leaves value untouched, and
    // missing keys get the defaults of Record, not whatever value held before.
    Record record;
    if (!(reader.*read)(record)) {
        return -1;
    }
    value = std::move(record);
    return reader.Used();
}

}  // namespace

// For callers to ask before using the direct form on a stream; the functions below do not check
// it. Each condition guards something fixed in this code: the Qt 5 type ids, the big-endian words,
// and floats stored in eight bytes.
bool TakesDirectForm(const QDataStream& stream)
{
    return stream.version() >= QDataStream::Qt_5_0 &&
           stream.version() <= QDataStream::Qt_DefaultCompiledVersion &&
           stream.byteOrder() == QDataStream::BigEndian &&
           stream.floatingPointPrecision() == QDataStream::DoublePrecision;
}

void AppendStreamForm(QByteArray& out, const CapturePreset& value)
{
    // The new bytes go after those already in out.
    Writer<QByteArray>(out).Preset(value);
}

void AppendStreamForm(QByteArray& out, const CaptureSettings& value)
{
    Writer<QByteArray>(out).Settings(value);
}

void AppendStreamForm(std::vector<unsigned char>& out, const CapturePreset& value)
{
    // The writer is a temporary, so its sink trims the vector at the end of this statement and the
    // caller sees the exact size.
    Writer<std::vector<unsigned char>>(out).Preset(value);
}

// Returns the bytes used, which may be fewer than size, or -1 with value unchanged. After -1 the
// caller has to start again from the same data with the generic reader.
int ReadStreamFormDirect(const char* data, int size, CapturePreset& value)
{
    return ReadDirect(data, size, value, &Reader::Preset);
}

int ReadStreamFormDirect(const char* data, int size, CaptureSettings& value)
{
    return ReadDirect(data, size, value, &Reader::Settings);
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
