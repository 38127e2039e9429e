// list-keys, describe, get, set and reset: the settings of the six stores by
// key, through the stores' own getters and setters, so that their rules
// apply (older keys carried over, the keystroke mode's permission).
//
// Every argument is checked against the declared tables before the settings
// file is opened, and nothing reaches the file unless the command succeeds.

#include "Backup.h"
#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "PendingSettings.h"
#include "SettingKeys.h"

#include "controller/CaptureSettingsCatalog.h"
#include "controller/SettingRefusedError.h"
#include "controller/SettingText.h"

#include "platform/ISettingsUpdating.h"

#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace LumoraSettings {

namespace {

using Tavrel::Lumora::CaptureSettingsCatalog;
using Tavrel::Lumora::SettingDeclaration;
using Tavrel::Lumora::SettingRefusedError;
using Tavrel::Lumora::SettingValueFromText;
using Tavrel::Lumora::SettingValueToText;
using State = CaptureSettingsCatalog::StoredState;

// The catalog uses std::string and the output Qt strings; lookups in the catalog pass
// declaration.Key() itself.
QString Key(const SettingDeclaration& declaration)
{
    return QString::fromStdString(declaration.Key());
}

// Both bounds are inclusive, and a wrong count is a UsageError, so exit 2. The first argument too
// many sits at index most: for "get a b" with most = 1 the message names "b". The commands call
// this first, as they then index the arguments without further checks.
void ExpectArguments(const QString& command, const QStringList& arguments, int least, int most,
                     const QString& what)
{
    if (arguments.size() < least) {
        throw UsageError(QStringLiteral("%1 needs %2").arg(command, what));
    }
    if (arguments.size() > most) {
        throw UsageError(QStringLiteral("%1 takes %2, got also %3")
                             .arg(command, what, Quoted(arguments.at(most))));
    }
}

/// The current value as text; for an older key, marked as carried over.
QString ValueText(const SettingDeclaration& declaration, const QVariant& value)
{
    // For the table of list-keys only; its JSON output carries the target key in a member of its
    // own.
    QString text = SettingValueToText(declaration, value);
    if (declaration.IsCarriedOver()) {
        text += QStringLiteral(" (carried over into %1)")
                    .arg(QString::fromStdString(declaration.CarriedOverInto()));
    }
    return text;
}

QStringList StoreNames()
{
    QStringList names;
    for (const std::string& store : CaptureSettingsCatalog::StoreNames()) {
        names << QString::fromStdString(store);
    }
    return names;
}

/// What the key accepts, with the other ways a person may type it.
QString TypedAcceptedText(const SettingDeclaration& declaration)
{
    // Only booleans and enumerations have extra spellings to mention; a type not named here falls
    // back to the declaration's own text.
    switch (declaration.GetType()) {
        case SettingDeclaration::Type::BOOL:
            return declaration.AcceptedText() +
                   QStringLiteral(" (also 1/0, yes/no, on/off, in any case)");
        case SettingDeclaration::Type::ENUMERATION:
            return declaration.AcceptedText() + QStringLiteral(" (names in any case)");
        default:
            return declaration.AcceptedText();
    }
}

// Judges by the stored state, not by comparing values. Every state but these two counts as a
// difference, so a stored value that set would not take is listed by --changed too.
bool DiffersFromDefault(State state)
{
    return state != State::ABSENT && state != State::DEFAULT;
}

// list-keys [STORE] [--changed]

int ListKeys(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    ExpectArguments(QStringLiteral("list-keys"), arguments, 0, 1,
                    QStringLiteral("at most a store"));
    // value(0) gives an empty string when no store was named, and an empty store stands for all of
    // them in StoreDeclarations, as Reset also uses it for --all.
    const QString store = arguments.value(0);
    if (!store.isEmpty() && !IsStoreName(store)) {
        // An unknown store is a refused thing and exits with 1, unlike a wrong number of
        // arguments, which exits with 2.
        throw OperationError(
            QStringLiteral("unknown store %1%2")
                .arg(Quoted(store), DidYouMeanOrAccepted(store, StoreNames(), StoreNamesText())));
    }
    const bool changedOnly = parser.isSet(QStringLiteral("changed"));
    const std::vector<SettingDeclaration> declarations = StoreDeclarations(store);

    const auto catalog = OpenCatalog(context);
    // What the file holds first: reading through a getter may carry an older
    // key over.
    std::vector<State> states;
    for (const SettingDeclaration& declaration : declarations) {
        states.push_back(catalog->GetStoredState(declaration.Key()));
    }

    QJsonArray json;
    QVector<QStringList> rows;
    // The index ties the two lists together: states[i] was read for declarations[i], so both must
    // keep the same order and length.
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        const SettingDeclaration& declaration = declarations[i];
        if (changedOnly && !DiffersFromDefault(states[i])) {
            continue;
        }
        // The value as the store's getter gives it, which is why an absent key still has one to
        // show. Keys filtered out above are not read through their getters.
        const QVariant value = catalog->Get(declaration.Key());
        const QString type = SettingDeclaration::TypeName(declaration.GetType());
        const QString stored = CaptureSettingsCatalog::StoredStateName(states[i]);
        if (context.Json()) {
            QJsonObject entry{
                {QStringLiteral("store"), QString::fromStdString(declaration.Store())},
                {QStringLiteral("key"), Key(declaration)},
                {QStringLiteral("type"), type},
                {QStringLiteral("stored"), stored},
                {QStringLiteral("value"), SettingValueToJson(declaration, value)},
                {QStringLiteral("text"), SettingValueToText(declaration, value)}};
            if (declaration.IsCarriedOver()) {
                entry.insert(QStringLiteral("carriedOverInto"),
                             QString::fromStdString(declaration.CarriedOverInto()));
            }
            json.append(entry);
        } else {
            rows << QStringList{QString::fromStdString(declaration.Store()), Key(declaration), type,
                                stored, ValueText(declaration, value)};
        }
    }
    // With no key to list, JSON still prints a document with an empty "keys" array, so a script
    // can parse it, while the text form prints nothing, not even the headings.
    if (context.Json()) {
        PrintJson(context.Out(), QJsonObject{{QStringLiteral("file"), context.FilePath()},
                                             {QStringLiteral("keys"), json}});
    } else if (!rows.isEmpty()) {
        PrintTable(context.Out(), {"STORE", "KEY", "TYPE", "STORED", "VALUE"}, rows);
    }
    return ExitSuccess;
}

