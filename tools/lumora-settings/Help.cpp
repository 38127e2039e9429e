/*
 * Builds the help texts and picks the one a topic asks for. Help sends an empty topic to the
 * tool's page, a full command name to that command's page and a group's first word to the group's
 * page; other topics throw a usage error with suggestions. The pages draw their command rows from
 * CommandRegistry through CommandList and their option lists from a QCommandLineParser through
 * OptionsText. Each page is first written into a string and then wrapped as a whole, because the
 * wrapping needs the finished text.
 */
#include "Help.h"

#include "Command.h"
#include "CommandLine.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include <QTextStream>

#include <algorithm>

namespace LumoraSettings {

// Cuts the parser's own help at its "Options:" heading and keeps the rest, so a list of arguments
// that follows the options stays in. Without that heading the result is empty, and the page is
// printed with no option list.
QString OptionsText(const QCommandLineParser& parser)
{
    const QString text = parser.helpText();
    const int options = text.indexOf(QStringLiteral("Options:"));
    if (options < 0) {
        return QString();
    }
    // The parser breaks descriptions for 80 columns; they are joined again,
    // to be wrapped for the width the help is shown in.
    QStringList lines;
    // The column where the latest entry's description starts, or -1 while there is no description
    // that a next line could continue.
    int column = -1;
    for (const QString& line : text.mid(options).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        int indent = 0;
        while (indent < line.size() && line[indent] == QLatin1Char(' ')) {
            ++indent;
        }
        // A line indented exactly to that column continues the description. After "  --file <path>
        // The settings" the column is 17, so a next line with 17 leading spaces is joined with one
        // space, and column stays set for further lines.
        if (column > 0 && !trimmed.isEmpty() && indent == column && !lines.isEmpty()) {
            lines.last() += QLatin1Char(' ') + trimmed;
            continue;
        }
        // Any other line, blank ones and headings included, ends the description before it, so
        // that later text is not joined to it by a chance indent.
        column = -1;
        // Option entries begin with a dash, argument entries with a two-space indent. The gap is
        // searched from the indent on, otherwise the leading spaces themselves would be taken for
        // it.
        if (trimmed.startsWith(QLatin1Char('-')) || (indent == 2 && !trimmed.isEmpty())) {
            const int gap = line.indexOf(QStringLiteral("  "), indent);
            if (gap > 0) {
                int start = gap;
                while (start < line.size() && line[start] == QLatin1Char(' ')) {
                    ++start;
                }
                // An entry with nothing but spaces after the gap has no description to continue.
                column = start < line.size() ? start : -1;
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString CommandList(const QString& group)
{
    QVector<QStringList> rows;
    int widest = 0;
    for (const Command* command : CommandRegistry::All()) {
        // Groups are told by the first word of the name: "presets list" belongs to "presets".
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
    // The choice is made once for the whole list, by its longest usage. At a width of 80, usages
    // of up to 48 characters, indent included, give the table (48 + 2 + 30 = 80); a single one of
    // 49 puts every summary on its own line.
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

void PrintToolHelp(QTextStream& out)
{
    QString text;
    QTextStream stream(&text);
    // This parser never parses anything; it only carries the global options so that OptionsText
    // can list them.
    QCommandLineParser parser;
    AddGlobalOptions(parser);
    stream << "Usage: " << toolName << " [--file PATH] [--json] COMMAND [ARGUMENTS] [OPTIONS]\n\n"
           << "Reads and changes a user's Lumora capture settings (the six settings stores,\n"
           << "the capture presets and their backups) through the capture-settings library.\n\n"
           << "Commands:\n"
           << CommandList() << '\n'
           << OptionsText(parser) << '\n'
           << "The settings file is the one --file names, else the one the environment\n"
           << "variable " << fileVariable << " names, else the user's own:\n"
           << "  " << DefaultFilePath() << '\n'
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

// The parser must already hold the global options and the command's own, since the option list is
// read from it; Help fills a new one for this purpose.
void PrintCommandHelp(QTextStream& out, const Command& command, const QCommandLineParser& parser)
{
    QString text;
    QTextStream stream(&text);
    stream << "Usage: " << toolName << " [--file PATH] [--json] " << command.name
           << (command.synopsis.isEmpty() ? QString() : QLatin1Char(' ') + command.synopsis)
           << "\n\n"
           << command.summary << "\n\n"
           << OptionsText(parser);
    stream.flush();
    // Wrapped to the terminal, or to 80 columns for a file or a pipe.
    out << WrappedText(text, HelpWidth());
}

void PrintGroupHelp(QTextStream& out, const QString& group)
{
    QString text;
    QTextStream stream(&text);
    stream << "Usage: " << toolName << " [--file PATH] [--json] " << group
           << " COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n"
           << CommandList(group);
    stream << "\nRun \"" << toolName << " help " << group << " COMMAND\" for a command's arguments "
           << "and options.\n";
    stream.flush();
    // Wrapped to the terminal, or to 80 columns for a file or a pipe.
    out << WrappedText(text, HelpWidth());
}

// The order of the tests matters: a command's full name is tried before a group, so a word that is
// both shows the command's page.
int Help(const QStringList& topic, QTextStream& out)
{
    if (topic.isEmpty()) {
        PrintToolHelp(out);
        return ExitSuccess;
    }
    const Command* command = CommandRegistry::Find(topic);
    // The name must have as many words as the topic: "presets list" has one space, so two words. A
    // command found with topic words left over is not accepted here.
    if (command && command->name.count(QLatin1Char(' ')) + 1 == topic.size()) {
        QCommandLineParser parser;
        AddGlobalOptions(parser);
        // A command may come without a function for options; its page then shows the global ones
        // alone.
        if (command->addOptions) {
            command->addOptions(parser);
        }
        PrintCommandHelp(out, *command, parser);
        return ExitSuccess;
    }
    if (topic.size() == 1 && !CommandRegistry::InGroup(topic.first()).isEmpty()) {
        PrintGroupHelp(out, topic.first());
        return ExitSuccess;
    }
    // When the first word itself is unknown, as in "help sett", the suggestions come from the
    // first words of all commands. In "help presets lst" the group is known, so the error below
    // suggests from that group's commands and passes the group's name on.
    if (topic.size() == 1 || CommandRegistry::InGroup(topic.first()).isEmpty()) {
        throw UsageErrorWithHelp(
            QStringLiteral("no help for %1%2")
                .arg(Quoted(topic.join(QLatin1Char(' '))), DidYouMean(topic.first(), FirstWords())),
            QString());
    }
    throw UsageErrorWithHelp(
        QStringLiteral("no help for %1%2")
            .arg(Quoted(topic.join(QLatin1Char(' '))),
                 GroupSuggestion(topic, CommandRegistry::InGroup(topic.first()))),
        topic.first());
}

namespace {

const CommandRegistrar helpCommand({
    QStringLiteral("help"),
    QStringLiteral("[COMMAND]"),
    QStringLiteral("Show the help of the tool, or of one command as \"COMMAND --help\" does."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(QStringLiteral("COMMAND"),
                                     QStringLiteral("The command: \"set\", \"presets list\"."),
                                     QStringLiteral("[COMMAND]"));
    },
    // Answered before any settings file is chosen (run in main.cpp).
    [](Context&, const QCommandLineParser&, const QStringList&) { return ExitSuccess; },
});

}  // namespace

}  // namespace LumoraSettings
