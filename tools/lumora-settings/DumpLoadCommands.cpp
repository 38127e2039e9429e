// dump [--changed], load FILE [--dry-run]: the whole settings and both preset
// lists as one JSON document, and that document read back.
//
//   {
//     "format": "lumora-settings",
//     "version": 1,
//     "settings": { "frame_rate": "25", "video_codec_id": "MJPEG", ... },
//     "presets": { "image": [ ... ], "movie": [ ... ] }
//   }
//
// Settings are by key, each in the text form "get" prints and "set" reads
// (a JSON string), so that a dump reads the way the tool is used. Keys only
// carried over into a newer key are not dumped: their value is in the newer
// key. Each preset list is whole, standard presets included, each preset in
// the form "presets export" writes.
//
// A load sets the keys the document names and replaces the lists it holds;
// keys and lists it leaves out stay as they are, so that a "dump --changed"
// is a document to load as well. It checks the whole document before it
// changes anything, and changes nothing when any of it is refused.

#include "Backup.h"
#include "Command.h"
#include "Context.h"
#include "DocumentRefusal.h"
#include "Errors.h"
#include "JsonDocument.h"
#include "Output.h"
#include "PendingSettings.h"
#include "PresetSupport.h"
#include "SettingKeys.h"
#include "StoredPresetList.h"

#include "controller/CaptureSettingsCatalog.h"
#include "controller/RecordJson_p.h"
#include "controller/RecordText_p.h"
#include "controller/SettingRefusedError.h"
#include "controller/SettingText.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetStorage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;

const QString formatName = QStringLiteral("lumora-settings");
constexpr int formatVersion = 1;
/// As for presets import: a document cannot make the file so large that
/// every later read of it is slow.
constexpr qint64 MaxLoadBytes = qint64(64) << 20;
constexpr int MaxPresetsPerList = 10000;

const QVector<CaptureMode> listModes{CaptureMode::MOVIE, CaptureMode::IMAGE};

QString ListName(CaptureMode mode)
{
    return CaptureModeToText(mode).toLower();
}

/// \a value as the indented JSON text of a member one level down.
QByteArray Member(const QJsonValue& value)
{
    if (value.isObject() && value.toObject().isEmpty()) {
        return "{}";
    }
    QByteArray text = value.isObject()
                          ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented)
                          : QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    text = text.trimmed();
    text.replace('\n', "\n    ");
    return text;
}

// dump [--changed]

int Dump(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    if (!arguments.isEmpty()) {
        throw UsageError(
            QStringLiteral("dump takes no arguments, got %1").arg(Quoted(arguments.first())));
    }
    const bool changedOnly = parser.isSet(QStringLiteral("changed"));

    QJsonObject settings;
    {
        const auto catalog = OpenCatalog(context);
        for (const SettingDeclaration& declaration : StoreDeclarations(QString())) {
            if (declaration.IsCarriedOver()) {
                continue;
            }
            const QString key = QString::fromStdString(declaration.Key());
            const QVariant value = catalog->Get(declaration.Key());
            if (changedOnly && declaration.SameValue(value, declaration.Default())) {
                continue;
            }
            if (!declaration.Accepts(value)) {
                context.Err() << "lumora-settings: warning: settings." << key << ": "
                              << Quoted(SettingValueToText(declaration, value))
                              << " is a value the stores keep but set does not take; a load "
                                 "refuses it\n";
            }
            settings.insert(key, SettingValueToText(declaration, value));
        }
    }
    QJsonObject presets;
    for (const CaptureMode mode : listModes) {
        QJsonArray list;
        for (const PresetEntry& entry : PresetEntries(context.Presets(), mode)) {
            list.append(Internal::CapturePresetToJson(*entry.preset));
        }
        presets.insert(ListName(mode), list);
    }
    // Nothing of what the stores and the preset manager wrote as they were
    // built is kept: a dump only reads.
    context.Discard();

    // QJsonObject orders keys by name; the format and version come first so
    // that a reader sees at once what the document is.
    const QByteArray document = "{\n    \"format\": \"" + formatName.toUtf8() +
                                "\",\n    \"version\": " + QByteArray::number(formatVersion) +
                                ",\n    \"settings\": " + Member(settings) +
                                ",\n    \"presets\": " + Member(presets) + "\n}\n";
    context.Out() << QString::fromUtf8(document);
    return ExitSuccess;
}

