#pragma once

// The settings manager the tool binds to the application object: it reads
// through to the stored settings and keeps every write in memory until the
// command commits. A command that fails half way, a read that carries an
// older key over, or the preset manager storing its lists at start and end
// therefore never change the file unless the command succeeds and asks for
// it; and a commit writes only the keys whose value really changed.
//
// Writes come in two kinds. A plain write (a setter called directly) is a
// value: it is saved as it is. An update (UpdateStored) is a function of what
// is stored: it runs at once on the pending values, so that the command sees
// its result, and runs again at the commit, under the storage's lock, on what
// is stored at that moment. Writes made by another process meanwhile (the
// application adding a preset while the tool imports thousands) are then the
// base the update works on, not lost under a value the tool worked out from
// what it read at its start.

#include "platform/ISettingsPresence.h"
#include "platform/ISettingsUpdating.h"
#include "platform/SettingsCapabilities.h"
#include "platform/SettingsManager.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace LumoraSettings {

class PendingSettings;
}  // namespace LumoraSettings

extern template class Tavrel::App::SettingsManagerByType<LumoraSettings::PendingSettings>;

namespace LumoraSettings {

class PendingSettings : public Tavrel::App::SettingsManagerByType<PendingSettings>,
                        public Tavrel::App::ISettingsUpdating,
                        public Tavrel::App::ISettingsPresence
{
public:
    /// Over \a stored, which the commit saves to: through its UpdateStored
    /// where it offers one (QSettingsManager, MemorySettingsManager).
    explicit PendingSettings(std::shared_ptr<Tavrel::App::ISettingsManager> stored);
    ~PendingSettings() override;

    PendingSettings(const PendingSettings&) = delete;
    PendingSettings& operator=(const PendingSettings&) = delete;

    /// A pending value, or else the storage's answer; false for a pending
    /// removal.
    bool Contains(const std::string& key) const override;

    /// Runs \a update on the pending values at once (its writes stay pending;
    /// if it throws, none of them stays and the exception passes through),
    /// and records it for Commit, which runs it again on what is stored then.
    /// A recorded update outlives the objects of the writer that made it (the
    /// stores and the preset manager end before the commit), so it must hold
    /// what it needs by value.
    void UpdateStored(const Update& update) override;
    /// The stored keys with the pending writes and removals on top.
    std::vector<std::string> StoredKeys() const override;
    /// A removal, pending like a write: the key reads as absent from now on
    /// and is removed from the storage at the commit, if it holds a value then.
    void RemoveStored(const std::string& key) override;
    std::optional<std::string> StoredText(const std::string& key) const override;
    /// The storage's, for a key without a pending write; a pending text as
    /// its one item.
    std::optional<std::vector<std::string>> WrittenText(const std::string& key) const override;

    /// Saves in one update of the storage, under its lock: the recorded
    /// updates run again, in order, on what is stored at that moment; then
    /// the plain writes and removals of keys the updates did not write are
    /// added. Of all that, only keys whose value differs from what is stored
    /// are written. Returns the keys written and removed, and forgets every
    /// pending write. Throws what the storage throws (SettingsWriteError), or
    /// what an update throws when it runs again; the storage then stays as it
    /// was and the pending writes stay pending.
    ///
    /// \a beforeSave, when given, runs once the writes are known and only
    /// when there are any, under the storage's lock, before anything is
    /// saved: a backup made there holds exactly what the save replaces, and
    /// none is made when another writer already stored the same. What it
    /// throws ends the commit with nothing saved.
    std::vector<std::string> Commit(const std::function<void()>& beforeSave = {});

    /// Forgets the plain writes of keys that begin with \a prefix; what
    /// updates wrote stays. For copies a writer kept of what it read at the
    /// start, where an update keeps one of what is stored at the commit.
    void DropPlainWrites(const std::string& prefix);

    /// The bytes of a plain write to \a key that no update wrote, which it
    /// forgets; nullopt, changing nothing, when there is none.
    std::optional<std::vector<unsigned char>> TakePlainBytes(const std::string& key);

    /// Forgets every pending write and update.
    void Discard();

private:
    friend class Tavrel::App::SettingsManagerByType<PendingSettings>;
    using Value = std::variant<bool, int, std::string, std::vector<unsigned char>, double>;
    /// A pending value, or a pending removal (nullopt).
    using Entry = std::optional<Value>;

    /// Over \a stored, without owning it: the layer a commit builds its
    /// writes in.
    explicit PendingSettings(Tavrel::App::ISettingsManager& stored);

    void put(const std::string& key, Entry entry);
    const Entry* pending(const std::string& key) const;
    template <class T>
    T get(const std::string& key, const T& defaultValue) const;
    template <class T>
    void set(const std::string& key, const T& value)
    {
        put(key, Value(value));
    }

    /// Writes to \a to every key of this layer whose value differs from what
    /// \a to holds; returns those keys.
    std::vector<std::string> saveTo(Tavrel::App::ISettingsManager& to) const;

    std::shared_ptr<Tavrel::App::ISettingsManager> owner;
    Tavrel::App::ISettingsManager& stored;
    /// What the storage offers, found out once.
    Tavrel::App::SettingsCapabilities storedOffers;

    /// What reads see: every pending write, plain or made by an update, in
    /// the order keys were first written.
    std::map<std::string, Entry> values;
    std::vector<std::string> order;
    /// The plain writes still due at the commit, in order. A write made by
    /// an update supersedes an earlier plain write of the same key.
    std::map<std::string, Entry> plain;
    std::vector<std::string> plainOrder;
    std::vector<Update> updates;
    /// How many updates are running now (an update may start another).
    int updating = 0;
    /// Keys written by updates since the layer was made.
    std::set<std::string> updated;
};

}  // namespace LumoraSettings