// describe KEY

int Describe(Context& context, const QCommandLineParser&, const QStringList& arguments)
{
    ExpectArguments(QStringLiteral("describe"), arguments, 1, 1, QStringLiteral("one key"));
    const SettingDeclaration declaration = DeclaredSetting(arguments.first());
    const auto catalog = OpenCatalog(context);
    // The stored state, value and problem are read before Get, for the reason given in ListKeys:
    // the getter may carry an older key over, and the description would then no longer show what
    // the file held.
    const State state = catalog->GetStoredState(declaration.Key());
    const QVariant stored = catalog->GetStoredValue(declaration.Key());
    const QString problem = catalog->DescribeStoredProblem(declaration.Key());
    const QVariant value = catalog->Get(declaration.Key());

    QStringList olderKeys;
    // A declaration names only the key it is carried over into, so the older keys of this one are
    // found by searching all declarations for those that point to it. There may be several.
    for (const SettingDeclaration& older : CaptureSettingsCatalog::Declarations()) {
        if (older.CarriedOverInto() == declaration.Key()) {
            olderKeys << Key(older);
        }
    }

    if (context.Json()) {
        QJsonObject json = DeclarationJson(declaration);
        json.insert(QStringLiteral("file"), context.FilePath());
        json.insert(QStringLiteral("stored"), CaptureSettingsCatalog::StoredStateName(state));
        // Members with nothing to say (storedValue, problem, carriedOverFrom) are left out rather
        // than written as null, so a reader of this JSON must test for their presence.
        if (stored.isValid()) {
            json.insert(QStringLiteral("storedValue"), SettingValueToJson(declaration, stored));
        }
        if (!problem.isEmpty()) {
            json.insert(QStringLiteral("problem"), problem);
        }
        json.insert(QStringLiteral("value"), SettingValueToJson(declaration, value));
        json.insert(QStringLiteral("text"), SettingValueToText(declaration, value));
        if (!olderKeys.isEmpty()) {
            json.insert(QStringLiteral("carriedOverFrom"), QJsonArray::fromStringList(olderKeys));
        }
        PrintJson(context.Out(), json);
        return ExitSuccess;
    }

    QString storedText = CaptureSettingsCatalog::StoredStateName(state);
    // The stored value follows the state's name, except when it equals the default, which has its
    // own row. A value that could not be read is invalid and leaves the name alone, with any
    // problem added below.
    if (stored.isValid() && state != State::DEFAULT) {
        storedText += QStringLiteral(": ") + SettingValueToText(declaration, stored);
    }
    // A problem takes precedence over the general remark on keys that set does not take, so at
    // most one of them is shown in brackets.
    if (!problem.isEmpty()) {
        storedText += QStringLiteral(" (") + problem + QLatin1Char(')');
    } else if (state == State::NOT_SETTABLE) {
        storedText += QStringLiteral(" (the stores read and keep it; set does not take it)");
    }
    QVector<QPair<QString, QString>> fields{
        {QStringLiteral("key"), Key(declaration)},
        {QStringLiteral("store"), QString::fromStdString(declaration.Store())},
        {QStringLiteral("type"), SettingDeclaration::TypeName(declaration.GetType())},
        {QStringLiteral("default"), SettingValueToText(declaration, declaration.Default())},
        {QStringLiteral("stored"), storedText},
        {QStringLiteral("value"), SettingValueToText(declaration, value)},
        {QStringLiteral("accepted"), TypedAcceptedText(declaration)},
        {QStringLiteral("meaning"), declaration.Meaning()},
    };
    if (declaration.IsCarriedOver()) {
        fields.append({QStringLiteral("carried over into"),
                       QString::fromStdString(declaration.CarriedOverInto()) +
                           QStringLiteral(" (written by older versions, only read)")});
    }
    if (!olderKeys.isEmpty()) {
        fields.append({QStringLiteral("carried over from"), olderKeys.join(QStringLiteral(", "))});
    }
    PrintFields(context.Out(), fields);
    return ExitSuccess;
}

