#include "platform/QSettingsManager.h"

#include "platform/FileWatch_p.h"
#include "platform/IniDocument_p.h"
#include "platform/SettingsFile_p.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace Tavrel {
namespace App {

namespace {

// Type tags of the stored text, as files written by our earlier versions
// hold them ("frame_rate=double:25"). They are still read: a tagged value
// through the getter of its type, "string:" and "string-bytes:" text through
// GetString. They are never written; a string that begins with one is
// written in QSettings' "@String(...)" form, whose text is never tagged.
const QString boolTag = QStringLiteral("bool:");
const QString intTag = QStringLiteral("int:");
const QString doubleTag = QStringLiteral("double:");
const QString stringTag = QStringLiteral("string:");
const QString stringBytesTag = QStringLiteral("string-bytes:");

std::string composeMessage(const QString& filePath, const std::string& key, const QString& reason)
{
    if (key.empty()) {  // an update that could not find out what it writes
        return "Cannot save settings to \"" + filePath.toStdString() +
               "\": " + reason.toStdString();
    }
    // A batch names all its keys, joined by "\", \"".
    const bool several = key.find("\", \"") != std::string::npos;
    return std::string(several ? "Cannot save settings \"" : "Cannot save setting \"") + key +
           "\" to \"" + filePath.toStdString() + "\": " + reason.toStdString();
}

// The text of the UTF-8 bytes, if decoding loses nothing: QString replaces
// invalid sequences with U+FFFD.
std::optional<QString> decodeUtf8Exactly(const std::string& bytes)
{
    // Ini::FromUtf8 keeps a leading U+FEFF, which QString::fromUtf8 drops.
    QString text = Ini::FromUtf8(bytes.data(), static_cast<int>(bytes.size()));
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
// if the whole payload was consumed. Only the payloads of tagged values are
// read this strictly, as they always were.
template <class T>
std::optional<T> parseWhole(const QStringRef& payload)
{
    // Numbers are short and ASCII: copied to the stack, not to a new array.
    char buffer[64];
    QByteArray longText;
    const char* begin = buffer;
    const int size = payload.size();
    if (size <= int(sizeof buffer)) {
        const QChar* chars = payload.unicode();
        for (int i = 0; i < size; ++i) {
            if (chars[i].unicode() > 0x7f) {
                return std::nullopt;  // no digit, sign or point
            }
            buffer[i] = char(chars[i].unicode());
        }
    } else {
        longText = payload.toLatin1();
        begin = longText.constData();
    }
    T value{};
    const char* end = begin + size;
    const auto result = std::from_chars(begin, end, value);
    if (size == 0 || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The shortest text that reads back to the same bits: "0.1", "25", "-0",
// "inf", "-inf". Every NaN is "nan": QSettings reads neither a sign nor a
// payload of a NaN ("nan(0x...)" is no number to it).
QString formatDouble(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

// The payload of "double:": also "nan(0x<16 hex digits>)", the NaN with
// those bits, as our earlier versions wrote NaNs with a payload.
std::optional<double> parseDouble(const QStringRef& payload)
{
    if (payload.startsWith(QLatin1String("nan(0x")) && payload.endsWith(QLatin1Char(')')) &&
        payload.size() == 6 + 16 + 1) {
        bool ok = false;
        const std::uint64_t bits = payload.mid(6, 16).toULongLong(&ok, 16);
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

// The value text of a string: the text itself where both readers read it so
// (a leading "@" doubled, as QSettings does); a text that begins with a tag
// in QSettings' "@String(...)" form, which QSettings and ours read as exactly
// the text; bytes that are not valid UTF-8 as "@ByteArray(...)", which
// GetString reads as those bytes and QSettings as a QByteArray of them. A
// text that begins with "string:" or "string-bytes:" and holds a NUL
// character would read as tagged in any text form (see isLiteral): its
// UTF-8 bytes are written as "@ByteArray(...)" too.
QByteArray formatString(const std::string& value)
{
    const auto text = decodeUtf8Exactly(value);
    if (!text || ((text->startsWith(stringTag) || text->startsWith(stringBytesTag)) &&
                  text->contains(QChar(0)))) {
        return Ini::EncodeBytes(QByteArray(value.data(), static_cast<int>(value.size())));
    }
    return startsWithTag(*text) ? Ini::EncodeLiteralText(*text) : Ini::EncodeText(*text);
}

// Whether the text is in QSettings' "@String(...)" or "@@" form and so holds
// exactly the text, never a tagged value. QSettings itself writes
// "@String(...)" for a text with a NUL character in it, which may be a
// tagged text of our earlier versions ("string:a\0b"): such a text is read
// as tagged, and a string that begins with a tag and holds a NUL character
// is not written in this form (see formatString).
bool isLiteral(const Ini::Value& value)
{
    return value.literal && !value.text.contains(QChar(0));
}

// The payload after `tag` if the value is text in the tagged form.
std::optional<QStringRef> taggedPayload(const Ini::Value& value, const QString& tag)
{
    if (value.kind != Ini::Value::Kind::Text || isLiteral(value) || !value.text.startsWith(tag)) {
        return std::nullopt;
    }
    return value.text.midRef(tag.size());
}

// The getters below read a value as QSettings hands it back (a QString for
// text, a QByteArray for "@ByteArray(...)") and QVariant converts it, with
// Qt's own number parsers: a sign, surrounding spaces, "inf" and "nan" as
// QString::toDouble takes them (a QByteArray takes less: no "INF", no
// spaces before "inf"). Lists and the other "@" forms read as nothing.

// QVariant converts text to an int through a 64-bit number and keeps the
// low 32 bits of it ("4294967297" is 1); a number out of range is no int.
std::optional<int> narrowed(qlonglong number, bool ok)
{
    if (!ok || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(number);
}

std::optional<int> readInt(const Ini::Value& value)
{
    if (const auto payload = taggedPayload(value, intTag)) {
        return parseWhole<int>(*payload);
    }
    bool ok = false;
    qlonglong number = 0;
    switch (value.kind) {
        case Ini::Value::Kind::Text:
            number = value.text.toLongLong(&ok);
            break;
        case Ini::Value::Kind::Bytes:
            number = value.bytes.toLongLong(&ok);
            break;
        case Ini::Value::Kind::List:
        case Ini::Value::Kind::Other:
            break;
    }
    return narrowed(number, ok);
}

std::optional<double> readDouble(const Ini::Value& value)
{
    if (const auto payload = taggedPayload(value, doubleTag)) {
        return parseDouble(*payload);
    }
    bool ok = false;
    double number = 0;
    switch (value.kind) {
        case Ini::Value::Kind::Text:
            number = value.text.toDouble(&ok);
            break;
        case Ini::Value::Kind::Bytes:
            number = value.bytes.toDouble(&ok);
            break;
        case Ini::Value::Kind::List:
        case Ini::Value::Kind::Other:
            break;
    }
    return ok ? std::optional<double>(number) : std::nullopt;
}

uint codeOf(QChar c)
{
    return c.unicode();
}

uint codeOf(char c)
{
    return uchar(c);
}

// Whether the text lowered (QString::toLower, QByteArray::toLower) is the
// lower-case ASCII `word`, without making the lowered copy: apart from
// 'A'..'Z', only U+0130 and U+212A lower to ASCII, to "i\u0307" and "k",
// neither in a word asked for here.
template <class Text>
bool lowersTo(const Text& text, QLatin1String word)
{
    if (text.size() != word.size()) {
        return false;
    }
    for (int i = 0; i < word.size(); ++i) {
        const uint c = codeOf(text.at(i));
        if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != uint(word.at(i).unicode())) {
            return false;
        }
    }
    return true;
}

// QVariant's reading of text as a bool: false for "", "0" and "false" once
// lowered, true for anything else. Unlike QVariant, "no" and "off" (in any
// case) read false, as the person who wrote them meant; "yes" and "on" are
// true either way.
template <class Text>
bool textAsBool(const Text& text)
{
    for (const QLatin1String word : {QLatin1String(""), QLatin1String("0"), QLatin1String("false"),
                                     QLatin1String("no"), QLatin1String("off")}) {
        if (lowersTo(text, word)) {
            return false;
        }
    }
    return true;
}

std::optional<bool> readBool(const Ini::Value& value)
{
    if (const auto payload = taggedPayload(value, boolTag)) {
        // The tagged form only ever held these two words.
        if (*payload == QLatin1String("true")) {
            return true;
        }
        if (*payload == QLatin1String("false")) {
            return false;
        }
        return std::nullopt;
    }
    switch (value.kind) {
        case Ini::Value::Kind::Text:
            return textAsBool(value.text);
        case Ini::Value::Kind::Bytes:
            return textAsBool(value.bytes);
        case Ini::Value::Kind::List:
        case Ini::Value::Kind::Other:
            break;
    }
    return std::nullopt;
}

// Text as UTF-8, bytes exactly, a list of exactly one item as that item (the
// way a one-item list QSettings wrote reads back: as its one string).
std::optional<std::string> readString(const Ini::Value& value)
{
    QByteArray bytes;
    switch (value.kind) {
        case Ini::Value::Kind::Text:
            if (const auto payload = taggedPayload(value, stringTag)) {
                bytes = payload->toUtf8();
            } else if (const auto percentEncoded = taggedPayload(value, stringBytesTag)) {
                bytes = QByteArray::fromPercentEncoding(percentEncoded->toLatin1());
            } else {
                bytes = value.text.toUtf8();  // also text tagged as another type
            }
            break;
        case Ini::Value::Kind::Bytes:
            bytes = value.bytes;
            break;
        case Ini::Value::Kind::List:
            if (value.items.size() != 1) {
                return std::nullopt;
            }
            bytes = value.items.first().toUtf8();
            break;
        case Ini::Value::Kind::Other:
            return std::nullopt;
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// What our own reader makes of a value text on its own.
std::optional<Ini::Value> decodedValue(const QByteArray& encodedValue)
{
    Ini::Value value;
    if (!Ini::Document::Parse("v=" + encodedValue + '\n').Find(QStringLiteral("v"), &value)) {
        return std::nullopt;
    }
    return value;
}

// A setter never writes a value that would read back as something else.
void refuseUnlessReadsBack(const QString& filePath, const std::string& key, bool readsBack)
{
    if (!readsBack) {
        BOOST_THROW_EXCEPTION(SettingsWriteError(
            filePath, key, QStringLiteral("the value would not read back as written")));
    }
}

// Writes by normalised key: the value text, or nothing for a removal.
using Changes = QMap<QString, std::optional<QByteArray>>;

void applyChanges(Ini::Document& document, const Changes& changes)
{
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change) {
        if (change.value()) {
            document.Set(change.key(), *change.value());
        } else {
            document.Remove(change.key());
        }
    }
}

std::string joinKeys(const std::vector<std::string>& keys)
{
    std::string joined;
    for (const std::string& key : keys) {
        joined += (joined.empty() ? "" : "\", \"") + key;
    }
    return joined;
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

namespace {

using ReadCache = std::unordered_map<std::string, std::optional<Ini::Value>>;

// A copy beside the file: "<file>.corrupt-<UTC>" or "...-<n>".
struct KeptCopy
{
    QString path;
    QString stamp;
    int n;
};

// Writes not saved yet, made under the file's lock on what is stored
// then: the updates run again, in order, then the plain writes go to the
// keys the updates did not write.
struct Pending
{
    std::vector<ISettingsUpdating::Update> updates;
    Changes plain;
    // The keys as the caller named them, for messages.
    std::vector<std::string> keys;
};

// What an open batch holds. Reads on the batch's thread see `view`.
struct Batch
{
    // Where an inner batch (or an update run within the batch) began,
    // to go back to when it is abandoned (or throws).
    struct Mark
    {
        Changes held;
        Changes plain;
        std::size_t keys;
        std::size_t updates;
        QSet<QString> updatedKeys;
    };

    int depth = 1;
    // While an update runs: the depth it began at, below which it cannot
    // end a batch (it did not begin those).
    int floor = 0;
    // Replaying the pending writes of a save, under the file's lock.
    bool replaying = false;
    Ini::Document view;
    // Every held write, and the part of them made outside updates.
    Changes held;
    Changes plain;
    std::vector<std::string> keys;
    // The updates run within the batch, to run again when it saves.
    std::vector<ISettingsUpdating::Update> updates;
    int updating = 0;
    QSet<QString> updatedKeys;
    std::vector<Mark> marks;
    mutable ReadCache cache;

    Mark mark() const { return Mark{held, plain, keys.size(), updates.size(), updatedKeys}; }
};

// Writes a batch committed when possible could not save: what reads
// see of them, and what the next save makes of them.
struct Deferred
{
    Pending pending;
    Changes shown;
};

}  // namespace

struct QSettingsManager::Impl
{
    Impl(QSettingsManager& self, const QString& path);

    // Calls `use` with the value under the key (nullptr if there is none)
    // and returns what it returns; `use` must not call the manager.
    template <class F>
    auto read(const std::string& key, F&& use) const;

    // What reads see outside a batch: the file, and what is deferred. The
    // writing thread reads it as it likes; other threads hold viewMutex.
    const Ini::Document& storedView() const { return overlaid ? *overlaid : document; }
    // Whether the calling thread is the one whose batch is open: it reads
    // the batch's view, every other thread what is stored.
    bool onBatchThread() const
    {
        return batchThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Calls `use` with the view the calling thread reads.
    template <class F>
    auto withView(F&& use) const
    {
        if (onBatchThread()) {
            return use(batch->view);
        }
        const std::shared_lock<std::shared_mutex> shared(viewMutex);
        return use(storedView());
    }

    // A setter's write (a removal without a value): held in a batch, else
    // saved at once.
    void write(const std::string& key, const std::optional<QByteArray>& encodedValue);
    void hold(const std::string& key, const QString& settingsKey,
              const std::optional<QByteArray>& encodedValue);
    void beginBatch(const Ini::Document& base, bool replaying);
    void endBatch();
    void restore(const Batch::Mark& mark);
    // Runs `update` within the open batch; if it throws, nothing it wrote
    // is held and the exception passes through.
    void runUpdate(const Update& update);
    // False (and logged) when a running update ends a batch it did not begin.
    bool endsOwnBatch() const;

    // Saves the pending writes at once.
    void save(const Pending& pending);
    // The locked part of save(); fills `othersChanged` as soon as it knows,
    // and `ownChanged` (the keys whose stored values the save changed) once
    // the file is saved.
    void saveLocked(const Pending& pending, QStringList* othersChanged, QStringList* ownChanged);
    // Runs the deferred writes and then `pending` on the freshly read
    // document: each one's updates, then its plain writes. Returns what they
    // change and names the keys of `pending` in `keys`.
    Changes replay(const Pending& pending, std::vector<std::string>* keys);
    // Keeps what the outermost batch could not save, to be read and saved
    // with the next save that succeeds; says so once.
    void defer(Pending pending, Changes shown, const char* reason);
    // The keys that `pending` would write now, for a message when it
    // cannot be saved before its updates could run.
    std::vector<std::string> keysOf(const Pending& pending);
    // Writes the document with `changes` applied; call it holding the lock.
    void writeLocked(const Changes& changes, QStringList* ownChanged);

    // Replaces the document (the file's content) and forgets what was
    // read from the old one.
    void setDocument(Ini::Document fresh);
    // Lays what is deferred over the document for reads, after `deferred`
    // changed.
    void overlayDeferred();
    std::optional<Ini::Document> overlayOf(const Ini::Document& base) const;
    // The cached value of a key in `view`, worked out and cached if needed;
    // nullptr if the key holds none.
    static const Ini::Value* lookUp(ReadCache& cache, const Ini::Document& view,
                                    const std::string& key);
    // What read() worked out per key of the stored view; cleared whenever
    // it changes.
    mutable ReadCache readCache;
    // Reads the file into `document` if it changed since it was last read
    // or saved (always when `force`), and returns the keys whose values
    // changed. Throws SettingsFile::Error, leaving the document as it was,
    // when the file cannot be read.
    QStringList readIfChanged(bool force);
    // Brings the document up to date with the file for a save; call it
    // holding the lock. Returns the keys another process changed. Throws
    // SettingsFile::Error saying why the file cannot be saved.
    QStringList refresh();
    // Calls the listeners with keys another process changed.
    void notify(const QStringList& changed);
    // Keeps a copy of the file as it was read, unless one of the kept
    // copies holds the same bytes, and the newest copies only.
    void keepCopyOfFile();
    void makeCopyOfFile(const QString& reasons, const std::vector<KeptCopy>& copies);
    // Remembers why the file cannot be read, and says so once.
    void noteUnreadable(const QString& reason);
    void checkSize(const std::string& key, std::size_t size) const;

    QSettingsManager& self;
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
    // Watches the file's folder and the file, or while the folder does not
    // exist yet, the nearest folder above it that does.
    void updateWatches();
    void scheduleReload();
    void reload();
    std::map<int, Listener> listeners;
    int nextListenerId = 1;
    std::unique_ptr<FileWatch> watcher;
    bool reloadScheduled = false;

    // Held by the writing thread when it changes what other threads read
    // (document, overlaid, readCache); shared by those threads as they read.
    mutable std::shared_mutex viewMutex;

    std::optional<Batch> batch;
    // The thread whose batch is open; no thread outside a batch.
    std::atomic<std::thread::id> batchThread{};
    // Oldest first; a later write of a key takes it out of the earlier ones.
    std::vector<Deferred> deferred;
    // The document with the deferred writes, while there are any.
    std::optional<Ini::Document> overlaid;
};

QSettingsManager::Impl::Impl(QSettingsManager& self, const QString& path) : self(self), path(path)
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

std::optional<Ini::Document> QSettingsManager::Impl::overlayOf(const Ini::Document& base) const
{
    if (deferred.empty()) {
        return std::nullopt;
    }
    Ini::Document view = base;
    for (const Deferred& kept : deferred) {
        applyChanges(view, kept.shown);
    }
    return view;
}

void QSettingsManager::Impl::setDocument(Ini::Document fresh)
{
    std::optional<Ini::Document> view = overlayOf(fresh);
    ReadCache forgotten;
    {
        const std::unique_lock<std::shared_mutex> exclusive(viewMutex);
        document = std::move(fresh);
        overlaid = std::move(view);
        forgotten.swap(readCache);
    }
}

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

QStringList QSettingsManager::Impl::readIfChanged(bool force)
{
    if (!force && unreadableReason.isEmpty() && SettingsFile::Stat(path) == identity) {
        return QStringList();  // our own save, or nothing that changed the content
    }
    SettingsFile::Contents contents = SettingsFile::Read(path);
    Ini::Document fresh = Ini::Document::Parse(contents.data);
    QStringList changed = document.ChangedKeys(fresh);
    for (const Deferred& kept : deferred) {
        for (auto key = kept.shown.keyBegin(); key != kept.shown.keyEnd(); ++key) {
            changed.removeAll(*key);  // still read as deferred
        }
    }
    setDocument(std::move(fresh));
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
        cached = cache.emplace(key, std::move(found)).first;
    }
    return cached->second ? &*cached->second : nullptr;
}

template <class F>
auto QSettingsManager::Impl::read(const std::string& key, F&& use) const
{
    // Reads repeat: the key's checks, its normalised form and the unescaped
    // value are worked out once per key until what the manager reads changes.
    if (onBatchThread()) {
        return use(lookUp(batch->cache, batch->view, key));
    }
    {
        // Readers look up at once; only the first read of a key (after a
        // change) fills the cache, alone.
        const std::shared_lock<std::shared_mutex> shared(viewMutex);
        const auto cached = readCache.find(key);
        if (cached != readCache.end()) {
            return use(cached->second ? &*cached->second : nullptr);
        }
    }
    const std::unique_lock<std::shared_mutex> exclusive(viewMutex);
    return use(lookUp(readCache, storedView(), key));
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

QStringList QSettingsManager::Impl::refresh()
{
    try {
        return readIfChanged(false);
    } catch (const SettingsFile::Error& error) {
        if (error.kind == SettingsFile::Error::Kind::NotRegular) {
            throw SettingsFile::Error{error.kind,
                                      error.reason + QStringLiteral(", and it is not replaced")};
        }
        noteUnreadable(error.reason);
        throw SettingsFile::Error{
            error.kind, QStringLiteral("the file cannot be read (%1), and replacing it would lose "
                                       "the settings it holds")
                            .arg(error.reason)};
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

namespace {

// Copies of a settings file kept beside it, at most this many.
constexpr std::size_t maxKeptCopies = 10;

// The copies kept beside the file at `path`, oldest first.
std::vector<KeptCopy> keptCopiesOf(const QString& path)
{
    const QFileInfo file(path);
    const QRegularExpression pattern(QStringLiteral("^%1\\.corrupt-(\\d{8}T\\d{6}Z)(?:-(\\d+))?$")
                                         .arg(QRegularExpression::escape(file.fileName())));
    std::vector<KeptCopy> copies;
    const QDir folder = file.absoluteDir();
    const QStringList names = folder.entryList({file.fileName() + QStringLiteral(".corrupt-*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            copies.push_back(KeptCopy{folder.filePath(name), match.captured(1),
                                      match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
        }
    }
    std::sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.n < b.n;
    });
    return copies;
}

bool holdsExactly(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.size() == bytes.size() && file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

}  // namespace

void QSettingsManager::Impl::keepCopyOfFile()
{
    const QString reasons = document.LossReasons().join(QStringLiteral(", "));
    std::vector<KeptCopy> copies = keptCopiesOf(path);
    for (const KeptCopy& copy : copies) {
        if (holdsExactly(copy.path, fileBytes)) {
            qWarning(
                "The settings file \"%s\" has %s, which the rewrite does not keep; the "
                "same text is kept as \"%s\"",
                qUtf8Printable(path), qUtf8Printable(reasons), qUtf8Printable(copy.path));
            return;
        }
    }
    makeCopyOfFile(reasons, copies);
    // The oldest copies go first; the one just made is the newest.
    copies = keptCopiesOf(path);
    for (std::size_t i = 0; i + maxKeptCopies < copies.size(); ++i) {
        if (!QFile::remove(copies[i].path)) {
            qWarning("Cannot remove the old copy \"%s\" of the settings file",
                     qUtf8Printable(copies[i].path));
        }
    }
}

void QSettingsManager::Impl::makeCopyOfFile(const QString& reasons,
                                            const std::vector<KeptCopy>& copies)
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    // After every copy of this second, also one whose older name is free
    // again: names tell the copies' order.
    int first = 1;
    for (const KeptCopy& copy : copies) {
        if (copy.stamp == stamp) {
            first = std::max(first, copy.n + 1);
        }
    }
    for (int n = first; n <= first + 1000; ++n) {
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
            throw SettingsFile::Error{
                error.kind, QStringLiteral("the file has %1, which a rewrite drops, and no copy of "
                                           "it could be kept beside it (%2)")
                                .arg(reasons, error.reason)};
        }
    }
    throw SettingsFile::Error{SettingsFile::Error::Kind::Io,
                              QStringLiteral("the file has %1, which a rewrite drops, and no free "
                                             "name for a copy of it is left beside it")
                                  .arg(reasons)};
}

void QSettingsManager::Impl::startWatching()
{
    if (watcher) {
        return;
    }
    watcher = std::make_unique<FileWatch>([this] { scheduleReload(); });
    updateWatches();
}

void QSettingsManager::Impl::updateWatches()
{
    if (!watcher) {
        return;
    }
    // The folder shows a file replaced by a rename, deleted or created; the
    // file itself shows writes in place. On a fresh account the folder (and
    // folders above it) may not exist yet: the nearest one that does shows
    // the next one down being created, and the watch moves down to it.
    const QString folder = QFileInfo(path).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString nearest = folder;
        while (!QFileInfo(nearest).isDir()) {
            const QString parent = QFileInfo(nearest).absolutePath();
            if (parent == nearest) {
                break;
            }
            nearest = parent;
        }
        if (watcher->Folder() != nearest) {
            if (!watcher->WatchFolder(nearest)) {
                break;  // not to be watched (no permission): nothing to wait for
            }
            // A folder further down may have been created before the watch
            // began, unseen: look again.
            continue;
        }
        break;
    }
    if (QFileInfo(path).isFile()) {
        watcher->WatchFile(path);  // a replaced file is a new one to watch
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
    QTimer::singleShot(50, watcher->Context(), [this] {
        reloadScheduled = false;
        reload();
    });
}

void QSettingsManager::Impl::reload()
{
    updateWatches();
    QStringList changed;
    try {
        changed = readIfChanged(false);
    } catch (const SettingsFile::Error& error) {
        // What was read before stays; writes refuse until the file reads.
        noteUnreadable(error.reason);
        return;
    }
    if (batch && !batch->replaying) {
        // The batch's own writes stay on top of what the file holds now.
        batch->view = storedView();
        applyChanges(batch->view, batch->held);
        batch->cache.clear();
        for (auto change = batch->held.constBegin(); change != batch->held.constEnd(); ++change) {
            changed.removeAll(change.key());
        }
    }
    notify(changed);
}

void QSettingsManager::Impl::write(const std::string& key,
                                   const std::optional<QByteArray>& encodedValue)
{
    const QString settingsKey = Ini::NormalizedKey(checkedKey(key));
    if (batch) {
        hold(key, settingsKey, encodedValue);
        return;
    }
    Pending pending;
    pending.plain.insert(settingsKey, encodedValue);
    pending.keys.push_back(key);
    save(pending);
}

void QSettingsManager::Impl::hold(const std::string& key, const QString& settingsKey,
                                  const std::optional<QByteArray>& encodedValue)
{
    Batch& held = *batch;
    if (encodedValue) {
        held.view.Set(settingsKey, *encodedValue);
    } else {
        held.view.Remove(settingsKey);
    }
    held.cache.clear();
    if (!held.held.contains(settingsKey)) {
        held.keys.push_back(key);
    }
    held.held.insert(settingsKey, encodedValue);
    if (held.updating > 0) {
        held.updatedKeys.insert(settingsKey);
    } else {
        held.plain.insert(settingsKey, encodedValue);
    }
}

void QSettingsManager::Impl::beginBatch(const Ini::Document& base, bool replaying)
{
    batch.emplace();
    batch->view = base;
    batch->replaying = replaying;
    batchThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void QSettingsManager::Impl::endBatch()
{
    batchThread.store(std::thread::id(), std::memory_order_relaxed);
    batch.reset();
}

void QSettingsManager::Impl::restore(const Batch::Mark& mark)
{
    Batch& held = *batch;
    held.held = mark.held;
    held.plain = mark.plain;
    held.keys.resize(mark.keys);
    held.updates.erase(held.updates.begin() + std::ptrdiff_t(mark.updates), held.updates.end());
    held.updatedKeys = mark.updatedKeys;
    held.view = held.replaying ? document : storedView();
    applyChanges(held.view, held.held);
    held.cache.clear();
}

void QSettingsManager::Impl::runUpdate(const Update& update)
{
    const Batch::Mark mark = batch->mark();
    const int depth = batch->depth;
    const int floor = batch->floor;
    batch->floor = depth;
    ++batch->updating;
    // An inner batch the update left open ends with it.
    const auto close = [this, depth, floor, &mark] {
        batch->depth = depth;
        batch->marks.resize(std::size_t(depth - 1), mark);
        batch->floor = floor;
        --batch->updating;
    };
    try {
        update(self);
    } catch (...) {
        close();
        restore(mark);
        throw;
    }
    close();
}

bool QSettingsManager::Impl::endsOwnBatch() const
{
    if (batch && batch->depth <= batch->floor) {
        qWarning(
            "An update of the settings file \"%s\" ended a batch it did not begin; "
            "ignored",
            qUtf8Printable(path));
        return false;
    }
    return true;
}

std::vector<std::string> QSettingsManager::Impl::keysOf(const Pending& pending)
{
    if (pending.updates.empty()) {
        return pending.keys;
    }
    beginBatch(storedView(), false);
    try {
        for (const Update& update : pending.updates) {
            runUpdate(update);
        }
    } catch (...) {
        // Only the keys are asked for; the update throws again when it runs.
    }
    std::vector<std::string> keys = batch->keys;
    endBatch();
    for (const std::string& key : pending.keys) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    return keys;
}

Changes QSettingsManager::Impl::replay(const Pending& pending, std::vector<std::string>* keys)
{
    const bool withUpdates =
        !pending.updates.empty() ||
        std::any_of(deferred.begin(), deferred.end(),
                    [](const Deferred& kept) { return !kept.pending.updates.empty(); });
    if (!withUpdates) {
        Changes changes;
        for (const Deferred& kept : deferred) {
            changes.insert(kept.pending.plain);
        }
        changes.insert(pending.plain);
        return changes;
    }
    beginBatch(document, true);
    try {
        const auto run = [this](const Pending& record, bool own) {
            batch->updatedKeys.clear();
            for (const Update& update : record.updates) {
                if (own) {
                    runUpdate(update);
                    continue;
                }
                try {
                    runUpdate(update);
                } catch (const std::exception& error) {
                    // It threw now where it did not before; what it wrote
                    // then goes, the rest of the save does not.
                    qWarning(
                        "A deferred update of the settings file \"%s\" failed and is "
                        "dropped: %s",
                        qUtf8Printable(path), error.what());
                }
            }
            for (auto change = record.plain.constBegin(); change != record.plain.constEnd();
                 ++change) {
                if (!batch->updatedKeys.contains(change.key())) {
                    hold(change.key().toStdString(), change.key(), change.value());
                }
            }
        };
        for (const Deferred& kept : deferred) {
            run(kept.pending, false);
        }
        const std::size_t ownKeys = batch->keys.size();
        run(pending, true);
        keys->assign(batch->keys.begin() + std::ptrdiff_t(ownKeys), batch->keys.end());
    } catch (...) {
        endBatch();
        throw;
    }
    Changes changes = std::move(batch->held);
    endBatch();
    return changes;
}

void QSettingsManager::Impl::defer(Pending pending, Changes shown, const char* reason)
{
    // What this writes again, earlier deferred writes need not.
    for (Deferred& kept : deferred) {
        for (auto key = shown.keyBegin(); key != shown.keyEnd(); ++key) {
            kept.pending.plain.remove(*key);
            kept.shown.remove(*key);
        }
    }
    deferred.erase(std::remove_if(deferred.begin(), deferred.end(),
                                  [](const Deferred& kept) {
                                      return kept.pending.updates.empty() &&
                                             kept.pending.plain.isEmpty();
                                  }),
                   deferred.end());
    deferred.push_back(Deferred{std::move(pending), std::move(shown)});
    overlayDeferred();
    qWarning("%s; the settings are read as written and saved with the next save that succeeds",
             reason);
}

void QSettingsManager::Impl::save(const Pending& pending)
{
    // What another process changed and this save merged is told once the
    // lock is released (a listener may write), whether the save succeeds or
    // not: the manager reads it either way. The keys this save changed are
    // told with it, only once they are stored.
    QStringList othersChanged;
    QStringList ownChanged;
    try {
        saveLocked(pending, &othersChanged, &ownChanged);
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

void QSettingsManager::Impl::saveLocked(const Pending& pending, QStringList* othersChanged,
                                        QStringList* ownChanged)
{
    std::vector<std::string> keys = pending.keys;
    // A batch knows its keys; an update alone names them once it has run.
    bool keysKnown = pending.updates.empty() || !pending.keys.empty();
    try {
        const SettingsFile::Lock lock(path, lockTimeout);
        *othersChanged = refresh();
        Changes changes = pending.plain;
        if (!pending.updates.empty() || !deferred.empty()) {
            changes = replay(pending, &keys);
            keysKnown = true;
        }
        writeLocked(changes, ownChanged);
    } catch (const SettingsFile::Error& error) {
        if (!keysKnown) {
            keys = keysOf(pending);
        }
        BOOST_THROW_EXCEPTION(SettingsWriteError(path, joinKeys(keys), error.reason));
    }
}

void QSettingsManager::Impl::writeLocked(const Changes& changes, QStringList* ownChanged)
{
    Ini::Document updated = document;
    applyChanges(updated, changes);
    QStringList changedHere = document.ChangedKeys(updated);
    // The lines this save changes are read back; the rest is copied as it is.
    Ini::Document::Checked checked = updated.CheckedText(document);
    const QByteArray& text = checked.text;
    if (text.size() > SettingsFile::maxFileBytes) {
        throw SettingsFile::Error{SettingsFile::Error::Kind::Io,
                                  QStringLiteral("the file would be %1 bytes, more than the %2 "
                                                 "bytes a settings file may hold")
                                      .arg(text.size())
                                      .arg(SettingsFile::maxFileBytes)};
    }
    if (identity.exists ? text == fileBytes : changedHere.isEmpty()) {
        // The file already holds exactly this, what was deferred too.
        if (!deferred.empty()) {
            deferred.clear();
            overlayDeferred();
        }
        return;
    }
    // Never save what would not read back as intended.
    if (!checked.problem.isEmpty()) {
        throw SettingsFile::Error{
            SettingsFile::Error::Kind::Io,
            QStringLiteral("the new text of the file would not read back as written: ") +
                checked.problem};
    }
    if (identity.exists && !checked.lossReasons.isEmpty()) {
        keepCopyOfFile();
    }
    SettingsFile::Save(path, text);
    SettingsFile::RemoveLeftovers(path);
    deferred.clear();
    fileBytes = text;
    setDocument(std::move(updated));
    identity = SettingsFile::Stat(path);
    *ownChanged = std::move(changedHere);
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
    refuseUnlessReadsBack(impl->path, key, decoded && readString(*decoded) == value);
    impl->write(key, encoded);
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
    Ini::Value text;
    text.kind = Ini::Value::Kind::Text;
    text.text = formatDouble(value);
    const auto back = readDouble(text);
    refuseUnlessReadsBack(
        impl->path, key,
        back && (std::isnan(value) ? std::isnan(*back)
                                   : std::memcmp(&*back, &value, sizeof value) == 0));
    impl->write(key, Ini::EncodeText(text.text));
}

bool QSettingsManager::GetBool(const std::string& key, bool defaultValue) const
{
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
    if (const auto entry = FindUnreadEntry(key)) {
        return entry->text.toStdString();
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> QSettingsManager::WrittenText(const std::string& key) const
{
    using Kind = Ini::Value::Kind;
    std::optional<std::vector<std::string>> items;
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
        if (read == none && GetString(key, std::string()) != none) {
            return std::nullopt;
        }
        items.emplace(1, std::move(read));
    }
    return items;
}

std::vector<std::string> QSettingsManager::Keys() const
{
    std::vector<std::string> keys;
    const QStringList all = impl->withView([](const Ini::Document& view) { return view.Keys(); });
    for (const QString& key : all) {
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
    if (impl->batch) {
        ++impl->batch->depth;
        impl->batch->marks.push_back(impl->batch->mark());
        return;
    }
    // The batch's setters compare with the file as it is now; within the
    // batch they see this and their own writes, and its save merges the
    // file as it is then.
    impl->reload();
    impl->beginBatch(impl->storedView(), false);
}

void QSettingsManager::CommitBatch()
{
    if (!impl->batch || !impl->endsOwnBatch()) {
        return;
    }
    if (impl->batch->depth > 1) {
        --impl->batch->depth;
        impl->batch->marks.pop_back();
        return;
    }
    Pending pending;
    pending.updates = std::move(impl->batch->updates);
    pending.plain = std::move(impl->batch->plain);
    pending.keys = std::move(impl->batch->keys);
    impl->endBatch();
    if (!pending.updates.empty() || !pending.plain.isEmpty()) {
        impl->save(pending);
    }
}

void QSettingsManager::CommitBatchWhenPossible()
{
    if (!impl->batch || !impl->endsOwnBatch()) {
        return;
    }
    if (impl->batch->depth > 1) {
        CommitBatch();  // an inner batch saves nothing
        return;
    }
    Pending pending;
    pending.updates = std::move(impl->batch->updates);
    pending.plain = std::move(impl->batch->plain);
    pending.keys = std::move(impl->batch->keys);
    Changes shown = std::move(impl->batch->held);
    impl->endBatch();
    if (pending.updates.empty() && pending.plain.isEmpty()) {
        return;
    }
    try {
        impl->save(pending);
    } catch (const SettingsWriteError& error) {
        impl->defer(std::move(pending), std::move(shown), error.what());
    } catch (const std::exception& error) {
        // An update of the batch threw when it ran again: like an update
        // that throws, it keeps nothing.
        qWarning("Settings of \"%s\" were not saved: %s", qUtf8Printable(impl->path), error.what());
    } catch (...) {
        qWarning("Settings of \"%s\" were not saved", qUtf8Printable(impl->path));
    }
}

void QSettingsManager::AbandonBatch()
{
    if (!impl->batch || !impl->endsOwnBatch()) {
        return;
    }
    if (impl->batch->depth > 1) {
        --impl->batch->depth;
        impl->restore(impl->batch->marks.back());
        impl->batch->marks.pop_back();
        return;
    }
    impl->endBatch();
}

void QSettingsManager::UpdateStored(const Update& update)
{
    if (!update) {
        return;
    }
    if (!impl->batch) {
        Pending pending;
        pending.updates.push_back(update);
        impl->save(pending);
        return;
    }
    // Within an update it is part of that update; within a batch it runs
    // now on what the batch reads, and again when the batch saves.
    const bool withinUpdate = impl->batch->updating > 0;
    impl->runUpdate(update);
    if (!withinUpdate) {
        impl->batch->updates.push_back(update);
    }
}

std::vector<std::string> QSettingsManager::StoredKeys() const
{
    return Keys();
}

void QSettingsManager::RemoveStored(const std::string& key)
{
    impl->write(key, std::nullopt);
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
    if (!impl->batch) {
        impl->reload();
    }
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
