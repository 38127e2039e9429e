#include "presets/PresetListMerge_p.h"

#include "core/StreamVersion.h"
#include "io/CaptureSettingsDirectStream_p.h"
#include "io/CaptureSettingsIO.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/PresetWebPage_p.h"

#include <QDataStream>
#include <QHash>
#include <QtEndian>

namespace Tavrel {
namespace Lumora {
namespace Internal {

namespace {

using PresetList = QVector<std::shared_ptr<CapturePreset>>;

/// One preset of the stored list: its stream form and what it reads as.
struct Entry
{
    QByteArray form;
    std::shared_ptr<const CapturePreset> preset;
};

CapturePreset Decoded(const QByteArray& form)
{
    CapturePreset preset;
    QDataStream stream(form);
    stream.setVersion(StoredStreamVersion);
    stream >> preset;
    return preset;
}

/// The stream form with the name left out: what tells a preset renamed
/// elsewhere, and a standard preset whose name follows the language.
QByteArray NamelessForm(CapturePreset preset)
{
    preset.name = QString();
    return FormOf(preset);
}

/// The presets the stored bytes hold, each with its form; whether the list
/// written again gives exactly those bytes (only then does it tell what
/// others removed).
bool ReadEntries(const ListBytes& bytes, QVector<Entry>* entries)
{
    const PresetList list = App::ByteArrayConverter<PresetList>()(bytes);
    ListBytes again(sizeof(qint32));
    qToBigEndian<qint32>(list.size(), again.data());
    for (const std::shared_ptr<CapturePreset>& preset : list) {
        entries->append(Entry{FormOf(*preset), preset});
        again.insert(again.end(), entries->last().form.cbegin(), entries->last().form.cend());
    }
    return again == bytes;
}

/// Values in the order they were added, per key; each taken once.
class Queues
{
public:
    void Add(const QByteArray& key, int value) { queues[key].values.append(value); }

    /// The first value of \a key not taken yet; -1 when there is none.
    int Take(const QByteArray& key)
    {
        const auto it = queues.find(key);
        if (it == queues.end() || it->next >= it->values.size()) {
            return -1;
        }
        return it->values.at(it->next++);
    }

private:
    struct Queue
    {
        QVector<int> values;
        int next = 0;
    };
    QHash<QByteArray, Queue> queues;
};

Slot NewSlot(const Entry& entry)
{
    Slot slot;
    slot.contents = entry.preset;
    slot.entry = entry.form;
    slot.written = entry.form;
    return slot;
}

/// This instance's list as it stands, where there is nothing to merge.
Plan Plain(const Snapshot& own)
{
    Plan plan;
    for (int i = 0; i < own.presets.size(); ++i) {
        Slot slot;
        slot.own = i;
        slot.entry = own.presets[i].remembered;
        slot.written = own.presets[i].current;
        plan.list.append(slot);
    }
    plan.positions = own.positions;
    return plan;
}

/// Positions that lie beyond a list of \a size are pulled back onto its
/// last preset, as for a restored list.
StandardPositions Clamped(const StandardPositions& positions, int size)
{
    StandardPositions clamped = positions;
    clamped.last = qMin(positions.last, size - 1);
    clamped.fullscreen = qMin(positions.fullscreen, size - 1);
    clamped.region = qMin(positions.region, size - 1);
    return clamped;
}

/// Restore: the stored list replaces the built-in one as it stands.
Plan Adopt(const Snapshot& own, const QVector<Entry>& entries, const StoredState& stored,
           const ScrollRecognition& recognition)
{
    Plan plan;
    plan.adopted = true;
    for (const Entry& entry : entries) {
        plan.list.append(NewSlot(entry));
    }
    plan.positions = Clamped(own.positions, entries.size());
    const int built = own.positions.scroll;
    const CapturePreset* atBuilt =
        built >= 0 && built < entries.size() ? entries[built].preset.get() : nullptr;
    plan.positions.scroll = RecogniseScroll(entries.size(), atBuilt, stored, recognition, built);
    return plan;
}

/// Pairs this instance's presets with the stored entries they stand for.
class Merger
{
public:
    Merger(const Snapshot& own, const QVector<Entry>& entries, const StoredState& stored)
        : own(own),
          entries(entries),
          stored(stored),
          entryOf(own.presets.size(), -1),
          excluded(own.presets.size(), false),
          ownerOf(entries.size(), -1),
          reserved(entries.size(), false)
    {
    }

    Plan Run()
    {
        MatchRoles();
        MatchScroll();
        MatchByForm();
        MatchRenames();
        return Result();
    }

private:
    void Pair(int mine, int entry)
    {
        entryOf[mine] = entry;
        ownerOf[entry] = mine;
    }