// get KEY [--default]

int Get(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    ExpectArguments(QStringLiteral("get"), arguments, 1, 1, QStringLiteral("one key"));
    const SettingDeclaration declaration = DeclaredSetting(arguments.first());
    // With --default the declared default is the answer and the catalog is not opened, so the
    // contents of the settings file play no part. The key itself must be declared either way.
    QVariant value = declaration.Default();
    if (!parser.isSet(QStringLiteral("default"))) {
        value = OpenCatalog(context)->Get(declaration.Key());
    }
    if (context.Json()) {
        PrintJson(context.Out(),
                  QJsonObject{{QStringLiteral("key"), Key(declaration)},
                              {QStringLiteral("value"), SettingValueToJson(declaration, value)},
                              {QStringLiteral("text"), SettingValueToText(declaration, value)}});
    } else {
        // Exact in --json; here control characters a file written by another
        // program may hold are escaped, so that they cannot reach the terminal.
        context.Out() << ShownText(SettingValueToText(declaration, value)) << '\n';
    }
    return ExitSuccess;
}

// set KEY VALUE

int Set(Context& context, const QCommandLineParser&, const QStringList& arguments)
{
    ExpectArguments(QStringLiteral("set"), arguments, 2, 2, QStringLiteral("a key and a value"));
    const SettingDeclaration declaration = DeclaredSetting(arguments.at(0));
    // Tested before the value is parsed, so an older key is refused with a pointer to its
    // successor even when the value is malformed too.
    if (declaration.IsCarriedOver()) {
        throw OperationError(
            QStringLiteral("setting %1 was refused: it is only read to be carried over into %2; "
                           "set that instead")
                .arg(Quoted(Key(declaration)),
                     Quoted(QString::fromStdString(declaration.CarriedOverInto()))));
    }
    QVariant value;
    try {
        value = SettingValueFromText(declaration, arguments.at(1));
    } catch (const std::invalid_argument& error) {
        // The key's rules refuse the value: a refused thing, not a usage.
        throw OperationError(QString::fromUtf8(error.what()));
    }

    // Declared outside the block because the output needs it after the catalog is gone; the block
    // ends the catalog's life before the commit.
    QVariant previous;
    {
        const auto catalog = OpenCatalog(context);
        // Must be read before Set, or it would already be the new value. It is the value in
        // effect, so for a key absent from the file the output shows what the getter returns, not
        // a blank.
        previous = catalog->Get(declaration.Key());
        // The store's setter can still refuse a value that parsed well, as with the keystroke
        // mode's permission. The throw leaves before Commit, so the file keeps its old value.
        try {
            catalog->Set(declaration.Key(), value);
        } catch (const SettingRefusedError& error) {
            throw OperationError(QString::fromUtf8(error.what()));
        }
    }
    // Nothing is printed until the commit has returned, so a commit that throws does not leave a
    // message announcing the change.
    context.Commit();

    if (context.Json()) {
        PrintJson(
            context.Out(),
            QJsonObject{{QStringLiteral("key"), Key(declaration)},
                        {QStringLiteral("previous"), SettingValueToJson(declaration, previous)},
                        {QStringLiteral("value"), SettingValueToJson(declaration, value)},
                        {QStringLiteral("text"), SettingValueToText(declaration, value)}});
    } else {
        // Shows the parsed value turned back into text, not the argument as typed, so a different
        // spelling of the same value gives the same output.
        context.Out() << Key(declaration) << ": "
                      << ShownText(SettingValueToText(declaration, previous)) << " -> "
                      << ShownText(SettingValueToText(declaration, value)) << '\n';
    }
    return ExitSuccess;
}

