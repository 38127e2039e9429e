/*
 * Turns typed settings into INI values and back, and keeps the parsed file they are read from. A
 * setter encodes its value and passes it to impl->write, with strings and doubles first decoded
 * again as a check. A getter gives impl->read a callback that converts the stored value or falls
 * back to the default. While writes wait in deferred, a copy of the document with those changes
 * laid over it is kept beside the document itself. readIfChanged brings in new file content, and
 * setDocument swaps document, overlay and read cache together under viewMutex, so that no cached
 * value outlives the view it came from.
 */
#include "platform/QSettingsManager.h"

#include "platform/QSettingsManager_p.h"
#include "platform/QSettingsValueText_p.h"

#include <boost/throw_exception.hpp>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Tavrel {
namespace App {

using namespace ManagerState;

using namespace ValueText;

namespace {

std::string composeMessage(const QString& filePath, const std::string& key, const QString& reason)
{
    if (key.empty()) {  // an update that could not find out what it writes
        return "Cannot save settings to \"" + filePath.toStdString() +
               "\": " + reason.toStdString();
    }
    // A batch names all its keys, joined by "\", \"".
    const bool several = key.find("\", \"") != std::string::npos;
    // The outer quotes are added here, so a joined key of a", "b comes out as "a", "b" with the
    // plural wording.
    return std::string(several ? "Cannot save settings \"" : "Cannot save setting \"") + key +
           "\" to \"" + filePath.toStdString() + "\": " + reason.toStdString();
}

// A setter never writes a value that would read back as something else.
void refuseUnlessReadsBack(const QString& filePath, const std::string& key, bool readsBack)
{
    if (!readsBack) {
        BOOST_THROW_EXCEPTION(SettingsWriteError(
            filePath, key, QStringLiteral("the value would not read back as written")));
    }
}

}  // namespace

void ManagerState::applyChanges(Ini::Document& document, const Changes& changes)
{
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
        // An empty optional stands for a removal, the same meaning RemoveStored gives it.
        if (change.value()) {
            document.Set(change.key(), *change.value());
        } else {
            document.Remove(change.key());
        }
    }
}

SettingsFileError::SettingsFileError(const QString& filePath, const QString& reason)
    : SettingsFileError(filePath, "Cannot use \"" + filePath.toStdString() +
                                      "\" as a settings file: " + reason.toStdString())
{
}

SettingsFileError::SettingsFileError(const QString& filePath, const std::string& message)
    : std::runtime_error(message), filePath(filePath)
{
}

// Defined out of line so that compilers which place a class's vtable and type information with its
// first out-of-line virtual function put them in this one object file.
SettingsFileError::~SettingsFileError() = default;

// The name key in the initializers is the parameter, not the member: the base is built first, when
// the member does not exist yet. A handler for SettingsFileError also catches this type, so one
// that treats the two differently must list this one first.
SettingsWriteError::SettingsWriteError(const QString& filePath, const std::string& key,
                                       const QString& reason)
    : SettingsFileError(filePath, composeMessage(filePath, key, reason)), key(key)
{
}

SettingsWriteError::~SettingsWriteError() = default;

QSettingsManager::Impl::Impl(QSettingsManager& self, const QString& path) : self(self), path(path)
{
    try {
        // Forced, because nothing has been read yet and a comparison with identity must not skip
        // the first read.
        readIfChanged(true);
    } catch (const SettingsFile::Error& error) {
        if (error.kind == SettingsFile::Error::Kind::NotRegular) {
            BOOST_THROW_EXCEPTION(SettingsFileError(path, error.reason));
        }
        // Settings that cannot be read read as their defaults; the
        // application starts, and nothing is written over the file.
        unreadableReason = error.reason;
        // Keeps noteUnreadable from logging the same condition again. readIfChanged clears
        // unreadableReason after a successful read but leaves this flag set.
        unreadableLogged = true;
        qWarning(
            "Cannot read the settings file \"%s\" (%s): settings read as their defaults, "
            "and the file is not written over until it can be read",
            qUtf8Printable(path), qUtf8Printable(error.reason));
    }
}

