/*
 * Looks up declared capture settings by the text a user types, ties fields of the capture settings
 * record to the keys that back them, and describes a declaration as JSON. The names, types and
 * accepted values come from CaptureSettingsCatalog, so the lookups here hold no list of their own.
 * The field table is the one hand-kept mapping: FieldKey searches it, and DeclaredRuleProblems
 * runs each row's value through the matching declaration. That check resolves the table's keys
 * through DeclaredSetting on first use, so a row naming an undeclared key makes it throw.
 */
#include "SettingKeys.h"

#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include "controller/CaptureSettingsController.h"
#include "controller/RecordText_p.h"
#include "controller/SettingText.h"
#include "platform/QSettingsManager.h"

#include <QColor>
#include <QHash>
#include <QJsonArray>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cmath>

namespace LumoraSettings {

using Tavrel::Lumora::CaptureSettingsCatalog;
using Tavrel::Lumora::SettingDeclaration;
using Type = SettingDeclaration::Type;

// Checks that the key is declared before asking the catalog for it, so a mistyped name ends in an
// OperationError with suggestions drawn from DeclaredKeys(). The returned declaration is the
// caller's own value.
SettingDeclaration DeclaredSetting(const QString& key)
{
    if (!CaptureSettingsCatalog::IsDeclared(key.toStdString())) {
        // No such key: a missing thing, as an unknown preset position is.
        throw OperationError(
            QStringLiteral("unknown key %1%2")
                .arg(Quoted(key),
                     DidYouMeanOrAccepted(
                         key, DeclaredKeys(),
                         QStringLiteral("the keys \"lumora-settings list-keys\" lists"))));
    }
    return CaptureSettingsCatalog::Declaration(key.toStdString());
}

// Keeps the catalog's order. DeclaredSetting also uses this list as the candidates for its
// suggestions.
QStringList DeclaredKeys()
{
    QStringList keys;
    for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
        keys << QString::fromStdString(declaration.Key());
    }
    return keys;
}

// Compares the whole name exactly, including case, with each store name until one matches.
bool IsStoreName(const QString& name)
{
    for (const std::string& store : CaptureSettingsCatalog::StoreNames()) {
        if (name.toStdString() == store) {
            return true;
        }
    }
    return false;
}

QString StoreNamesText()
{
    QStringList names;
    for (const std::string& store : CaptureSettingsCatalog::StoreNames()) {
        names << QString::fromStdString(store);
    }
    return names.join(QStringLiteral(", "));
}

// An unknown name is not an error here: nothing matches and the result is empty. A caller that
// must tell a wrong name from a store without settings has to ask IsStoreName first.
std::vector<SettingDeclaration> StoreDeclarations(const QString& name)
{
    std::vector<SettingDeclaration> declarations;
    // The loop variable is a non-const reference so that matching elements can be moved out
    // instead of copied. This relies on Declarations() handing back a list of its own for each
    // call; moving out of a shared list would leave hollow entries for later callers.
    for (SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
        if (name.isEmpty() || declaration.Store() == name.toStdString()) {
            declarations.push_back(std::move(declaration));
        }
    }
    return declarations;
}

// Joins two sources: the catalog works through the context's controller, while the question
// whether a key has an entry goes straight to the settings file.
std::unique_ptr<CaptureSettingsCatalog> OpenCatalog(Context& context)
{
    auto catalog = std::make_unique<CaptureSettingsCatalog>(context.Controller());
    Tavrel::App::QSettingsManager* file = &context.File();
    // The lambda keeps a bare pointer to the settings file object and does not own it, so the
    // catalog must not be queried after that object is gone.
    catalog->SetEntryQuery([file](const std::string& key) { return file->Contains(key); });
    return catalog;
}

