// Registration of the library's value types with Qt's meta-type system:
// stored names, stream operations and text converters.

#include "io/CaptureSettingsIO.h"

#include "core/NumberText_p.h"
#include "io/CaptureSettingsNames_p.h"
#include "model/RecordFields_p.h"
#include "model/StoredTypeNames_p.h"
#include "platform/QtUtils.h"

#include <QMetaType>
#include <QString>

// The one meta-type record of each type, held here for the library and every
// program that uses it (see core/StoredMetaType.h). This file sees every
// stream operator, declared beside each type.
LUMORA_DEFINE_STORED_METATYPE(std::string, StdString)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Time::Seconds, Seconds)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::AudIO::AudioQuality, AudioQuality)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::CaptureMode, CaptureMode)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::VideoCodecId, VideoCodecId)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::FrameSizeId, FrameSizeId)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::PIPWebCamPos, PIPWebCamPos)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::TypeRecordKeystrokes, TypeRecordKeystrokes)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::VideoCaptureMethod, VideoCaptureMethod)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::AreaSettings, AreaSettings)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::VideoSettings, VideoSettings)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::AudioSettings, AudioSettings)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::EffectsSettings, EffectsSettings)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::WebCameraSettings, WebCameraSettings)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::SequenceSettings, SequenceSettings)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::CaptureSettings, CaptureSettings)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::CapturePreset::Modifiers, CapturePresetModifiers)
LUMORA_DEFINE_STORED_METATYPE(Tavrel::Lumora::CapturePreset, CapturePreset)

