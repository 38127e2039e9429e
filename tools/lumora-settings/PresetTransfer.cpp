// presets export FILE, presets import FILE: user presets as one versioned JSON
// document that other users and machines can import.
//
//   {
//     "format": "lumora-capture-presets",
//     "version": 1,
//     "presets": [ { "name": ..., "modifiers": [...], "settings": {...} }, ... ]
//   }
//
// Each preset is in its JSON form (controller/RecordJson_p.h); its capture mode,
// settings.mode, decides the list it goes to.

#include "Backup.h"
#include "Command.h"
#include "Context.h"
#include "DocumentRefusal.h"
#include "Errors.h"
#include "JsonDocument.h"
#include "Output.h"
#include "PendingSettings.h"
#include "PresetImportPlan.h"
#include "PresetSupport.h"
#include "SettingKeys.h"
#include "StoredPresetList.h"

#include "controller/RecordJson_p.h"
#include "controller/RecordText_p.h"
#include "controller/SettingText.h"
#include "core/NameTable_p.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <sys/stat.h>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::CapturePresetFromJson;
using Tavrel::Lumora::Internal::CapturePresetToJson;
using Tavrel::Lumora::Internal::PresetProblems;
using namespace PresetImport;

// The export writes this name and version into the document, and readDocument hands the same two
// constants to ReadDocument, so both directions stay in step.
const QString formatName = QStringLiteral("lumora-capture-presets");
constexpr int formatVersion = 1;

QString modeList(const QVector<CaptureMode>& modes)
{
    QStringList names;
    for (CaptureMode mode : modes) {
        names << CaptureModeToText(mode);
    }
    return names.join(QStringLiteral(" and "));
}