namespace {

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::FieldPath;

QStringList Utf8List(const QVector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

// Turns the record's fraction into the whole percent the key holds, or hands back a double when no
// int can express it. The differing QVariant type is what lets the declaration refuse such a
// value.
QVariant VolumePercent(float volume)
{
    const double percent = double(volume) * 100.0;
    // Has to come before the rounding: NaN, infinity or a number beyond int's range has no
    // meaningful int conversion. A volume of 30000000 gives 3000000000 percent, for example, and
    // leaves here as a double.
    if (!std::isfinite(percent) || std::abs(percent) >= 2147483647.0) {
        return double(volume);
    }
    // Rounds rather than truncates because float fractions are inexact: 0.29f times 100 is about
    // 28.9999992, which a plain cast would turn into 28 instead of 29.
    return int(std::lround(percent));
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references to it and
// its rows stay valid. Each reader is a lambda without captures, which is what lets it convert to
// the plain function pointer in FieldSetting. Enum fields are cast to int so that the QVariant
// holds a number rather than an enum type. A new row needs a key that some store declares.
const std::vector<FieldSetting>& FieldSettings()
{
    // The fields CaptureSettingsController::CreateCaptureSettings reads from
    // the stores, each with the key of the store's getter it uses.
    static const std::vector<FieldSetting> table{
        {FieldPath(&AreaSettings::rect), "user_capture_selected_area",
         [](const CaptureSettings& s) { return QVariant(s.area.rect); }},
        {FieldPath(&VideoSettings::codecId), "video_codec_id",
         [](const CaptureSettings& s) { return QVariant(int(s.video.codecId)); }},
        {FieldPath(&VideoSettings::frameRate), "frame_rate",
         [](const CaptureSettings& s) { return QVariant(s.video.frameRate); }},
        {FieldPath(&VideoSettings::frameSizeId), "frame_size_id",
         [](const CaptureSettings& s) { return QVariant(int(s.video.frameSizeId)); }},
        {FieldPath(&VideoSettings::videoCaptureMethod), "video_capture_method",
         [](const CaptureSettings& s) { return QVariant(int(s.video.videoCaptureMethod)); }},
        {FieldPath(&AudioSettings::deviceUids), "audio_device_uids",
         [](const CaptureSettings& s) { return QVariant(Utf8List(s.audio.deviceUids)); }},
        {FieldPath(&AudioSettings::systemAudioEnabled), "system_audio_enabled",
         [](const CaptureSettings& s) { return QVariant(s.audio.systemAudioEnabled); }},
        {FieldPath(&AudioSettings::quality), "audio_quality_id",
         [](const CaptureSettings& s) { return QVariant(int(s.audio.quality)); }},
        {FieldPath(&EffectsSettings::typeRecordKeystrokes), "type_record_keystrokes",
         [](const CaptureSettings& s) { return QVariant(int(s.effects.typeRecordKeystrokes)); }},
        {FieldPath(&EffectsSettings::translationRecordKeystrokes),
         "enable_captured_key_translation",
         [](const CaptureSettings& s) { return QVariant(s.effects.translationRecordKeystrokes); }},
        {FieldPath(&EffectsSettings::showCursor), "show_cursor",
         [](const CaptureSettings& s) { return QVariant(s.effects.showCursor); }},
        {FieldPath(&EffectsSettings::highlightCursor), "highlight_cursor",
         [](const CaptureSettings& s) { return QVariant(s.effects.highlightCursor); }},
        {FieldPath(&EffectsSettings::highlightCursorSize), "highlight_cursor_size",
         [](const CaptureSettings& s) { return QVariant(s.effects.highlightCursorSize); }},
        {FieldPath(&EffectsSettings::highlightCursorColor), "highlight_cursor_color",
         [](const CaptureSettings& s) { return QVariant(s.effects.highlightCursorColor); }},
        {FieldPath(&EffectsSettings::highlightClicks), "highlight_clicks",
         [](const CaptureSettings& s) { return QVariant(s.effects.highlightClicks); }},
        {FieldPath(&EffectsSettings::highlightClicksColorLeft), "highlight_clicks_color_left",
         [](const CaptureSettings& s) { return QVariant(s.effects.highlightClicksColorLeft); }},
        {FieldPath(&EffectsSettings::highlightClicksColorRight), "highlight_clicks_color_right",
         [](const CaptureSettings& s) { return QVariant(s.effects.highlightClicksColorRight); }},
        {FieldPath(&EffectsSettings::useClickSounds), "use_click_sounds",
         [](const CaptureSettings& s) { return QVariant(s.effects.useClickSounds); }},
        {FieldPath(&EffectsSettings::customClickDownSound), "custom_click_down_sound",
         [](const CaptureSettings& s) { return QVariant(s.effects.customClickDownSound); }},
        {FieldPath(&EffectsSettings::volumeClickSound), "volume_sound_click",
         [](const CaptureSettings& s) { return VolumePercent(s.effects.volumeClickSound); }},
        {FieldPath(&WebCameraSettings::enabled), "web_camera_enabled",
         [](const CaptureSettings& s) { return QVariant(s.webCamera.enabled); }},
        {FieldPath(&WebCameraSettings::deviceUid), "web_camera_device_uid",
         [](const CaptureSettings& s) {
             return QVariant(QString::fromStdString(s.webCamera.deviceUid));
         }},
        {FieldPath(&WebCameraSettings::captureResolution), "web_camera_output_frame_size",
         [](const CaptureSettings& s) { return QVariant(s.webCamera.captureResolution); }},
        {FieldPath(&WebCameraSettings::fps), "web_camera_frame_rate",
         [](const CaptureSettings& s) { return QVariant(s.webCamera.fps); }},
        {FieldPath(&WebCameraSettings::cameraPosition), "web_camera_position",
         [](const CaptureSettings& s) { return QVariant(int(s.webCamera.cameraPosition)); }},
        {FieldPath(&WebCameraSettings::PiPProcentSize), "web_camera_result_pip_size",
         [](const CaptureSettings& s) { return QVariant(s.webCamera.PiPProcentSize); }},
    };
    return table;
}

// Scans the rows and returns the first match, so "video.frameRate" gives "frame_rate". The empty
// result is the normal answer for a field without a row, not a failure.
QString FieldKey(const QString& field)
{
    for (const FieldSetting& row : FieldSettings()) {
        if (field == row.field) {
            return QString::fromLatin1(row.key);
        }
    }
    return QString();
}

// Collects a line for every refused field instead of stopping at the first, in the order of the
// table. An empty list means that each backed field passed; fields without a row are not looked
// at.
QStringList DeclaredRuleProblems(const CaptureSettings& settings, const QString& path)
{
    // Found once: an import checks thousands of presets.
    static const std::vector<SettingDeclaration> declarations = [] {
        std::vector<SettingDeclaration> found;
        for (const FieldSetting& row : FieldSettings()) {
            // Pushes one declaration per row in table order, which the loop below depends on when
            // it pairs both lists by index. If a key is undeclared, the exception leaves the
            // initializer and the next call tries it again.
            found.push_back(DeclaredSetting(QString::fromLatin1(row.key)));
        }
        return found;
    }();
    QStringList problems;
    // Filled only once a field is refused, then reused for further refusals in the same call, so a
    // record that passes never pays for formatting all its fields.
    QHash<QString, QString> texts;
    for (std::size_t i = 0; i < FieldSettings().size(); ++i) {
        const FieldSetting& row = FieldSettings()[i];
        const SettingDeclaration& declaration = declarations[i];
        if (!declaration.Accepts(row.value(settings))) {
            if (texts.isEmpty()) {
                for (const auto& field : CaptureSettingsFieldTexts(settings)) {
                    texts.insert(field.first, field.second);
                }
            }
            // The five texts go into a single arg() call, which replaces all the markers in one
            // pass. With chained calls, a "%1" inside a path or a field's text would itself be
            // taken for a marker.
            problems << QStringLiteral(
                            "%1.%2: %3 is refused, as \"set %4\" refuses it: expected %5")
                            .arg(path, row.field, texts.value(row.field),
                                 QString::fromLatin1(row.key), declaration.AcceptedText());
        }
    }
    return problems;
}

// The first six members are always present; "enumerators", "range" and "carriedOverInto" appear
// only where they apply, so a reader must allow for their absence.
QJsonObject DeclarationJson(const SettingDeclaration& declaration)
{
    // The default goes through SettingValueToJson together with its declaration, so it takes the
    // same JSON form as other values of that setting.
    QJsonObject json{
        {QStringLiteral("store"), QString::fromStdString(declaration.Store())},
        {QStringLiteral("key"), QString::fromStdString(declaration.Key())},
        {QStringLiteral("type"), SettingDeclaration::TypeName(declaration.GetType())},
        {QStringLiteral("default"), SettingValueToJson(declaration, declaration.Default())},
        {QStringLiteral("accepted"), declaration.AcceptedText()},
        {QStringLiteral("meaning"), declaration.Meaning()},
    };
    if (declaration.GetType() == Type::ENUMERATION) {
        QJsonArray enumerators;
        for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
            enumerators.append(QJsonObject{{QStringLiteral("name"), enumerator.name},
                                           {QStringLiteral("number"), enumerator.number}});
        }
        json.insert(QStringLiteral("enumerators"), enumerators);
    }
    const SettingDeclaration::Range& range = declaration.GetRange();
    // Tests whether a bound is present, not its value, so a bound of 0 is still written. With
    // neither bound set, "range" is left out rather than written as an empty object.
    if (range.minimum || range.maximum) {
        QJsonObject rangeJson;
        // The member's name carries the strictness: an exclusive minimum of 0 with a maximum of 5
        // becomes {"greaterThan": 0, "maximum": 5}, while an inclusive one uses "minimum". The
        // maximum has no exclusive form here.
        if (range.minimum) {
            rangeJson.insert(
                range.minimumExclusive ? QStringLiteral("greaterThan") : QStringLiteral("minimum"),
                *range.minimum);
        }
        if (range.maximum) {
            rangeJson.insert(QStringLiteral("maximum"), *range.maximum);
        }
        json.insert(QStringLiteral("range"), rangeJson);
    }
    if (declaration.IsCarriedOver()) {
        json.insert(QStringLiteral("carriedOverInto"),
                    QString::fromStdString(declaration.CarriedOverInto()));
    }
    return json;
}

}  // namespace LumoraSettings
