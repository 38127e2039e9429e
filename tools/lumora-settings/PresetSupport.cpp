/*
 * Turns command-line text into capture modes and presets, and presets into the text and JSON that
 * commands print. PresetEntries numbers a manager's list and marks its standard presets; PresetAt
 * searches that result by position or, through presetNamed, by name. An entry shares the preset
 * object with the manager instead of copying it, so a change made through an entry reaches the
 * manager's preset. Text that leads to no mode or to no single preset ends in an exception:
 * UsageError for the mode, OperationError for the preset.
 */
#include "PresetSupport.h"

#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include "controller/RecordText_p.h"
#include "controller/SettingText.h"
#include "presets/CapturePresetManager.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>

namespace LumoraSettings {

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::ModifierNames;
using Tavrel::Lumora::Internal::PresetProblems;

namespace {

// The manager gives the web-page preset this name; no getter hands it out.
bool isScrollPreset(const CapturePreset& preset)
{
    // All three conditions have to hold: a user preset that merely has the scroll modifier stays a
    // user preset.
    return preset.settings.mode == CaptureMode::IMAGE &&
           preset.modifiers.testFlag(CapturePreset::SCROLL_REGION) &&
           preset.name ==
               QCoreApplication::translate("CapturePresetManager", "Web-page screenshot");
}

}  // namespace

bool IsStandardPosition(CaptureMode mode, int position, const CapturePreset& preset)
{
    // Below position 3 the place alone decides, in both modes. At position 3 the contents count as
    // well, so an IMAGE list whose fourth preset is the user's own has three standard presets, not
    // four.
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
        // The first three comparisons are between shared pointers, so a user preset with the same
        // contents as a standard one is not mistaken for it. IsStandardPosition accepts whatever
        // stands below position 3, which is why it is asked about position 3 only.
        entry.standard = preset == last || preset == fullscreen || preset == region ||
                         (position == 3 && IsStandardPosition(mode, position, *preset));
        entries << entry;
        ++position;
    }
    return entries;
}

CaptureMode ParseMode(const QString& text)
{
    if (const auto mode = CaptureModeFromText(text)) {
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

QCommandLineOption NameOption()
{
    return QCommandLineOption(QStringLiteral("name"),
                              QStringLiteral("Take the preset argument as a name, also where it "
                                             "is a number (a preset named \"2024\")."));
}

namespace {

/// How many single-character edits turn \a a into \a b, ignoring case.
int editDistance(const QString& a, const QString& b)
{
    const QString x = a.toCaseFolded();
    const QString y = b.toCaseFolded();
    QVector<int> row(y.size() + 1);
    for (int j = 0; j <= y.size(); ++j) {
        row[j] = j;
    }
    for (int i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= y.size(); ++j) {
            // The old value has to be saved before the row is overwritten, as the next column
            // needs it as its diagonal.
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] != y[j - 1])});
            diagonal = above;
        }
    }
    return row[y.size()];
}

QString entryList(const QVector<PresetEntry>& entries)
{
    QStringList names;
    for (const PresetEntry& entry : entries) {
        names << QStringLiteral("%1 (position %2)")
                     .arg(Quoted(entry.preset->name))
                     .arg(entry.position);
    }
    return names.join(QStringLiteral(", "));
}

PresetEntry presetNamed(const QVector<PresetEntry>& entries, CaptureMode mode, const QString& name)
{
    // The second pass runs only if the first found nothing. With "Web" and "web" in the list,
    // asking for "web" finds one preset, while "WEB" matches both and is refused as ambiguous.
    QVector<PresetEntry> matches;
    for (const PresetEntry& entry : entries) {
        if (entry.preset->name == name) {
            matches << entry;
        }
    }
    if (matches.isEmpty()) {
        for (const PresetEntry& entry : entries) {
            if (entry.preset->name.compare(name, Qt::CaseInsensitive) == 0) {
                matches << entry;
            }
        }
    }
    if (matches.size() == 1) {
        return matches.first();
    }
    if (matches.size() > 1) {
        throw OperationError(
            QStringLiteral("the preset name %1 is ambiguous in %2: %3; give the position")
                .arg(Quoted(name), CaptureModeToText(mode), entryList(matches)));
    }
    // The closest names: those a few edits away, or else containing the text.
    QVector<QPair<int, PresetEntry>> scored;
    for (const PresetEntry& entry : entries) {
        const int distance = editDistance(name, entry.preset->name);
        const bool contains = entry.preset->name.contains(name, Qt::CaseInsensitive);
        // The allowed distance grows with the text: 2 for a name of 5 characters, 4 for one of 12.
        // A name that contains the text scores 0 however long it is, so it comes before those that
        // are merely similar.
        if (distance <= std::max(2, int(name.size() / 3)) || contains) {
            scored.append({contains ? 0 : distance, entry});
        }
    }
    // Only the scores are compared; a stable sort keeps presets of equal score in list order.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QVector<PresetEntry> closest;
    for (int i = 0; i < scored.size() && i < 5; ++i) {
        closest << scored[i].second;
    }
    throw OperationError(QStringLiteral("no preset named %1 in %2; %3")
                             .arg(Quoted(name), CaptureModeToText(mode),
                                  closest.isEmpty()
                                      ? QStringLiteral("\"presets list %1\" shows the names")
                                            .arg(CaptureModeToText(mode).toLower())
                                      : QStringLiteral("the closest: ") + entryList(closest)));
}

}  // namespace

PresetEntry PresetAt(Context& context, CaptureMode mode, const QString& text, bool asName)
{
    const QVector<PresetEntry> entries = PresetEntries(context.Presets(), mode);
    // The digits are tested by hand because toInt would also take a sign or surrounding spaces.
    // Texts such as "+3" or "-1", and an empty one, are therefore looked up as names.
    bool isNumber = !text.isEmpty() && !asName;
    for (const QChar c : text) {
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    if (!isNumber) {
        return presetNamed(entries, mode, text);
    }
    bool converted = false;
    const int position = text.toInt(&converted);
    // A row of digits too large for an int fails to convert and is refused like a position past
    // the end. A negative position cannot occur, since a sign already made the text a name.
    if (!converted || position >= entries.size()) {
        throw OperationError(QStringLiteral("no preset at position %1 of %2; positions: 0 to "
                                            "%3 (--name takes %4 as a name)")
                                 .arg(text, CaptureModeToText(mode))
                                 .arg(entries.size() - 1)
                                 .arg(Quoted(text)));
    }
    return entries[position];
}

QString KindText(const PresetEntry& entry)
{
    return entry.standard ? QStringLiteral("standard") : QStringLiteral("user");
}

QJsonObject EntryJson(const PresetEntry& entry)
{
    // The entry must hold a preset; a default-constructed PresetEntry has a null pointer here.
    const CapturePreset& preset = *entry.preset;
    return QJsonObject{
        {QStringLiteral("mode"), CaptureModeToText(entry.mode)},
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
    // Four hexadecimal digits padded with zeros: a line feed, code 10, becomes 000A.
    const QString code =
        QStringLiteral("%1").arg(name[at].unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral(
               "the preset name %1 holds the control character %2 (U+%3) at position %4; "
               "preset names may not hold control characters")
        .arg(Quoted(name), EscapedCharacter(name[at]), code)
        .arg(at);
}

}  // namespace LumoraSettings
