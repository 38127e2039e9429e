/*
 * Reads the preset list stored for a capture mode, classifies whatever value is found there, and
 * stores a new list without losing one that could not be read. ReadStoredPresetList probes the key
 * with one getter after another and returns a StoredPresetList that says what was found.
 * StorePresetList and the update built by StoreListUpdate both pass such a result to
 * KeepUnreadable before they call SetBytes; that order matters, because the write replaces the
 * only original. Holds compares stored and wanted values, both to find an existing copy and to
 * skip a needless write.
 */
#include "StoredPresetList.h"

#include "Errors.h"
#include "Output.h"

#include "platform/ISettingsUpdating.h"
#include "platform/QSettingsManager.h"
#include "presets/CapturePresetListConverter.h"
#include "presets/CapturePresetStorage.h"
#include "presets/PresetListCopies_p.h"

#include <algorithm>
#include <cstring>

namespace LumoraSettings {

namespace {

using Tavrel::App::ISettingsManager;
using Tavrel::Lumora::CaptureMode;
using Tavrel::Lumora::CapturePresetStorage;
using Bytes = std::vector<unsigned char>;
using Form = StoredPresetList::Form;

// A store without the updating interface yields an empty list, the same answer as a store with no
// keys. This is why holdsAnything also asks the store directly.
std::vector<std::string> storedKeys(const ISettingsManager& stored)
{
    const auto* updating = Tavrel::App::Updating(stored);
    return updating ? updating->StoredKeys() : std::vector<std::string>();
}

bool contains(const std::vector<std::string>& keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the key holds exactly the kept value: asked with two defaults, as
// an absent key or one of another type gives the defaults.
struct Holds
{
    // Both members are references, so a Holds must not outlive the store or the key string it was
    // made from.
    const ISettingsManager& stored;
    const std::string& key;
    bool operator()(const Bytes& v) const
    {
        // With v = {0} and an absent key, the first call returns its default {0} and matches, but
        // the second returns {1} and does not. One probe alone would report a match.
        return stored.GetBytes(key, {0}) == v && stored.GetBytes(key, {1}) == v;
    }
    bool operator()(const std::string& v) const
    {
        return stored.GetString(key, "0") == v && stored.GetString(key, "1") == v;
    }
    bool operator()(int v) const
    {
        return stored.GetInt(key, 0) == v && stored.GetInt(key, 1) == v;
    }
    bool operator()(double v) const
    {
        return sameDouble(stored.GetDouble(key, 0.0), v) &&
               sameDouble(stored.GetDouble(key, 1.0), v);
    }
    bool operator()(bool v) const
    {
        return stored.GetBool(key, false) == v && stored.GetBool(key, true) == v;
    }
};

bool holdsAnything(const ISettingsManager& stored, const std::vector<std::string>& keys,
                   const std::string& key)
{
    return contains(keys, key) || Tavrel::App::Contains(stored, key);
}

}  // namespace

std::string CopyKeyPrefix(CaptureMode mode)
{
    return Tavrel::Lumora::Internal::CopyKeyPrefix(CapturePresetStorage::ListKey(mode));
}

StoredPresetList ReadStoredPresetList(const ISettingsManager& stored,
                                      const Tavrel::App::QSettingsManager* file, CaptureMode mode)
{
    const std::string key = CapturePresetStorage::ListKey(mode);
    StoredPresetList list;
    const CapturePresetStorage::StoredList read = CapturePresetStorage::Read(stored, mode);
    const Bytes bytes = stored.GetBytes(key, {0});
    // An absent key gives back both defaults, {0} and {1}, and falls through. Stored bytes {0}
    // pass the first comparison but answer {0} to the second probe too, so they are recognised as
    // bytes.
    if (bytes != Bytes{0} || stored.GetBytes(key, {1}) != Bytes{1}) {
        list.presets = read.presets;
        list.storedCount = read.storedCount;
        list.form = read.readWhole ? Form::WHOLE : Form::DAMAGED;
        if (!read.readWhole) {
            list.kept = bytes;
        }
        return list;
    }

    // Set ahead for every branch below; only the absent case changes it again.
    list.form = Form::OTHER;
    const std::string text = stored.GetString(key, "0");
    if (text != "0" || stored.GetString(key, "1") != "1") {
        list.formName = QStringLiteral("plain text");
        list.kept = text;
        return list;
    }
    // Equal answers to different defaults mean the getter read a real value. The integer probe
    // comes before the double probe, so a number both can read is kept as an int.
    if (stored.GetInt(key, 0) == stored.GetInt(key, 1)) {
        list.formName = QStringLiteral("a number");
        list.kept = stored.GetInt(key, 0);
        return list;
    }
    const double number = stored.GetDouble(key, 0.0);
    if (sameDouble(number, stored.GetDouble(key, 1.0))) {
        list.formName = QStringLiteral("a number");
        list.kept = number;
        return list;
    }
    if (stored.GetBool(key, false) == stored.GetBool(key, true)) {
        list.formName = QStringLiteral("a true/false value");
        list.kept = stored.GetBool(key, false);
        return list;
    }
    // No getter recognised a value. The list of stored keys separates a missing key from an entry
    // of an unreadable type.
    if (!contains(storedKeys(stored), key)) {
        list.form = Form::ABSENT;
        return list;
    }
    // An entry no getter reads; only the file can tell what it holds.
    if (const auto entry = file ? file->FindUnreadEntry(key) : std::nullopt) {
        if (entry->list) {
            list.formName = QStringLiteral("a comma-separated list");
        } else {
            // For "@Rect(1 2 3 4)" the bracket is at index 5, so the first six characters are
            // taken and the name becomes "a @Rect(...) value".
            const int open = entry->text.indexOf(QLatin1Char('('));
            list.formName = QStringLiteral("a %1...) value")
                                .arg(open > 0 ? entry->text.left(open + 1) : entry->text);
        }
        list.kept = entry->text.toStdString();
        return list;
    }
    list.formName = QStringLiteral("a value no getter reads");
    // Makes KeepUnreadable throw instead of letting a writer replace a value that no copy could
    // preserve.
    list.keepable = false;
    return list;
}

bool NeedsKeeping(const StoredPresetList& list)
{
    return list.form == Form::DAMAGED || list.form == Form::OTHER;
}

std::string KeepUnreadable(ISettingsManager& stored, CaptureMode mode, const StoredPresetList& list)
{
    if (!NeedsKeeping(list)) {
        return std::string();
    }
    const std::string listKey = CapturePresetStorage::ListKey(mode);
    // Thrown before anything is written, and the exception also skips the caller's SetBytes, so
    // the stored value stays as it is.
    if (!list.keepable) {
        throw OperationError(QStringLiteral("%1 holds %2, which cannot be kept; nothing is stored "
                                            "over it (see the file's backups)")
                                 .arg(Quoted(QString::fromStdString(listKey)), list.formName));
    }
    const std::string prefix = CopyKeyPrefix(mode);
    const std::vector<std::string> keys = storedKeys(stored);
    for (const std::string& key : keys) {
        // The type held in list.kept selects the Holds overload. A copy with the same value ends
        // the search, so repeated runs do not pile up identical copies.
        if (key.compare(0, prefix.size(), prefix) == 0 &&
            std::visit(Holds{stored, key}, list.kept)) {
            return std::string();
        }
    }
    const std::string base = prefix + Tavrel::Lumora::Internal::CopyKeyStamp();
    std::string copyKey = base;
    // Tries the stamped key itself, then the same key with "-2", "-3" and so on, so that a second
    // copy with the same stamp does not replace the first.
    for (int n = 2; holdsAnything(stored, keys, copyKey); ++n) {
        copyKey = base + "-" + std::to_string(n);
    }
    Tavrel::Lumora::Internal::WriteStoredValue(stored, copyKey, list.kept);
    return copyKey;
}

void StorePresetList(ISettingsManager& stored, CaptureMode mode, const StoredPresetList& now,
                     const PresetList& presets)
{
    KeepUnreadable(stored, mode, now);
    const std::string key = CapturePresetStorage::ListKey(mode);
    const Bytes encoded = Tavrel::App::ByteArrayConverter<PresetList>()(presets);
    if (!Holds{stored, key}(encoded)) {
        stored.SetBytes(key, encoded);
    }
}

Tavrel::App::ISettingsUpdating::Update StoreListUpdate(
    CaptureMode mode, const std::vector<unsigned char>& bytes,
    const std::shared_ptr<Tavrel::App::QSettingsManager>& file)
{
    // Everything is captured by value, since the update may run after the arguments are gone; the
    // shared pointer keeps the file object alive until then.
    return [mode, bytes, file](ISettingsManager& stored) {
        const std::string key = CapturePresetStorage::ListKey(mode);
        if (Holds{stored, key}(bytes)) {
            return;
        }
        // Reads the list when the update runs, not when it was created, so what is kept is the
        // value about to be replaced.
        KeepUnreadable(stored, mode, ReadStoredPresetList(stored, file.get(), mode));
        stored.SetBytes(key, bytes);
    };
}

}  // namespace LumoraSettings