/// \a path with every symbolic link resolved, also where the last link
/// dangles (a write would create its target) or the file does not exist yet.
QString ResolvedPath(const QString& path)
{
    QString resolved = QFileInfo(path).absoluteFilePath();
    // Follows one link per round. The limit of 40 ends the loop when links form a circle, such as
    // a pointing to b and b back to a.
    for (int links = 0; links < 40 && QFileInfo(resolved).isSymLink(); ++links) {
        resolved = QFileInfo(resolved).symLinkTarget();
    }
    const QFileInfo info(resolved);
    // Only the folder is made canonical, because canonicalPath gives an empty string for something
    // that does not exist and the file may be missing. If /tmp/link leads to /data, then
    // /tmp/link/new.json becomes /data/new.json. If the folder is missing too, the absolute path
    // is returned as it stands.
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

/// Whether \a target, once resolved, is the file at \a filePath, one of the
/// names its backups or kept copies take beside it, or its lock file (as
/// given, or beside the file its links lead to). Says which in \a what.
bool IsFileOrBackup(const QString& target, const QString& filePath, QString* what)
{
    const QString resolved = ResolvedPath(target);
    struct stat targetInfo;
    struct stat fileInfo;
    // Device and inode identify a file whatever it is called, so a hard link to the settings file
    // is found here although its path differs. This needs both files to exist; otherwise the
    // comparison of names below has to decide.
    if (::stat(QFile::encodeName(resolved).constData(), &targetInfo) == 0 &&
        ::stat(QFile::encodeName(filePath).constData(), &fileInfo) == 0 &&
        targetInfo.st_dev == fileInfo.st_dev && targetInfo.st_ino == fileInfo.st_ino) {
        *what = QStringLiteral("the settings file");
        return true;
    }
    for (const QString& file : {QFileInfo(filePath).absoluteFilePath(), ResolvedPath(filePath)}) {
        const QFileInfo info(file);
        // The target's folder has already been resolved, so this one must be as well; otherwise a
        // settings folder reached through a link would seem to be a different folder.
        const QString folder = ResolvedPath(info.absolutePath());
        const QFileInfo resolvedInfo(resolved);
        if (resolvedInfo.absolutePath() != folder) {
            continue;
        }
        // Catches the settings file while it does not exist yet, when stat has nothing to compare.
        if (resolvedInfo.fileName() == info.fileName()) {
            *what = QStringLiteral("the settings file");
            return true;
        }
        const QString name = resolvedInfo.fileName();
        // For a settings file named app.conf this matches app.conf.backup-1, but not
        // app.conf.backup, which lacks the hyphen.
        if (name.startsWith(info.fileName() + QStringLiteral(".backup-"))) {
            *what = QStringLiteral("a backup of the settings file");
            return true;
        }
        // The copies the settings manager keeps before it rewrites a file
        // with lines it cannot parse, and the lock every writer takes.
        if (name.startsWith(info.fileName() + QStringLiteral(".corrupt-"))) {
            *what = QStringLiteral("a kept copy of the settings file");
            return true;
        }
        if (name == info.fileName() + QStringLiteral(".lock")) {
            *what = QStringLiteral("the lock file of the settings file");
            return true;
        }
    }
    return false;
}

int exportPresets(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    if (arguments.size() != 1) {
        throw UsageError(QStringLiteral("presets export needs one file to write (- for stdout)"));
    }
    const QString target = arguments.first();
    QString what;
    // Checked before a file is opened, because the commit of a QSaveFile replaces the target, also
    // when the path given is a link to it. A "-" stands for stdout and is not looked up as a path.
    if (target != QLatin1String("-") && IsFileOrBackup(target, context.FilePath(), &what)) {
        throw OperationError(QStringLiteral("cannot export to %1: it is %2 %3")
                                 .arg(Quoted(target), what, Quoted(context.FilePath())));
    }
    QVector<CaptureMode> modes{CaptureMode::MOVIE, CaptureMode::IMAGE};
    if (parser.isSet(QStringLiteral("mode"))) {
        modes = {ParseMode(parser.value(QStringLiteral("mode")))};
    }

    QJsonArray presets;
    for (CaptureMode mode : modes) {
        for (const PresetEntry& entry : PresetEntries(context.Presets(), mode)) {
            if (entry.standard) {
                continue;
            }
            // Only a warning: the preset is exported all the same. The text goes to the error
            // stream because stdout may be carrying the document itself.
            if (!PresetProblems(*entry.preset).isEmpty()) {
                context.Err() << "lumora-settings: warning: preset " << entry.position << " of "
                              << CaptureModeToText(mode) << ", " << Quoted(entry.preset->name)
                              << ", is not usable; an import refuses it\n";
            }
            presets.append(CapturePresetToJson(*entry.preset));
        }
    }
    // QJsonObject orders keys by name; the format and version come first so
    // that a reader sees at once what the file is.
    QByteArray list = QJsonDocument(presets).toJson(QJsonDocument::Indented).trimmed();
    // Shifts the array to its place inside the outer object: every line after the first gains four
    // spaces. Line breaks within names are escaped in JSON text, so only the layout is touched.
    // The trim above removes the final line break, which would otherwise leave a line of spaces.
    list.replace('\n', "\n    ");
    // The format name goes between the quotes without escaping, so it must not contain a quote or
    // a backslash.
    const QByteArray document = "{\n    \"format\": \"" + formatName.toUtf8() +
                                "\",\n    \"version\": " + QByteArray::number(formatVersion) +
                                ",\n    \"presets\": " + list + "\n}\n";

    // The document is the whole output in this case. No report follows, not even with JSON output
    // on, as it would spoil the document for whoever reads the stream.
    if (target == QLatin1String("-")) {
        context.Out() << QString::fromUtf8(document);
        return ExitSuccess;
    }
    QSaveFile file(target);
    // The order matters: commit runs only after every byte was written. Until then the data is in
    // a temporary file, so a failed export leaves an existing target with its old contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() ||
        !file.commit()) {
        throw OperationError(
            QStringLiteral("cannot write %1: %2").arg(Quoted(target), file.errorString()));
    }
    if (context.Json()) {
        PrintJson(context.Out(), QJsonObject{{QStringLiteral("file"), target},
                                             {QStringLiteral("exported"), presets.size()}});
    } else {
        context.Out() << "exported " << presets.size() << " user presets of " << modeList(modes)
                      << " to " << target << '\n';
    }
    return ExitSuccess;
}