    /// A preset of ours that is still to be paired by what it remembers.
    bool Unpaired(int mine) const
    {
        return entryOf[mine] < 0 && !excluded[mine] && own.presets[mine].remembered;
    }

    bool Free(int entry) const { return ownerOf[entry] < 0 && !reserved[entry]; }

    /// The standard presets by role, at the positions of the stored list.
    void MatchRoles()
    {
        const StandardPositions at = Clamped(own.positions, entries.size());
        const int mine[] = {own.positions.last, own.positions.fullscreen, own.positions.region};
        const int theirs[] = {at.last, at.fullscreen, at.region};
        for (int role = 0; role < 3; ++role) {
            if (theirs[role] < 0) {
                continue;
            }
            reserved[theirs[role]] = true;
            if (mine[role] >= 0 && mine[role] < own.presets.size() && entryOf[mine[role]] < 0 &&
                ownerOf[theirs[role]] < 0) {
                Pair(mine[role], theirs[role]);
            }
        }
    }

    /// The web-page preset at its stored position, only where that is tied
    /// to this very list; otherwise it is paired like a user preset, by what
    /// it remembers.
    void MatchScroll()
    {
        if (stored.tie != StoredState::Tie::Tied) {
            return;
        }
        const int mine = own.positions.scroll;
        const int theirs = stored.scrollPosition;
        if (theirs >= 0 && theirs < entries.size() && !reserved[theirs]) {
            reserved[theirs] = true;
            tiedScroll = theirs;
            if (mine >= 0) {
                Pair(mine, theirs);
            }
        }
        if (mine >= 0) {
            excluded[mine] = true;
        }
    }

    /// Presets by the stored entries they remember, equal entries in order.
    void MatchByForm()
    {
        Queues free;
        for (int j = 0; j < entries.size(); ++j) {
            if (Free(j)) {
                free.Add(entries[j].form, j);
            }
        }
        for (int i = 0; i < own.presets.size(); ++i) {
            if (Unpaired(i)) {
                const int j = free.Take(*own.presets[i].remembered);
                if (j >= 0) {
                    Pair(i, j);
                }
            }
        }
    }

    /// What is left on both sides: a preset and an entry equal apart from
    /// the name, then of the same name, are one preset changed elsewhere.
    void MatchRenames()
    {
        bool anyLeft = false;
        for (int i = 0; i < own.presets.size() && !anyLeft; ++i) {
            anyLeft = Unpaired(i);
        }
        if (!anyLeft) {
            return;
        }
        Queues nameless;
        Queues named;
        for (int j = 0; j < entries.size(); ++j) {
            if (Free(j)) {
                nameless.Add(NamelessForm(*entries[j].preset), j);
                if (!entries[j].preset->name.isEmpty()) {
                    named.Add(entries[j].preset->name.toUtf8(), j);
                }
            }
        }
        QVector<int> left;
        QVector<CapturePreset> remembered;
        for (int i = 0; i < own.presets.size(); ++i) {
            if (Unpaired(i)) {
                left.append(i);
                remembered.append(Decoded(*own.presets[i].remembered));
            }
        }
        for (int k = 0; k < left.size(); ++k) {
            TakeFrom(nameless, left[k], NamelessForm(remembered[k]));
        }
        for (int k = 0; k < left.size(); ++k) {
            if (!remembered[k].name.isEmpty()) {
                TakeFrom(named, left[k], remembered[k].name.toUtf8());
            }
        }
    }

    void TakeFrom(Queues& queues, int mine, const QByteArray& key)
    {
        if (entryOf[mine] >= 0) {
            return;
        }
        for (int j = queues.Take(key); j >= 0; j = queues.Take(key)) {
            if (ownerOf[j] < 0) {
                Pair(mine, j);
                return;
            }
        }
    }

    /// Whether two forms of our preset \a mine hold the same: for a standard
    /// preset, whose name follows the language of whoever stored it, apart
    /// from the name.
    bool Same(int mine, const QByteArray& a, const QByteArray& b) const
    {
        return a == b || (own.positions.IsStandard(mine) &&
                          NamelessForm(Decoded(a)) == NamelessForm(Decoded(b)));
    }

    /// Ours where we changed it since it was stored, theirs where only they
    /// did.
    Slot OwnSlot(int mine, int entry) const
    {
        const OwnPreset& preset = own.presets[mine];
        const QByteArray& theirs = entries[entry].form;
        Slot slot;
        slot.own = mine;
        slot.entry = theirs;
        const bool changedThere = !preset.remembered || !Same(mine, *preset.remembered, theirs);
        const bool changedHere =
            preset.remembered && !Same(mine, preset.current, *preset.remembered);
        if (changedThere && !changedHere) {
            slot.contents = entries[entry].preset;
            slot.written = theirs;
        } else {
            slot.written = preset.current;
        }
        return slot;
    }