// load FILE [--dry-run]

QJsonObject ReadSettingsDocument(const QString& source)
{
    return ReadDocument(
        source, DocumentKind{QStringLiteral("load"), QStringLiteral("a settings document"),
                             QStringLiteral("dump"), formatName, formatVersion, MaxLoadBytes});
}

struct SettingToLoad
{
    SettingDeclaration declaration;
    QVariant value;
};

struct ListToLoad
{
    CaptureMode mode = CaptureMode::INVALID;
    PresetList presets;
};

/// The document's settings and lists, checked whole; every problem is added
/// to \a problems as "place: reason".
void CheckDocument(const QJsonObject& document, std::vector<SettingToLoad>* settings,
                   std::vector<ListToLoad>* lists, QStringList* problems)
{
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (!QStringList{"format", "version", "settings", "presets"}.contains(it.key())) {
            *problems << QStringLiteral(
                             "%1: unknown member; accepted: format, version, "
                             "settings, presets")
                             .arg(it.key());
        }
    }
    const QJsonValue settingsValue = document.value(QStringLiteral("settings"));
    if (!settingsValue.isUndefined() && !settingsValue.isObject()) {
        *problems << QStringLiteral("settings: not an object of keys and values");
    }
    const QJsonObject settingsObject = settingsValue.toObject();
    for (auto it = settingsObject.begin(); it != settingsObject.end(); ++it) {
        const QString place = QStringLiteral("settings.") + it.key();
        const std::string key = it.key().toStdString();
        if (!CaptureSettingsCatalog::IsDeclared(key)) {
            *problems << QStringLiteral("%1: unknown key").arg(place);
            continue;
        }
        const SettingDeclaration declaration = CaptureSettingsCatalog::Declaration(key);
        if (declaration.IsCarriedOver()) {
            *problems << QStringLiteral(
                             "%1: only read to be carried over into %2; give that "
                             "instead")
                             .arg(place, QString::fromStdString(declaration.CarriedOverInto()));
            continue;
        }
        if (!it.value().isString()) {
            *problems << QStringLiteral("%1: not a text; expected the text form \"get\" prints: %2")
                             .arg(place, declaration.AcceptedText());
            continue;
        }
        try {
            settings->push_back(
                {declaration, SettingValueFromText(declaration, it.value().toString())});
        } catch (const std::invalid_argument& error) {
            *problems << place + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
    }

    const QJsonValue presetsValue = document.value(QStringLiteral("presets"));
    if (!presetsValue.isUndefined() && !presetsValue.isObject()) {
        *problems << QStringLiteral("presets: not an object with the lists movie and image");
    }
    const QJsonObject presetsObject = presetsValue.toObject();
    for (auto it = presetsObject.begin(); it != presetsObject.end(); ++it) {
        const auto mode = CaptureModeFromText(it.key());
        if (!mode || !listModes.contains(*mode) || it.key() != ListName(*mode)) {
            *problems
                << QStringLiteral("presets.%1: unknown list; accepted: movie, image").arg(it.key());
            continue;
        }
        if (!it.value().isArray()) {
            *problems << QStringLiteral("presets.%1: not a list of presets").arg(it.key());
            continue;
        }
        const QJsonArray array = it.value().toArray();
        if (array.size() > MaxPresetsPerList) {
            *problems << QStringLiteral("presets.%1: %2 presets; a list holds at most %3")
                             .arg(it.key())
                             .arg(array.size())
                             .arg(MaxPresetsPerList);
            continue;
        }
        ListToLoad list;
        list.mode = *mode;
        for (int i = 0; i < array.size(); ++i) {
            const QString place = QStringLiteral("presets.%1[%2]").arg(it.key()).arg(i);
            std::optional<CapturePreset> preset =
                Internal::CapturePresetFromJson(array.at(i), place, problems);
            if (!preset) {
                continue;
            }
            if (preset->settings.mode != *mode) {
                *problems << QStringLiteral("%1.settings.mode: %2 in the %3 list")
                                 .arg(place, CaptureModeToText(preset->settings.mode),
                                      CaptureModeToText(*mode));
                continue;
            }
            const QString nameProblem = NameProblem(preset->name);
            if (!nameProblem.isEmpty()) {
                *problems << QStringLiteral("%1.name: %2").arg(place, nameProblem);
                continue;
            }
            // The standard presets leave parts to be chosen at use (the
            // area of a region preset); a user preset must be usable, as an
            // import requires.
            if (!IsStandardPosition(*mode, i, *preset)) {
                if (preset->name.trimmed().isEmpty()) {
                    *problems << QStringLiteral("%1.name: a preset needs a name").arg(place);
                    continue;
                }
                for (const QString& reason : Internal::PresetProblems(*preset)) {
                    *problems << QStringLiteral("%1 (%2): not usable: %3")
                                     .arg(place, Quoted(preset->name), reason);
                }
                *problems << DeclaredRuleProblems(preset->settings,
                                                  place + QStringLiteral(".settings"));
            }
            list.presets << std::make_shared<CapturePreset>(*preset);
        }
        lists->push_back(list);
    }
}