// Returns nullopt when nothing is deferred, which spares a second copy of the document.
std::optional<Ini::Document> QSettingsManager::Impl::overlayOf(const Ini::Document& base) const
{
    if (deferred.empty()) {
        return std::nullopt;
    }
    Ini::Document view = base;
    // Applied in list order, so where two kept entries change one key, the later one wins.
    for (const Deferred& kept : deferred) {
        applyChanges(view, kept.shown);
    }
    return view;
}

void QSettingsManager::Impl::setDocument(Ini::Document fresh)
{
    // Built before the lock is taken: the copy can be large, and readers then wait only for the
    // swap. If building it throws, the current state is untouched.
    std::optional<Ini::Document> view = overlayOf(fresh);
    ReadCache forgotten;
    {
        const std::unique_lock<std::shared_mutex> exclusive(viewMutex);
        document = std::move(fresh);
        overlaid = std::move(view);
        // Cached values were looked up in the old view, so they have to go under the same lock
        // that replaces it. The old entries end up in forgotten, which is declared outside the
        // locked block and is therefore destroyed after readers may continue.
        forgotten.swap(readCache);
    }
}

// The counterpart of setDocument for when deferred has changed but the file content has not. It
// reads document without the lock, which relies on being called on the one thread that writes.
void QSettingsManager::Impl::overlayDeferred()
{
    std::optional<Ini::Document> view = overlayOf(document);
    ReadCache forgotten;
    {
        const std::unique_lock<std::shared_mutex> exclusive(viewMutex);
        overlaid = std::move(view);
        forgotten.swap(readCache);
    }
}

// Returns the keys whose visible values changed, and an empty list when the read is skipped. A
// failing SettingsFile::Read throws before any member is touched, so the previous document stays
// in use.
QStringList QSettingsManager::Impl::readIfChanged(bool force)
{
    // The identity may only skip the read if the last attempt succeeded. After a failure it still
    // describes an older read, so a match would leave the file marked unreadable.
    if (!force && unreadableReason.isEmpty() && SettingsFile::Stat(path) == identity) {
        return QStringList();  // our own save, or nothing that changed the content
    }
    SettingsFile::Contents contents = SettingsFile::Read(path);
    Ini::Document fresh = Ini::Document::Parse(contents.data);
    // Has to come before setDocument, which replaces the document compared against.
    QStringList changed = document.ChangedKeys(fresh);
    for (const Deferred& kept : deferred) {
        for (auto key = kept.shown.keyBegin(); key != kept.shown.keyEnd(); ++key) {
            // If a write to "a/b" is kept and another process changes "a/b" in the file, readers
            // still get the kept value, so listeners have nothing to be told about that key.
            changed.removeAll(*key);  // still read as deferred
        }
    }
    setDocument(std::move(fresh));
    fileBytes = std::move(contents.data);
    // Taken from the read itself rather than from a new Stat, which could already describe a later
    // version of the file than the bytes parsed here.
    identity = contents.identity;
    unreadableReason.clear();
    return changed;
}

// Returns null for a missing entry and for a key that toSettingsKey rejects. The pointer refers
// into the cache, so it must not be used once the cache has been swapped out.
const Ini::Value* QSettingsManager::Impl::lookUp(ReadCache& cache, const Ini::Document& view,
                                                 const std::string& key)
{
    auto cached = cache.find(key);
    if (cached == cache.end()) {
        std::optional<Ini::Value> found;
        if (const auto settingsKey = toSettingsKey(key)) {
            Ini::Value stored;
            if (view.Find(Ini::NormalizedKey(*settingsKey), &stored)) {
                found = std::move(stored);
            }
        }
        // Misses are stored too, as an empty optional, so asking again for an absent key needs no
        // second search. The cache uses the caller's spelling: "a/b" and "a//b" get separate
        // entries with the same value.
        cached = cache.emplace(key, std::move(found)).first;
    }
    return cached->second ? &*cached->second : nullptr;
}

void QSettingsManager::Impl::checkSize(const std::string& key, std::size_t size) const
{
    // A value of exactly MaxValueBytes, 268435456 bytes, is still accepted.
    if (size > MaxValueBytes) {
        BOOST_THROW_EXCEPTION(SettingsWriteError(
            path, key,
            QStringLiteral("the value is %1 bytes, more than the %2 bytes a setting can hold")
                .arg(qulonglong(size))
                .arg(qulonglong(MaxValueBytes))));
    }
}

