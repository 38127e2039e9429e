#include "PresetSupport.h"

#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "TextForms.h"

#include "presets/CapturePresetManager.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace LumoraSettings {

using namespace Tavrel::Lumora;

namespace {

// The manager gives the web-page preset this name; no getter hands it out.
bool isScrollPreset(const CapturePreset& preset)
{
    return preset.settings.mode == CaptureMode::IMAGE &&
           preset.modifiers.testFlag(CapturePreset::SCROLL_REGION) &&
           preset.name ==
               QCoreApplication::translate("CapturePresetManager", "Web-page screenshot");
}

}  // namespace

bool IsStandardPosition(CaptureMode mode, int position, const CapturePreset& preset)
{
    return position < 3 || (mode == CaptureMode::IMAGE && position == 3 && isScrollPreset(preset));
}

QVector<PresetEntry> PresetEntries(CapturePresetManager& manager, CaptureMode mode)
{
    const auto last = manager.GetLastCapturePreset(mode);
    const auto fullscreen = manager.GetFullscreenCapturePreset(mode);
    const auto region = manager.GetRegionCapturePreset(mode);
    QVector<PresetEntry> entries;
    int position = 0;
    for (const auto& preset : manager.GetAllCapturePresets(mode)) {
        PresetEntry entry;
        entry.mode = mode;
        entry.position = position;
        entry.preset = preset;
        entry.standard = preset == last || preset == fullscreen || preset == region ||
                         (position == 3 && IsStandardPosition(mode, position, *preset));
        entries << entry;
        ++position;
    }
    return entries;
}

CaptureMode ParseMode(const QString& text)
{
    if (const auto mode = ModeFromText(text)) {
        return *mode;
    }
    throw UsageError(
        QStringLiteral("unknown capture mode %1; accepted: movie, image").arg(Quoted(text)));
}

QCommandLineOption ModeOption()
{
    return QCommandLineOption(
        QStringLiteral("mode"),
        QStringLiteral("The capture mode whose list is meant: movie or image."),
        QStringLiteral("movie|image"));
}

CaptureMode RequiredMode(const QCommandLineParser& parser, const QString& command)
{
    if (!parser.isSet(QStringLiteral("mode"))) {
        throw UsageError(QStringLiteral("%1 needs --mode movie|image").arg(command));
    }
    return ParseMode(parser.value(QStringLiteral("mode")));
}

PresetEntry PresetAt(Context& context, CaptureMode mode, const QString& text)
{
    bool isNumber = false;
    const int position = text.toInt(&isNumber);
    if (!isNumber || position < 0) {
        throw UsageError(QStringLiteral("%1 is not a preset position; a position is a whole "
                                        "number from 0, as \"presets list\" shows it")
                             .arg(Quoted(text)));
    }
    const QVector<PresetEntry> entries = PresetEntries(context.Presets(), mode);
    if (position >= entries.size()) {
        throw OperationError(QStringLiteral("no preset at position %1 of %2; positions: 0 to %3")
                                 .arg(position)
                                 .arg(ModeText(mode))
                                 .arg(entries.size() - 1));
    }
    return entries[position];
}

QString KindText(const PresetEntry& entry)
{
    return entry.standard ? QStringLiteral("standard") : QStringLiteral("user");
}

QJsonObject EntryJson(const PresetEntry& entry)
{
    const CapturePreset& preset = *entry.preset;
    return QJsonObject{
        {QStringLiteral("mode"), ModeText(entry.mode)},
        {QStringLiteral("position"), entry.position},
        {QStringLiteral("name"), preset.name},
        {QStringLiteral("kind"), KindText(entry)},
        {QStringLiteral("valid"), preset.IsValid()},
        {QStringLiteral("problems"), QJsonArray::fromStringList(PresetProblems(preset))},
        {QStringLiteral("modifiers"), QJsonArray::fromStringList(ModifierNames(preset.modifiers))},
    };
}

QString NameProblem(const QString& name)
{
    const int at = FirstControlCharacter(name);
    if (at < 0) {
        return QString();
    }
    const QString code =
        QStringLiteral("%1").arg(name[at].unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral(
               "the preset name %1 holds the control character %2 (U+%3) at position %4; "
               "preset names may not hold control characters")
        .arg(Quoted(name), EscapedCharacter(name[at]), code)
        .arg(at);
}

}  // namespace LumoraSettings
