#pragma once

// The tool's command line: the options every command takes, the settings
// file they choose, values that begin with a dash kept from the parser, the
// words that name the command, and usage errors that say where the help is
// and which names were meant.

#include "Errors.h"

#include <QCommandLineParser>
#include <QHash>
#include <QString>
#include <QStringList>

namespace LumoraSettings {

struct Command;

/// The tool's name, as its messages and its help begin.
extern const QString toolName;
/// The environment variable that names the settings file.
extern const QString fileVariable;

/// The per-user settings file of the application.
QString DefaultFilePath();

/// The settings file the command line (--file) or the environment names,
/// else the user's own. UsageError for an empty --file.
QString ChosenFilePath(const QCommandLineParser& parser);

/// --file, --json, --help, --version and --quiet.
void AddGlobalOptions(QCommandLineParser& parser);

/// Whether \a argument is a value that begins with a minus sign (a negative
/// number, a rectangle "-1920,0,1920,1080"), not an option: no option of
/// the tool begins with a digit.
bool IsNegativeValue(const QString& argument);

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
QStringList CommandWords(const QStringList& arguments);

/// The first words of every command: "show", "presets", "backups".
QStringList FirstWords();

/// The closest commands of the group, named whole ("presets list").
QString GroupSuggestion(const QStringList& words, const QStringList& group);

/// What is wrong with \a words, which name no command.
QString UnknownCommandMessage(const QStringList& words);

/// The options the parser knows, as they are typed: "--file", "-q".
QStringList KnownOptions(const QCommandLineParser& parser);

/// One line: what is wrong, and where the command's help is.
UsageError UsageErrorWithHelp(const QString& problem, const QString& topic);
UsageError UsageErrorWithHelp(const QString& problem, const Command* command);

/// What the parser refused, with the closest option to one mistyped.
QString ParseProblem(const QCommandLineParser& parser);

}  // namespace LumoraSettings
