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
#include <QStandardPaths>
#include <QTextStream>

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
}

/// The words of the command: the leading arguments that are not options,
/// passing over the value of --file.
QStringList commandWords(const QStringList& arguments)
{
    QStringList words;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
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
    return options < 0 ? QString() : text.mid(options);
}

QString commandList()
{
    QVector<QStringList> rows;
    for (const Command* command : CommandRegistry::All()) {
        rows << QStringList{
            QStringLiteral("  ") + command->name +
                (command->synopsis.isEmpty() ? QString() : QLatin1Char(' ') + command->synopsis),
            command->summary};
    }
    QString text;
    QTextStream stream(&text);
    PrintTable(stream, {}, rows);
    stream.flush();
    return text;
}

void printToolHelp(QTextStream& out)
{
    QCommandLineParser parser;
    addGlobalOptions(parser);
    out << "Usage: " << toolName << " [--file PATH] [--json] COMMAND [ARGUMENTS] [OPTIONS]\n\n"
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
        << "Run \"" << toolName << " COMMAND --help\" for a command's arguments and options.\n"
        << "Exit status: 0 success, 1 refused or failed operation, 2 usage error.\n";
}

void printCommandHelp(QTextStream& out, const Command& command, const QCommandLineParser& parser)
{
    out << "Usage: " << toolName << " [--file PATH] [--json] " << command.name
        << (command.synopsis.isEmpty() ? QString() : QLatin1Char(' ') + command.synopsis) << "\n\n"
        << command.summary << "\n\n"
        << optionsText(parser);
}

QString unknownCommandMessage(const QStringList& words)
{
    const QStringList group = CommandRegistry::InGroup(words.first());
    if (!group.isEmpty()) {
        if (words.size() < 2) {
            return QStringLiteral("%1 needs a command; accepted: %2")
                .arg(Quoted(words.first()), group.join(QStringLiteral(", ")));
        }
        return QStringLiteral("unknown command %1; accepted: %2")
            .arg(Quoted(words.join(QLatin1Char(' '))), group.join(QStringLiteral(", ")));
    }
    QStringList names;
    for (const Command* command : CommandRegistry::All()) {
        const QString first = command->name.section(QLatin1Char(' '), 0, 0);
        if (!names.contains(first)) {
            names << first;
        }
    }
    return QStringLiteral("unknown command %1; accepted: %2")
        .arg(Quoted(words.first()), names.join(QStringLiteral(", ")));
}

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

    QCommandLineParser parser;
    addGlobalOptions(parser);
    if (command && command->addOptions) {
        command->addOptions(parser);
    }
    if (!parser.parse(arguments)) {
        throw UsageError(QStringLiteral("%1 (see \"%2 %3--help\")")
                             .arg(parser.errorText(), toolName,
                                  command ? command->name + QLatin1Char(' ') : QString()));
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << toolName << ' ' << QStringLiteral(LUMORA_SETTINGS_VERSION) << '\n';
        return ExitSuccess;
    }
    if (!command) {
        if (parser.isSet(QStringLiteral("help"))) {
            printToolHelp(out);
            return ExitSuccess;
        }
        if (words.isEmpty()) {
            throw UsageError(QStringLiteral("no command given (see \"%1 --help\" for the commands)")
                                 .arg(toolName));
        }
        throw UsageError(unknownCommandMessage(words));
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printCommandHelp(out, *command, parser);
        return ExitSuccess;
    }

    // The positional arguments start with the command's own words.
    QStringList positional = parser.positionalArguments();
    const int nameWords = command->name.count(QLatin1Char(' ')) + 1;
    positional = positional.mid(nameWords);

    const QString filePath = chosenFilePath(parser);
    // Before any command reads the file, makes a backup beside it or saves.
    RefuseUnusablePath(filePath);
    Context context(filePath, parser.isSet(QStringLiteral("json")), out, err);
    const int status = command->run(context, parser, positional);
    return status;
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
