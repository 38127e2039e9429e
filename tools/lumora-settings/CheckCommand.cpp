// check [--fix]: reads every declared key and both preset lists and lists
// what is wrong, each with what is expected.
//
// Problems, which make the exit status 1 and which --fix repairs, are what
// no store can read:
//   - a stored value of another type, or one that does not decode;
//   - a number that is none of its enumeration's values;
//   - a preset list that cannot be read whole, or a value of another form
//     under a list key (plain text, "@Variant(...)", "@Rect(...)", a comma
//     list: a hand edit).
// A value written by hand in its setting's text form ("#FF00FF00" for a
// colour, "0,0,100,100" for a rectangle, "MJPEG" for a codec) is read by the
// stores as that value and is no problem either; --fix leaves it as it is.
// A value the stores read and keep is no problem, even where set refuses it
// from a user: the application stores a highlight size of 0, codec INVALID
// for none chosen, and the like through its stores and SyncFrom.
// Warnings, which are listed but leave the exit status 0, because they are
// no damage --fix could undo:
//   - keys in the file that no store knows (the application keeps its own
//     settings in the same file, and the library removes no key);
//   - parts of the capture snapshot that are not valid for MOVIE or IMAGE
//     (no area chosen yet, click sounds on without a sound, ...): which key
//     to change is the user's choice.
//
// --fix backs the file up, resets only the offending keys and stores a
// damaged list again from the presets that could be read, inside an update
// that looks at the list again at the commit and keeps what it stores over
// under "<list key>.unreadable-<UTC>"; then it checks the file again.

#include "Backup.h"
#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "PendingSettings.h"
#include "SettingKeys.h"
#include "StoredPresetList.h"

#include "controller/CaptureSettingsCatalog.h"
#include "controller/CaptureSettingsController.h"
#include "controller/RecordText_p.h"
#include "controller/SettingText.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetManager.h"
#include "presets/CapturePresetStorage.h"

#include <QFile>
#include <QJsonArray>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::InvalidPart;
using Tavrel::Lumora::Internal::InvalidParts;
using State = CaptureSettingsCatalog::StoredState;

struct Finding
{
    QString kind;     ///< "value", "preset-list", "unknown-key", "invalid-part"
    QString key;      ///< the key, or for an invalid part the mode
    QString message;  ///< what is wrong and what is expected
    QJsonObject details;
};

struct Report
{
    QVector<Finding> problems;
    QVector<Finding> warnings;
    /// The declared keys and preset modes the problems are about.
    std::vector<std::string> offendingKeys;
    /// The modes whose lists cannot be read whole.
    QVector<CaptureMode> damagedLists;
};

void Progress(Context& context, const QString& text)
{
    if (context.ErrIsTerminal()) {
        context.Err() << "lumora-settings: " << text << '\n';
        context.Err().flush();
    }
}

void CheckValues(Context& context, CaptureSettingsCatalog& catalog, Report& report)
{
    const std::vector<SettingDeclaration> declarations = CaptureSettingsCatalog::Declarations();
    Progress(context, QStringLiteral("checking %1 keys").arg(declarations.size()));
    for (const SettingDeclaration& declaration : declarations) {
        const State state = catalog.GetStoredState(declaration.Key());
        if (state != State::WRONG_TYPE && state != State::UNDECODABLE &&
            state != State::NOT_ACCEPTED) {
            continue;
        }
        Finding finding;
        finding.kind = QStringLiteral("value");
        finding.key = QString::fromStdString(declaration.Key());
        finding.message = catalog.DescribeStoredProblem(declaration.Key());
        finding.details = QJsonObject{
            {QStringLiteral("store"), QString::fromStdString(declaration.Store())},
            {QStringLiteral("type"), SettingDeclaration::TypeName(declaration.GetType())},
            {QStringLiteral("stored"), CaptureSettingsCatalog::StoredStateName(state)},
            {QStringLiteral("expected"), declaration.AcceptedText()},
        };
        const QVariant stored = catalog.GetStoredValue(declaration.Key());
        if (stored.isValid()) {
            finding.details.insert(QStringLiteral("storedValue"),
                                   SettingValueToJson(declaration, stored));
        }
        report.problems << finding;
        report.offendingKeys.push_back(declaration.Key());
    }
}

/// A text for a message, cut short when long.
QString Excerpt(const QString& text)
{
    constexpr int longest = 60;
    return Quoted(text.size() > longest ? text.left(longest) + QStringLiteral("...") : text);
}

