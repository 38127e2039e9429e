#pragma once

// The help texts: the tool's, a group's ("presets") and a command's, each
// wrapped to the terminal, and the "help" command.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace LumoraSettings {

struct Command;

/// The parser's option list, without its own usage line.
QString OptionsText(const QCommandLineParser& parser);

/// The commands (all, or those whose first word is \a group), as a table of
/// two columns when the width leaves room for the summaries beside the
/// commands, else each command's summary indented below it.
QString CommandList(const QString& group = QString());

void PrintToolHelp(QTextStream& out);
void PrintCommandHelp(QTextStream& out, const Command& command, const QCommandLineParser& parser);
void PrintGroupHelp(QTextStream& out, const QString& group);

/// help [COMMAND]: the help of the tool, of a group or of one command, as
/// "COMMAND --help" prints it.
int Help(const QStringList& topic, QTextStream& out);

}  // namespace LumoraSettings