/// The bounds of an import, so that a document cannot make the settings file
/// so large that every later read of it is slow: the bytes of the document,
/// and the presets a list holds after the import.
constexpr qint64 MaxImportBytes = qint64(64) << 20;
constexpr int MaxPresetsPerList = 10000;

/// The presets of an import document, or OperationError naming the file and
/// what is wrong with it as a whole.
QJsonArray readDocument(const QString& source)
{
    const QJsonObject object = ReadDocument(
        source,
        DocumentKind{QStringLiteral("import"), QStringLiteral("a presets document"),
                     QStringLiteral("presets export"), formatName, formatVersion, MaxImportBytes});
    // A missing key yields an undefined value, which is not an array either, so it is refused with
    // the same message. An empty array passes and leads to an import of nothing.
    if (!object.value(QStringLiteral("presets")).isArray()) {
        throw OperationError(
            QStringLiteral("%1: \"presets\" is not a list of presets").arg(Quoted(source)));
    }
    return object.value(QStringLiteral("presets")).toArray();
}

OnConflict onConflict(const QCommandLineParser& parser)
{
    // When the option is not given, this is the default declared at importRegistrar, "rename". The
    // comparisons are exact, so "Rename" is refused.
    const QString value = parser.value(QStringLiteral("on-conflict"));
    if (value == QLatin1String("rename")) {
        return OnConflict::Rename;
    }
    if (value == QLatin1String("skip")) {
        return OnConflict::Skip;
    }
    if (value == QLatin1String("replace")) {
        return OnConflict::Replace;
    }
    throw UsageError(QStringLiteral("unknown --on-conflict %1; accepted: rename, skip, replace")
                         .arg(Quoted(value)));
}

QString actionText(Step::Action action)
{
    // These words appear in the ACTION column and as "action" in the JSON report, so changing one
    // changes what a reader of that report has to match.
    return Internal::NameIn(action, {{Step::Add, "add"},
                                     {Step::Rename, "rename"},
                                     {Step::Skip, "skip"},
                                     {Step::Replace, "replace"}});
}

/// Shows progress on stderr while it is a terminal.
class Progress
{
public:
    // Fewer than 100 items show nothing. The flag also remembers whether the line is still open:
    // Done clears it, so a second call prints nothing.
    Progress(Context& context, const QString& what, int total)
        : context(context), what(what), total(total), shown(context.ErrIsTerminal() && total >= 100)
    {
    }
    // Ends the progress line also when an exception leaves the scope, so that a message printed
    // afterwards starts on a line of its own.
    ~Progress() { Done(); }
    void Step(int done)
    {
        // Expects counts that start at 1. With a total of 120 it prints at 50, 100 and 120; the
        // carriage return makes each print overwrite the one before.
        if (shown && (done % 50 == 0 || done == total)) {
            context.Err() << '\r' << what << ' ' << done << '/' << total;
            context.Err().flush();
        }
    }
    void Done()
    {
        if (shown) {
            context.Err() << '\n';
            context.Err().flush();
            shown = false;
        }
    }

private:
    // Held by reference, so the context has to outlive this object.
    Context& context;
    QString what;
    int total;
    bool shown;
};