void QSettingsManager::Impl::noteUnreadable(const QString& reason)
{
    // Updated on every call, even when the log stays quiet, so the newest reason is the one kept.
    unreadableReason = reason;
    if (!unreadableLogged) {
        unreadableLogged = true;
        qWarning(
            "Cannot read the settings file \"%s\" (%s): it is not written over until it "
            "can be read",
            qUtf8Printable(path), qUtf8Printable(reason));
    }
}

QSettingsManager::QSettingsManager(const QString& iniFilePath)
{
    if (iniFilePath.isEmpty()) {
        BOOST_THROW_EXCEPTION(std::invalid_argument("Settings file path is empty"));
    }
    impl = std::make_unique<Impl>(*this, iniFilePath);
}

QSettingsManager::~QSettingsManager() = default;

void QSettingsManager::SetBool(const std::string& key, bool value)
{
    impl->write(key, Ini::EncodeText(value ? QStringLiteral("true") : QStringLiteral("false")));
}

void QSettingsManager::SetInt(const std::string& key, int value)
{
    impl->write(key, Ini::EncodeText(QString::number(value)));
}

void QSettingsManager::SetString(const std::string& key, const std::string& value)
{
    impl->checkSize(key, value.size());
    const QByteArray encoded = formatString(value);
    const auto decoded = decodedValue(encoded);
    // Compares with the caller's original bytes before impl->write is reached, so a refused value
    // changes neither the file nor an open batch.
    refuseUnlessReadsBack(impl->path, key, decoded && readString(*decoded) == value);
    impl->write(key, encoded);
}

void QSettingsManager::SetBytes(const std::string& key, const std::vector<unsigned char>& value)
{
    // Must precede the cast to int below: the limit is well within int's range, while an unchecked
    // size might not be.
    impl->checkSize(key, value.size());
    // A QByteArray is the one value QSettings hands back typed from an INI
    // file, so bytes need no tag of their own.
    impl->write(key, Ini::EncodeBytes(QByteArray(reinterpret_cast<const char*>(value.data()),
                                                 static_cast<int>(value.size()))));
}

void QSettingsManager::SetDouble(const std::string& key, double value)
{
    Ini::Value text;
    text.kind = Ini::Value::Kind::Text;
    text.text = formatDouble(value);
    const auto back = readDouble(text);
    // Compares bits because == would accept 0 for -0. A NaN is only required to come back as some
    // NaN, since its sign and payload are not saved.
    refuseUnlessReadsBack(
        impl->path, key,
        back && (std::isnan(value) ? std::isnan(*back)
                                   : std::memcmp(&*back, &value, sizeof value) == 0));
    impl->write(key, Ini::EncodeText(text.text));
}

bool QSettingsManager::GetBool(const std::string& key, bool defaultValue) const
{
    // The default covers two cases: no entry (a null pointer), and an entry readBool cannot
    // convert (an empty optional). The int, double and string getters follow the same pattern.
    return impl->read(key, [defaultValue](const Ini::Value* value) {
        return value ? readBool(*value).value_or(defaultValue) : defaultValue;
    });
}

int QSettingsManager::GetInt(const std::string& key, int defaultValue) const
{
    return impl->read(key, [defaultValue](const Ini::Value* value) {
        return value ? readInt(*value).value_or(defaultValue) : defaultValue;
    });
}

std::string QSettingsManager::GetString(const std::string& key,
                                        const std::string& defaultValue) const
{
    return impl->read(key, [&defaultValue](const Ini::Value* value) {
        return value ? readString(*value).value_or(defaultValue) : defaultValue;
    });
}

std::vector<unsigned char> QSettingsManager::GetBytes(
    const std::string& key, const std::vector<unsigned char>& defaultValue) const
{
    // Only "@ByteArray(...)": text under a key stored as bytes is read by the
    // stores in the setting's text form, not as its UTF-8 bytes.
    return impl->read(key, [&defaultValue](const Ini::Value* value) {
        if (!value || value->kind != Ini::Value::Kind::Bytes) {
            return defaultValue;
        }
        // Copied inside the callback, so the caller gets nothing that refers to the stored value.
        return std::vector<unsigned char>(value->bytes.begin(), value->bytes.end());
    });
}

