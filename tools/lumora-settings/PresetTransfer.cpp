// presets export FILE, presets import FILE: user presets as one versioned JSON
// document that other users and machines can import.
//
//   {
//     "format": "lumora-capture-presets",
//     "version": 1,
//     "presets": [ { "name": ..., "modifiers": [...], "settings": {...} }, ... ]
//   }
//
// Each preset is in its variant-map form (TextForms.h); its capture mode,
// settings.mode, decides the list it goes to.

#include "Backup.h"
#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "PresetSupport.h"
#include "TextForms.h"

#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"
#include "stores/SettingsWrapper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;

using PresetList = QVector<std::shared_ptr<CapturePreset>>;

const QString formatName = QStringLiteral("lumora-capture-presets");
constexpr int formatVersion = 1;

QString modeList(const QVector<CaptureMode>& modes)
{
    QStringList names;
    for (CaptureMode mode : modes) {
        names << ModeText(mode);
    }
    return names.join(QStringLiteral(" and "));
}

int exportPresets(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    if (arguments.size() != 1) {
        throw UsageError(QStringLiteral("presets export needs one file to write (- for stdout)"));
    }
    const QString target = arguments.first();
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
            if (!PresetProblems(*entry.preset).isEmpty()) {
                context.Err() << "lumora-settings: warning: preset " << entry.position << " of "
                              << ModeText(mode) << ", " << Quoted(entry.preset->name)
                              << ", is not usable; an import refuses it\n";
            }
            presets.append(PresetJson(*entry.preset));
        }
    }
    // QJsonObject orders keys by name; the format and version come first so
    // that a reader sees at once what the file is.
    QByteArray list = QJsonDocument(presets).toJson(QJsonDocument::Indented).trimmed();
    list.replace('\n', "\n    ");
    const QByteArray document = "{\n    \"format\": \"" + formatName.toUtf8() +
                                "\",\n    \"version\": " + QByteArray::number(formatVersion) +
                                ",\n    \"presets\": " + list + "\n}\n";

    if (target == QLatin1String("-")) {
        context.Out() << QString::fromUtf8(document);
        return ExitSuccess;
    }
    QSaveFile file(target);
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

/// The presets of an import document, or OperationError naming the file and
/// what is wrong with it as a whole.
QJsonArray readDocument(const QString& source, QTextStream& in)
{
    QByteArray bytes;
    if (source == QLatin1String("-")) {
        bytes = in.readAll().toUtf8();
    } else {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            throw OperationError(
                QStringLiteral("cannot read %1: %2").arg(Quoted(source), file.errorString()));
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw OperationError(
                QStringLiteral("cannot read %1: %2").arg(Quoted(source), file.errorString()));
        }
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw OperationError(QStringLiteral("%1 is not JSON: %2 at byte %3")
                                 .arg(Quoted(source), error.errorString())
                                 .arg(error.offset));
    }
    const QJsonObject object = document.object();
    if (!document.isObject() || object.value(QStringLiteral("format")).toString() != formatName) {
        throw OperationError(QStringLiteral("%1 is not a presets document: it needs \"format\": "
                                            "\"%2\" at the top, as \"presets export\" writes it")
                                 .arg(Quoted(source), formatName));
    }
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (version != QJsonValue(formatVersion)) {
        throw OperationError(QStringLiteral("%1 has version %2; this tool reads version %3")
                                 .arg(Quoted(source), version.isDouble()
                                                          ? QString::number(version.toDouble())
                                                          : QStringLiteral("(none)"))
                                 .arg(formatVersion));
    }
    if (!object.value(QStringLiteral("presets")).isArray()) {
        throw OperationError(
            QStringLiteral("%1: \"presets\" is not a list of presets").arg(Quoted(source)));
    }
    return object.value(QStringLiteral("presets")).toArray();
}

enum class OnConflict
{
    Rename,
    Skip,
    Replace,
};