int importPresets(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    if (arguments.size() != 1) {
        throw UsageError(QStringLiteral("presets import needs one file to read (- for stdin)"));
    }
    const QString source = arguments.first();
    // Read before the document, so that a wrong value is refused without reading the file or
    // waiting for stdin.
    const OnConflict conflicts = onConflict(parser);
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    const QJsonArray document = readDocument(source);

    // Validate everything before anything is planned or written.
    QStringList problems;
    QVector<CapturePreset> presets;
    {
        // The block around the loop limits the life of this object: its line is finished before
        // problems or results are printed.
        Progress progress(context, QStringLiteral("checking presets"), document.size());
        for (int i = 0; i < document.size(); ++i) {
            progress.Step(i + 1);
            const QString path = QStringLiteral("presets[%1]").arg(i);
            std::optional<CapturePreset> preset =
                CapturePresetFromJson(document.at(i), path, &problems);
            if (!preset) {
                continue;
            }
            // The rest of the import knows only these two lists. ImportUpdate stores nothing for
            // another mode, so such a preset would be reported as added and then be lost.
            if (preset->settings.mode != CaptureMode::MOVIE &&
                preset->settings.mode != CaptureMode::IMAGE) {
                problems << QStringLiteral(
                                "%1.settings.mode: %2 has no preset list; accepted: "
                                "MOVIE, IMAGE")
                                .arg(path, CaptureModeToText(preset->settings.mode));
                continue;
            }
            // Trimming serves the test only. A name of nothing but spaces is refused, while "
            // Night " passes and keeps its spaces.
            if (preset->name.trimmed().isEmpty()) {
                problems << QStringLiteral("%1.name: a preset needs a name").arg(path);
                continue;
            }
            const QString nameProblem = NameProblem(preset->name);
            if (!nameProblem.isEmpty()) {
                problems << QStringLiteral("%1.name: %2").arg(path, nameProblem);
                continue;
            }
            // Unlike the checks above, this one does not move on to the next element, so a preset
            // that is unusable and also breaks a setting's rule has both reported in one run.
            const QStringList unusable = PresetProblems(*preset);
            for (const QString& reason : unusable) {
                problems << QStringLiteral("%1 (%2): not usable: %3")
                                .arg(path, Quoted(preset->name), reason);
            }
            // Each field a setting backs, by that setting's rule, as "set"
            // takes it: applying the preset stores it there.
            const QStringList refused =
                DeclaredRuleProblems(preset->settings, path + QStringLiteral(".settings"));
            problems << refused;
            // Only presets without a complaint are kept. After a problem this vector can be
            // shorter than the document, which is why it is planned with only if there were none.
            if (unusable.isEmpty() && refused.isEmpty()) {
                presets << *preset;
            }
        }
    }

    // Plan against the lists as the preset manager holds them now.
    CapturePresetManager& manager = context.Presets();
    // Both maps describe the same lists. current shares the manager's preset objects, which a
    // replacement changes further down; listed holds copies for MakePlan to compare with. A
    // position means the same preset in both.
    QMap<CaptureMode, QVector<PresetEntry>> current;
    Lists listed;
    for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        current[mode] = PresetEntries(manager, mode);
        for (const PresetEntry& entry : current[mode]) {
            listed[mode] << Listed{entry.preset->name, entry.standard, *entry.preset};
        }
    }
    QVector<Step> steps;
    // MakePlan names presets by their index in the vector. That equals the index in the document
    // only when no element was dropped, so an element passed over above has to leave a problem
    // behind.
    if (problems.isEmpty()) {
        const Plan plan = MakePlan(presets, conflicts, listed);
        steps = plan.steps;
        problems << plan.problems;
        for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            int after = listed.value(mode).size();
            for (const Step& step : steps) {
                // The condition adds 1 for each preset that makes the list longer; skips and
                // replacements add nothing. A list of 9998 presets with three additions and one
                // replacement comes to 10001 and is refused.
                after += step.preset.settings.mode == mode &&
                         (step.action == Step::Add || step.action == Step::Rename);
            }
            if (after > MaxPresetsPerList) {
                problems << QStringLiteral(
                                "the %1 list would hold %2 presets after the import; a list "
                                "holds at most %3")
                                .arg(CaptureModeToText(mode))
                                .arg(after)
                                .arg(MaxPresetsPerList);
            }
        }
    }

    // Stands before the backup and the first change, so that a refused document leaves the lists
    // untouched. The message counts problems, not faulty presets: one preset can account for
    // several.
    if (!problems.isEmpty()) {
        RefuseDocument(
            context, source, problems,
            QStringLiteral("import of %1 refused: %2 problems in %3 presets; nothing was changed")
                .arg(Quoted(source))
                .arg(problems.size())
                .arg(document.size()),
            [](const QString& problem) { return problem; });
    }

    QString backup;
    bool changes = false;
    for (const Step& step : steps) {
        changes = changes || step.action != Step::Skip;
    }
    // A plan made up of skips takes no backup and commits nothing, so repeating an import does not
    // pile up backups.
    if (!dryRun && changes) {
        // Taken before the first preset object is changed, so that it holds the lists as they were
        // before the import.
        backup = MakeBackup(context);
        // A replaced preset takes its new contents in the manager's own
        // object, which the manager stores as it ends.
        for (const Step& step : steps) {
            if (step.action == Step::Replace && step.targetPosition >= 0) {
                current[step.preset.settings.mode][step.targetPosition].preset->SyncFrom(
                    step.preset);
            }
        }
        // Has to come after the replacements above, so that the manager stores them, and before
        // the lists are read below, which must be those the manager has stored.
        context.CloseStores();
        // Thousands of presets are added in one store of each list, made
        // by an update at the commit on the lists the file holds then, not
        // on those read here: presets another process (the running
        // application) adds meanwhile stay. The update keeps an unreadable
        // list itself, so the copy the manager made of what it read here is
        // not kept as well.
        PendingSettings& settings = context.Settings();
        QMap<CaptureMode, std::vector<unsigned char>> started;
        for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            // ImportUpdate falls back on these bytes for a mode whose stored list yields no
            // presets when the update runs.
            started[mode] = settings.GetBytes(CapturePresetStorage::ListKey(mode), {});
            // Only a list that this plan changes has its pending copies dropped; for the other
            // mode they stay in place.
            if (ChangesList(steps, mode)) {
                settings.DropPlainWrites(CopyKeyPrefix(mode));
            }
        }
        // Shared between this function and the update. It is empty until the update has run, so
        // its steps may be read only after Commit.
        const auto outcome = std::make_shared<Outcome>();
        settings.UpdateStored(
            ImportUpdate(presets, conflicts, started, context.SharedFile(), outcome));
        context.Commit();
        // The report below then tells what was done to the lists found at the commit, which can
        // differ from the first plan: a name another process took meanwhile turns an addition into
        // a rename. A dry run keeps the first plan.
        steps = outcome->steps;
    }

    if (context.Json()) {
        QJsonArray actions;
        for (const Step& step : steps) {
            QJsonObject action{
                {QStringLiteral("action"), actionText(step.action)},
                {QStringLiteral("mode"), CaptureModeToText(step.preset.settings.mode)},
                {QStringLiteral("name"), step.originalName}};
            // "name" is always the name from the document; "as" gives the one the preset received
            // and appears for renames only.
            if (step.action == Step::Rename) {
                action.insert(QStringLiteral("as"), step.preset.name);
            }
            // Present only when a preset of the list is replaced. A replacement of an earlier
            // preset of the same import has no list position to give.
            if (step.targetPosition >= 0) {
                action.insert(QStringLiteral("position"), step.targetPosition);
            }
            if (step.action == Step::Skip) {
                // "identical" can occur under every conflict rule, "name taken" only when
                // conflicts are to be skipped.
                action.insert(QStringLiteral("reason"), step.identical
                                                            ? QStringLiteral("identical")
                                                            : QStringLiteral("name taken"));
            }
            actions.append(action);
        }
        QJsonObject report{{QStringLiteral("file"), source},
                           {QStringLiteral("valid"), true},
                           {QStringLiteral("dryRun"), dryRun},
                           {QStringLiteral("actions"), actions}};
        if (!backup.isEmpty()) {
            report.insert(QStringLiteral("backup"), backup);
        }
        PrintJson(context.Out(), report);
        return ExitSuccess;
    }
    QVector<QStringList> rows;
    QMap<Step::Action, int> counts;
    int identical = 0;
    for (const Step& step : steps) {
        ++counts[step.action];
        // Adds 1 for each identical preset. These are counted as skipped too, so "5 skipped (2
        // identical)" means five in all.
        identical += step.identical;
        QString detail;
        if (step.action == Step::Rename) {
            detail = QStringLiteral("as ") + Quoted(step.preset.name);
        } else if (step.action == Step::Replace) {
            detail = step.targetPosition >= 0
                         ? QStringLiteral("position %1").arg(step.targetPosition)
                         : QStringLiteral("an earlier preset of this import");
        } else if (step.action == Step::Skip) {
            detail = step.identical ? QStringLiteral("skipped: identical")
                                    : QStringLiteral("the name is taken");
        }
        rows << QStringList{actionText(step.action), CaptureModeToText(step.preset.settings.mode),
                            step.originalName, detail};
    }
    // Above 200 rows the table is left out and only the summary line is printed; the JSON report
    // lists the actions whatever their number.
    if (!rows.isEmpty() && rows.size() <= 200) {
        PrintTable(
            context.Out(),
            {QStringLiteral("ACTION"), QStringLiteral("MODE"), QStringLiteral("NAME"), QString()},
            rows);
    }
    context.Out() << (dryRun ? "would import from " : "imported from ") << source << ": "
                  << counts.value(Step::Add) << " added, " << counts.value(Step::Rename)
                  << " renamed, " << counts.value(Step::Replace) << " replaced, "
                  << counts.value(Step::Skip) << " skipped"
                  << (identical > 0 ? QStringLiteral(" (%1 identical)").arg(identical) : QString())
                  << (dryRun ? "; nothing was changed" : "") << '\n';
    return ExitSuccess;
}