void CheckPresetLists(Context& context, Report& report)
{
    for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        const QString key = QString::fromStdString(CapturePresetStorage::ListKey(mode));
        Progress(context, QStringLiteral("checking the preset list %1").arg(key));
        const StoredPresetList list =
            ReadStoredPresetList(context.Settings(), &context.File(), mode);
        if (!NeedsKeeping(list)) {
            continue;
        }
        Finding finding;
        finding.kind = QStringLiteral("preset-list");
        finding.key = key;
        finding.details = QJsonObject{{QStringLiteral("mode"), CaptureModeToText(mode)}};
        if (list.form == StoredPresetList::Form::OTHER) {
            const auto* text = std::get_if<std::string>(&list.kept);
            finding.message =
                QStringLiteral(
                    "holds %1%2, not a preset list; expected a list of presets as the "
                    "preset manager stores it (@ByteArray)")
                    .arg(list.formName,
                         text ? QLatin1Char(' ') + Excerpt(QString::fromStdString(*text))
                              : QString());
            finding.details.insert(QStringLiteral("form"), list.formName);
            if (text) {
                finding.details.insert(QStringLiteral("storedText"), QString::fromStdString(*text));
            }
        } else {
            if (list.presets.isEmpty() && list.storedCount == 0) {
                finding.message = QStringLiteral(
                    "holds bytes without presets; expected a list of presets that reads whole");
            } else {
                finding.message = QStringLiteral(
                                      "damaged preset list: %1 of the %2 presets it says it holds "
                                      "could be read; expected a list that reads whole")
                                      .arg(list.presets.size())
                                      .arg(list.storedCount);
            }
            finding.details.insert(QStringLiteral("readable"), list.presets.size());
            finding.details.insert(QStringLiteral("storedCount"), list.storedCount);
        }
        report.problems << finding;
        report.damagedLists << mode;
    }
}

/// The repair of the damaged lists as an update of what is stored: at the
/// commit it looks at each list again, and one that still cannot be read
/// whole is kept under a copy key and stored again from the presets that
/// can be read, or, where none can, from \a restored, the list the preset
/// manager restored (its built-in one). A list repaired or replaced
/// meanwhile is left as it is.
Tavrel::App::ISettingsUpdating::Update RepairUpdate(
    const QVector<CaptureMode>& modes,
    const QMap<CaptureMode, std::vector<unsigned char>>& restored,
    const std::shared_ptr<Tavrel::App::QSettingsManager>& file)
{
    return [modes, restored, file](Tavrel::App::ISettingsManager& stored) {
        const Tavrel::App::ByteArrayConverter<PresetList> converter;
        for (const CaptureMode mode : modes) {
            const StoredPresetList now = ReadStoredPresetList(stored, file.get(), mode);
            if (!NeedsKeeping(now)) {
                continue;
            }
            StorePresetList(stored, mode, now,
                            now.presets.isEmpty() ? converter(restored.value(mode)) : now.presets);
        }
    };
}

void CheckUnknownKeys(Context& context, Report& report)
{
    for (const std::string& key : context.File().Keys()) {
        if (CaptureSettingsCatalog::IsKnownKey(key)) {
            continue;
        }
        report.warnings << Finding{QStringLiteral("unknown-key"), QString::fromStdString(key),
                                   QStringLiteral("no store of the capture settings knows this key "
                                                  "(left as it is)"),
                                   QJsonObject()};
    }
}

void CheckSnapshot(Context& context, Report& report)
{
    const CaptureSettings snapshot = context.Controller().CreateCaptureSettings();
    for (const auto& [mode, parts] :
         {std::make_pair(CaptureMode::MOVIE, CaptureSettings::MOVIE_FIELDS),
          std::make_pair(CaptureMode::IMAGE, CaptureSettings::IMAGE_FIELDS)}) {
        CaptureSettings settings = snapshot;
        settings.mode = mode;
        for (const InvalidPart& part : InvalidParts(settings, parts)) {
            report.warnings << Finding{
                QStringLiteral("invalid-part"), CaptureModeToText(mode),
                QStringLiteral("%1 is not valid: %2")
                    .arg(part.part, part.reasons.join(QStringLiteral("; "))),
                QJsonObject{{QStringLiteral("part"), part.part},
                            {QStringLiteral("reasons"), QJsonArray::fromStringList(part.reasons)}}};
        }
    }
}

Report Inspect(Context& context)
{
    Report report;
    // The preset lists before the preset manager exists: it stores lists as
    // it starts (only into this command's pending writes, but the check is
    // about what the file holds).
    CheckPresetLists(context, report);
    {
        const auto catalog = OpenCatalog(context);
        CheckValues(context, *catalog, report);
    }
    CheckUnknownKeys(context, report);
    CheckSnapshot(context, report);
    return report;
}

QJsonArray FindingsJson(const QVector<Finding>& findings)
{
    QJsonArray json;
    for (const Finding& finding : findings) {
        QJsonObject entry = finding.details;
        entry.insert(QStringLiteral("kind"), finding.kind);
        entry.insert(finding.kind == QLatin1String("invalid-part") ? QStringLiteral("mode")
                                                                   : QStringLiteral("key"),
                     finding.key);
        entry.insert(QStringLiteral("message"), finding.message);
        json.append(entry);
    }
    return json;
}

void PrintFindings(QTextStream& out, const QString& title, const QVector<Finding>& findings)
{
    if (findings.isEmpty()) {
        return;
    }
    out << title << ":\n";
    for (const Finding& finding : findings) {
        out << "  " << finding.key << ": " << finding.message << '\n';
    }
}

