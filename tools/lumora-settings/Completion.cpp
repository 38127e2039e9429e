/*
 * Works out which words could stand in the last place of a half-typed command line and prints
 * them. CompleteWords() walks the earlier words to find the command, its arguments so far, the
 * settings file and the mode, then decides whether an option's value, an option, a command word or
 * an argument is wanted. What a command takes is read from its help text by ReadHelp(), so the
 * names given there to values and arguments (KEY, VALUE, PRESET) select where candidates come
 * from. Changing such a name in a command's help therefore changes its completion.
 */
#include "Completion.h"

#include "Backup.h"
#include "Command.h"
#include "Context.h"
#include "PresetSupport.h"

#include "controller/CaptureSettingsCatalog.h"
#include "presets/CapturePresetManager.h"

#include <QRegularExpression>
#include <QSet>

using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CaptureSettingsCatalog;
using Tavrel::Lumora::SettingDeclaration;

namespace LumoraSettings {

namespace {

// Written straight to the stream and not through Print(), whose prefix test would drop it as soon
// as part of a file name is typed.
const QString filesDirective = QStringLiteral("__files__");

/// An option as --help shows it: its long (or short) name and, for one
/// that takes a value, the value's name ("movie|image", "PATH").
struct OptionHelp
{
    QString name;
    // Empty for an option that takes no value; CompleteWords() then does not treat the next word
    // as belonging to it.
    QString valueName;
};

/// The options and positional argument names of a parser, read from its
/// help text: QCommandLineParser lists them nowhere else.
struct ParserHelp
{
    QVector<OptionHelp> options;
    // In positional order, so that the number of arguments already typed is the index of the one
    // being typed.
    QStringList arguments;
};

ParserHelp ReadHelp(const QCommandLineParser& parser)
{
    // The name must follow exactly two spaces, so the deeper-indented continuation lines of a
    // wrapped description match neither pattern. A line "  -f, --file <PATH>" gives the name
    // "--file" and the value name "PATH"; the short form is passed over when a long one follows
    // it.
    static const QRegularExpression optionLine(
        QStringLiteral("^  (?:-[^-\\s], )?(--?[\\w-]+)(?: <([^>]*)>)?"));
    static const QRegularExpression argumentLine(QStringLiteral("^  (\\S+)"));
    ParserHelp help;
    bool inArguments = false;
    for (const QString& line : parser.helpText().split(QLatin1Char('\n'))) {
        if (line == QLatin1String("Arguments:")) {
            inArguments = true;
            continue;
        }
        // A blank line or the next heading ends the list of arguments; wrapped descriptions are
        // indented and keep it open.
        if (!line.startsWith(QLatin1Char(' '))) {
            inArguments = false;
        }
        if (inArguments) {
            const QRegularExpressionMatch match = argumentLine.match(line);
            if (match.hasMatch()) {
                help.arguments << match.captured(1);
            }
        } else {
            const QRegularExpressionMatch match = optionLine.match(line);
            if (match.hasMatch()) {
                help.options.push_back({match.captured(1), match.captured(2)});
            }
        }
    }
    return help;
}

/// "movie|image" names its choices; "PATH", "N" or "KEY|STORE" name none.
QStringList Choices(const QString& valueName)
{
    if (!valueName.contains(QLatin1Char('|')) || valueName.toLower() != valueName) {
        return {};
    }
    // Brackets mark an optional part in the help and are not typed: "[on|off]" gives "on" and
    // "off".
    QString text = valueName;
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return text.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QStringList Keys()
{
    QStringList keys;
    for (const SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
        keys << QString::fromStdString(declaration.Key());
    }
    return keys;
}

QStringList Stores()
{
    QStringList stores;
    for (const std::string& store : CaptureSettingsCatalog::StoreNames()) {
        stores << QString::fromStdString(store);
    }
    return stores;
}

/// What "set KEY" accepts, where it is a short list.
QStringList Values(const QString& key)
{
    if (!CaptureSettingsCatalog::IsDeclared(key.toStdString())) {
        return {};
    }
    const SettingDeclaration declaration = CaptureSettingsCatalog::Declaration(key.toStdString());
    switch (declaration.GetType()) {
        case SettingDeclaration::Type::BOOL:
            return {QStringLiteral("true"), QStringLiteral("false")};
        case SettingDeclaration::Type::ENUMERATION: {
            QStringList names;
            for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
                // An enumerator without a name is offered by its number.
                names << (enumerator.name.isEmpty() ? QString::number(enumerator.number)
                                                    : enumerator.name);
            }
            return names;
        }
        default:
            return {};
    }
}

/// The preset names of \a modes in the settings file, read without writing.
QStringList PresetNames(const QString& filePath, const QVector<CaptureMode>& modes)
{
    // Throws before anything opens a FIFO or a device, which could block the shell; Complete()
    // swallows the error and no candidates appear.
    RefuseUnusablePath(filePath);
    QString discarded;
    // Messages of the context go into a string that is thrown away, so they cannot mix with the
    // candidates. Building the preset manager can leave pending writes; they never reach the file
    // because Commit() is not called here.
    QTextStream sink(&discarded);
    Context context(filePath, false, sink, sink);
    QStringList names;
    for (const CaptureMode mode : modes) {
        for (const PresetEntry& entry : PresetEntries(context.Presets(), mode)) {
            if (entry.preset && NameProblem(entry.preset->name).isEmpty()) {
                names << entry.preset->name;
            }
        }
    }
    return names;
}

void Print(QTextStream& out, const QStringList& candidates, const QString& current)
{
    QSet<QString> printed;
    for (const QString& candidate : candidates) {
        // Commands of one group share their first word, so "presets" would otherwise be printed
        // once for each of them.
        if (candidate.startsWith(current) && !printed.contains(candidate)) {
            printed.insert(candidate);
            out << candidate << '\n';
        }
    }
}

void CompleteWords(const QStringList& words,
                   const std::function<void(QCommandLineParser&)>& addGlobalOptions,
                   const QString& defaultFile, QTextStream& out)
{
    const QString current = words.isEmpty() ? QString() : words.last();
    const QStringList before = words.mid(0, words.size() - 1);

    QCommandLineParser global;
    addGlobalOptions(global);
    const ParserHelp globalHelp = ReadHelp(global);

    // The words before the current one: options (with the values of those
    // that take one) apart from the command's words and arguments.
    QStringList plain;
    // The environment gives the starting value, a later --file replaces it, and the default file
    // is used only if the result is empty.
    QString filePath = qEnvironmentVariable("LUMORA_SETTINGS_FILE");
    QString mode;
    QString valueOf;  // the option whose value the current word is
    bool optionsEnded = false;
    const Command* command = nullptr;
    ParserHelp help = globalHelp;
    for (int i = 0; i < before.size(); ++i) {
        const QString& word = before[i];
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is an argument (stdin for "load"), not an option, and so falls through to the
        // plain words.
        if (!optionsEnded && word.startsWith(QLatin1Char('-')) && word.size() > 1) {
            const QString name = word.section(QLatin1Char('='), 0, 0);
            for (const OptionHelp& option : help.options) {
                if (option.name == name && !option.valueName.isEmpty() &&
                    !word.contains(QLatin1Char('='))) {
                    // As the last earlier word, the option has the current word as its value.
                    // Otherwise its value is the next earlier word, and ++i steps over it so that
                    // it is not counted as a command word or an argument. With "=" the value is
                    // already in the same word.
                    if (i + 1 == before.size()) {
                        valueOf = option.valueName;
                    } else {
                        const QString value = before[++i];
                        if (name == QLatin1String("--file")) {
                            filePath = value;
                        } else if (name == QLatin1String("--mode")) {
                            mode = value;
                        }
                    }
                }
            }
            continue;
        }
        plain << word;
        if (!command) {
            // Words gather in plain until they name a command. From then on the help also covers
            // that command's own options, and plain is emptied to count only its arguments.
            command = CommandRegistry::Find(plain);
            if (command) {
                QCommandLineParser parser;
                addGlobalOptions(parser);
                if (command->addOptions) {
                    command->addOptions(parser);
                }
                help = ReadHelp(parser);
                plain.clear();
            }
        }
    }
    if (filePath.isEmpty()) {
        filePath = defaultFile;
    }

    if (!valueOf.isEmpty()) {
        if (valueOf == QLatin1String("PATH") || valueOf == QLatin1String("FILE")) {
            out << filesDirective << '\n';
        } else {
            Print(out, Choices(valueOf), current);
        }
        return;
    }
    // After "--" a leading dash no longer means an option, so the word is completed as an
    // argument.
    if (!optionsEnded && current.startsWith(QLatin1Char('-'))) {
        QStringList names;
        for (const OptionHelp& option : help.options) {
            names << option.name;
        }
        Print(out, names, current);
        return;
    }
    if (!command) {
        // A command's first word, or the second of a group ("presets").
        QStringList names;
        const QStringList group =
            plain.isEmpty() ? QStringList() : CommandRegistry::InGroup(plain.first());
        if (plain.size() == 1 && !group.isEmpty()) {
            for (const QString& name : group) {
                names << name.section(QLatin1Char(' '), 0, 0);
            }
        } else if (plain.isEmpty()) {
            for (const Command* each : CommandRegistry::All()) {
                names << each->name.section(QLatin1Char(' '), 0, 0);
            }
        }
        Print(out, names, current);
        return;
    }

    // An argument of the command, by the name its --help gives it.
    const QString argument = help.arguments.value(plain.size());
    QStringList candidates;
    for (const QString& part : argument.split(QLatin1Char('|'))) {
        if (part == QLatin1String("KEY")) {
            candidates << Keys();
        } else if (part == QLatin1String("STORE")) {
            candidates << Stores();
        } else if (part == QLatin1String("VALUE") && !plain.isEmpty()) {
            candidates << Values(plain.first());
        } else if (part == QLatin1String("FILE")) {
            // Returns at once so that the directive stands alone, without candidates from other
            // parts of the name.
            out << filesDirective << '\n';
            return;
        } else if (part == QLatin1String("N") || part == QLatin1String("PRESET")) {
            QVector<CaptureMode> modes{CaptureMode::MOVIE, CaptureMode::IMAGE};
            // Without --mode, the names of both lists are offered, movie presets first.
            if (!mode.isEmpty()) {
                modes = {ParseMode(mode)};
            }
            candidates << PresetNames(filePath, modes);
        } else if (part == QLatin1String("NAME") &&
                   command->name.startsWith(QLatin1String("backups"))) {
            for (const QString& backup : ListBackups(filePath)) {
                // Only the last part of the path is offered: "/a/b/c" becomes "c".
                candidates << backup.section(QLatin1Char('/'), -1);
            }
        }
    }
    candidates << Choices(argument);
    Print(out, candidates, current);
}

}  // namespace

// Argument candidates are all collected before Print() runs, so a failure while reading the
// settings file leaves no partial list behind.
int Complete(const QStringList& words,
             const std::function<void(QCommandLineParser&)>& addGlobalOptions,
             const QString& defaultFile, QTextStream& out)
{
    // A completion shows what it can and never an error: the shell would
    // print it into the command line being typed.
    try {
        CompleteWords(words, addGlobalOptions, defaultFile, out);
    } catch (...) {
    }
    return 0;
}

}  // namespace LumoraSettings