const CommandRegistrar exportRegistrar({
    QStringLiteral("presets export"),
    QStringLiteral("FILE [--mode movie|image]"),
    QStringLiteral("Write the user presets to a JSON file (- for stdout) that \"presets "
                   "import\" reads."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("The file to write, or - for stdout; not the settings file, its "
                           "backups or kept copies, nor a link to one of them."));
        // Optional here: without it exportPresets writes the user presets of both modes.
        parser.addOption(QCommandLineOption(
            QStringLiteral("mode"), QStringLiteral("Only the presets of this capture mode."),
            QStringLiteral("movie|image")));
    },
    exportPresets,
});

const CommandRegistrar importRegistrar({
    QStringLiteral("presets import"),
    QStringLiteral("FILE [--dry-run] [--on-conflict rename|skip|replace]"),
    QStringLiteral("Add the presets of a JSON file as user presets: all of them or, when any is "
                   "invalid, none. Each field a setting backs is checked by the rule \"set\" "
                   "applies to its key (\"frameRate\": \"inf\" is refused as \"set "
                   "frame_rate inf\" is)."),
    [](QCommandLineParser& parser) {
        // The limits in this text come from the constants that are enforced, so the help follows
        // when one of them changes.
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("A file \"presets export\" wrote, or - for stdin. An import reads "
                           "at most %1 MiB, and refuses one after which a list would hold more "
                           "than %2 presets.")
                .arg(MaxImportBytes >> 20)
                .arg(MaxPresetsPerList));
        // A dry run still reads and checks the document and is refused for the same problems; it
        // ends before the backup and the commit.
        parser.addOption(QCommandLineOption(
            QStringLiteral("dry-run"),
            QStringLiteral("Print what the import would add, rename, skip or replace, and "
                           "change nothing.")));
        // The default at the end has to be one of the words onConflict accepts, because an import
        // without the option is given it.
        parser.addOption(QCommandLineOption(
            QStringLiteral("on-conflict"),
            QStringLiteral("What to do with a preset whose name its list already has: rename "
                           "it (\"Name (2)\"), skip it, or replace the user preset of that name "
                           "(default: rename). A preset identical to one there (same name, "
                           "same contents) is always skipped, so a repeated import changes "
                           "nothing."),
            QStringLiteral("rename|skip|replace"), QStringLiteral("rename")));
    },
    importPresets,
});

}  // namespace

}  // namespace LumoraSettings
