// lumora-settings: reads and changes a user's Lumora capture settings through
// the capture-settings library, in the spirit of gsettings and
// kreadconfig5/kwriteconfig5.
//
//   lumora-settings [--file PATH] [--json] COMMAND [ARGUMENTS] [OPTIONS]
//
// Commands register themselves (Command.h); this file only runs the command
// the command line chooses (CommandLine.h) and turns failures into exit
// statuses. Help.h prints the help.

#include "Command.h"
#include "CommandLine.h"
#include "Completion.h"
#include "Context.h"
#include "Errors.h"
#include "Help.h"
#include "Output.h"

#include "platform/QSettingsManager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <exception>

using namespace LumoraSettings;

namespace {

/// Exceptions from the library may carry a call stack after their message.
QString firstLine(const char* message)
{
    return QString::fromUtf8(message).section(QLatin1Char('\n'), 0, 0);
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    // The shell completions' hidden command (Completion.h); in no help.
    if (arguments.value(1) == QLatin1String("__complete")) {
        return Complete(arguments.mid(2), AddGlobalOptions, DefaultFilePath(), out);
    }
    const QStringList words = CommandWords(arguments);
    const Command* command = words.isEmpty() ? nullptr : CommandRegistry::Find(words);

    MaskedArguments masked(arguments);
    const auto prepare = [command](QCommandLineParser& parser) {
        AddGlobalOptions(parser);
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
        throw UsageErrorWithHelp(ParseProblem(parser), command);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << toolName << ' ' << QStringLiteral(LUMORA_SETTINGS_VERSION) << '\n';
        return ExitSuccess;
    }
    if (!command) {
        if (parser.isSet(QStringLiteral("help"))) {
            if (words.size() == 1 && !CommandRegistry::InGroup(words.first()).isEmpty()) {
                PrintGroupHelp(out, words.first());
            } else {
                PrintToolHelp(out);
            }
            return ExitSuccess;
        }
        if (words.isEmpty()) {
            throw UsageError(QStringLiteral("no command given (see \"%1 help\" for the commands)")
                                 .arg(toolName));
        }
        const bool inGroup = !CommandRegistry::InGroup(words.first()).isEmpty();
        throw UsageErrorWithHelp(UnknownCommandMessage(words), inGroup ? words.first() : QString());
    }
    if (parser.isSet(QStringLiteral("help"))) {
        PrintCommandHelp(out, *command, parser);
        return ExitSuccess;
    }

    // The positional arguments start with the command's own words.
    QStringList positional = masked.TakeBack(parser.positionalArguments());
    const int nameWords = command->name.count(QLatin1Char(' ')) + 1;
    positional = positional.mid(nameWords);

    if (command->name == QLatin1String("help")) {
        return Help(positional, out);
    }

    const QString filePath = ChosenFilePath(parser);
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
        throw UsageErrorWithHelp(error.Message(), command);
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
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");
#endif  // Qt 6 streams write UTF-8 already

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