/// A file the settings manager cannot read reads as empty, which would
/// check as clean: refuses it, with the system's reason. A file that does
/// not exist yet holds nothing to check and is no problem.
void RefuseUnreadable(const QString& filePath)
{
    QFile file(filePath);
    if (file.exists() && !file.open(QIODevice::ReadOnly)) {
        throw OperationError(
            QStringLiteral("cannot check %1: %2").arg(Quoted(filePath), file.errorString()));
    }
}

int Check(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    if (!arguments.isEmpty()) {
        throw UsageError(
            QStringLiteral("check takes no arguments, got %1").arg(Quoted(arguments.first())));
    }
    RefuseUnreadable(context.FilePath());
    const bool fix = parser.isSet(QStringLiteral("fix"));
    Report found = Inspect(context);

    QString backup;
    QStringList fixedKeys;
    bool fixed = false;
    if (fix && !found.problems.isEmpty()) {
        // The look built every store and the preset manager, which write on
        // their own as they are built (the preset lists, a click-sound list
        // without the sounds that cannot be seen now); the repair writes
        // only what it repairs.
        context.Discard();
        backup = MakeBackup(context);
        {
            const auto catalog = OpenCatalog(context);
            for (const std::string& key : found.offendingKeys) {
                catalog->Reset(key);
                fixedKeys << QString::fromStdString(key);
            }
        }
        if (!found.damagedLists.isEmpty()) {
            // The preset manager restores what it can read (its built-in
            // list where nothing can be); the repair itself is an update at
            // the commit, on the lists stored then, and keeps what it stores
            // over, so the copy the manager made of what it read here is not
            // kept as well.
            QMap<CaptureMode, std::vector<unsigned char>> restored;
            for (const CaptureMode mode : found.damagedLists) {
                restored[mode] = Tavrel::App::ByteArrayConverter<PresetList>()(
                    context.Presets().GetAllCapturePresets(mode));
            }
            context.CloseStores();
            for (const CaptureMode mode : found.damagedLists) {
                context.Settings().DropPlainWrites(CopyKeyPrefix(mode));
            }
            context.Settings().UpdateStored(
                RepairUpdate(found.damagedLists, restored, context.SharedFile()));
            for (const Finding& problem : found.problems) {
                if (problem.kind == QLatin1String("preset-list")) {
                    fixedKeys << problem.key;
                }
            }
        }
        context.Commit();
        fixed = true;
    }
    const Report after = fixed ? Inspect(context) : found;
    context.Discard();

    const bool clean = after.problems.isEmpty();
    if (context.Json()) {
        QJsonObject json{{QStringLiteral("file"), context.FilePath()},
                         {QStringLiteral("clean"), clean},
                         {QStringLiteral("problems"), FindingsJson(after.problems)},
                         {QStringLiteral("warnings"), FindingsJson(after.warnings)}};
        if (fixed) {
            json.insert(QStringLiteral("found"), FindingsJson(found.problems));
            json.insert(QStringLiteral("fixed"), QJsonArray::fromStringList(fixedKeys));
            json.insert(QStringLiteral("backup"), backup.isEmpty() ? QJsonValue() : backup);
        }
        PrintJson(context.Out(), json);
        return clean ? ExitSuccess : ExitFailure;
    }

    QTextStream& out = context.Out();
    if (fixed) {
        PrintFindings(out, QStringLiteral("Found"), found.problems);
        out << "Fixed: " << fixedKeys.join(QStringLiteral(", ")) << '\n';
    }
    PrintFindings(out, fixed ? QStringLiteral("Still wrong") : QStringLiteral("Problems"),
                  after.problems);
    PrintFindings(out, QStringLiteral("Warnings"), after.warnings);
    if (clean) {
        out << context.FilePath() << ": no problems"
            << (after.warnings.isEmpty()
                    ? QString()
                    : QStringLiteral(" (%1 %2)")
                          .arg(after.warnings.size())
                          .arg(after.warnings.size() == 1 ? QStringLiteral("warning")
                                                          : QStringLiteral("warnings")))
            << '\n';
    } else {
        out << context.FilePath() << ": " << after.problems.size()
            << (after.problems.size() == 1 ? " problem" : " problems")
            << (fix ? QString() : QStringLiteral("; \"lumora-settings check --fix\" repairs them"))
            << '\n';
    }
    return clean ? ExitSuccess : ExitFailure;
}

const CommandRegistrar registrar({
    QStringLiteral("check"),
    QStringLiteral("[--fix]"),
    QStringLiteral("Check every key and both preset lists; exit status 1 when anything is wrong."),
    [](QCommandLineParser& parser) {
        parser.addOption(QCommandLineOption(
            QStringLiteral("fix"),
            QStringLiteral("Back the file up, reset the offending keys and store damaged preset "
                           "lists again from the presets that could be read.")));
    },
    Check,
});

}  // namespace

}  // namespace LumoraSettings
