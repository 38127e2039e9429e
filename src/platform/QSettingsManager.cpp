#include "platform/QSettingsManager.h"

#include "platform/IniDocument_p.h"
#include "platform/SettingsFile_p.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QTimer>
#include <QVariant>

#include <boost/throw_exception.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

namespace Tavrel {
namespace App {

namespace {

// Type tags of the stored text, as files written before plain values hold
// them ("frame_rate=double:25"). They are still read, and still written
// where plain text would be ambiguous: a string that begins with a tag, or
// bytes that are not valid UTF-8.
const QString boolTag = QStringLiteral("bool:");
const QString intTag = QStringLiteral("int:");
const QString doubleTag = QStringLiteral("double:");
const QString stringTag = QStringLiteral("string:");
const QString stringBytesTag = QStringLiteral("string-bytes:");

std::string composeMessage(const QString& filePath, const std::string& key, const QString& reason)
{
    // A batch names all its keys, joined by "\", \"".
    const bool several = key.find("\", \"") != std::string::npos;
    return std::string(several ? "Cannot save settings \"" : "Cannot save setting \"") + key +
           "\" to \"" + filePath.toStdString() + "\": " + reason.toStdString();
}

// The text of the UTF-8 bytes, if decoding loses nothing: QString replaces
// invalid sequences with U+FFFD.
std::optional<QString> decodeUtf8Exactly(const std::string& bytes)
{
    QString text = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    const QByteArray back = text.toUtf8();
    if (back.size() != static_cast<int>(bytes.size()) ||
        std::memcmp(back.constData(), bytes.data(), bytes.size()) != 0) {
        return std::nullopt;
    }
    return text;
}

// QSettings ignores an empty key with only a warning, which would lose the
// value silently; a key that does not decode exactly could alias another one.
std::optional<QString> toSettingsKey(const std::string& key)
{
    if (key.find_first_not_of('/') == std::string::npos) {
        return std::nullopt;
    }
    return decodeUtf8Exactly(key);
}

QString checkedKey(const std::string& key)
{
    if (auto settingsKey = toSettingsKey(key)) {
        return *settingsKey;
    }
    BOOST_THROW_EXCEPTION(std::invalid_argument(
        "Settings key \"" + key + "\" is empty, consists of slashes only or is not valid UTF-8"));
}

// from_chars stops at the first character it cannot use; a value counts only
// if the whole payload was consumed.
template <class T>
std::optional<T> parseWhole(const QString& payload)
{
    const QByteArray text = payload.toLatin1();
    T value{};
    const char* end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value);
    if (text.isEmpty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

constexpr std::uint64_t defaultNaNBits = 0x7ff8000000000000ULL;

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

QString formatDouble(double value)
{
    if (std::isnan(value)) {
        // to_chars writes every NaN as "nan" or "-nan"; keep the sign and
        // payload unless it is the NaN everyone gets from quiet_NaN().
        const std::uint64_t bits = bitsOf(value);
        if (bits == defaultNaNBits) {
            return QStringLiteral("nan");
        }
        return QStringLiteral("nan(0x%1)").arg(bits, 16, 16, QLatin1Char('0'));
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

std::optional<double> parseDouble(const QString& payload)
{
    if (payload.startsWith(QLatin1String("nan(0x")) && payload.endsWith(QLatin1Char(')')) &&
        payload.size() == 6 + 16 + 1) {
        bool ok = false;
        const std::uint64_t bits = payload.midRef(6, 16).toULongLong(&ok, 16);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!ok || !std::isnan(value)) {
            return std::nullopt;
        }
        return value;
    }
    return parseWhole<double>(payload);
}

const QString* const allTags[] = {&boolTag, &intTag, &doubleTag, &stringTag, &stringBytesTag};

bool startsWithTag(const QString& text)
{
    for (const QString* tag : allTags) {
        if (text.startsWith(*tag)) {
            return true;
        }
    }
    return false;
}

QString formatString(const std::string& value)
{
    if (const auto text = decodeUtf8Exactly(value)) {
        return startsWithTag(*text) ? stringTag + *text : *text;
    }
    const QByteArray bytes(value.data(), static_cast<int>(value.size()));
    return stringBytesTag + QString::fromLatin1(bytes.toPercentEncoding());
}

std::optional<std::string> parseString(const QString& stored)
{
    QByteArray bytes;
    if (stored.startsWith(stringTag)) {
        bytes = stored.midRef(stringTag.size()).toUtf8();
    } else if (stored.startsWith(stringBytesTag)) {
        bytes = QByteArray::fromPercentEncoding(stored.midRef(stringBytesTag.size()).toLatin1());
    } else if (startsWithTag(stored)) {
        return std::nullopt;  // a tagged value of another type
    } else {
        bytes = stored.toUtf8();
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<bool> parseBool(const QString& text)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        text == QLatin1String("1")) {
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        text == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

}  // namespace

SettingsFileError::SettingsFileError(const QString& filePath, const QString& reason)
    : SettingsFileError(filePath, "Cannot use \"" + filePath.toStdString() +
                                      "\" as a settings file: " + reason.toStdString())
{
}

SettingsFileError::SettingsFileError(const QString& filePath, const std::string& message)
    : std::runtime_error(message), filePath(filePath)
{
}

SettingsFileError::~SettingsFileError() = default;

SettingsWriteError::SettingsWriteError(const QString& filePath, const std::string& key,
                                       const QString& reason)
    : SettingsFileError(filePath, composeMessage(filePath, key, reason)), key(key)
{
}

SettingsWriteError::~SettingsWriteError() = default;

struct QSettingsManager::Impl
{
    explicit Impl(const QString& path);

    // The value under a key, if the key is valid and holds one.
    bool find(const std::string& key, Ini::Value* value) const;
    // The text of a key that holds text, without its type tag if it has
    // `tag`; nullopt for absent keys, values of another form (bytes, lists)
    // and text tagged as another type.
    std::optional<QString> storedText(const std::string& key, const QString& tag,
                                      bool* tagged) const;
    void write(const std::string& key, const QByteArray& encodedValue);
    // Saves the changes (key -> value text) at once; `keys` names them in
    // messages.
    void save(const QMap<QString, QByteArray>& changes, const std::string& keys);
    // The locked part of save(); fills `othersChanged` as soon as it knows,
    // and `ownChanged` (the keys whose stored values the save changed) once
    // the file is saved.
    void saveLocked(const QMap<QString, QByteArray>& changes, const std::string& keys,
                    QStringList* othersChanged, QStringList* ownChanged);
    // What reads see: the file's entries, and inside a batch its writes.
    const Ini::Document& view() const { return batchView ? *batchView : document; }
    // What find() worked out per key; cleared whenever the view changes.
    mutable std::unordered_map<std::string, std::optional<Ini::Value>> readCache;
    // Reads the file into `document` if it changed since it was last read
    // or saved (always when `force`), and returns the keys whose values
    // changed. Throws SettingsFile::Error, leaving the document as it was,
    // when the file cannot be read.
    QStringList readIfChanged(bool force);
    // Brings the document up to date with the file for a save; call it
    // holding the lock. Returns the keys another process changed.
    QStringList refresh(const std::string& key);
    // Calls the listeners with keys another process changed.
    void notify(const QStringList& changed);
    void keepCopyOfFile(const std::string& key);
    // Remembers why the file cannot be read, and says so once.
    void noteUnreadable(const QString& reason);
    void checkSize(const std::string& key, std::size_t size) const;

    const QString path;
    Ini::Document document;
    // The bytes and the identity of the file that `document` was read from
    // or last saved as.
    QByteArray fileBytes;
    SettingsFile::Identity identity;
    // Why the file could not be read, while it cannot.
    QString unreadableReason;
    bool unreadableLogged = false;
    std::chrono::milliseconds lockTimeout{5000};

    // Watching the file for other processes' changes, once someone listens.
    void startWatching();
    void scheduleReload();
    void reload();
    std::map<int, Listener> listeners;
    int nextListenerId = 1;
    std::unique_ptr<QFileSystemWatcher> watcher;
    bool reloadScheduled = false;

    int batchDepth = 0;
    std::optional<Ini::Document> batchView;
    QMap<QString, QByteArray> batchChanges;
    std::vector<std::string> batchKeys;
};

QSettingsManager::Impl::Impl(const QString& path) : path(path)
{
    try {
        readIfChanged(true);
    } catch (const SettingsFile::Error& error) {
        if (error.kind == SettingsFile::Error::Kind::NotRegular) {
            BOOST_THROW_EXCEPTION(SettingsFileError(path, error.reason));
        }
        // Settings that cannot be read read as their defaults; the
        // application starts, and nothing is written over the file.
        unreadableReason = error.reason;
        unreadableLogged = true;
        qWarning(
            "Cannot read the settings file \"%s\" (%s): settings read as their defaults, "
            "and the file is not written over until it can be read",
            qUtf8Printable(path), qUtf8Printable(error.reason));
    }
}

QStringList QSettingsManager::Impl::readIfChanged(bool force)
{
    if (!force && unreadableReason.isEmpty() && SettingsFile::Stat(path) == identity) {
        return QStringList();  // our own save, or nothing that changed the content
    }
    SettingsFile::Contents contents = SettingsFile::Read(path);
    Ini::Document fresh = Ini::Document::Parse(contents.data);
    const QStringList changed = document.ChangedKeys(fresh);
    document = std::move(fresh);
    readCache.clear();
    fileBytes = std::move(contents.data);
    identity = contents.identity;
    unreadableReason.clear();
    return changed;
}

void QSettingsManager::Impl::notify(const QStringList& changed)
{
    if (changed.isEmpty()) {
        return;
    }
    std::vector<std::string> keys;
    for (const QString& key : changed) {
        keys.push_back(key.toStdString());
    }
    // A listener may add or remove listeners.
    // No listener's exception may reach the writer that saved, or Qt's event
    // loop when the change is another process's.
    const std::map<int, Listener> current = listeners;
    for (const auto& entry : current) {
        if (!listeners.count(entry.first)) {
            continue;
        }
        try {
            entry.second(keys);
        } catch (const std::exception& error) {
            qWarning("A listener to the settings file \"%s\" failed: %s", qUtf8Printable(path),
                     error.what());
        } catch (...) {
            qWarning("A listener to the settings file \"%s\" failed", qUtf8Printable(path));
        }
    }
}

bool QSettingsManager::Impl::find(const std::string& key, Ini::Value* value) const
{
    // Reads repeat: the key's checks, its normalised form and the unescaped
    // value are worked out once per key until what the manager reads changes.
    auto cached = readCache.find(key);
    if (cached == readCache.end()) {
        std::optional<Ini::Value> found;
        if (const auto settingsKey = toSettingsKey(key)) {
            Ini::Value stored;
            if (view().Find(Ini::NormalizedKey(*settingsKey), &stored)) {
                found = std::move(stored);
            }
        }
        cached = readCache.emplace(key, std::move(found)).first;
    }
    if (!cached->second) {
        return false;
    }
    *value = *cached->second;
    return true;
}

std::optional<QString> QSettingsManager::Impl::storedText(const std::string& key,
                                                          const QString& tag, bool* tagged) const
{
    Ini::Value value;
    if (!find(key, &value) || value.kind != Ini::Value::Kind::Text) {
        return std::nullopt;
    }
    *tagged = value.text.startsWith(tag);
    if (*tagged) {
        return value.text.mid(tag.size());
    }
    if (startsWithTag(value.text)) {
        return std::nullopt;  // tagged as another type
    }
    return value.text;  // plain text, read as the getter's type
}

void QSettingsManager::Impl::checkSize(const std::string& key, std::size_t size) const
{
    if (size > MaxValueBytes) {
        BOOST_THROW_EXCEPTION(SettingsWriteError(
            path, key,
            QStringLiteral("the value is %1 bytes, more than the %2 bytes a setting can hold")
                .arg(qulonglong(size))
                .arg(qulonglong(MaxValueBytes))));
    }
}

QStringList QSettingsManager::Impl::refresh(const std::string& key)
{
    try {
        return readIfChanged(false);
    } catch (const SettingsFile::Error& error) {
        if (error.kind == SettingsFile::Error::Kind::NotRegular) {
            BOOST_THROW_EXCEPTION(SettingsWriteError(
                path, key, error.reason + QStringLiteral(", and it is not replaced")));
        }
        noteUnreadable(error.reason);
        BOOST_THROW_EXCEPTION(SettingsWriteError(
            path, key,
            QStringLiteral("the file cannot be read (%1), and replacing it would lose the "
                           "settings it holds")
                .arg(error.reason)));
    }
}

void QSettingsManager::Impl::noteUnreadable(const QString& reason)
{
    unreadableReason = reason;
    if (!unreadableLogged) {
        unreadableLogged = true;
        qWarning(
            "Cannot read the settings file \"%s\" (%s): it is not written over until it "
            "can be read",
            qUtf8Printable(path), qUtf8Printable(reason));
    }
}

void QSettingsManager::Impl::keepCopyOfFile(const std::string& key)
{
    const QString base =
        path + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString reasons = document.LossReasons().join(QStringLiteral(", "));
    for (int n = 1; n <= 1000; ++n) {
        const QString copyPath = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        try {
            // An existing file is never overwritten; the next name is tried.
            if (SettingsFile::WriteNewFile(copyPath, fileBytes)) {
                qWarning(
                    "Kept a copy of the settings file \"%s\" as \"%s\" before rewriting it: "
                    "it has %s, which the rewrite does not keep",
                    qUtf8Printable(path), qUtf8Printable(copyPath), qUtf8Printable(reasons));
                return;
            }
        } catch (const SettingsFile::Error& error) {
            BOOST_THROW_EXCEPTION(SettingsWriteError(
                path, key,
                QStringLiteral("the file has %1, which a rewrite drops, and no copy of it could "
                               "be kept beside it (%2)")
                    .arg(reasons, error.reason)));
        }
    }
    BOOST_THROW_EXCEPTION(SettingsWriteError(
        path, key,
        QStringLiteral("the file has %1, which a rewrite drops, and no free name for a copy of "
                       "it is left beside it")
            .arg(reasons)));
}

void QSettingsManager::Impl::startWatching()
{
    if (watcher) {
        return;
    }
    watcher = std::make_unique<QFileSystemWatcher>();
    QObject::connect(watcher.get(), &QFileSystemWatcher::fileChanged, watcher.get(),
                     [this] { scheduleReload(); });
    QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, watcher.get(),
                     [this] { scheduleReload(); });
    // The folder shows a file replaced by a rename, deleted or created; the
    // file itself shows writes in place.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir()) {
        watcher->addPath(folder);
    }
    if (QFileInfo(path).isFile()) {
        watcher->addPath(path);
    }
}

void QSettingsManager::Impl::scheduleReload()
{
    if (reloadScheduled) {
        return;
    }
    reloadScheduled = true;
    // Several events of one save (a temporary file, the rename, a deleted
    // and recreated file) make one reload.
    QTimer::singleShot(50, watcher.get(), [this] {
        reloadScheduled = false;
        reload();
    });
}

void QSettingsManager::Impl::reload()
{
    if (watcher && QFileInfo(path).isFile() && !watcher->files().contains(path)) {
        watcher->addPath(path);  // a replaced file is a new one to watch
    }
    QStringList changed;
    try {
        changed = readIfChanged(false);
    } catch (const SettingsFile::Error& error) {
        // What was read before stays; writes refuse until the file reads.
        noteUnreadable(error.reason);
        return;
    }
    if (batchDepth > 0) {
        // The batch's own writes stay on top of what the file holds now.
        batchView = document;
        readCache.clear();
        for (auto change = batchChanges.constBegin(); change != batchChanges.constEnd(); ++change) {
            batchView->Set(change.key(), change.value());
            changed.removeAll(change.key());
        }
    }
    notify(changed);
}

void QSettingsManager::Impl::write(const std::string& key, const QByteArray& encodedValue)
{
    const QString settingsKey = Ini::NormalizedKey(checkedKey(key));
    if (batchDepth > 0) {
        batchView->Set(settingsKey, encodedValue);
        readCache.clear();
        if (!batchChanges.contains(settingsKey)) {
            batchKeys.push_back(key);
        }
        batchChanges.insert(settingsKey, encodedValue);
        return;
    }
    QMap<QString, QByteArray> changes;
    changes.insert(settingsKey, encodedValue);
    save(changes, key);
}

void QSettingsManager::Impl::save(const QMap<QString, QByteArray>& changes, const std::string& keys)
{
    // What another process changed and this save merged is told once the
    // lock is released (a listener may write), whether the save succeeds or
    // not: the manager reads it either way. The keys this save changed are
    // told with it, only once they are stored.
    QStringList othersChanged;
    QStringList ownChanged;
    try {
        saveLocked(changes, keys, &othersChanged, &ownChanged);
    } catch (...) {
        notify(othersChanged);
        throw;
    }
    for (const QString& key : ownChanged) {
        if (!othersChanged.contains(key)) {
            othersChanged.append(key);
        }
    }
    notify(othersChanged);
}

void QSettingsManager::Impl::saveLocked(const QMap<QString, QByteArray>& changes,
                                        const std::string& keys, QStringList* othersChanged,
                                        QStringList* ownChanged)
{
    const std::string& key = keys;
    try {
        const SettingsFile::Lock lock(path, lockTimeout);
        *othersChanged = refresh(key);

        Ini::Document updated = document;
        for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
            updated.Set(change.key(), change.value());
        }
        QStringList changedHere = document.ChangedKeys(updated);
        const QByteArray text = updated.Serialize();
        if (text.size() > SettingsFile::maxFileBytes) {
            BOOST_THROW_EXCEPTION(SettingsWriteError(
                path, key,
                QStringLiteral("the file would be %1 bytes, more than the %2 bytes a settings "
                               "file may hold")
                    .arg(text.size())
                    .arg(SettingsFile::maxFileBytes)));
        }
        if (identity.exists && text == fileBytes) {
            return;  // the file already holds exactly this
        }
        // Never save what would not read back as intended.
        Ini::Document check = Ini::Document::Parse(text);
        if (!check.LossReasons().isEmpty() || !check.SameContent(updated)) {
            BOOST_THROW_EXCEPTION(SettingsWriteError(
                path, key,
                QStringLiteral("the new text of the file would not read back as written")));
        }
        if (identity.exists && !document.LossReasons().isEmpty()) {
            keepCopyOfFile(key);
        }
        SettingsFile::Save(path, text);
        SettingsFile::RemoveLeftovers(path);
        document = std::move(check);
        readCache.clear();
        fileBytes = text;
        identity = SettingsFile::Stat(path);
        *ownChanged = std::move(changedHere);
    } catch (const SettingsFile::Error& error) {
        BOOST_THROW_EXCEPTION(SettingsWriteError(path, key, error.reason));
    }
}

QSettingsManager::QSettingsManager(const QString& iniFilePath)
{
    if (iniFilePath.isEmpty()) {
        BOOST_THROW_EXCEPTION(std::invalid_argument("Settings file path is empty"));
    }
    impl = std::make_unique<Impl>(iniFilePath);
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
    impl->write(key, Ini::EncodeText(formatString(value)));
}

void QSettingsManager::SetBytes(const std::string& key, const std::vector<unsigned char>& value)
{
    impl->checkSize(key, value.size());
    // A QByteArray is the one value QSettings hands back typed from an INI
    // file, so bytes need no tag of their own.
    impl->write(key, Ini::EncodeBytes(QByteArray(reinterpret_cast<const char*>(value.data()),
                                                 static_cast<int>(value.size()))));
}

void QSettingsManager::SetDouble(const std::string& key, double value)
{
    impl->write(key, Ini::EncodeText(formatDouble(value)));
}

bool QSettingsManager::GetBool(const std::string& key, bool defaultValue) const
{
    bool tagged = false;
    const auto text = impl->storedText(key, boolTag, &tagged);
    if (!text) {
        return defaultValue;
    }
    if (tagged) {  // the tagged form only ever held these two words
        return *text == QLatin1String("true")
                   ? true
                   : (*text == QLatin1String("false") ? false : defaultValue);
    }
    return parseBool(*text).value_or(defaultValue);
}

int QSettingsManager::GetInt(const std::string& key, int defaultValue) const
{
    bool tagged = false;
    const auto text = impl->storedText(key, intTag, &tagged);
    return text ? parseWhole<int>(*text).value_or(defaultValue) : defaultValue;
}

std::string QSettingsManager::GetString(const std::string& key,
                                        const std::string& defaultValue) const
{
    Ini::Value value;
    if (!impl->find(key, &value) || value.kind != Ini::Value::Kind::Text) {
        return defaultValue;
    }
    return parseString(value.text).value_or(defaultValue);
}

std::vector<unsigned char> QSettingsManager::GetBytes(
    const std::string& key, const std::vector<unsigned char>& defaultValue) const
{
    Ini::Value value;
    if (!impl->find(key, &value) || value.kind != Ini::Value::Kind::Bytes) {
        return defaultValue;
    }
    return std::vector<unsigned char>(value.bytes.begin(), value.bytes.end());
}

double QSettingsManager::GetDouble(const std::string& key, double defaultValue) const
{
    bool tagged = false;
    const auto text = impl->storedText(key, doubleTag, &tagged);
    return text ? parseDouble(*text).value_or(defaultValue) : defaultValue;
}

bool QSettingsManager::Contains(const std::string& key) const
{
    const auto settingsKey = toSettingsKey(key);
    return settingsKey && impl->view().Contains(Ini::NormalizedKey(*settingsKey));
}

std::optional<QSettingsManager::UnreadEntry> QSettingsManager::FindUnreadEntry(
    const std::string& key) const
{
    Ini::Value value;
    if (!impl->find(key, &value)) {
        return std::nullopt;
    }
    UnreadEntry entry;
    switch (value.kind) {
        case Ini::Value::Kind::Text:
        case Ini::Value::Kind::Bytes:
            return std::nullopt;
        case Ini::Value::Kind::List:
            entry.list = true;
            entry.text = value.items.join(QStringLiteral(", "));
            break;
        case Ini::Value::Kind::Other:
            entry.text = value.text;
            break;
    }
    return entry;
}

std::vector<std::string> QSettingsManager::Keys() const
{
    std::vector<std::string> keys;
    for (const QString& key : impl->view().Keys()) {
        // An entry without a name ("=x", a hand edit) is kept in the file
        // but cannot be asked for.
        if (!key.isEmpty()) {
            keys.push_back(key.toStdString());
        }
    }
    return keys;
}

void QSettingsManager::BeginBatch()
{
    if (impl->batchDepth == 0) {
        // The batch's setters compare with the file as it is now; within
        // the batch they see this and their own writes, and its save merges
        // the file as it is then.
        impl->reload();
        impl->batchView = impl->document;
        impl->readCache.clear();
    }
    ++impl->batchDepth;
}

void QSettingsManager::CommitBatch()
{
    if (impl->batchDepth == 0 || --impl->batchDepth > 0) {
        return;
    }
    const QMap<QString, QByteArray> changes = std::move(impl->batchChanges);
    std::string keys;
    for (const std::string& key : impl->batchKeys) {
        keys += (keys.empty() ? "" : "\", \"") + key;
    }
    impl->batchChanges.clear();
    impl->batchKeys.clear();
    impl->batchView.reset();
    impl->readCache.clear();
    if (!changes.isEmpty()) {
        impl->save(changes, keys);
    }
}

void QSettingsManager::CommitBatchWhenPossible()
{
    try {
        CommitBatch();
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
    }
}

void QSettingsManager::UpdateStored(const Update& update)
{
    BeginBatch();
    try {
        update(*this);
    } catch (...) {
        AbandonBatch();
        throw;
    }
    CommitBatch();
}

std::vector<std::string> QSettingsManager::StoredKeys() const
{
    return Keys();
}

void QSettingsManager::RemoveStored(const std::string& key)
{
    // TODO(platform): removal through the document and the batch.
    BOOST_THROW_EXCEPTION(std::logic_error("Removing \"" + key + "\" is not offered yet"));
}

void QSettingsManager::AbandonBatch()
{
    if (impl->batchDepth == 0 || --impl->batchDepth > 0) {
        return;
    }
    impl->batchChanges.clear();
    impl->batchKeys.clear();
    impl->batchView.reset();
    impl->readCache.clear();
}

int QSettingsManager::AddChangeListener(Listener listener)
{
    impl->startWatching();
    const int id = impl->nextListenerId++;
    impl->listeners.emplace(id, std::move(listener));
    return id;
}

void QSettingsManager::RemoveChangeListener(int id)
{
    impl->listeners.erase(id);
}

void QSettingsManager::RefreshNow()
{
    if (impl->batchDepth == 0) {
        impl->reload();
    }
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
