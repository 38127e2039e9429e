// lumora-settings: reads and changes a user's Lumora capture settings through
// the capture-settings library, in the spirit of gsettings and
// kreadconfig5/kwriteconfig5.
//
//   lumora-settings [--file PATH] [--json] COMMAND [ARGUMENTS] [OPTIONS]
//
// Commands register themselves (Command.h); this file only chooses the
// command, parses the command line and turns failures into exit statuses.

#include "Command.h"
#include "Completion.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include "platform/QSettingsManager.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <exception>

using namespace LumoraSettings;

namespace {

const QString toolName = QStringLiteral("lumora-settings");
const QString fileVariable = QStringLiteral("LUMORA_SETTINGS_FILE");

/// The per-user settings file of the application.
QString defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Lumora/Lumora.ini"));
}

QCommandLineOption fileOption()
{
    return QCommandLineOption(
        QStringLiteral("file"),
        QStringLiteral("The settings file to work on; without it $%1, else %2.")
            .arg(fileVariable, defaultFilePath()),
        QStringLiteral("PATH"));
}

QCommandLineOption jsonOption()
{
    return QCommandLineOption(QStringLiteral("json"),
                              QStringLiteral("Print the output as one JSON document."));
}

QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help."));
}

QCommandLineOption versionOption()
{
    return QCommandLineOption(QStringLiteral("version"),
                              QStringLiteral("Show the version of the tool."));
}

QCommandLineOption quietOption()
{
    return QCommandLineOption(
        {QStringLiteral("q"), QStringLiteral("quiet")},
        QStringLiteral("Print nothing on success; errors still go to stderr."));
}

QString chosenFilePath(const QCommandLineParser& parser)
{
    if (parser.isSet(QStringLiteral("file"))) {
        const QString path = parser.value(QStringLiteral("file"));
        if (path.isEmpty()) {
            throw UsageError(QStringLiteral("--file needs a path"));
        }
        return path;
    }
    const QString fromEnvironment = qEnvironmentVariable(qPrintable(fileVariable));
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return defaultFilePath();
}

void addGlobalOptions(QCommandLineParser& parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(fileOption());
    parser.addOption(jsonOption());
    parser.addOption(helpOption());
    parser.addOption(versionOption());
    parser.addOption(quietOption());
}

/// Whether \a argument is a value that begins with a minus sign (a negative
/// number, a rectangle "-1920,0,1920,1080"), not an option: no option of
/// the tool begins with a digit.
bool IsNegativeValue(const QString& argument)
{
    static const QRegularExpression pattern(QStringLiteral("^-\\.?[0-9]"));
    return pattern.match(argument).hasMatch();
}

/// The command line as the parser is to see it: each negative value stands
/// behind a stand-in that does not begin with a dash, so that the parser
/// takes it as an argument; takeBack() gives the values back.
class MaskedArguments
{
public:
    explicit MaskedArguments(const QStringList& arguments) : masked(arguments)
    {
        for (int i = 1; i < masked.size(); ++i) {
            if (masked[i] == QLatin1String("--")) {
                break;
            }
            if (IsNegativeValue(masked[i])) {
                const QString standIn = QStringLiteral("\x01value%1").arg(i);
                values.insert(standIn, masked[i]);
                masked[i] = standIn;
            }
        }
    }

    const QStringList& Arguments() const { return masked; }

    /// Gives the option values among the stand-ins back to the command line
    /// (--file -x.ini), as \a parser found them.
    void UnmaskOptionValues(const QCommandLineParser& parser)
    {
        for (const QString& name : parser.optionNames()) {
            for (const QString& value : parser.values(name)) {
                const int index = masked.indexOf(value);
                if (values.contains(value) && index > 0) {
                    masked[index] = values.take(value);
                }
            }
        }
    }

    QStringList TakeBack(QStringList positional) const
    {
        for (QString& argument : positional) {
            argument = values.value(argument, argument);
        }
        return positional;
    }

private:
    QStringList masked;
    QHash<QString, QString> values;
};

/// The words of the command: the leading arguments that are not options,
/// passing over the value of --file.
QStringList commandWords(const QStringList& arguments)
{
    QStringList words;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            // After the end of the options every argument is a word.
            for (++i; i < arguments.size() && words.size() < 2; ++i) {
                words << arguments[i];
            }
            break;
        }
        if (argument == QLatin1String("--file") || argument == QLatin1String("-file")) {
            ++i;
            continue;
        }
        if (argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        words << argument;
        if (words.size() == 2) {
            break;
        }
    }
    return words;
}

