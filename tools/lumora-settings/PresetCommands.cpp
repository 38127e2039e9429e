// presets list, presets show, presets save, presets rename, presets update,
// presets mark-last, presets remove
//
// A preset is addressed by its position in the list of its mode or by its
// name (PresetAt); --name takes a number as a name.

#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "PresetSupport.h"

#include "controller/CaptureSettingsController.h"
#include "controller/RecordJson_p.h"
#include "controller/RecordText_p.h"
#include "controller/SettingText.h"
#include "presets/CapturePresetManager.h"

#include <QJsonArray>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::CapturePresetToJson;
using Tavrel::Lumora::Internal::PresetProblems;

// Wants exactly count arguments. The one quoted as too many is the first beyond them, at index
// count: with a count of 1 and the arguments 3 and 4, the message quotes 4.
void requireArguments(const QString& command, const QStringList& arguments, int count,
                      const QString& what)
{
    if (arguments.size() < count) {
        throw UsageError(QStringLiteral("%1 needs %2").arg(command, what));
    }
    if (arguments.size() > count) {
        throw UsageError(QStringLiteral("%1 takes %2, got also %3")
                             .arg(command, what, Quoted(arguments.at(count))));
    }
}

bool asName(const QCommandLineParser& parser)
{
    return parser.isSet(QStringLiteral("name"));
}