// reset KEY|STORE|--all

int Reset(Context& context, const QCommandLineParser& parser, const QStringList& arguments)
{
    const bool all = parser.isSet(QStringLiteral("all"));
    const QString what = QStringLiteral("a key, a store (%1) or --all").arg(StoreNamesText());
    // With --all no argument is allowed, without it exactly one is: "reset --all x" and a bare
    // "reset" are both usage errors.
    ExpectArguments(QStringLiteral("reset"), arguments, all ? 0 : 1, all ? 0 : 1, what);

    std::vector<SettingDeclaration> declarations;
    // Set for a store or --all, even if that covers a single key; it decides whether the commit
    // below makes a backup.
    bool many = all;
    if (all) {
        declarations = StoreDeclarations(QString());
    } else if (IsStoreName(arguments.first())) {
        declarations = StoreDeclarations(arguments.first());
        many = true;
    } else if (CaptureSettingsCatalog::IsDeclared(arguments.first().toStdString())) {
        declarations.push_back(DeclaredSetting(arguments.first()));
    } else {
        throw OperationError(
            QStringLiteral("unknown key or store %1%2")
                .arg(Quoted(arguments.first()),
                     DidYouMeanOrAccepted(arguments.first(), DeclaredKeys() + StoreNames(), what)));
    }

    // A reset removes the key, as "gsettings reset" and "git config --unset"
    // do: the store then reads its default, and a later change of the
    // default reaches this file too. Older keys carried over into a key go
    // with it, so that they cannot carry an older value over again.
    QStringList reset;
    {
        // Works on the stored keys directly instead of through the catalog: no getter runs here,
        // so none can carry an older key over while it is being removed.
        Tavrel::App::ISettingsManager& settings = context.Settings();
        Tavrel::App::ISettingsUpdating* updating = Tavrel::App::Updating(settings);
        // Returns whether the key was stored, and leaves an absent one alone. The list is fetched
        // anew on each call because earlier calls change it: with --all an older key can come up
        // twice, once for its successor and once as a declaration of its own.
        const auto remove = [updating](const std::string& key) {
            const std::vector<std::string> stored = updating->StoredKeys();
            if (std::find(stored.begin(), stored.end(), key) == stored.end()) {
                return false;
            }
            updating->RemoveStored(key);
            return true;
        };
        for (const SettingDeclaration& declaration : declarations) {
            bool removed = false;
            for (const SettingDeclaration& older : CaptureSettingsCatalog::Declarations()) {
                if (older.CarriedOverInto() == declaration.Key()) {
                    // remove must stand to the left of ||. In the other order, once one older key
                    // had been removed, the short circuit would skip the call for the next and
                    // leave that key in the file.
                    removed = remove(older.Key()) || removed;
                }
            }
            removed = remove(declaration.Key()) || removed;
            if (removed) {
                // Noted under the current key's name even if only an older key was stored, since
                // it is the current key whose value changes.
                reset << Key(declaration);
            }
        }
    }
    // A reset that changes nothing keeps no backup, which would only push a
    // useful one out: it is made under the file's lock, only when the commit
    // writes something, so that a reset another process has just made is
    // not backed up again.
    QString backup;
    // The callback fills backup while Commit runs, and for a single key it does nothing, so backup
    // stays empty. The returned list holds the keys this commit wrote, and the report is built
    // from that.
    const std::vector<std::string> written = context.Commit([&context, &backup, many] {
        if (many) {
            backup = MakeBackup(context);
        }
    });
    const auto wasWritten = [&written](const std::string& key) {
        return std::find(written.begin(), written.end(), key) != written.end();
    };
    // Narrows the candidates to what the commit really changed: a key that another process removed
    // in the meantime was noted above but is not in the written list.
    QStringList removed;
    for (const QString& key : reset) {
        bool changed = wasWritten(key.toStdString());
        // Mirrors the removal: an entry counts when the key or any older key carried over into it
        // was written. If only the older key was in the file, the first test gives false and this
        // loop gives true.
        for (const SettingDeclaration& older : CaptureSettingsCatalog::Declarations()) {
            changed = changed ||
                      (older.CarriedOverInto() == key.toStdString() && wasWritten(older.Key()));
        }
        if (changed) {
            removed << key;
        }
    }
    reset = removed;

    if (context.Json()) {
        QJsonObject json{{QStringLiteral("file"), context.FilePath()},
                         {QStringLiteral("reset"), QJsonArray::fromStringList(reset)}};
        // Unlike the optional members of describe, "backup" is always present: null when none was
        // made, as for a single key or a reset that changed nothing.
        json.insert(QStringLiteral("backup"), backup.isEmpty() ? QJsonValue() : backup);
        PrintJson(context.Out(), json);
    } else if (reset.isEmpty()) {
        context.Out() << "Nothing to reset: every key already reads as its default.\n";
    } else {
        context.Out() << "Reset to the default: " << reset.join(QStringLiteral(", ")) << '\n';
    }
    return ExitSuccess;
}

