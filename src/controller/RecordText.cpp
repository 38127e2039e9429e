// Text forms of the records' fields, and the reasons a record is not usable.

#include "controller/RecordText_p.h"
#include "controller/SettingText.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace Tavrel {
namespace Lumora {

namespace {

using namespace Internal;

// An empty text becomes a pair of quote characters, so a field that is empty still shows something
// after its key. Any other text passes through unquoted.
QString TextOrQuotes(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("\"\"") : text;
}

QString FieldText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString FieldText(int value)
{
    return QString::number(value);
}
QString FieldText(double value)
{
    return DoubleToText(value);
}
QString FieldText(float value)
{
    return FloatToText(value);
}
QString FieldText(const QColor& value)
{
    return ColorToText(value);
}
QString FieldText(const QRect& value)
{
    return RectToText(value);
}
QString FieldText(const QSize& value)
{
    return SizeToText(value);
}
QString FieldText(const QString& value)
{
    return TextOrQuotes(value);
}
QString FieldText(const std::string& value)
{
    return TextOrQuotes(QString::fromStdString(value));
}
// The count is followed by its unit, so 90 seconds reads "90 s".
QString FieldText(Time::Seconds value)
{
    return QString::number(value.count()) + QStringLiteral(" s");
}
// The constraint keeps this template to enumerations. For an unscoped one it is an exact match and
// so wins over the int overload, which would need a promotion and would print a number instead of
// the name.
template <class Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
QString FieldText(Enum value)
{
    return EnumeratorText(value);
}
// Each element goes through the overload for its own type, so an empty text inside a list shows as
// quotes, while a list without elements shows as "(none)".
template <class T>
QString FieldText(const QVector<T>& values)
{
    QStringList texts;
    for (const T& value : values) {
        texts << FieldText(value);
    }
    return texts.isEmpty() ? QStringLiteral("(none)") : texts.join(QStringLiteral(", "));
}

/// Appends ("prefix.key", text) for every field of \a record, in key order.
template <class Record>
void AppendFieldTexts(const Record& record, const QString& prefix,
                      QVector<QPair<QString, QString>>& texts)
{
    ForEachFieldAscending<Record>([&](const auto& field) {
        const QString path = prefix + KeyText(field.key);
        using T = typename std::decay_t<decltype(field)>::Type;
        // The branch must be chosen at compile time, because FieldText has no overload for a
        // record. A nested record adds no entry of its own: its key joins the prefix and its
        // fields follow at its place in the key order.
        if constexpr (isRecord<T>) {
            AppendFieldTexts(field.Of(record), path + QLatin1Char('.'), texts);
        } else {
            texts << qMakePair(path, FieldText(field.Of(record)));
        }
    });
}

}  // namespace

QVector<QPair<QString, QString>> CaptureSettingsFieldTexts(const CaptureSettings& settings)
{
    // Part by part in the order of their flags, each part's fields in key
    // order.
    QVector<QPair<CaptureSettings::Field, QVector<QPair<QString, QString>>>> parts;
    // The fields are visited in the order of the field table, which need not be the order of the
    // flags, so each part's texts are gathered separately and put in order afterwards.
    ForEachField<CaptureSettings>([&](const auto& field) {
        QVector<QPair<QString, QString>> texts;
        using T = typename std::decay_t<decltype(field)>::Type;
        if constexpr (isRecord<T>) {
            AppendFieldTexts(field.Of(settings), KeyText(field.key) + QLatin1Char('.'), texts);
        } else {
            texts << qMakePair(KeyText(field.key), FieldText(field.Of(settings)));
        }
        parts << qMakePair(field.part, texts);
    });
    // Only the flags are compared. std::sort is not stable, so the order is fully determined only
    // as long as no two fields share a flag.
    std::sort(parts.begin(), parts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QVector<QPair<QString, QString>> texts;
    for (const auto& part : parts) {
        texts << part.second;
    }
    return texts;
}

namespace Internal {

QStringList ModifierNames(CapturePreset::Modifiers modifiers)
{
    QStringList names;
    for (const QByteArray& name : ModifiersToNames(modifiers)) {
        names << QString::fromLatin1(name);
    }
    return names;
}

// Builds the name from the field's key instead of keeping a second list of names: "webCamera" gets
// an underscore before its capital C and becomes "WEB_CAMERA".
QString PartName(CaptureSettings::Field part)
{
    QString name;
    ForEachField<CaptureSettings>([&](const auto& field) {
        if (field.part != part) {
            return;
        }
        for (const char c : field.key) {
            // The check for an empty name keeps a key that starts with a capital from getting a
            // leading underscore.
            if (c >= 'A' && c <= 'Z' && !name.isEmpty()) {
                name += QLatin1Char('_');
            }
            name += QChar(QLatin1Char(c)).toUpper();
        }
    });
    // A value that matches no single field's flag, such as a combination of flags, comes out as
    // its number.
    return name.isEmpty() ? QString::number(int(part)) : name;
}

// FindInvalidFields alone decides which parts fail; the conditions here only find the wording.
// When the two disagree, a failing part is still listed, but with no reasons.
QVector<InvalidPart> InvalidParts(const CaptureSettings& settings, CaptureSettings::Fields parts)
{
    const CaptureSettings::Fields invalid = settings.FindInvalidFields(parts);
    QVector<InvalidPart> result;
    // Drops the reasons of a part that did not fail, so callers may build them unconditionally.
    // The result keeps the order of these calls, so a new part has to be added at the place of its
    // flag.
    const auto add = [&](CaptureSettings::Field part, const QStringList& reasons) {
        if (invalid.testFlag(part)) {
            result << InvalidPart{PartName(part), reasons};
        }
    };

    add(CaptureSettings::MODE, {QStringLiteral("%1 is INVALID; accepted: MOVIE, IMAGE")
                                    .arg(FieldPath(&CaptureSettings::mode))});
    add(CaptureSettings::AREA,
        {QStringLiteral("%1 is the null rectangle: no capture area is chosen")
             .arg(FieldPath(&AreaSettings::rect))});

    const VideoSettings& v = settings.video;
    QStringList video;
    if (v.codecId == VideoCodecId::INVALID) {
        video << QStringLiteral("%1 is INVALID; accepted: H264, MJPEG")
                     .arg(FieldPath(&VideoSettings::codecId));
    }
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // reported too.
    if (!(v.frameRate > 0.0)) {
        video << QStringLiteral("%1 is %2; it must be above 0")
                     .arg(FieldPath(&VideoSettings::frameRate), DoubleToText(v.frameRate));
    }
    add(CaptureSettings::VIDEO, video);

    const EffectsSettings& e = settings.effects;
    QStringList effects;
    // The number needs its own arg call, since the form of arg that takes several values at once
    // accepts only texts.
    if (e.highlightCursorSize < 1) {
        effects << QStringLiteral("%1 is %2; it must be at least 1")
                       .arg(FieldPath(&EffectsSettings::highlightCursorSize))
                       .arg(e.highlightCursorSize);
    }
    if (e.useClickSounds && e.customClickDownSound.isEmpty()) {
        effects << QStringLiteral("%1 is empty while %2 is on")
                       .arg(FieldPath(&EffectsSettings::customClickDownSound),
                            FieldPath(&EffectsSettings::useClickSounds));
    }
    // Zero passes here, unlike the frame rates, while NaN is still caught by the negation.
    if (!(e.volumeClickSound >= 0.0f)) {
        effects << QStringLiteral("%1 is %2; it must be at least 0")
                       .arg(FieldPath(&EffectsSettings::volumeClickSound),
                            FloatToText(e.volumeClickSound));
    }
    add(CaptureSettings::EFFECTS, effects);

    const WebCameraSettings& w = settings.webCamera;
    QStringList webCamera;
    if (w.deviceUid.empty()) {
        webCamera << QStringLiteral("%1 is empty while the web camera is on")
                         .arg(FieldPath(&WebCameraSettings::deviceUid));
    }
    // A width and height of 0 pass, but a default-constructed QSize is -1 by -1 and gives a
    // reason.
    if (w.captureResolution.width() < 0 || w.captureResolution.height() < 0) {
        webCamera << QStringLiteral("%1 is %2; it must be at least 0x0")
                         .arg(FieldPath(&WebCameraSettings::captureResolution),
                              SizeToText(w.captureResolution));
    }
    if (!(w.fps > 0.0)) {
        webCamera << QStringLiteral("%1 is %2; it must be above 0")
                         .arg(FieldPath(&WebCameraSettings::fps), DoubleToText(w.fps));
    }
    if (w.PiPProcentSize <= 0) {
        webCamera << QStringLiteral("%1 is %2; it must be above 0")
                         .arg(FieldPath(&WebCameraSettings::PiPProcentSize))
                         .arg(w.PiPProcentSize);
    }
    add(CaptureSettings::WEB_CAMERA, webCamera);

    add(CaptureSettings::SEQUENCE,
        {QStringLiteral("%1 is %2 and %3 is %4; one of them must be positive or 0 seconds")
             .arg(FieldPath(&SequenceSettings::quantity))
             .arg(settings.sequence.quantity)
             .arg(FieldPath(&SequenceSettings::seconds))
             .arg(settings.sequence.seconds.count())});
    return result;
}

// Works in stages and reports only the first stage that finds something, so correcting one problem
// can bring up another.
QStringList PresetProblems(const CapturePreset& preset)
{
    if (preset.IsValid()) {
        return {};
    }
    const QString modifiers = FieldKey(&CapturePreset::modifiers);
    const QString settings = FieldKey(&CapturePreset::settings) + QLatin1Char('.');
    QStringList problems;
    if (preset.modifiers.testFlag(CapturePreset::INVALID)) {
        problems << modifiers + QStringLiteral(" hold INVALID");
    }
    if (preset.settings.mode == CaptureMode::INVALID) {
        problems << settings + FieldPath(&CaptureSettings::mode) + QStringLiteral(" is INVALID");
    }
    if (!preset.AreModifiersValid()) {
        problems << modifiers + QStringLiteral(
                                    " hold more than one of SELECT_REGION, SCROLL_REGION, "
                                    "SELECT_FULLSCREEN");
    }
    // The choice of parts below relies on a usable mode: anything but MOVIE is treated as an image
    // there, INVALID included.
    if (!problems.isEmpty()) {
        return problems;
    }
    // As CapturePreset::IsValid decides: the parts the mode needs first, then
    // the area unless an area modifier excuses it, then the effects unless
    // REPLACE_EFFECTS does.
    const CaptureSettings::Fields all(0x7f);
    const CaptureSettings::Fields invalid = preset.settings.FindInvalidFields(all);
    const CaptureSettings::Fields required =
        preset.settings.mode == CaptureMode::MOVIE
            ? CaptureSettings::Fields(CaptureSettings::MODE) | CaptureSettings::VIDEO |
                  CaptureSettings::AUDIO | CaptureSettings::WEB_CAMERA
            : CaptureSettings::Fields(CaptureSettings::MODE) | CaptureSettings::SEQUENCE;
    const auto areaModifiers = CapturePreset::SELECT_REGION | CapturePreset::SCROLL_REGION |
                               CapturePreset::SELECT_FULLSCREEN;
    // Failures the mode does not need are left out here: a bad sequence does not count against a
    // MOVIE preset, nor bad video settings against an image.
    CaptureSettings::Fields failing = invalid & required;
    if (!failing) {
        if (invalid.testFlag(CaptureSettings::AREA)) {
            if (!(preset.modifiers & areaModifiers)) {
                failing = CaptureSettings::AREA;
            }
        } else if (invalid.testFlag(CaptureSettings::EFFECTS) &&
                   !preset.modifiers.testFlag(CapturePreset::REPLACE_EFFECTS)) {
            failing = CaptureSettings::EFFECTS;
        }
    }
    for (const InvalidPart& part : InvalidParts(preset.settings, failing)) {
        for (const QString& reason : part.reasons) {
            // The reasons name fields from the capture settings down, so the prefix completes the
            // path: "video.frameRate" becomes "settings.video.frameRate".
            problems << settings + reason;
        }
    }
    // Keeps the result from being empty for a preset that IsValid rejects, since callers read an
    // empty list as usable. A MOVIE preset where only the audio part fails ends here, because
    // InvalidParts has no wording for that part.
    if (problems.isEmpty()) {
        problems << QStringLiteral("the preset is not usable");
    }
    return problems;
}

}  // namespace Internal

}  // namespace Lumora
}  // namespace Tavrel
