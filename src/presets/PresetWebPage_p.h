#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the preset manager builds, recognises
// and places the standard web-page preset through this. It may change from
// version to version without notice.
//

#include "platform/SettingsManager.h"
#include "presets/PresetGroups_p.h"

namespace Tavrel {
namespace Lumora {
namespace Internal {

/// Appends the standard web-page preset to the IMAGE group \a image and
/// notes its position; returns the preset as built.
CapturePreset AddStandardScroll(PresetGroup& image);

/// The names the standard web-page preset is stored under in the current
/// language (its id, or its name untranslated or translated), and the
/// preset as built, \a asBuilt.
ScrollRecognition StandardScrollRecognition(const CapturePreset& asBuilt);

/// Names the web-page preset of \a image in the application's language.
void RenameStandardScroll(const PresetGroup& image);

/// Where a restored list of \a size presets holds the web-page preset, -1
/// for nowhere. \a built is where the built-in list holds it, \a atBuilt the
/// stored preset there (null where the list is shorter). The stored
/// position decides where it is tied to the list. A position stored without
/// a digest (by an earlier version) is taken where a scrolling screenshot
/// preset stands there. Without a position, or with one another writer left
/// stale, such a preset is taken for it only by a name the standard preset
/// is stored under or by being, apart from its name, the standard preset as
/// built, which a user's own preset hardly is; a user's preset never gets
/// the web-page name on the strength of where it happens to stand.
int RecogniseScroll(int size, const CapturePreset* atBuilt, const StoredState& stored,
                    const ScrollRecognition& recognition, int built);

/// Reads into \a state where the IMAGE list holds the web-page preset and
/// whether that position is tied to the list \a state holds.
void ReadScrollPosition(const App::ISettingsManager& manager, StoredState& state);

/// Stores where the IMAGE list \a list holds the web-page preset, \a scroll,
/// and the digest of the list that position describes: another writer that
/// stores the list without them leaves a digest that no longer matches.
/// Writes only what differs from \a state.
void StorePosition(App::ISettingsManager& manager, const StoredState& state, int scroll,
                   const ListBytes& list);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
