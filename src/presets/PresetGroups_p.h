#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the preset manager keeps its lists in
// these. It may change from version to version without notice.
//

#include "model/CaptureMode.h"
#include "model/CapturePreset.h"
#include "presets/PresetListMerge_p.h"

#include <QMap>
#include <QVector>

#include <memory>
#include <optional>

namespace Tavrel {
namespace Lumora {
namespace Internal {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;

/// One mode's list, the positions of its standard presets in it, and what
/// it was last read or stored as.
struct PresetGroup
{
    PresetGroup() = default;

    /// The built-in list of the mode, except the web-page preset, which
    /// AddStandardScroll (PresetWebPage_p.h) adds to the IMAGE group.
    explicit PresetGroup(CaptureMode groupMode);

    /// A preset no stored list holds yet.
    void Append(const std::shared_ptr<CapturePreset>& preset)
    {
        presets.append(preset);
        remembered.resize(presets.size());
    }

    int IndexOf(const std::shared_ptr<CapturePreset>& preset) const
    {
        return presets.indexOf(preset);
    }

    /// Names the preset at \a index by \a sourceText in the application's
    /// language; no preset there, nothing.
    void Rename(int index, const char* sourceText) const;

    /// The group by value, as an update of what is stored sees it.
    Internal::Snapshot Snapshot() const;

    CaptureMode mode = CaptureMode::INVALID;
    PresetList presets;
    /// Per preset: the stream form of the stored entry it stands for, as
    /// last read or stored; none where no stored list held it yet. What
    /// tells it apart from other presets across instances.
    QVector<std::optional<QByteArray>> remembered;
    StandardPositions positions;
    /// The stored list as this manager last read or stored it.
    Internal::ListBytes synced;
    bool syncedWhole = true;  ///< whether those bytes read back whole
};

/// \a sourceText, the source text of a standard name, in the application's
/// language.
QString TranslatedName(const char* sourceText);

/// The built-in groups of MOVIE and IMAGE.
QMap<CaptureMode, PresetGroup> MakeGroups();

/// Gives the standard presets of \a group their names in the application's
/// language.
void RenameStandardPresets(const PresetGroup& group);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