/// The parser's option list, without its own usage line.
QString optionsText(const QCommandLineParser& parser)
{
    const QString text = parser.helpText();
    const int options = text.indexOf(QStringLiteral("Options:"));
    if (options < 0) {
        return QString();
    }
    // The parser breaks descriptions for 80 columns; they are joined again,
    // to be wrapped for the width the help is shown in.
    QStringList lines;
    int column = -1;
    for (const QString& line : text.mid(options).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        int indent = 0;
        while (indent < line.size() && line[indent] == QLatin1Char(' ')) {
            ++indent;
        }
        if (column > 0 && !trimmed.isEmpty() && indent == column && !lines.isEmpty()) {
            lines.last() += QLatin1Char(' ') + trimmed;
            continue;
        }
        column = -1;
        if (trimmed.startsWith(QLatin1Char('-')) || (indent == 2 && !trimmed.isEmpty())) {
            const int gap = line.indexOf(QStringLiteral("  "), indent);
            if (gap > 0) {
                int start = gap;
                while (start < line.size() && line[start] == QLatin1Char(' ')) {
                    ++start;
                }
                column = start < line.size() ? start : -1;
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

/// The commands (all, or those whose first word is \a group), as a table of
/// two columns when the width leaves room for the summaries beside the
/// commands, else each command's summary indented below it.
QString commandList(const QString& group = QString())
{
    QVector<QStringList> rows;
    int widest = 0;
    for (const Command* command : CommandRegistry::All()) {
        if (!group.isEmpty() && command->name.section(QLatin1Char(' '), 0, 0) != group) {
            continue;
        }
        const QString usage =
            QStringLiteral("  ") + command->name +
            (command->synopsis.isEmpty() ? QString() : QLatin1Char(' ') + command->synopsis);
        widest = std::max(widest, int(usage.size()));
        rows << QStringList{usage, command->summary};
    }
    QString text;
    QTextStream stream(&text);
    if (widest + 2 + 30 <= HelpWidth()) {
        PrintTable(stream, {}, rows);
    } else {
        for (const QStringList& row : rows) {
            stream << row.at(0) << "\n      " << row.at(1) << '\n';
        }
    }
    stream.flush();
    return text;
}

void printToolHelp(QTextStream& out)
{
    QString text;
    QTextStream stream(&text);
    QCommandLineParser parser;
    addGlobalOptions(parser);
    stream << "Usage: " << toolName << " [--file PATH] [--json] COMMAND [ARGUMENTS] [OPTIONS]\n\n"
           << "Reads and changes a user's Lumora capture settings (the six settings stores,\n"
           << "the capture presets and their backups) through the capture-settings library.\n\n"
           << "Commands:\n"
           << commandList() << '\n'
           << optionsText(parser) << '\n'
           << "The settings file is the one --file names, else the one the environment\n"
           << "variable " << fileVariable << " names, else the user's own:\n"
           << "  " << defaultFilePath() << '\n'
           << "(QStandardPaths::GenericConfigLocation + \"/Lumora/Lumora.ini\").\n"
           << "It must be a regular file, or not exist yet: every command refuses a FIFO,\n"
           << "a device, a socket or a folder before it reads anything.\n\n"
           << "Options may stand anywhere after the command; \"--\" ends them: every argument\n"
           << "after it is an argument, even one that begins with a dash. A value that\n"
           << "begins with a dash and a digit is always an argument, not an option:\n"
           << "  " << toolName << " set user_capture_selected_area -1920,0,1920,1080\n"
           << "  " << toolName << " set -- user_capture_selected_area -1920,0,1920,1080\n\n"
           << "Run \"" << toolName << " help COMMAND\" (or \"" << toolName
           << " COMMAND --help\") for a\ncommand's arguments and options.\n"
           << "Exit status: 0 success; 1 a missing or refused thing (an unknown key, store,\n"
           << "preset position or backup, a value the key does not accept) or a failed\n"
           << "operation; 2 a usage error (an unknown command or option, a wrong number of\n"
           << "arguments), with the closest names when one was mistyped.\n";
    stream.flush();
    // Wrapped to the terminal, or to 80 columns for a file or a pipe.
    out << WrappedText(text, HelpWidth());
}

void printCommandHelp(QTextStream& out, const Command& command, const QCommandLineParser& parser)
{
    QString text;
    QTextStream stream(&text);
    stream << "Usage: " << toolName << " [--file PATH] [--json] " << command.name
           << (command.synopsis.isEmpty() ? QString() : QLatin1Char(' ') + command.synopsis)
           << "\n\n"
           << command.summary << "\n\n"
           << optionsText(parser);
    stream.flush();
    // Wrapped to the terminal, or to 80 columns for a file or a pipe.
    out << WrappedText(text, HelpWidth());
}

/// The first words of every command: "show", "presets", "backups".
QStringList firstWords()
{
    QStringList names;
    for (const Command* command : CommandRegistry::All()) {
        const QString first = command->name.section(QLatin1Char(' '), 0, 0);
        if (!names.contains(first)) {
            names << first;
        }
    }
    return names;
}

/// The closest commands of the group, named whole ("presets list").
QString groupSuggestion(const QStringList& words, const QStringList& group)
{
    QStringList whole;
    for (const QString& name : group) {
        whole << words.first() + QLatin1Char(' ') + name;
    }
    return DidYouMeanOrAccepted(words.first() + QLatin1Char(' ') + words.at(1), whole,
                                group.join(QStringLiteral(", ")));
}

QString unknownCommandMessage(const QStringList& words)
{
    const QStringList group = CommandRegistry::InGroup(words.first());
    if (!group.isEmpty()) {
        if (words.size() < 2) {
            return QStringLiteral("%1 needs a command; accepted: %2")
                .arg(Quoted(words.first()), group.join(QStringLiteral(", ")));
        }
        return QStringLiteral("unknown command %1%2")
            .arg(Quoted(words.join(QLatin1Char(' '))), groupSuggestion(words, group));
    }
    const QStringList names = firstWords();
    return QStringLiteral("unknown command %1%2")
        .arg(Quoted(words.first()),
             DidYouMeanOrAccepted(words.first(), names, names.join(QStringLiteral(", "))));
}

/// The options the parser knows, as they are typed: "--file", "-q".
QStringList knownOptions(const QCommandLineParser& parser)
{
    static const QRegularExpression pattern(QStringLiteral("(?<![\\w-])(--?[A-Za-z][\\w-]*)"));
    QStringList names;
    const QString text = optionsText(parser);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only the option column, not the words of a description.
        const QString column = line.trimmed().startsWith(QLatin1Char('-'))
                                   ? line.section(QStringLiteral("  "), 1, 1)
                                   : QString();
        auto matches = pattern.globalMatch(column);
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            if (!names.contains(name)) {
                names << name;
            }
        }
    }
    return names;
}

/// One line: what is wrong, and where the command's help is.
UsageError usageError(const QString& problem, const QString& topic)
{
    return UsageError(
        QStringLiteral("%1 (see \"%2 help%3\")")
            .arg(problem, toolName, topic.isEmpty() ? QString() : QLatin1Char(' ') + topic));
}

UsageError usageError(const QString& problem, const Command* command)
{
    return usageError(problem, command ? command->name : QString());
}

QString parseProblem(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) {
        return parser.errorText();
    }
    const QString typed =
        (unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
        unknown.first();
    return QStringLiteral("unknown option %1%2")
        .arg(Quoted(typed), DidYouMean(typed, knownOptions(parser)));
}

void printGroupHelp(QTextStream& out, const QString& group)
{
    QString text;
    QTextStream stream(&text);
    stream << "Usage: " << toolName << " [--file PATH] [--json] " << group
           << " COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n"
           << commandList(group);
    stream << "\nRun \"" << toolName << " help " << group << " COMMAND\" for a command's arguments "
           << "and options.\n";
    stream.flush();
    // Wrapped to the terminal, or to 80 columns for a file or a pipe.
    out << WrappedText(text, HelpWidth());
}

/// help [COMMAND]: the help of the tool, of a group or of one command, as
/// "COMMAND --help" prints it.
int help(const QStringList& topic, QTextStream& out)
{
    if (topic.isEmpty()) {
        printToolHelp(out);
        return ExitSuccess;
    }
    const Command* command = CommandRegistry::Find(topic);
    if (command && command->name.count(QLatin1Char(' ')) + 1 == topic.size()) {
        QCommandLineParser parser;
        addGlobalOptions(parser);
        if (command->addOptions) {
            command->addOptions(parser);
        }
        printCommandHelp(out, *command, parser);
        return ExitSuccess;
    }
    if (topic.size() == 1 && !CommandRegistry::InGroup(topic.first()).isEmpty()) {
        printGroupHelp(out, topic.first());
        return ExitSuccess;
    }
    if (topic.size() == 1 || CommandRegistry::InGroup(topic.first()).isEmpty()) {
        throw usageError(
            QStringLiteral("no help for %1%2")
                .arg(Quoted(topic.join(QLatin1Char(' '))), DidYouMean(topic.first(), firstWords())),
            QString());
    }
    throw usageError(QStringLiteral("no help for %1%2")
                         .arg(Quoted(topic.join(QLatin1Char(' '))),
                              groupSuggestion(topic, CommandRegistry::InGroup(topic.first()))),
                     topic.first());
}

const CommandRegistrar helpCommand({
    QStringLiteral("help"),
    QStringLiteral("[COMMAND]"),
    QStringLiteral("Show the help of the tool, or of one command as \"COMMAND --help\" does."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                     QStringLiteral("The command: \"set\", \"presets list\"."),
                                     QStringLiteral("[COMMAND]"));
    },
    // Answered before any settings file is chosen (run below).
    [](Context&, const QCommandLineParser&, const QStringList&) { return ExitSuccess; },
});

/// Exceptions from the library may carry a call stack after their message.
QString firstLine(const char* message)
{
    return QString::fromUtf8(message).section(QLatin1Char('\n'), 0, 0);
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // The shell completions' hidden command (Completion.h); in no help.
    if (arguments.value(1) == QLatin1String("__complete")) {
        return Complete(arguments.mid(2), addGlobalOptions, defaultFilePath(), out);
    }
    const QStringList words = commandWords(arguments);
    const Command* command = words.isEmpty() ? nullptr : CommandRegistry::Find(words);

    MaskedArguments masked(arguments);
    const auto prepare = [command](QCommandLineParser& parser) {
        addGlobalOptions(parser);
        if (command && command->addOptions) {
            command->addOptions(parser);
        }
    };
    {
        // First only to learn which stand-ins are the values of options.
        QCommandLineParser first;
        prepare(first);
        if (first.parse(masked.Arguments())) {
            masked.UnmaskOptionValues(first);
        }
    }
    QCommandLineParser parser;
    prepare(parser);
    if (!parser.parse(masked.Arguments())) {
        throw usageError(parseProblem(parser), command);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << toolName << ' ' << QStringLiteral(LUMORA_SETTINGS_VERSION) << '\n';
        return ExitSuccess;
    }
    if (!command) {
        if (parser.isSet(QStringLiteral("help"))) {
            if (words.size() == 1 && !CommandRegistry::InGroup(words.first()).isEmpty()) {
                printGroupHelp(out, words.first());
            } else {
                printToolHelp(out);
            }
            return ExitSuccess;
        }
        if (words.isEmpty()) {
            throw UsageError(QStringLiteral("no command given (see \"%1 help\" for the commands)")
                                 .arg(toolName));
        }
        const bool inGroup = !CommandRegistry::InGroup(words.first()).isEmpty();
        throw usageError(unknownCommandMessage(words), inGroup ? words.first() : QString());
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printCommandHelp(out, *command, parser);
        return ExitSuccess;
    }

    // The positional arguments start with the command's own words.
    QStringList positional = masked.TakeBack(parser.positionalArguments());
    const int nameWords = command->name.count(QLatin1Char(' ')) + 1;
    positional = positional.mid(nameWords);

    if (command->name == QLatin1String("help")) {
        return help(positional, out);
    }

    const QString filePath = chosenFilePath(parser);
    // Before any command reads the file, makes a backup beside it or saves.
    RefuseUnusablePath(filePath);
    // With --quiet what a command prints on success goes nowhere, and so do
    // its notes on stderr; errors are thrown and reach stderr.
    QString discarded;
    QTextStream quiet(&discarded);
    const bool isQuiet = parser.isSet(QStringLiteral("quiet"));
    Context context(filePath, parser.isSet(QStringLiteral("json")), isQuiet ? quiet : out, err);
    context.SetQuiet(isQuiet);
    try {
        return command->run(context, parser, positional);
    } catch (const UsageError& error) {
        // Said by the command about its arguments: where its help is.
        throw usageError(error.Message(), command);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // A write past the file-size limit (ulimit -f) then fails with EFBIG,
    // which the message names, instead of killing the tool in the middle of
    // a save.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(toolName);
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMORA_SETTINGS_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");

    int status = ExitFailure;
    try {
        status = run(app.arguments(), out, err);
    } catch (const ToolError& error) {
        err << toolName << ": " << error.Message() << '\n';
        status = error.Status();
    } catch (const Tavrel::App::SettingsFileError& error) {
        // A write that failed, or a path that is not a regular file; the
        // message names the file (and the key) and the reason.
        err << toolName << ": " << firstLine(error.what()) << '\n';
        status = ExitFailure;
    } catch (const std::exception& error) {
        err << toolName << ": " << firstLine(error.what()) << '\n';
        status = ExitFailure;
    }
    out.flush();
    err.flush();
    return status;
}