/// The preset named \a name in the list, if there is one.
const PresetEntry* findByName(const QVector<PresetEntry>& entries, const QString& name)
{
    // The comparison is exact, case included, so for the duplicate checks "Left half" and "left
    // half" are two names. The first match wins, and the pointer is good only while the caller's
    // vector lives unchanged.
    for (const PresetEntry& entry : entries) {
        if (entry.preset->name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// The entry found points into the list: never into a temporary one.
const PresetEntry* findByName(QVector<PresetEntry>&& entries, const QString& name) = delete;

/// What a command did to one preset, as JSON: {"<done>": name, "mode",
/// "position"}.
QJsonObject doneJson(const QString& done, const QString& name, CaptureMode mode, int position)
{
    // The command's own word is the key of the name, as in {"saved": "Left half", "mode": "MOVIE",
    // "position": 4}; rename and update insert a further member into the object.
    return QJsonObject{{done, name},
                       {QStringLiteral("mode"), CaptureModeToText(mode)},
                       {QStringLiteral("position"), position}};
}

/// A preset as the reports of changes name it: "MOVIE preset 4, \"Name\"".
QString presetText(CaptureMode mode, int position, const QString& name)
{
    // The three texts go into one arg call, which replaces the markers in a single pass, so a name
    // that itself contains "%3" is not taken for a marker.
    return QStringLiteral("%1 preset %2, %3")
        .arg(CaptureModeToText(mode), QString::number(position), Quoted(name));
}

int list(Context& context, const QCommandLineParser&, const QStringList& arguments)
{
    if (arguments.size() > 1) {
        throw UsageError(QStringLiteral("presets list takes at most one mode, got also %1")
                             .arg(Quoted(arguments.at(1))));
    }
    // Without an argument both lists are shown, movie first; an argument replaces the pair with
    // its one mode.
    QVector<CaptureMode> modes{CaptureMode::MOVIE, CaptureMode::IMAGE};
    if (!arguments.isEmpty()) {
        modes = {ParseMode(arguments.first())};
    }
    QVector<PresetEntry> entries;
    // Positions count within one list, so in the joined entries they start again with the second
    // mode. That is why each row of the table begins with the entry's mode.
    for (CaptureMode mode : modes) {
        entries << PresetEntries(context.Presets(), mode);
    }

    if (context.Json()) {
        QJsonArray presets;
        for (const PresetEntry& entry : entries) {
            presets.append(EntryJson(entry));
        }
        PrintJson(context.Out(), QJsonObject{{QStringLiteral("file"), context.FilePath()},
                                             {QStringLiteral("presets"), presets}});
        return ExitSuccess;
    }
    QVector<QStringList> rows;
    for (const PresetEntry& entry : entries) {
        // The cells must follow the order of the headings given to PrintTable below. A yes or no
        // is enough here; show prints the reasons.
        rows << QStringList{CaptureModeToText(entry.mode),
                            QString::number(entry.position),
                            entry.preset->name,
                            KindText(entry),
                            entry.preset->IsValid() ? QStringLiteral("yes") : QStringLiteral("no"),
                            ModifiersToText(entry.preset->modifiers)};
    }
    PrintTable(context.Out(),
               {QStringLiteral("MODE"), QStringLiteral("POS"), QStringLiteral("NAME"),
                QStringLiteral("KIND"), QStringLiteral("VALID"), QStringLiteral("MODIFIERS")},
               rows);
    return ExitSuccess;
}

// Looks the entry up with PresetAt and not with presetOfItsList, so that a preset whose own
// capture mode disagrees with its list can still be inspected.
int show(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    requireArguments(QStringLiteral("presets show"), arguments, 1,
                     QStringLiteral("a position or name"));
    const CaptureMode mode = RequiredMode(parser, QStringLiteral("presets show"));
    const PresetEntry entry = PresetAt(context, mode, arguments.first(), asName(parser));
    const CapturePreset& preset = *entry.preset;

    if (context.Json()) {
        QJsonObject object = EntryJson(entry);
        object.insert(QStringLiteral("preset"), CapturePresetToJson(preset));
        PrintJson(context.Out(), object);
        return ExitSuccess;
    }
    QTextStream& out = context.Out();
    // These texts decide the validity shown: none gives "yes", and two of them, a and b, give "no:
    // a; b".
    const QStringList problems = PresetProblems(preset);
    // "mode list" is the list that --mode chose, which in a damaged list is not the capture mode
    // the preset's own settings hold.
    PrintFields(out, {
                         {QStringLiteral("name"), preset.name},
                         {QStringLiteral("mode list"), CaptureModeToText(mode)},
                         {QStringLiteral("position"), QString::number(entry.position)},
                         {QStringLiteral("kind"), KindText(entry)},
                         {QStringLiteral("valid"),
                          problems.isEmpty()
                              ? QStringLiteral("yes")
                              : QStringLiteral("no: ") + problems.join(QStringLiteral("; "))},
                         {QStringLiteral("modifiers"), ModifiersToText(preset.modifiers)},
                     });
    out << "settings:\n";
    PrintFields(out, CaptureSettingsFieldTexts(preset.settings), QStringLiteral("  "));
    return ExitSuccess;
}

// The checks all come before AddCapturePreset, so a refused command leaves the manager's lists as
// they were. The settings come from the controller; the options add only the modifier for the
// area.
int save(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    requireArguments(QStringLiteral("presets save"), arguments, 1, QStringLiteral("a name"));
    const QString name = arguments.first();
    // Trimming serves this test alone; a name with blanks around its text goes on as typed.
    if (name.trimmed().isEmpty()) {
        throw UsageError(QStringLiteral("presets save needs a name that is not empty"));
    }
    const QString nameProblem = NameProblem(name);
    if (!nameProblem.isEmpty()) {
        throw OperationError(QStringLiteral("presets save refused: ") + nameProblem);
    }
    const CaptureMode mode = RequiredMode(parser, QStringLiteral("presets save"));
    const bool fullscreen = parser.isSet(QStringLiteral("fullscreen"));
    const bool region = parser.isSet(QStringLiteral("region"));
    if (fullscreen && region) {
        throw UsageError(QStringLiteral("presets save takes --fullscreen or --region, not both"));
    }

    CapturePresetManager& manager = context.Presets();
    // Kept in a named vector because findByName returns a pointer into it, and the message below
    // still reads the position there.
    const QVector<PresetEntry> entries = PresetEntries(manager, mode);
    if (const PresetEntry* existing = findByName(entries, name)) {
        throw OperationError(QStringLiteral("%1 already has a preset named %2 (position %3); "
                                            "choose another name or remove that one first")
                                 .arg(CaptureModeToText(mode), Quoted(name))
                                 .arg(existing->position));
    }

    auto preset = std::make_shared<CapturePreset>(name);
    preset->settings = context.Controller().CreateCaptureSettings();
    // The controller's settings may be for the other mode, while the preset must carry the mode of
    // the list it enters. Set before PresetProblems, so that the check judges the preset as it
    // will be saved.
    preset->settings.mode = mode;
    if (fullscreen) {
        preset->modifiers = CapturePreset::SELECT_FULLSCREEN;
    } else if (region) {
        preset->modifiers = CapturePreset::SELECT_REGION;
    }
    const QStringList problems = PresetProblems(*preset);
    if (!problems.isEmpty()) {
        // The hint about the area options is added only when neither was given, since then
        // choosing one may be what makes the settings usable.
        throw OperationError(QStringLiteral("the current settings make no usable %1 preset: %2%3")
                                 .arg(CaptureModeToText(mode), problems.join(QStringLiteral("; ")),
                                      (fullscreen || region)
                                          ? QString()
                                          : QStringLiteral(" (--fullscreen or --region "
                                                           "choose the area when it is used)")));
    }
    manager.AddCapturePreset(preset);
    // Taken before Commit, because the preset manager ends before the pending writes are saved.
    // indexOf compares the pointers, so it finds the object just added and not merely an equal
    // preset.
    const int position = manager.GetAllCapturePresets(mode).indexOf(preset);
    context.Commit();

    if (context.Json()) {
        PrintJson(context.Out(), doneJson(QStringLiteral("saved"), name, mode, position));
    } else {
        context.Out() << "saved " << CaptureModeToText(mode) << " preset " << Quoted(name)
                      << " at position " << position << '\n';
    }
    return ExitSuccess;
}

/// The entry at the position, refused when the preset there has another
/// mode than its list (the manager would then act on the other list).
PresetEntry presetOfItsList(Context& context, CaptureMode mode, const QString& position,
                            bool byName, const QString& command)
{
    const PresetEntry entry = PresetAt(context, mode, position, byName);
    if (entry.preset->settings.mode != mode) {
        // The command and the position fill %1 and %2 first. The last call then puts the three
        // texts in for %3, %4 and %5 in one pass, at both places of %3.
        throw OperationError(
            QStringLiteral("%1: preset %2 of %3, %4, holds capture mode %5, not %3; the list "
                           "is damaged (see \"check\")")
                .arg(command)
                .arg(entry.position)
                .arg(CaptureModeToText(mode), Quoted(entry.preset->name),
                     CaptureModeToText(entry.preset->settings.mode)));
    }
    return entry;
}

/// OperationError for a standard preset, saying what it cannot (\a cannot)
/// and where the user presets start.
void refuseStandard(Context& context, const PresetEntry& entry, const QString& cannot)
{
    // A user preset passes without effect, so callers need not ask for the kind of the entry
    // first.
    if (!entry.standard) {
        return;
    }
    // Becomes the number after the last standard position: with standard presets at 0 to 3, the
    // message names 4.
    int firstUser = 0;
    for (const PresetEntry& other : PresetEntries(context.Presets(), entry.mode)) {
        if (other.standard) {
            firstUser = other.position + 1;
        }
    }
    throw OperationError(QStringLiteral("preset %1 of %2, %3, is a standard preset and %4; user "
                                        "presets start at position %5")
                             .arg(entry.position)
                             .arg(CaptureModeToText(entry.mode), Quoted(entry.preset->name), cannot)
                             .arg(firstUser));
}

/// Reads the list of \a mode back after a commit: OperationError unless a
/// user preset there equals \a expected (name, modifiers and settings).
void requireStored(Context& context, CaptureMode mode, const CapturePreset& expected,
                   const QString& command)
{
    // Compares by value and not by position, because the commit merges with what the file holds
    // then and the preset may stand elsewhere afterwards. The caller passes a copy made before the
    // commit, not the manager's object.
    for (const PresetEntry& entry : PresetEntries(context.Presets(), mode)) {
        if (!entry.standard && *entry.preset == expected) {
            return;
        }
    }
    throw OperationError(QStringLiteral("%1: the settings file %2 does not hold the %3 preset %4 "
                                        "after the save")
                             .arg(command, Quoted(context.FilePath()), CaptureModeToText(mode),
                                  Quoted(expected.name)));
}

/// The preset the one argument of \a command names in the list --mode
/// chooses, refused as presetOfItsList refuses it.
PresetEntry argumentOfItsList(Context& context, const QCommandLineParser& parser,
                              const QStringList& arguments, const QString& command)
{
    // The count is checked first, so that arguments.first() below has an argument to return.
    // rename takes two arguments and therefore does these steps itself.
    requireArguments(command, arguments, 1, QStringLiteral("a position or name"));
    const CaptureMode mode = RequiredMode(parser, command);
    return presetOfItsList(context, mode, arguments.first(), asName(parser), command);
}

// Nothing changes until the new name is assigned to entry.preset; each refusal above that line
// leaves the list as it was. From there on the manager holds the new name, so no check may move
// below it.
int rename(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    const QString command = QStringLiteral("presets rename");
    requireArguments(command, arguments, 2, QStringLiteral("a position or name and a new name"));
    const QString newName = arguments.at(1);
    if (newName.trimmed().isEmpty()) {
        throw UsageError(QStringLiteral("presets rename needs a new name that is not empty"));
    }
    const QString nameProblem = NameProblem(newName);
    if (!nameProblem.isEmpty()) {
        throw OperationError(QStringLiteral("presets rename refused: ") + nameProblem);
    }
    const CaptureMode mode = RequiredMode(parser, command);
    const PresetEntry entry =
        presetOfItsList(context, mode, arguments.first(), asName(parser), command);
    // The application names its standard presets in the user's language,
    // anew at every start: a name given here would not stay.
    refuseStandard(context, entry,
                   QStringLiteral("keeps the name the application gives it in the user's "
                                  "language"));
    // A copy, because the name in the shared object is overwritten below while both reports still
    // need the old one.
    const QString oldName = entry.preset->name;
    // Must come before the search for duplicates, which would find this very preset and report its
    // own name as taken.
    if (oldName == newName) {
        throw OperationError(QStringLiteral("preset %1 of %2 is already named %3; nothing was "
                                            "changed")
                                 .arg(entry.position)
                                 .arg(CaptureModeToText(mode), Quoted(newName)));
    }
    const QVector<PresetEntry> entries = PresetEntries(context.Presets(), mode);
    // The exact comparison lets a change of case alone pass this check, as from "left half" to
    // "Left half", unless another preset has the new spelling.
    if (const PresetEntry* existing = findByName(entries, newName)) {
        throw OperationError(QStringLiteral("%1 already has a preset named %2 (position %3); "
                                            "choose another name")
                                 .arg(CaptureModeToText(mode), Quoted(newName))
                                 .arg(existing->position));
    }
    // The manager's own object takes the name; the manager stores it as it
    // ends, merged with what the file holds then, as a rename of that entry.
    entry.preset->name = newName;
    // Copied by value before Commit, so that the list read back is compared with something the
    // manager cannot change.
    const CapturePreset expected = *entry.preset;
    context.Commit();
    requireStored(context, mode, expected, command);

    if (context.Json()) {
        // The old name stands under "renamed" and the new one under "as": {"renamed": "Left",
        // "mode": "MOVIE", "position": 4, "as": "Left half"}.
        QJsonObject report = doneJson(QStringLiteral("renamed"), oldName, mode, entry.position);
        report.insert(QStringLiteral("as"), newName);
        PrintJson(context.Out(), report);
    } else {
        context.Out() << "renamed " << presetText(mode, entry.position, oldName) << ", to "
                      << Quoted(newName) << '\n';
    }
    return ExitSuccess;
}

int update(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    const QString command = QStringLiteral("presets update");
    const PresetEntry entry = argumentOfItsList(context, parser, arguments, command);
    const CaptureMode mode = entry.mode;
    refuseStandard(context, entry,
                   QStringLiteral("keeps the settings the application gives it (\"presets "
                                  "mark-last\" sets the \"repeat last\" one)"));

    // The new settings are tried on a copy, which brings the name and the modifiers along
    // unchanged. Put straight into the shared object, unusable settings would stay in the
    // manager's list when the check below throws.
    CapturePreset updated = *entry.preset;
    updated.settings = context.Controller().CreateCaptureSettings();
    // Needed before the comparison as well as the check: settings made for the other mode would
    // otherwise count as a change and leave the preset with a mode its list does not have.
    updated.settings.mode = mode;
    const QStringList problems = PresetProblems(updated);
    if (!problems.isEmpty()) {
        throw OperationError(QStringLiteral("the current settings make no usable %1 preset for "
                                            "%2: %3; nothing was changed")
                                 .arg(CaptureModeToText(mode), Quoted(updated.name),
                                      problems.join(QStringLiteral("; "))));
    }
    // When the copy equals the preset, the assignment, the commit and the reading back are all
    // skipped. The command still succeeds, and the JSON report says "changed": false.
    const bool changed = !(updated == *entry.preset);
    if (changed) {
        // As a rename: the shared object changes, the manager stores it.
        entry.preset->settings = updated.settings;
        context.Commit();
        requireStored(context, mode, updated, command);
    }

    if (context.Json()) {
        QJsonObject report =
            doneJson(QStringLiteral("updated"), updated.name, mode, entry.position);
        report.insert(QStringLiteral("changed"), changed);
        PrintJson(context.Out(), report);
    } else if (changed) {
        context.Out() << "updated " << presetText(mode, entry.position, updated.name)
                      << ", with the current settings\n";
    } else {
        context.Out() << presetText(mode, entry.position, updated.name)
                      << ", already holds the current settings; nothing was changed\n";
    }
    return ExitSuccess;
}

// Standard presets are accepted as the source, since refuseStandard is not called; what is refused
// is an entry with another mode than its list, or an unusable preset.
int markLast(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    const QString command = QStringLiteral("presets mark-last");
    const PresetEntry entry = argumentOfItsList(context, parser, arguments, command);
    const CaptureMode mode = entry.mode;
    // Checked before the manager is touched, because the "repeat last" preset becomes a copy of
    // this one and would take over its problems.
    const QStringList problems = PresetProblems(*entry.preset);
    if (!problems.isEmpty()) {
        throw OperationError(QStringLiteral("preset %1 of %2, %3, is not usable: %4")
                                 .arg(entry.position)
                                 .arg(CaptureModeToText(mode), Quoted(entry.preset->name),
                                      problems.join(QStringLiteral("; "))));
    }
    context.Presets().MarkCapturePresetAsLast(entry.preset);
    // Read after the mark and before the commit, while this manager still exists. It is the name
    // of the "repeat last" preset, not of the source, and the text report shows both.
    // GetLastCapturePreset must return a preset here, as its result is used at once.
    const QString lastName = context.Presets().GetLastCapturePreset(mode)->name;
    context.Commit();
    if (context.Json()) {
        PrintJson(context.Out(),
                  doneJson(QStringLiteral("marked"), entry.preset->name, mode, entry.position));
    } else {
        context.Out() << "marked " << presetText(mode, entry.position, entry.preset->name)
                      << ", as " << Quoted(lastName) << '\n';
    }
    return ExitSuccess;
}

int remove(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    const QString command = QStringLiteral("presets remove");
    requireArguments(command, arguments, 1, QStringLiteral("a position or name"));
    const CaptureMode mode = RequiredMode(parser, command);
    const PresetEntry entry = PresetAt(context, mode, arguments.first(), asName(parser));
    // Asked before presetOfItsList, so that a standard preset is refused as standard even where
    // its capture mode does not fit the list.
    refuseStandard(context, entry, QStringLiteral("cannot be removed"));
    // Called only for its refusal. The argument and the list are the same as above, so it finds
    // the same entry and the result can be dropped.
    presetOfItsList(context, mode, arguments.first(), asName(parser), command);
    const int before = context.Presets().GetAllCapturePresets(mode).size();
    context.Presets().RemoveCapturePreset(entry.preset);
    // Success is read from the size of the list: 7 presets before must be 6 now. Any other size
    // ends the command before Commit, so no removal is saved or reported.
    if (context.Presets().GetAllCapturePresets(mode).size() != before - 1) {
        throw OperationError(QStringLiteral("the preset manager refused to remove preset %1 of %2")
                                 .arg(entry.position)
                                 .arg(CaptureModeToText(mode)));
    }
    context.Commit();
    if (context.Json()) {
        // The report still reads the preset through entry although the list no longer has it. The
        // position is the one it had before the removal.
        PrintJson(context.Out(),
                  doneJson(QStringLiteral("removed"), entry.preset->name, mode, entry.position));
    } else {
        context.Out() << "removed " << presetText(mode, entry.position, entry.preset->name) << '\n';
    }
    return ExitSuccess;
}

// Defined above the registrars on purpose: objects at namespace scope in one file are initialised
// in the order of their definitions, so the text is ready whenever a registrar or its parser setup
// uses it.
const QString presetArgumentHelp = QStringLiteral(
    "The preset: its position, as \"presets list\" shows it (from 0), or its name (exact, "
    "else in any case), as in 3 or \"Whole screen\". With --name, a number is a name too: "
    "\"presets show 2024 --name --mode image\".");

// The parser setup for the commands whose only argument is an existing preset. QCommandLineParser
// uses a positional argument for the help text and does not check the count, so the handlers still
// need requireArguments.
void positionAndMode(QCommandLineParser& parser)
{
    parser.addPositionalArgument(QStringLiteral("N|NAME"), presetArgumentHelp);
    parser.addOption(ModeOption());
    parser.addOption(NameOption());
}

// A registrar takes the command's name, the syntax of its arguments, a summary, the function that
// sets up the parser and the handler to run. The options a handler asks for must be added in that
// setup, or the parser does not know them.
const CommandRegistrar listRegistrar({
    QStringLiteral("presets list"),
    QStringLiteral("[movie|image]"),
    QStringLiteral("List the presets of both capture modes or of one: position, name, standard "
                   "or user, valid or not, modifiers."),
    [](QCommandLineParser& parser) {
        // The third text replaces the bare name in the usage line; its brackets mark the argument
        // as optional, which list itself allows.
        parser.addPositionalArgument(QStringLiteral("movie|image"),
                                     QStringLiteral("Only the list of this capture mode."),
                                     QStringLiteral("[movie|image]"));
    },
    list,
});

const CommandRegistrar showRegistrar({
    QStringLiteral("presets show"),
    QStringLiteral("N|NAME --mode movie|image [--name]"),
    QStringLiteral("Show one preset whole: name, modifiers, validity and every capture setting."),
    positionAndMode,
    show,
});

// No NameOption here: NAME is a new name and not the address of a preset, so 2024 is taken as a
// name without --name.
const CommandRegistrar saveRegistrar({
    QStringLiteral("presets save"),
    QStringLiteral("NAME --mode movie|image [--fullscreen|--region]"),
    QStringLiteral("Save the current settings (as \"show\" prints them) as a user preset."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(QStringLiteral("NAME"),
                                     QStringLiteral("The new preset's name, unique in its list."));
        parser.addOption(ModeOption());
        // The parser accepts this option together with --region; save refuses the pair.
        parser.addOption(QCommandLineOption(
            QStringLiteral("fullscreen"),
            QStringLiteral("The area is the full screen, chosen when the preset is used.")));
        parser.addOption(QCommandLineOption(
            QStringLiteral("region"),
            QStringLiteral("The area is a region selected when the preset is used.")));
    },
    save,
});

// Has its own setup because positionAndMode adds one positional argument and this command needs
// two. --name concerns the first alone; the new name is taken as text even when it is a number.
const CommandRegistrar renameRegistrar({
    QStringLiteral("presets rename"),
    QStringLiteral("N|NAME NEW-NAME --mode movie|image [--name]"),
    QStringLiteral("Rename a user preset; standard presets and a name the list has are "
                   "refused."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(QStringLiteral("N|NAME"), presetArgumentHelp);
        parser.addPositionalArgument(QStringLiteral("NEW-NAME"),
                                     QStringLiteral("The new name, unique in its list, as in "
                                                    "presets rename 3 'Left half' --mode movie."));
        parser.addOption(ModeOption());
        parser.addOption(NameOption());
    },
    rename,
});

const CommandRegistrar updateRegistrar({
    QStringLiteral("presets update"),
    QStringLiteral("N|NAME --mode movie|image [--name]"),
    QStringLiteral("Replace a user preset's settings with the current ones (as \"presets save\" "
                   "takes them); its name and modifiers stay."),
    positionAndMode,
    update,
});

const CommandRegistrar markLastRegistrar({
    QStringLiteral("presets mark-last"),
    QStringLiteral("N|NAME --mode movie|image [--name]"),
    QStringLiteral("Make the \"repeat last\" preset of the mode a copy of the preset."),
    positionAndMode,
    markLast,
});

// Here remove is the handler above, which hides the C library's function of that name inside this
// namespace; the same holds for rename in its registrar.
const CommandRegistrar removeRegistrar({
    QStringLiteral("presets remove"),
    QStringLiteral("N|NAME --mode movie|image [--name]"),
    QStringLiteral("Remove a user preset; standard presets are refused."),
    positionAndMode,
    remove,
});

}  // namespace

}  // namespace LumoraSettings