    Plan Result() const
    {
        Plan plan;
        plan.merged = true;
        for (int j = 0; j < entries.size(); ++j) {
            plan.list.append(ownerOf[j] >= 0 ? OwnSlot(ownerOf[j], j) : NewSlot(entries[j]));
        }
        for (int i = 0; i < own.presets.size(); ++i) {
            if (entryOf[i] >= 0) {
                continue;
            }
            if (own.presets[i].remembered) {
                plan.removedByOthers.append(i);
            } else {
                // Never stored, so no other writer can have removed it.
                Slot slot;
                slot.own = i;
                slot.written = own.presets[i].current;
                plan.list.append(slot);
            }
        }
        plan.positions = Clamped(own.positions, entries.size());
        plan.positions.scroll = tiedScroll >= 0 ? tiedScroll : SlotOf(plan, own.positions.scroll);
        return plan;
    }

    static int SlotOf(const Plan& plan, int mine)
    {
        for (int k = 0; mine >= 0 && k < plan.list.size(); ++k) {
            if (plan.list[k].own == mine) {
                return k;
            }
        }
        return -1;
    }

    const Snapshot& own;
    const QVector<Entry>& entries;
    const StoredState& stored;
    QVector<int> entryOf;    ///< per preset of ours: its entry, or -1
    QVector<bool> excluded;  ///< per preset of ours: paired by role only
    QVector<int> ownerOf;    ///< per entry: our preset, or -1
    QVector<bool> reserved;  ///< per entry: kept for a standard role
    int tiedScroll = -1;
};

void Erase(Plan& plan, int index)
{
    plan.list.remove(index);
    for (int* position : {&plan.positions.last, &plan.positions.fullscreen, &plan.positions.region,
                          &plan.positions.scroll}) {
        if (*position == index) {
            *position = -1;
        } else if (*position > index) {
            --*position;
        }
    }
}

void Apply(Plan& plan, const Operation& operation)
{
    switch (operation.kind) {
        case Operation::Kind::Add: {
            Slot slot;
            slot.added = true;
            slot.written = operation.form;
            plan.list.append(slot);
            break;
        }
        case Operation::Kind::Remove:
            for (int k = 0; k < plan.list.size(); ++k) {
                if (plan.list[k].own == operation.target) {
                    Erase(plan, k);
                    plan.removedTarget = true;
                    break;
                }
            }
            break;
        case Operation::Kind::MarkLast:
            if (plan.positions.last >= 0 && plan.positions.last < plan.list.size()) {
                Slot& slot = plan.list[plan.positions.last];
                slot.marked = true;
                slot.contents = std::make_shared<const CapturePreset>(operation.preset);
                slot.written = operation.form;
            }
            break;
        case Operation::Kind::Store:
        case Operation::Kind::Restore:
            break;
    }
}

}  // namespace

QByteArray FormOf(const CapturePreset& preset)
{
    QByteArray form;
    AppendStreamForm(form, preset);
    return form;
}

Plan Merge(const Snapshot& own, const StoredState& stored, const Operation& operation,
           const ScrollRecognition& recognition)
{
    Plan plan;
    if (operation.kind != Operation::Kind::Restore && stored.bytes == own.synced) {
        // Nothing stored since this instance last read or stored the list.
        plan = Plain(own);
        plan.storedWhole = own.syncedWhole;
    } else {
        QVector<Entry> entries;
        const bool whole = stored.bytes.empty() || ReadEntries(stored.bytes, &entries);
        if (operation.kind == Operation::Kind::Restore && !entries.isEmpty()) {
            plan = Adopt(own, entries, stored, recognition);
        } else if (whole && !entries.isEmpty()) {
            plan = Merger(own, entries, stored).Run();
        } else {
            // Nothing stored, or nothing that tells what others removed:
            // this instance's list is stored over it (after a copy is kept).
            plan = Plain(own);
        }
        plan.storedWhole = whole;
    }
    Apply(plan, operation);
    return plan;
}

ListBytes ListOf(const Plan& plan)
{
    std::size_t size = sizeof(qint32);
    for (const Slot& slot : plan.list) {
        size += static_cast<std::size_t>(slot.written.size());
    }
    ListBytes bytes(sizeof(qint32));
    bytes.reserve(size);
    qToBigEndian<qint32>(plan.list.size(), bytes.data());
    for (const Slot& slot : plan.list) {
        bytes.insert(bytes.end(), slot.written.cbegin(), slot.written.cend());
    }
    return bytes;
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
