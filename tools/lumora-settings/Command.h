#pragma once

// The command registry. Each command lives in its own source file and
// registers itself there through a static CommandRegistrar, so adding a
// command needs no edit anywhere else:
//
//   static const CommandRegistrar registrar({
//       QStringLiteral("presets list"), QStringLiteral("[movie|image]"),
//       QStringLiteral("List the presets of one capture mode or of both."),
//       [](QCommandLineParser& parser) { parser.addPositionalArgument(...); },
//       [](Context& context, const QCommandLineParser& parser, const QStringList& args) {
//           ...
//           return ExitSuccess;
//       }});

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace LumoraSettings {

class Context;

struct Command
{
    /// One or two words: "show", "presets list".
    QString name;
    /// What follows the name on the command line: "N --mode movie|image".
    QString synopsis;
    /// One line for the command list of --help.
    QString summary;
    /// Adds the command's own options and positional arguments (for --help)
    /// to the parser; may be empty.
    std::function<void(QCommandLineParser&)> addOptions;
    /// Runs the command. \a arguments are the positional arguments after the
    /// command's name. Returns the exit status; failures may also be thrown
    /// as UsageError or OperationError.
    std::function<int(Context&, const QCommandLineParser&, const QStringList& arguments)> run;
};

class CommandRegistry
{
public:
    static void Add(Command command);
    /// Every command, sorted by name.
    static std::vector<const Command*> All();
    /// The command whose name is the longest prefix of \a words, or null.
    static const Command* Find(const QStringList& words);
    /// The names of the commands whose first word is \a group ("presets").
    static QStringList InGroup(const QString& group);
};

/// The names of \a names closest to the mistyped \a given (optimal string
/// alignment distance, letter case ignored), best first, at most \a most;
/// none when nothing is close enough to be meant.
QStringList ClosestNames(const QString& given, const QStringList& names, int most = 3);

/// "; did you mean \"a\" or \"b\"?" for ClosestNames, or an empty text.
QString DidYouMean(const QString& given, const QStringList& names);

/// DidYouMean, or "; accepted: \a accepted" when no name is close.
QString DidYouMeanOrAccepted(const QString& given, const QStringList& names,
                             const QString& accepted);

struct CommandRegistrar
{
    explicit CommandRegistrar(Command command) { CommandRegistry::Add(std::move(command)); }
};

}  // namespace LumoraSettings
