// monitor [KEY...]: one line per changed key, whoever changed it, as the
// change lands in the file, until SIGINT or SIGTERM; built on the settings
// manager's live reload (its change listeners, called from the event loop).
//
//   frame_rate 42
//   movie_capture_presets 4 presets
//
// With --json, one JSON object per line: {"key": ..., "value": ..., "text": ...}.
// The monitor only reads: it never writes the file, nor creates it.

#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "SettingKeys.h"
#include "StoredPresetList.h"

#include "controller/CaptureSettingsCatalog.h"
#include "controller/SettingText.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetStorage.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <csignal>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;
using State = CaptureSettingsCatalog::StoredState;

// SIGINT and SIGTERM reach the event loop through a pipe: the handler only
// writes a byte, which is safe in a signal handler.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

/// The value \a key reads as now, in its text form, and as JSON.
struct Shown
{
    QString text;
    QJsonValue json;
};

Shown ShownValue(const CaptureSettingsCatalog& catalog, Tavrel::App::QSettingsManager& file,
                 const std::string& key)
{
    for (const CaptureMode mode : {CaptureMode::MOVIE, CaptureMode::IMAGE}) {
        if (key == CapturePresetStorage::ListKey(mode)) {
            const StoredPresetList list = ReadStoredPresetList(file, &file, mode);
            if (list.form == StoredPresetList::Form::WHOLE) {
                return {QStringLiteral("%1 presets").arg(list.presets.size()),
                        QJsonValue(list.presets.size())};
            }
            return {list.form == StoredPresetList::Form::ABSENT ? QStringLiteral("(removed)")
                                                                : QStringLiteral("(unreadable)"),
                    QJsonValue()};
        }
    }
    const SettingDeclaration declaration = CaptureSettingsCatalog::Declaration(key);
    const State state = catalog.GetStoredState(key);
    QVariant value = catalog.GetStoredValue(key);
    if (state == State::ABSENT) {
        value = declaration.Default();
    } else if (!value.isValid()) {
        return {QStringLiteral("(unreadable)"), QJsonValue()};
    }
    return {SettingValueToText(declaration, value), SettingValueToJson(declaration, value)};
}

int Monitor(Context& context, const QCommandLineParser&, const QStringList& arguments)
{
    std::set<std::string> watched;
    for (const QString& argument : arguments) {
        const std::string key = argument.toStdString();
        if (!CaptureSettingsCatalog::IsKnownKey(key)) {
            DeclaredSetting(argument);  // throws UsageError naming the key
        }
        watched.insert(key);
    }

    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw OperationError(QStringLiteral("monitor cannot start: no pipe for its signals"));
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    QSocketNotifier ending(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });

    const auto catalog = OpenCatalog(context);
    Tavrel::App::QSettingsManager& file = context.File();
    const bool json = context.Json();
    QTextStream& out = context.Out();
    const int listener = file.AddChangeListener([&](const std::vector<std::string>& keys) {
        // Called from the event loop: nothing may throw out of it.
        try {
            for (const std::string& key : keys) {
                if (!CaptureSettingsCatalog::IsKnownKey(key) ||
                    (!watched.empty() && watched.count(key) == 0)) {
                    continue;
                }
                const Shown shown = ShownValue(*catalog, file, key);
                if (json) {
                    const QJsonObject line{{QStringLiteral("key"), QString::fromStdString(key)},
                                           {QStringLiteral("value"), shown.json},
                                           {QStringLiteral("text"), shown.text}};
                    out << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact))
                        << '\n';
                } else {
                    out << QString::fromStdString(key) << ' ' << ShownText(shown.text) << '\n';
                }
            }
            out.flush();
        } catch (const std::exception& error) {
            context.Err() << "lumora-settings: monitor: " << error.what() << '\n';
            context.Err().flush();
        }
    });
    // Said once the listener is in place: from here on no change is missed.
    context.Err() << "lumora-settings: monitoring " << context.FilePath() << '\n';
    context.Err().flush();

    QCoreApplication::exec();
    file.RemoveChangeListener(listener);
    context.Discard();
    return ExitSuccess;
}

const CommandRegistrar monitor({
    QStringLiteral("monitor"),
    QStringLiteral("[KEY...]"),
    QStringLiteral("Print one line \"KEY VALUE\" per changed key, made by any program, as it "
                   "lands in the file, until interrupted (--json: one JSON object per line)."),
    [](QCommandLineParser& parser) {
        parser.addPositionalArgument(
            QStringLiteral("KEY"),
            QStringLiteral("Only these keys (settings keys, movie_capture_presets, "
                           "image_capture_presets); every key without one."),
            QStringLiteral("[KEY...]"));
    },
    Monitor,
});

}  // namespace

}  // namespace LumoraSettings