namespace Tavrel {
namespace Lumora {

namespace {

using Internal::EnumToName;
using Internal::ModifiersToNames;
using Internal::NamesToModifiers;
using Internal::NameToEnum;

// Stream operations: plain functions that name the global operators
// explicitly, so that what gets registered is certainly our operator and
// never Qt's generic enum or QFlags template (which would write a number),
// whatever a template instantiated inside Qt's namespaces would find.
#define LUMORA_STREAM_OPERATIONS(Name, Type)                    \
    void Save##Name(QDataStream& stream, const void* value)     \
    {                                                           \
        ::operator<<(stream, *static_cast<const Type*>(value)); \
    }                                                           \
    void Load##Name(QDataStream& stream, void* value)           \
    {                                                           \
        ::operator>>(stream, *static_cast<Type*>(value));       \
    }

LUMORA_STREAM_OPERATIONS(StdString, std::string)
LUMORA_STREAM_OPERATIONS(Seconds, Time::Seconds)
LUMORA_STREAM_OPERATIONS(AudioQuality, AudIO::AudioQuality)
LUMORA_STREAM_OPERATIONS(CaptureMode, CaptureMode)
LUMORA_STREAM_OPERATIONS(VideoCodecId, VideoCodecId)
LUMORA_STREAM_OPERATIONS(FrameSizeId, FrameSizeId)
LUMORA_STREAM_OPERATIONS(PIPWebCamPos, PIPWebCamPos)
LUMORA_STREAM_OPERATIONS(TypeRecordKeystrokes, TypeRecordKeystrokes)
LUMORA_STREAM_OPERATIONS(VideoCaptureMethod, VideoCaptureMethod)
LUMORA_STREAM_OPERATIONS(Modifiers, CapturePreset::Modifiers)
#define LUMORA_RECORD_STREAM_OPERATIONS(Record) LUMORA_STREAM_OPERATIONS(Record, Record)
LUMORA_FOR_EACH_RECORD(LUMORA_RECORD_STREAM_OPERATIONS)
#undef LUMORA_RECORD_STREAM_OPERATIONS

#undef LUMORA_STREAM_OPERATIONS

// Text converters. Every one reports success, also for an empty or fallback
// result; names are matched exactly (no case folding, no trimming).

QString StdStringToText(const std::string& value)
{
    return Util::Utf8ToQString(value);
}

std::string TextToStdString(const QString& text)
{
    return Util::QStringToUtf8(text);
}

QString SecondsToText(const Time::Seconds& value)
{
    return QString::number(static_cast<qlonglong>(value.count()), 10);
}

// Only unsigned 32-bit numbers are accepted, so a negative text reads as 0:
// kept for compatibility with the text forms in use.
Time::Seconds TextToSeconds(const QString& text)
{
    bool ok = false;
    const uint count = Tavrel::Internal::Qt5NumberText(text).toUInt(&ok, 10);
    return Time::Seconds(ok ? count : 0);
}

template <typename Enum>
QString EnumToText(Enum value)
{
    // A value without a name gives the null string.
    return QString::fromLatin1(EnumToName(value));
}

template <typename Enum>
Enum TextToEnum(const QString& text)
{
    // The fallback is 0 for every enumeration here, VideoCodecId included
    // (unlike its stream reader, which falls back to MJPEG).
    return NameToEnum(text.toLatin1(), Enum(0));
}

QString ModifiersToText(CapturePreset::Modifiers value)
{
    const QList<QByteArray> names = ModifiersToNames(value);
    return names.isEmpty() ? QString() : QString::fromLatin1(names.join('|'));
}

CapturePreset::Modifiers TextToModifiers(const QString& text)
{
    return NamesToModifiers(text.toLatin1().split('|'));
}

// Qt has no text form for a map, so this gives the null string; it goes
// through the map all the same so that a later Qt's text form would apply.
template <typename Record>
QString RecordToText(const Record& value)
{
    return QVariant(ToQVariantMap(value)).toString();
}

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
using SaveOperation = QMetaType::SaveOperator;
using LoadOperation = QMetaType::LoadOperator;
#else
using SaveOperation = void (*)(QDataStream&, const void*);
using LoadOperation = void (*)(QDataStream&, void*);
#endif

template <typename T>
void RegisterType(SaveOperation save, LoadOperation load)
{
    // The stored name; on Qt 5 it equals the one the type's declaration
    // records, so this adds no second name.
    const char* name = Internal::StoredTypeName<T>::name;
    qRegisterMetaType<T>(name);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QMetaType::registerStreamOperators(name, save, load);
#else
    Q_UNUSED(save)
    Q_UNUSED(load)
#endif
}

template <typename Enum>
void RegisterEnum(SaveOperation save, LoadOperation load)
{
    RegisterType<Enum>(save, load);
    QMetaType::registerConverter<Enum, QString>(&EnumToText<Enum>);
    QMetaType::registerConverter<QString, Enum>(&TextToEnum<Enum>);
}

template <typename Record>
void RegisterRecord(SaveOperation save, LoadOperation load)
{
    RegisterType<Record>(save, load);
    QMetaType::registerConverter<Record, QString>(&RecordToText<Record>);
}

void RegisterAll()
{
    // The names are written into streams: stored data, never rename one.
    // Qt keeps each converter in a function-local object of its template,
    // which unregisters the conversion when the library is unloaded.
    RegisterType<std::string>(SaveStdString, LoadStdString);
    QMetaType::registerConverter<std::string, QString>(&StdStringToText);
    QMetaType::registerConverter<QString, std::string>(&TextToStdString);

    RegisterType<Time::Seconds>(SaveSeconds, LoadSeconds);
    QMetaType::registerConverter<Time::Seconds, QString>(&SecondsToText);
    QMetaType::registerConverter<QString, Time::Seconds>(&TextToSeconds);

    RegisterEnum<AudIO::AudioQuality>(SaveAudioQuality, LoadAudioQuality);
    RegisterEnum<CaptureMode>(SaveCaptureMode, LoadCaptureMode);
    RegisterEnum<VideoCodecId>(SaveVideoCodecId, LoadVideoCodecId);
    RegisterEnum<FrameSizeId>(SaveFrameSizeId, LoadFrameSizeId);
    RegisterEnum<PIPWebCamPos>(SavePIPWebCamPos, LoadPIPWebCamPos);
    RegisterEnum<TypeRecordKeystrokes>(SaveTypeRecordKeystrokes, LoadTypeRecordKeystrokes);
    RegisterEnum<VideoCaptureMethod>(SaveVideoCaptureMethod, LoadVideoCaptureMethod);

    // The records in this order, the modifier set just before the preset
    // that holds it: a registration order the tests fix.
#define LUMORA_REGISTER_RECORD(Record) RegisterRecord<Record>(Save##Record, Load##Record);
    LUMORA_REGISTER_RECORD(AreaSettings)
    LUMORA_REGISTER_RECORD(VideoSettings)
    LUMORA_REGISTER_RECORD(AudioSettings)
    LUMORA_REGISTER_RECORD(EffectsSettings)
    LUMORA_REGISTER_RECORD(WebCameraSettings)
    LUMORA_REGISTER_RECORD(SequenceSettings)
    LUMORA_REGISTER_RECORD(CaptureSettings)
    RegisterType<CapturePreset::Modifiers>(SaveModifiers, LoadModifiers);
    QMetaType::registerConverter<CapturePreset::Modifiers, QString>(&ModifiersToText);
    QMetaType::registerConverter<QString, CapturePreset::Modifiers>(&TextToModifiers);
    LUMORA_REGISTER_RECORD(CapturePreset)
#undef LUMORA_REGISTER_RECORD
}

}  // namespace

void RegisterCaptureSettingsMetaTypes()
{
    // The record stream operators call this on every use, possibly from
    // several threads: a function-local static runs the registration exactly
    // once and makes concurrent first callers wait until it has finished, so
    // nobody streams a half-registered type.
    static const bool registered = (RegisterAll(), true);
    Q_UNUSED(registered)
}

}  // namespace Lumora
}  // namespace Tavrel