std::vector<unsigned char> ListBytes(const PresetList& presets)
{
    return Tavrel::App::ByteArrayConverter<PresetList>()(presets);
}

/// Stores a loaded list in an update of what is stored: on the list the
/// file holds at the commit, which it keeps first when it is no list read
/// whole. A list another process stored after this load read it is not
/// stored over: the load is refused then, and nothing of it is saved.
Tavrel::App::ISettingsUpdating::Update LoadListUpdate(
    CaptureMode mode, const PresetList& presets, const std::vector<unsigned char>& read,
    const std::shared_ptr<Tavrel::App::QSettingsManager>& file)
{
    PresetList copies;
    for (const auto& preset : presets) {
        copies << std::make_shared<CapturePreset>(*preset);
    }
    return [mode, copies, read, file](Tavrel::App::ISettingsManager& stored) {
        const std::string key = CapturePresetStorage::ListKey(mode);
        if (stored.GetBytes(key, {}) != read) {
            throw OperationError(
                QStringLiteral("the %1 preset list was changed by another program during the "
                               "load; nothing was changed, run the load again")
                    .arg(ListName(mode)));
        }
        StorePresetList(stored, mode, ReadStoredPresetList(stored, file.get(), mode), copies);
    };
}

int Load(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    if (arguments.size() != 1) {
        throw UsageError(QStringLiteral("load needs one file to read (- for stdin)"));
    }
    const QString source = arguments.first();
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    const QJsonObject document = ReadSettingsDocument(source);

    std::vector<SettingToLoad> settings;
    std::vector<ListToLoad> lists;
    QStringList problems;
    CheckDocument(document, &settings, &lists, &problems);

    struct Change
    {
        QString key;
        QString previous;
        QString value;
    };
    QVector<Change> changes;
    QStringList changedLists;
    if (problems.isEmpty()) {
        {
            const auto catalog = OpenCatalog(context);
            for (const SettingToLoad& setting : settings) {
                const SettingDeclaration& declaration = setting.declaration;
                const QVariant previous = catalog->Get(declaration.Key());
                if (declaration.SameValue(previous, setting.value)) {
                    continue;
                }
                const QString place =
                    QStringLiteral("settings.") + QString::fromStdString(declaration.Key());
                try {
                    catalog->Set(declaration.Key(), setting.value);
                } catch (const SettingRefusedError& error) {
                    problems << place + QStringLiteral(": ") + QString::fromUtf8(error.what());
                    continue;
                } catch (const std::invalid_argument& error) {
                    problems << place + QStringLiteral(": ") + QString::fromUtf8(error.what());
                    continue;
                }
                changes << Change{QString::fromStdString(declaration.Key()),
                                  SettingValueToText(declaration, previous),
                                  SettingValueToText(declaration, setting.value)};
            }
        }
        PendingSettings& pending = context.Settings();
        for (const ListToLoad& list : lists) {
            const std::string key = CapturePresetStorage::ListKey(list.mode);
            const std::vector<unsigned char> read = context.File().GetBytes(key, {});
            if (context.File().Contains(key) && read == ListBytes(list.presets)) {
                continue;
            }
            pending.UpdateStored(
                LoadListUpdate(list.mode, list.presets, read, context.SharedFile()));
            changedLists << ListName(list.mode);
        }
    }

    if (!problems.isEmpty()) {
        context.Discard();
        RefuseDocument(context, source, problems,
                       QStringLiteral("load of %1 refused: %2 problems; nothing was changed")
                           .arg(Quoted(source))
                           .arg(problems.size()),
                       ShownText);
    }

    // The backup is made under the file's lock, only when the commit writes
    // something.
    QString backup;
    if (dryRun) {
        context.Discard();
    } else {
        context.Commit([&context, &backup] { backup = MakeBackup(context); });
    }

    if (context.Json()) {
        QJsonArray changed;
        for (const Change& change : changes) {
            changed.append(QJsonObject{{QStringLiteral("key"), change.key},
                                       {QStringLiteral("previous"), change.previous},
                                       {QStringLiteral("value"), change.value}});
        }
        QJsonObject report{{QStringLiteral("file"), source},
                           {QStringLiteral("valid"), true},
                           {QStringLiteral("dryRun"), dryRun},
                           {QStringLiteral("settings"), changed},
                           {QStringLiteral("presets"), QJsonArray::fromStringList(changedLists)}};
        report.insert(QStringLiteral("backup"), backup.isEmpty() ? QJsonValue() : backup);
        PrintJson(context.Out(), report);
        return ExitSuccess;
    }
    for (const Change& change : changes) {
        context.Out() << change.key << ": " << ShownText(change.previous) << " -> "
                      << ShownText(change.value) << '\n';
    }
    for (const QString& list : changedLists) {
        context.Out() << "presets " << list << ": replaced by the document's list\n";
    }
    context.Out() << (dryRun ? "would load " : "loaded ") << source << ": " << changes.size()
                  << " settings and " << changedLists.size() << " preset lists changed"
                  << (dryRun ? "; nothing was changed" : "") << '\n';
    return ExitSuccess;
}

const CommandRegistrar dump({
    QStringLiteral("dump"),
    QStringLiteral("[--changed]"),
    QStringLiteral("Write every setting (in the text form \"get\" prints) and both preset lists "
                   "as one JSON document on stdout, which \"load\" reads."),
    [](QCommandLineParser& parser) {
        parser.addOption(QCommandLineOption(
            QStringLiteral("changed"),
            QStringLiteral("Only the settings that differ from their defaults; the preset lists "
                           "are always written.")));
    },
    Dump,
});

const CommandRegistrar load({
    QStringLiteral("load"),
    QStringLiteral("FILE [--dry-run]"),
    QStringLiteral("Set the settings and replace the preset lists a \"dump\" document holds: "
                   "all of them or, when any is refused, none; backed up first when it changes "
                   "anything."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("A document \"dump\" wrote, or - for stdin; settings and lists it "
                           "leaves out stay as they are. A load reads at most %1 MiB.")
                .arg(MaxLoadBytes >> 20));
        parser.addOption(QCommandLineOption(
            QStringLiteral("dry-run"),
            QStringLiteral("Print what the load would change, and change nothing.")));
    },
    Load,
});

}  // namespace

}  // namespace LumoraSettings