// The registrars are namespace constants, built during static initialisation. StoreNamesText is
// called inside the function for options, so only when a parser is being set up and not at that
// early stage, when static data of other source files may not exist yet.
const CommandRegistrar listKeys({
    QStringLiteral("list-keys"),
    QStringLiteral("[STORE] [--changed]"),
    QStringLiteral("List the keys of every store, or of one, with type, what is stored and the "
                   "current value."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(
            QStringLiteral("STORE"),
            QStringLiteral("Only this store's keys: %1.").arg(StoreNamesText()),
            QStringLiteral("[STORE]"));
        // The name must match the one ListKeys passes to isSet: for an option that was not
        // declared, QCommandLineParser only warns and answers false.
        parser.addOption(QCommandLineOption(
            QStringLiteral("changed"),
            QStringLiteral("Only the keys whose stored value differs from the default.")));
    },
    ListKeys,
});

const CommandRegistrar describe({
    QStringLiteral("describe"),
    QStringLiteral("KEY"),
    QStringLiteral("Describe one key: store, type, default, what is stored, the current value, "
                   "accepted values and meaning."),
    [](QCommandLineParser& parser) {
        // Declaring a positional argument only documents it for the help; QCommandLineParser does
        // not enforce it, so the count is checked by ExpectArguments in the handler.
        parser.addPositionalArgument(QStringLiteral("KEY"), QStringLiteral("The key."));
    },
    Describe,
});

const CommandRegistrar get({
    QStringLiteral("get"),
    QStringLiteral("KEY [--default]"),
    QStringLiteral("Print the current value of one key, as the store reads it."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(QStringLiteral("KEY"), QStringLiteral("The key."));
        parser.addOption(QCommandLineOption(QStringLiteral("default"),
                                            QStringLiteral("Print the key's default instead.")));
    },
    Get,
});

const CommandRegistrar set({
    QStringLiteral("set"),
    QStringLiteral("KEY VALUE"),
    QStringLiteral("Store a value through the key's store (booleans true/false, 1/0, yes/no, "
                   "on/off; enumerations by name in any case or by number; colours #AARRGGBB, "
                   "rectangles x,y,width,height, sizes WIDTHxHEIGHT)."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(QStringLiteral("KEY"), QStringLiteral("The key."));
        // The value is a single argument, as Set takes exactly two: a value containing spaces has
        // to be quoted in the shell, while a rectangle such as 0,0,800,600 needs no quotes.
        parser.addPositionalArgument(
            QStringLiteral("VALUE"),
            QStringLiteral("The value; \"describe KEY\" says what the key accepts. A value "
                           "that begins with a minus sign is a value (set KEY -1, "
                           "set user_capture_selected_area -1920,0,1920,1080)."));
    },
    Set,
});

const CommandRegistrar reset({
    QStringLiteral("reset"),
    QStringLiteral("KEY|STORE|--all"),
    QStringLiteral("Remove one key, a store's keys or every key from the file, so that they read "
                   "as their defaults; a store or --all is backed up first when it changes "
                   "anything."),
    [](QCommandLineParser& parser) {
        // Shown as a plain argument although --all replaces it; Reset itself enforces that exactly
        // one of the two is given.
        parser.addPositionalArgument(
            QStringLiteral("KEY|STORE"),
            QStringLiteral("A key, or a store: %1.").arg(StoreNamesText()));
        parser.addOption(
            QCommandLineOption(QStringLiteral("all"), QStringLiteral("Reset every store's keys.")));
    },
    Reset,
});

}  // namespace

}  // namespace LumoraSettings
