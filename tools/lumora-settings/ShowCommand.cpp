// show: the capture settings snapshot the controller builds from the stores,
// and whether it is usable for a video recording and for a screenshot.

#include "Command.h"
#include "Context.h"
#include "Errors.h"
#include "Output.h"
#include "SettingKeys.h"

#include "controller/CaptureSettingsController.h"
#include "controller/RecordJson_p.h"
#include "controller/RecordText_p.h"
#include "controller/SettingText.h"

#include <QJsonArray>

namespace LumoraSettings {

namespace {

using namespace Tavrel::Lumora;
using Tavrel::Lumora::Internal::CaptureSettingsToJson;
using Tavrel::Lumora::Internal::InvalidPart;
using Tavrel::Lumora::Internal::InvalidParts;

// The verdict for one capture mode. An empty invalid list means the settings are usable in that
// mode; both the JSON and the text output decide on exactly that.
struct ModeValidity
{
    CaptureMode mode;
    CaptureSettings::Fields parts;
    QVector<InvalidPart> invalid;
};

// Judges the same settings once as a video recording and once as a screenshot, each against the
// parts that mode uses. The order of the two pairs is the order of the lines in the text output.
QVector<ModeValidity> validity(const CaptureSettings& snapshot)
{
    QVector<ModeValidity> result;
    for (const auto& [mode, parts] :
         {std::make_pair(CaptureMode::MOVIE, CaptureSettings::MOVIE_FIELDS),
          std::make_pair(CaptureMode::IMAGE, CaptureSettings::IMAGE_FIELDS)}) {
        // A fresh copy for each mode, since the mode is overwritten before the check. The snapshot
        // that show prints keeps the mode it was created with.
        CaptureSettings settings = snapshot;
        settings.mode = mode;
        result << ModeValidity{mode, parts, InvalidParts(settings, parts)};
    }
    return result;
}

// Takes one snapshot and its verdicts before choosing an output form, so that JSON and text
// describe the same state. Settings found invalid are a result to report, not a failure: the
// command still returns ExitSuccess.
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
            validityJson.insert(CaptureModeToText(mode.mode),
                                QJsonObject{{QStringLiteral("valid"), mode.invalid.isEmpty()},
                                            {QStringLiteral("invalidParts"), invalid}});
        }
        // The key "get" and "set" take for each field a setting backs.
        QJsonObject keys;
        for (const FieldSetting& row : FieldSettings()) {
            keys.insert(row.field, QString::fromLatin1(row.key));
        }
        PrintJson(context.Out(),
                  QJsonObject{{QStringLiteral("file"), context.FilePath()},
                              {QStringLiteral("settings"), CaptureSettingsToJson(snapshot)},
                              {QStringLiteral("keys"), keys},
                              {QStringLiteral("validity"), validityJson}});
        return ExitSuccess;
    }

    QTextStream& out = context.Out();
    out << "Capture settings in " << context.FilePath() << ":\n";
    // Beside each field the key it is stored under, the name "get" and
    // "set" take; a field without one is no stored setting.
    QVector<QPair<QString, QString>> fields = CaptureSettingsFieldTexts(snapshot);
    // By reference, because the label is changed in place: "video.frameRate" with the key
    // "frame_rate" becomes "video.frameRate (frame_rate)". PrintFields then gets the finished
    // labels.
    for (auto& field : fields) {
        const QString key = FieldKey(field.first);
        if (!key.isEmpty()) {
            field.first += QStringLiteral(" (%1)").arg(key);
        }
    }
    PrintFields(out, fields, QStringLiteral("  "));
    out << "\nValidity:\n";
    for (const ModeValidity& mode : modes) {
        if (mode.invalid.isEmpty()) {
            out << "  " << CaptureModeToText(mode.mode) << ": valid\n";
            continue;
        }
        // The part names are gathered first so that the summary line can precede the detailed
        // reasons.
        QStringList names;
        for (const InvalidPart& part : mode.invalid) {
            names << part.part;
        }
        out << "  " << CaptureModeToText(mode.mode) << ": invalid ("
            << names.join(QStringLiteral(", ")) << ")\n";
        // Each reason gets its own line, so a part with two reasons appears twice here but once in
        // the summary. A part without reasons appears in the summary alone.
        for (const InvalidPart& part : mode.invalid) {
            for (const QString& reason : part.reasons) {
                out << "    " << part.part << ": " << reason << '\n';
            }
        }
    }
    return ExitSuccess;
}

// Constructed during static initialization, so the command is handed over without a call from
// other code here. The last member is the function that runs for "show".
const CommandRegistrar registrar({
    QStringLiteral("show"),
    QString(),
    QStringLiteral("Show the capture settings the stores hold, as one snapshot, and whether "
                   "it is valid for MOVIE and IMAGE. Beside each field is the key \"get\" and "
                   "\"set\" take for it (\"video.frameRate (frame_rate): 30\"; with --json, "
                   "the \"keys\" object); the mode, area.scaleFactor and sequence.* come from "
                   "no stored setting. effects.volumeClickSound is 0 to 1; its key "
                   "volume_sound_click holds percent."),
    nullptr,
    show,
});

}  // namespace

}  // namespace LumoraSettings
