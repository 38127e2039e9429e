// show: the capture settings snapshot the controller builds from the stores,
// and whether it is usable for a video recording and for a screenshot.

#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "TextForms.h"

#include "controller/CaptureSettingsController.h"

#include <QJsonArray>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;

struct ModeValidity
{
    CaptureMode mode;
    CaptureSettings::Fields parts;
    QVector<InvalidPart> invalid;
};

QVector<ModeValidity> validity(const CaptureSettings& snapshot)
{
    QVector<ModeValidity> result;
    for (const auto& [mode, parts] :
         {std::make_pair(CaptureMode::MOVIE, CaptureSettings::MOVIE_FIELDS),
          std::make_pair(CaptureMode::IMAGE, CaptureSettings::IMAGE_FIELDS)}) {
        CaptureSettings settings = snapshot;
        settings.mode = mode;
        result << ModeValidity{mode, parts, InvalidParts(settings, parts)};
    }
    return result;
}

int show(Context& context, const QCommandLineParser&, const QStringList& arguments)
{
    if (!arguments.isEmpty()) {
        throw UsageError(
            QStringLiteral("show takes no arguments, got %1").arg(Quoted(arguments.first())));
    }
    const CaptureSettings snapshot = context.Controller().CreateCaptureSettings();
    const QVector<ModeValidity> modes = validity(snapshot);

    if (context.Json()) {
        QJsonObject validityJson;
        for (const ModeValidity& mode : modes) {
            QJsonArray invalid;
            for (const InvalidPart& part : mode.invalid) {
                invalid.append(QJsonObject{
                    {QStringLiteral("part"), part.part},
                    {QStringLiteral("reasons"), QJsonArray::fromStringList(part.reasons)}});
            }
            validityJson.insert(ModeText(mode.mode),
                                QJsonObject{{QStringLiteral("valid"), mode.invalid.isEmpty()},
                                            {QStringLiteral("invalidParts"), invalid}});
        }
        PrintJson(context.Out(), QJsonObject{{QStringLiteral("file"), context.FilePath()},
                                             {QStringLiteral("settings"), SettingsJson(snapshot)},
                                             {QStringLiteral("validity"), validityJson}});
        return ExitSuccess;
    }

    QTextStream& out = context.Out();
    out << "Capture settings in " << context.FilePath() << ":\n";
    PrintFields(out, SettingsFields(snapshot), QStringLiteral("  "));
    out << "\nValidity:\n";
    for (const ModeValidity& mode : modes) {
        if (mode.invalid.isEmpty()) {
            out << "  " << ModeText(mode.mode) << ": valid\n";
            continue;
        }
        QStringList names;
        for (const InvalidPart& part : mode.invalid) {
            names << part.part;
        }
        out << "  " << ModeText(mode.mode) << ": invalid (" << names.join(QStringLiteral(", "))
            << ")\n";
        for (const InvalidPart& part : mode.invalid) {
            for (const QString& reason : part.reasons) {
                out << "    " << part.part << ": " << reason << '\n';
            }
        }
    }
    return ExitSuccess;
}

const CommandRegistrar registrar({
    QStringLiteral("show"),
    QString(),
    QStringLiteral("Show the capture settings the stores hold, as one snapshot, and whether "
                   "it is valid for MOVIE and IMAGE."),
    nullptr,
    show,
});

}  // namespace

}  // namespace LumoraSettings
