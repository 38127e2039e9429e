/*
 * Decides which settings file to use, declares the options shared by the commands, and words the
 * errors for command lines that cannot be understood. CommandWords scans the raw arguments without
 * a parser, and its result is what UnknownCommandMessage expects when no command fits.
 * ParseProblem instead needs a parser that has already parsed, since it asks it for unknown
 * options and error text. Suggestions come from DidYouMean and DidYouMeanOrAccepted, fed with
 * names from the registry or from the parser's help text. The error builders return their
 * UsageError, and throwing it is up to the caller.
 */
#include "CommandLine.h"

#include "Command.h"
#include "Help.h"
#include "Output.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace LumoraSettings {

namespace {

QCommandLineOption fileOption()
{
    return QCommandLineOption(
        QStringLiteral("file"),
        QStringLiteral("The settings file to work on; without it $%1, else %2.")
            .arg(fileVariable, DefaultFilePath()),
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

}  // namespace

// These are objects built during static initialisation. Static registrars in other source files
// must not read them while they are constructed, because the order between files is not defined.
const QString toolName = QStringLiteral("lumora-settings");
const QString fileVariable = QStringLiteral("LUMORA_SETTINGS_FILE");

QString DefaultFilePath()
{
    // The generic location carries no application name, so the result does not depend on what
    // QCoreApplication is called. On Linux it is usually ~/.config/Lumora/Lumora.ini.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Lumora/Lumora.ini"));
}

// The option wins over the environment variable, which wins over the default. An empty --file is
// an error, not a fall back to another file, while an empty variable counts as unset.
QString ChosenFilePath(const QCommandLineParser& parser)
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
    return DefaultFilePath();
}

void AddGlobalOptions(QCommandLineParser& parser)
{
    // Makes "-json" mean "--json" instead of the letters j, s, o and n. CommandWords accepts
    // "-file" for the same reason.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(fileOption());
    parser.addOption(jsonOption());
    parser.addOption(helpOption());
    parser.addOption(versionOption());
    parser.addOption(quietOption());
}

// Looks only at the start: "-5" and "-.5" match, "-json" and a lone "-" do not.
bool IsNegativeValue(const QString& argument)
{
    static const QRegularExpression pattern(QStringLiteral("^-\\.?[0-9]"));
    return pattern.match(argument).hasMatch();
}

// Returns at most two words, as command names have no more. Index 0 is the program itself and is
// skipped. "--file x.ini backups restore old" gives "backups" and "restore".
QStringList CommandWords(const QStringList& arguments)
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
        // The path is a separate argument here and must be stepped over, or it would be taken for
        // the command. "--file=x.ini" is one argument and falls to the dash test below.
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

QStringList FirstWords()
{
    QStringList names;
    for (const Command* command : CommandRegistry::All()) {
        const QString first = command->name.section(QLatin1Char(' '), 0, 0);
        // Commands of one group share a first word, so "backups list" and "backups restore" add
        // "backups" once.
        if (!names.contains(first)) {
            names << first;
        }
    }
    return names;
}

// Needs two words. Whole names are compared, so the shared first word adds to the length that sets
// the edit limit: "backups lst" has 11 letters, allows 3 edits and finds "backups list". "backups
// xyz" is 4 edits away and gets the accepted names instead.
QString GroupSuggestion(const QStringList& words, const QStringList& group)
{
    QStringList whole;
    for (const QString& name : group) {
        whole << words.first() + QLatin1Char(' ') + name;
    }
    return DidYouMeanOrAccepted(words.first() + QLatin1Char(' ') + words.at(1), whole,
                                group.join(QStringLiteral(", ")));
}

// Needs at least one word. A known group alone asks for its second word, a known group with a
// wrong second word gets suggestions from that group, and otherwise the first word itself is
// reported as unknown.
QString UnknownCommandMessage(const QStringList& words)
{
    const QStringList group = CommandRegistry::InGroup(words.first());
    if (!group.isEmpty()) {
        if (words.size() < 2) {
            return QStringLiteral("%1 needs a command; accepted: %2")
                .arg(Quoted(words.first()), group.join(QStringLiteral(", ")));
        }
        return QStringLiteral("unknown command %1%2")
            .arg(Quoted(words.join(QLatin1Char(' '))), GroupSuggestion(words, group));
    }
    const QStringList names = FirstWords();
    return QStringLiteral("unknown command %1%2")
        .arg(Quoted(words.first()),
             DidYouMeanOrAccepted(words.first(), names, names.join(QStringLiteral(", "))));
}

QStringList KnownOptions(const QCommandLineParser& parser)
{
    // The lookbehind stops a match from starting inside a word or at the second dash, so
    // "lumora-settings" yields nothing and "--quiet" is taken whole.
    static const QRegularExpression pattern(QStringLiteral("(?<![\\w-])(--?[A-Za-z][\\w-]*)"));
    QStringList names;
    const QString text = OptionsText(parser);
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

UsageError UsageErrorWithHelp(const QString& problem, const QString& topic)
{
    return UsageError(
        QStringLiteral("%1 (see \"%2 help%3\")")
            .arg(problem, toolName, topic.isEmpty() ? QString() : QLatin1Char(' ') + topic));
}

UsageError UsageErrorWithHelp(const QString& problem, const Command* command)
{
    // A null command gives an empty topic, so the hint points to the general help.
    return UsageErrorWithHelp(problem, command ? command->name : QString());
}

QString ParseProblem(const QCommandLineParser& parser)
{
    // Unknown options take precedence over the parser's own error text, and only the first is
    // reported.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) {
        return parser.errorText();
    }
    // Qt returns these names without dashes. They are put back because KnownOptions lists names
    // with them, so "jsn" becomes "--jsn", one edit from "--json".
    const QString typed =
        (unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
        unknown.first();
    return QStringLiteral("unknown option %1%2")
        .arg(Quoted(typed), DidYouMean(typed, KnownOptions(parser)));
}

}  // namespace LumoraSettings