double QSettingsManager::GetDouble(const std::string& key, double defaultValue) const
{
    return impl->read(key, [defaultValue](const Ini::Value* value) {
        return value ? readDouble(*value).value_or(defaultValue) : defaultValue;
    });
}

bool QSettingsManager::Contains(const std::string& key) const
{
    const auto settingsKey = toSettingsKey(key);
    if (!settingsKey) {
        return false;
    }
    const QString normalized = Ini::NormalizedKey(*settingsKey);
    return impl->withView(
        [&normalized](const Ini::Document& view) { return view.Contains(normalized); });
}

std::optional<QSettingsManager::UnreadEntry> QSettingsManager::FindUnreadEntry(
    const std::string& key) const
{
    // The return type is spelled out because the returns yield different types, nullopt and an
    // UnreadEntry.
    return impl->read(key, [](const Ini::Value* value) -> std::optional<UnreadEntry> {
        if (!value) {
            return std::nullopt;
        }
        UnreadEntry entry;
        switch (value->kind) {
            case Ini::Value::Kind::Text:
            case Ini::Value::Kind::Bytes:
                return std::nullopt;
            case Ini::Value::Kind::List:
                entry.list = true;
                // An item that itself contains ", " cannot be told apart in the joined text;
                // WrittenText keeps the items separate.
                entry.text = value->items.join(QStringLiteral(", "));
                break;
            case Ini::Value::Kind::Other:
                entry.text = value->text;
                break;
        }
        return entry;
    });
}

std::optional<std::string> QSettingsManager::StoredText(const std::string& key) const
{
    // nullopt therefore does not mean the key is absent: text and bytes entries give it as well.
    if (const auto entry = FindUnreadEntry(key)) {
        return entry->text.toStdString();
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> QSettingsManager::WrittenText(const std::string& key) const
{
    using Kind = Ini::Value::Kind;
    std::optional<std::vector<std::string>> items;
    // The callback does two jobs: it fills items for a list, and returns true for text, which is
    // then read again through GetString. A missing entry, bytes and the other "@" forms do
    // neither, so the result stays nullopt.
    const bool text = impl->read(key, [&items](const Ini::Value* value) {
        if (value && value->kind == Kind::List) {
            items.emplace();
            for (const QString& item : value->items) {
                items->push_back(item.toStdString());
            }
        }
        return value && value->kind == Kind::Text;
    });
    if (text) {
        // As GetString reads it, where it reads one.
        const std::string none(1, '\xff');
        std::string read = GetString(key, none);
        // Getting the marker back may mean that GetString fell back to its default or that the
        // setting really is the byte 0xFF. The second call uses another default to decide: an
        // unreadable entry now gives "", while a stored 0xFF gives the marker again and is kept.
        if (read == none && GetString(key, std::string()) != none) {
            return std::nullopt;
        }
        // Constructs a vector of one element, the text.
        items.emplace(1, std::move(read));
    }
    return items;
}

namespace {

bool hasLoneSurrogate(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            // Steps over the low half of a valid pair. D83D DE00 thus passes, while the reversed
            // DE00 D83D is caught at its first unit.
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> QSettingsManager::Keys() const
{
    std::vector<std::string> keys;
    const QStringList all = impl->withView([](const Ini::Document& view) { return view.Keys(); });
    for (const QString& key : all) {
        // An entry without a name ("=x", a hand edit) is kept in the file
        // but cannot be asked for; nor can one whose name holds a lone
        // surrogate ("%UDEFF"), which has no UTF-8 spelling.
        if (!key.isEmpty() && !hasLoneSurrogate(key)) {
            keys.push_back(key.toStdString());
        }
    }
    return keys;
}

std::vector<std::string> QSettingsManager::StoredKeys() const
{
    return Keys();
}

void QSettingsManager::RemoveStored(const std::string& key)
{
    impl->write(key, std::nullopt);
}

QString QSettingsManager::LockFilePath(const QString& iniFilePath)
{
    return SettingsFile::Lock::PathFor(iniFilePath);
}

std::chrono::milliseconds QSettingsManager::LockTimeout() const
{
    return impl->lockTimeout;
}

void QSettingsManager::SetLockTimeout(std::chrono::milliseconds timeout)
{
    impl->lockTimeout = timeout;
}

}  // namespace App
}  // namespace Tavrel
