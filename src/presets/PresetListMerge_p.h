#pragma once

//
//  W A R N I N G
//  -------------
//
// Not part of the public interface: the preset manager merges its lists
// with the stored ones through this. It may change from version to version
// without notice.
//

#include "model/CaptureMode.h"
#include "model/CapturePreset.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {
namespace Internal {

using ListBytes = std::vector<unsigned char>;

/// The scroll position read where none is stored.
constexpr int noStoredPosition = -2;

/// Where a list holds its standard presets. The scroll (web-page) preset is
/// -1 where the list holds none.
struct StandardPositions
{
    int last = 0;
    int fullscreen = 1;
    int region = 2;
    int scroll = -1;

    bool IsProtected(int index) const
    {
        return index == last || index == fullscreen || index == region;
    }
    bool IsStandard(int index) const { return IsProtected(index) || index == scroll; }
};

/// One preset of this instance as an update sees it: bytes only, so that the
/// update may run after the preset object changed or the manager is gone.
struct OwnPreset
{
    QByteArray current;  ///< its stream form now
    /// The stream form of the stored entry it stands for, as this instance
    /// last read or stored it; none where no stored list held it yet (then
    /// no other writer has seen it, and no merge takes it for removed).
    std::optional<QByteArray> remembered;
};

/// This instance's list of one mode, by value.
struct Snapshot
{
    CaptureMode mode = CaptureMode::INVALID;
    QVector<OwnPreset> presets;
    StandardPositions positions;
    ListBytes synced;         ///< the stored list's bytes as last read or stored
    bool syncedWhole = true;  ///< whether those bytes read back whole
};

/// What this instance does to its list, applied on top of the stored one.
struct Operation
{
    enum class Kind
    {
        Store,     ///< nothing but this instance's direct changes
        Add,       ///< appends `preset`
        Remove,    ///< removes the preset at `target` of the snapshot
        MarkLast,  ///< `preset` replaces the "last" preset
        Restore,   ///< takes the stored list, or stores the built-in one
    };
    Kind kind = Kind::Store;
    CapturePreset preset;
    QByteArray form;  ///< the stream form of `preset`
    int target = -1;
};

/// How the standard web-page preset is recognised at restore in a list whose
/// stored position is not tied to it: by the names it is stored under, or as
/// the preset as built apart from its name.
struct ScrollRecognition
{
    QStringList names;
    CapturePreset asBuilt;
};

/// What a mode's keys hold.
struct StoredState
{
    ListBytes bytes;  ///< the list; empty where the key holds no bytes
    /// The stored position of the web-page preset (IMAGE only).
    int scrollPosition = noStoredPosition;
    std::string digest;  ///< stored beside the position; empty for none
    enum class Tie
    {
        None,   ///< no digest: written before digests were stored
        Tied,   ///< the position was stored with this very list
        Stale,  ///< the list was stored since by a writer that keeps no position
    };
    Tie tie = Tie::None;
};

/// One preset of the merged list.
struct Slot
{
    int own = -1;         ///< its index in the snapshot; -1 for one new here
    bool added = false;   ///< the preset the operation adds
    bool marked = false;  ///< the "last" preset as the operation marks it
    /// Contents to take over: a preset another writer added, or changed
    /// (renamed, marked as last), or the marked "last" preset.
    std::shared_ptr<const CapturePreset> contents;
    std::optional<QByteArray> entry;  ///< the stored entry it was matched with
    QByteArray written;               ///< its stream form in the list stored
};

/// The outcome of one merge: the new list and what happened to the old one.
struct Plan
{
    QVector<Slot> list;  ///< the new list, in order
    StandardPositions positions;
    QVector<int> removedByOthers;         ///< snapshot indices
    bool removedTarget = false;           ///< the operation's preset was removed
    bool merged = false;                  ///< the stored list was another writer's and read whole
    bool adopted = false;                 ///< restore: the stored list replaces the built-in one
    bool storedWhole = true;              ///< the stored bytes read back whole
    bool stored = false;                  ///< the written forms are what is stored now
    ListBytes synced;                     ///< the stored list's bytes after the update
    std::vector<std::string> keptCopies;  ///< keys copies were kept under
};

/// The stream form of a preset.
QByteArray FormOf(const CapturePreset& preset);

/// Merges this instance's list with the stored one and applies the
/// operation: the standard presets by their role at the positions of the
/// stored list, the web-page preset at its stored position where that is
/// tied to the list, user presets by the entries they remember (others added
/// what no one here knows, and removed what is remembered but gone), a
/// preset renamed or changed elsewhere by what is left on both sides.
/// Touches nothing but its result.
Plan Merge(const Snapshot& own, const StoredState& stored, const Operation& operation,
           const ScrollRecognition& recognition);

/// The stored form of the merged list: the count, then each written form.
ListBytes ListOf(const Plan& plan);

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
