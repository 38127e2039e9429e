#pragma once

// What the presets commands share: the lists with their standard presets
// told apart, positions and modes from the command line.

#include "model/CaptureMode.h"
#include "model/CapturePreset.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <memory>

namespace Tavrel {
namespace Lumora {
class CapturePresetManager;
}
}  // namespace Tavrel

namespace LumoraSettings {

class Context;

struct PresetEntry
{
    Tavrel::Lumora::CaptureMode mode = Tavrel::Lumora::CaptureMode::INVALID;
    int position = -1;
    std::shared_ptr<Tavrel::Lumora::CapturePreset> preset;
    /// One of the standard presets (last, fullscreen, region, web page),
    /// which cannot be removed.
    bool standard = false;
};

/// Whether the preset at \a position of a stored list of \a mode is a
/// standard one, as the tool tells them in a list without a preset manager:
/// the first three, and the web-page preset at position 3 of IMAGE.
bool IsStandardPosition(Tavrel::Lumora::CaptureMode mode, int position,
                        const Tavrel::Lumora::CapturePreset& preset);

/// The list of \a mode, in order.
QVector<PresetEntry> PresetEntries(Tavrel::Lumora::CapturePresetManager& manager,
                                   Tavrel::Lumora::CaptureMode mode);

/// "movie" or "image" (any case); UsageError naming \a text otherwise.
Tavrel::Lumora::CaptureMode ParseMode(const QString& text);

/// --mode movie|image.
QCommandLineOption ModeOption();
/// The value of --mode, which \a command requires.
Tavrel::Lumora::CaptureMode RequiredMode(const QCommandLineParser& parser, const QString& command);

/// --name: the preset argument is a name, also where it is a number.
QCommandLineOption NameOption();

/// The preset \a text addresses in the list of \a mode: a whole number is
/// a position (as "presets list" shows it), anything else a name, as is
/// every text when \a asName is set. A name matches exactly first, then
/// regardless of case. OperationError for a position the list does not
/// have (listing the positions there are), for a name no preset has
/// (listing the closest names) and for one several presets match (listing
/// them with their positions).
PresetEntry PresetAt(Context& context, Tavrel::Lumora::CaptureMode mode, const QString& text,
                     bool asName = false);

/// "standard" or "user".
QString KindText(const PresetEntry& entry);

/// Why \a name cannot name a preset: it holds a control character (an
/// escape sequence, a line feed, ...), which printed raw would recolour the
/// terminal or fake rows. Names the preset, the character and its position;
/// empty when the name is fine.
QString NameProblem(const QString& name);

/// One list entry as JSON: mode, position, name, kind, valid, problems,
/// modifiers.
QJsonObject EntryJson(const PresetEntry& entry);

}  // namespace LumoraSettings