OnConflict onConflict(const QCommandLineParser& parser)
{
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

/// What the import does with one preset of the document.
struct Step
{
    enum Action
    {
        Add,
        Rename,
        Skip,
        Replace,
    };
    Action action = Add;
    int index = 0;  ///< in the document
    CapturePreset preset;
    QString originalName;
    /// Replace: the user preset of the list that takes the new contents, or
    /// the step of this import that it replaces.
    std::shared_ptr<CapturePreset> target;
    int targetStep = -1;
    int targetPosition = -1;
};

QString actionText(Step::Action action)
{
    switch (action) {
        case Step::Add:
            return QStringLiteral("add");
        case Step::Rename:
            return QStringLiteral("rename");
        case Step::Skip:
            return QStringLiteral("skip");
        case Step::Replace:
            return QStringLiteral("replace");
    }
    return QString();
}

/// Shows progress on stderr while it is a terminal.
class Progress
{
public:
    Progress(Context& context, const QString& what, int total)
        : context(context), what(what), total(total), shown(context.ErrIsTerminal() && total >= 100)
    {
    }
    ~Progress() { Done(); }
    void Step(int done)
    {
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
    const OnConflict conflicts = onConflict(parser);
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    QTextStream in(stdin);
    in.setCodec("UTF-8");
    const QJsonArray document = readDocument(source, in);

    // Validate everything before anything is planned or written.
    QStringList problems;
    QVector<CapturePreset> presets;
    {
        Progress progress(context, QStringLiteral("checking presets"), document.size());
        for (int i = 0; i < document.size(); ++i) {
            progress.Step(i + 1);
            const QString path = QStringLiteral("presets[%1]").arg(i);
            std::optional<CapturePreset> preset = PresetFromJson(document.at(i), path, &problems);
            if (!preset) {
                continue;
            }
            if (preset->settings.mode != CaptureMode::MOVIE &&
                preset->settings.mode != CaptureMode::IMAGE) {
                problems << QStringLiteral(
                                "%1.settings.mode: %2 has no preset list; accepted: "
                                "MOVIE, IMAGE")
                                .arg(path, ModeText(preset->settings.mode));
                continue;
            }
            if (preset->name.trimmed().isEmpty()) {
                problems << QStringLiteral("%1.name: a preset needs a name").arg(path);
                continue;
            }
            const QStringList unusable = PresetProblems(*preset);
            for (const QString& reason : unusable) {
                problems << QStringLiteral("%1 (%2): not usable: %3")
                                .arg(path, Quoted(preset->name), reason);
            }
            if (unusable.isEmpty()) {
                presets << *preset;
            }
        }
    }

    // Plan: each preset against the names its list holds, and those the
    // import adds before it.
    QVector<Step> steps;
    CapturePresetManager& manager = context.Presets();
    QMap<CaptureMode, QVector<PresetEntry>> current;
    QMap<CaptureMode, QMap<QString, int>> planned;  // name -> step that adds it
    for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        current[mode] = PresetEntries(manager, mode);
    }
    const auto nameTaken = [&](CaptureMode mode, const QString& name) {
        if (planned[mode].contains(name)) {
            return true;
        }
        for (const PresetEntry& entry : current[mode]) {
            if (entry.preset->name == name) {
                return true;
            }
        }
        return false;
    };
    if (problems.isEmpty()) {
        for (int i = 0; i < presets.size(); ++i) {
            Step step;
            step.index = i;
            step.preset = presets[i];
            step.originalName = presets[i].name;
            const CaptureMode mode = step.preset.settings.mode;
            const QString name = step.preset.name;
            if (!nameTaken(mode, name)) {
                planned[mode].insert(name, steps.size());
                steps << step;
                continue;
            }
            switch (conflicts) {
                case OnConflict::Skip:
                    step.action = Step::Skip;
                    break;
                case OnConflict::Rename: {
                    QString renamed;
                    for (int n = 2;
                         nameTaken(mode, renamed = QStringLiteral("%1 (%2)").arg(name).arg(n));
                         ++n) {
                    }
                    step.action = Step::Rename;
                    step.preset.name = renamed;
                    planned[mode].insert(renamed, steps.size());
                    break;
                }
                case OnConflict::Replace: {
                    step.action = Step::Replace;
                    if (planned[mode].contains(name)) {
                        step.targetStep = planned[mode].value(name);
                        planned[mode].insert(name, steps.size());
                        break;
                    }
                    for (const PresetEntry& entry : current[mode]) {
                        if (entry.preset->name != name) {
                            continue;
                        }
                        if (entry.standard) {
                            problems << QStringLiteral(
                                            "presets[%1] (%2): cannot replace the "
                                            "standard preset %3 of %4; use "
                                            "--on-conflict rename or skip")
                                            .arg(i)
                                            .arg(Quoted(name), Quoted(name), ModeText(mode));
                        } else {
                            step.target = entry.preset;
                            step.targetPosition = entry.position;
                        }
                        break;
                    }
                    break;
                }
            }
            steps << step;
        }
    }

    if (!problems.isEmpty()) {
        if (context.Json()) {
            PrintJson(context.Out(), QJsonObject{{QStringLiteral("file"), source},
                                                 {QStringLiteral("valid"), false},
                                                 {QStringLiteral("problems"),
                                                  QJsonArray::fromStringList(problems)}});
        }
        for (const QString& problem : problems) {
            context.Err() << "lumora-settings: " << source << ": " << problem << '\n';
        }
        throw OperationError(
            QStringLiteral("import of %1 refused: %2 problems in %3 presets; nothing was changed")
                .arg(Quoted(source))
                .arg(problems.size())
                .arg(document.size()));
    }

    // A replaced step of this import is replaced in the plan itself.
    for (Step& step : steps) {
        if (step.action == Step::Replace && step.targetStep >= 0) {
            steps[step.targetStep].preset.SyncFrom(step.preset);
        }
    }

    QString backup;
    bool changes = false;
    for (const Step& step : steps) {
        changes = changes || step.action != Step::Skip;
    }
    if (!dryRun && changes) {
        backup = MakeBackup(context);
        // The new lists are stored once each, whole, through the setting the
        // preset manager keeps them in: adding thousands of presets one by
        // one would store the growing list after each of them.
        QMap<CaptureMode, PresetList> lists;
        QMap<CaptureMode, bool> grown;
        for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            for (const PresetEntry& entry : current[mode]) {
                lists[mode] << entry.preset;
            }
        }
        Progress progress(context, QStringLiteral("importing presets"), steps.size());
        int done = 0;
        for (const Step& step : steps) {
            progress.Step(++done);
            const CaptureMode mode = step.preset.settings.mode;
            if (step.action == Step::Add || step.action == Step::Rename) {
                lists[mode] << std::make_shared<CapturePreset>(step.preset);
                grown[mode] = true;
            } else if (step.action == Step::Replace && step.target) {
                // A preset of the manager's: it stores it as it ends.
                step.target->SyncFrom(step.preset);
            }
        }
        progress.Done();
        context.CloseStores();
        for (CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
            if (grown.value(mode)) {
                Tavrel::App::SettingsWrapper<PresetList>(
                    context.SharedSettings(), CapturePresetStorage::ListKey(mode), PresetList())
                    .forceSet(lists[mode]);
            }
        }
        context.Commit();
    }

    if (context.Json()) {
        QJsonArray actions;
        for (const Step& step : steps) {
            QJsonObject action{{QStringLiteral("action"), actionText(step.action)},
                               {QStringLiteral("mode"), ModeText(step.preset.settings.mode)},
                               {QStringLiteral("name"), step.originalName}};
            if (step.action == Step::Rename) {
                action.insert(QStringLiteral("as"), step.preset.name);
            }
            if (step.targetPosition >= 0) {
                action.insert(QStringLiteral("position"), step.targetPosition);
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
    for (const Step& step : steps) {
        ++counts[step.action];
        QString detail;
        if (step.action == Step::Rename) {
            detail = QStringLiteral("as ") + Quoted(step.preset.name);
        } else if (step.action == Step::Replace) {
            detail = step.targetPosition >= 0
                         ? QStringLiteral("position %1").arg(step.targetPosition)
                         : QStringLiteral("an earlier preset of this import");
        } else if (step.action == Step::Skip) {
            detail = QStringLiteral("the name is taken");
        }
        rows << QStringList{actionText(step.action), ModeText(step.preset.settings.mode),
                            step.originalName, detail};
    }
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
                  << (dryRun ? "; nothing was changed" : "") << '\n';
    return ExitSuccess;
}

const CommandRegistrar exportRegistrar({
    QStringLiteral("presets export"),
    QStringLiteral("FILE [--mode movie|image]"),
    QStringLiteral("Write the user presets to a JSON file (- for stdout) that \"presets "
                   "import\" reads."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("The file to write, or - for stdout."));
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
                   "invalid, none."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("A file \"presets export\" wrote, or - for stdin."));
        parser.addOption(QCommandLineOption(
            QStringLiteral("dry-run"),
            QStringLiteral("Print what the import would add, rename, skip or replace, and "
                           "change nothing.")));
        parser.addOption(QCommandLineOption(
            QStringLiteral("on-conflict"),
            QStringLiteral("What to do with a preset whose name its list already has: rename "
                           "it (\"Name (2)\"), skip it, or replace the user preset of that name "
                           "(default: rename)."),
            QStringLiteral("rename|skip|replace"), QStringLiteral("rename")));
    },
    importPresets,
});

}  // namespace

}  // namespace LumoraSettings
