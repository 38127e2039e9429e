/*
 * Keeps writes in memory over another settings manager and later replays them onto it. Writes and
 * removals end in put, which enters the key in values for reading and, outside an update, in plain
 * as well; getters look in values first and fall through to the storage. Commit does not save
 * values itself: inside one update of the storage it fills a second, short-lived layer from the
 * recorded updates and the plain writes, and saveTo writes what differs. Each map has a vector
 * beside it with the same keys in order, so adding or erasing a key must change both.
 */
#include "PendingSettings.h"

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace LumoraSettings {

namespace {

using Tavrel::App::ISettingsManager;
using Bytes = std::vector<unsigned char>;

bool sameDouble(double a, double b)
{
    // Bit for bit, so that a NaN equals itself and -0 differs from 0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The overloads choose the manager's getter by the type of the default, so that the template get
// reads every type through one name. They must stand above get: argument-dependent lookup does not
// search this namespace, so only overloads declared before the template are found.
bool readStored(const ISettingsManager& m, const std::string& key, bool fallback)
{
    return m.GetBool(key, fallback);
}
int readStored(const ISettingsManager& m, const std::string& key, int fallback)
{
    return m.GetInt(key, fallback);
}
std::string readStored(const ISettingsManager& m, const std::string& key,
                       const std::string& fallback)
{
    return m.GetString(key, fallback);
}
Bytes readStored(const ISettingsManager& m, const std::string& key, const Bytes& fallback)
{
    return m.GetBytes(key, fallback);
}
double readStored(const ISettingsManager& m, const std::string& key, double fallback)
{
    return m.GetDouble(key, fallback);
}

// The manager holds exactly this value, with this type, when reading it with
// two different defaults gives the value both times; an absent key gives the
// two defaults, which no value equals both of.
struct Differs
{
    const ISettingsManager& stored;
    const std::string& key;
    bool operator()(bool v) const
    {
        return stored.GetBool(key, false) != v || stored.GetBool(key, true) != v;
    }
    bool operator()(int v) const
    {
        // With 5 pending and 5 stored, both reads give 5 and nothing differs. With 0 pending on an
        // absent key the reads give 0 and 1, and the second shows the difference.
        return stored.GetInt(key, 0) != v || stored.GetInt(key, 1) != v;
    }
    bool operator()(const std::string& v) const
    {
        return stored.GetString(key, std::string()) != v ||
               stored.GetString(key, std::string(1, '\0')) != v;
    }
    bool operator()(const Bytes& v) const
    {
        return stored.GetBytes(key, {}) != v || stored.GetBytes(key, {0}) != v;
    }
    bool operator()(double v) const
    {
        // With a plain != a stored NaN would differ from the same pending NaN and be written again
        // at each commit.
        return !sameDouble(stored.GetDouble(key, 0.0), v) ||
               !sameDouble(stored.GetDouble(key, 1.0), v);
    }
};

struct Write
{
    ISettingsManager& stored;
    const std::string& key;
    void operator()(bool v) const { stored.SetBool(key, v); }
    void operator()(int v) const { stored.SetInt(key, v); }
    void operator()(const std::string& v) const { stored.SetString(key, v); }
    void operator()(const Bytes& v) const { stored.SetBytes(key, v); }
    void operator()(double v) const { stored.SetDouble(key, v); }
};

}  // namespace

}  // namespace LumoraSettings

// The one instantiation that the header's extern template declaration refers to. The namespace is
// closed around it because an explicit instantiation must stand in a namespace that encloses its
// template.
template class Tavrel::App::SettingsManagerByType<LumoraSettings::PendingSettings>;

namespace LumoraSettings {

// Members are initialised in the order the class declares them: owner, then stored, which refers
// to what owner keeps alive, then storedOffers, which asks stored. The pointer must not be null.
PendingSettings::PendingSettings(std::shared_ptr<ISettingsManager> storedManager)
    : owner(std::move(storedManager)),
      stored(*owner),
      storedOffers(Tavrel::App::SettingsCapabilities::Of(&stored))
{
}

// owner stays empty here, so the caller must keep the manager alive as long as the layer, as
// Commit does within one update call.
PendingSettings::PendingSettings(ISettingsManager& storedManager)
    : stored(storedManager), storedOffers(Tavrel::App::SettingsCapabilities::Of(&stored))
{
}

PendingSettings::~PendingSettings() = default;

void PendingSettings::put(const std::string& key, Entry entry)
{
    // A key keeps its first position: writing a, b and a again leaves the order a, b, with the
    // newer value for a.
    if (values.find(key) == values.end()) {
        order.push_back(key);
    }
    values[key] = entry;
    if (updating > 0) {
        updated.insert(key);
        // Without this, the older plain value could still be saved if the update, run again at the
        // commit, leaves the key alone.
        if (plain.erase(key) > 0) {
            plainOrder.erase(std::find(plainOrder.begin(), plainOrder.end(), key));
        }
        return;
    }
    if (plain.find(key) == plain.end()) {
        plainOrder.push_back(key);
    }
    plain[key] = std::move(entry);
}

const PendingSettings::Entry* PendingSettings::pending(const std::string& key) const
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

// A pending value of another type reads as the default, as a stored value of
// another type does; so does a pending removal.
template <class T>
T PendingSettings::get(const std::string& key, const T& defaultValue) const
{
    if (const Entry* entry = pending(key)) {
        const T* held = *entry ? std::get_if<T>(&**entry) : nullptr;
        return held ? *held : defaultValue;
    }
    return readStored(stored, key, defaultValue);
}

bool PendingSettings::Contains(const std::string& key) const
{
    if (const Entry* entry = pending(key)) {
        return entry->has_value();
    }
    return storedOffers.presence ? storedOffers.presence->Contains(key)
                                 : Tavrel::App::Contains(stored, key);
}

void PendingSettings::UpdateStored(const Update& update)
{
    // Everything put can change is saved, so that a failed update leaves no trace. The list of
    // updates needs no copy, since it grows only after success. A nested update that throws goes
    // back to its own start, so earlier writes of the outer one stay.
    const auto savedValues = values;
    const auto savedOrder = order;
    const auto savedPlain = plain;
    const auto savedPlainOrder = plainOrder;
    const auto savedUpdated = updated;
    ++updating;
    try {
        update(*this);
    } catch (...) {
        --updating;
        values = savedValues;
        order = savedOrder;
        plain = savedPlain;
        plainOrder = savedPlainOrder;
        updated = savedUpdated;
        throw;
    }
    --updating;
    // An update started by another one runs again with it.
    if (updating == 0) {
        updates.push_back(update);
    }
}

std::vector<std::string> PendingSettings::StoredKeys() const
{
    std::vector<std::string> keys;
    const std::vector<std::string> storedKeys =
        storedOffers.updating ? storedOffers.updating->StoredKeys() : std::vector<std::string>();
    // Keys with a pending entry are skipped here and added below only if they hold a value: a
    // stored key written again is listed once, a removed one not at all.
    for (const std::string& key : storedKeys) {
        if (!pending(key)) {
            keys.push_back(key);
        }
    }
    for (const std::string& key : order) {
        if (values.at(key)) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::optional<std::string> PendingSettings::StoredText(const std::string& key) const
{
    if (pending(key)) {
        return std::nullopt;  // a pending value is one a getter reads, or none
    }
    return storedOffers.updating ? storedOffers.updating->StoredText(key) : std::nullopt;
}

std::optional<std::vector<std::string>> PendingSettings::WrittenText(const std::string& key) const
{
    if (const Entry* entry = pending(key)) {
        const std::string* text = *entry ? std::get_if<std::string>(&**entry) : nullptr;
        return text ? std::optional<std::vector<std::string>>({*text}) : std::nullopt;
    }
    return storedOffers.WrittenText(key);
}

void PendingSettings::RemoveStored(const std::string& key)
{
    put(key, std::nullopt);
}

std::vector<std::string> PendingSettings::saveTo(ISettingsManager& to) const
{
    const Tavrel::App::SettingsCapabilities offers = Tavrel::App::SettingsCapabilities::Of(&to);
    const auto holds = [&](const std::string& key) {
        return offers.presence ? offers.presence->Contains(key) : Tavrel::App::Contains(to, key);
    };
    std::vector<std::string> written;
    for (const std::string& key : order) {
        const Entry& entry = values.at(key);
        // Removing a key that is already absent is neither an error nor reported as written; only
        // a removal with something to remove needs a storage that can do it.
        if (!entry) {
            if (!holds(key)) {
                continue;
            }
            if (!offers.updating) {
                BOOST_THROW_EXCEPTION(std::logic_error("cannot remove \"" + key +
                                                       "\": the settings manager removes no keys"));
            }
            offers.updating->RemoveStored(key);
            written.push_back(key);
        } else if (!holds(key) || std::visit(Differs{to, key}, *entry)) {
            // An absent key differs from every value; a present one is read
            // with two defaults, which tells its type too.
            std::visit(Write{to, key}, *entry);
            written.push_back(key);
        }
    }
    return written;
}

std::vector<std::string> PendingSettings::Commit(const std::function<void()>& beforeSave)
{
    // Copies: the storage may keep the update beyond this call (it may run
    // it more than once, or record it as this class does).
    const std::vector<Update> due = updates;
    std::vector<std::pair<std::string, Entry>> plainWrites;
    for (const std::string& key : plainOrder) {
        plainWrites.emplace_back(key, plain.at(key));
    }
    // Shared, because the storage may keep the lambda beyond this call, when a reference to a
    // local would dangle. Each run assigns the whole vector, so a repeated run replaces the
    // earlier result.
    const auto written = std::make_shared<std::vector<std::string>>();
    Tavrel::App::UpdateStored(stored,
                              [due, plainWrites, written, beforeSave](ISettingsManager& now) {
                                  // A new layer for each run, so that its updated set names just
                                  // the keys the updates wrote this time.
                                  PendingSettings layer(now);
                                  for (const Update& update : due) {
                                      layer.UpdateStored(update);
                                  }
                                  for (const auto& [key, entry] : plainWrites) {
                                      if (layer.updated.count(key) == 0) {
                                          layer.put(key, entry);
                                      }
                                  }
                                  *written = layer.saveTo(now);
                                  if (beforeSave && !written->empty()) {
                                      beforeSave();
                                  }
                              });
    // Reached only when the storage's update returned; an exception skips it and leaves the
    // pending writes for another try.
    Discard();
    return *written;
}

void PendingSettings::DropPlainWrites(const std::string& prefix)
{
    const auto matches = [&prefix](const std::string& key) {
        return key.compare(0, prefix.size(), prefix) == 0;
    };
    // Must run before plainOrder is trimmed below, since it takes the matching keys from there. A
    // key erased here reads from the storage again.
    for (const std::string& key : plainOrder) {
        if (matches(key) && updated.count(key) == 0) {
            values.erase(key);
            order.erase(std::find(order.begin(), order.end(), key));
        }
    }
    for (auto it = plain.begin(); it != plain.end();) {
        it = matches(it->first) ? plain.erase(it) : std::next(it);
    }
    plainOrder.erase(std::remove_if(plainOrder.begin(), plainOrder.end(), matches),
                     plainOrder.end());
}

std::optional<std::vector<unsigned char>> PendingSettings::TakePlainBytes(const std::string& key)
{
    const auto it = plain.find(key);
    if (it == plain.end() || updated.count(key) > 0 || !it->second ||
        !std::holds_alternative<Bytes>(*it->second)) {
        return std::nullopt;
    }
    // Copied out before plain.erase destroys the entry. The key then leaves both maps and both
    // vectors, so that it reads from the storage again.
    Bytes bytes = std::get<Bytes>(*it->second);
    plain.erase(it);
    plainOrder.erase(std::find(plainOrder.begin(), plainOrder.end(), key));
    values.erase(key);
    order.erase(std::find(order.begin(), order.end(), key));
    return bytes;
}

void PendingSettings::Discard()
{
    values.clear();
    order.clear();
    plain.clear();
    plainOrder.clear();
    updates.clear();
    updated.clear();
}

}  // namespace LumoraSettings
