#include "platform/QSettingsManager.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QVariant>

#include <boost/throw_exception.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace Tavrel {
namespace App {

namespace {

// Type tags of the stored text. They are part of the file format: renaming
// one makes every existing value of that type read as the default.
const QString boolTag = QStringLiteral("bool:");
const QString intTag = QStringLiteral("int:");
const QString doubleTag = QStringLiteral("double:");
const QString stringTag = QStringLiteral("string:");
const QString stringBytesTag = QStringLiteral("string-bytes:");

std::string composeMessage(const QString& filePath, const std::string& key, const QString& reason)
{
    return "Cannot save setting \"" + key + "\" to \"" + filePath.toStdString() +
           "\": " + reason.toStdString();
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

QString formatString(const std::string& value)
{
    if (const auto text = decodeUtf8Exactly(value)) {
        return stringTag + *text;
    }
    const QByteArray bytes(value.data(), static_cast<int>(value.size()));
    return stringBytesTag + QString::fromLatin1(bytes.toPercentEncoding());
}

std::optional<std::string> parseString(const QString& stored)
{
    if (stored.startsWith(stringTag)) {
        const QByteArray bytes = stored.midRef(stringTag.size()).toUtf8();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (stored.startsWith(stringBytesTag)) {
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(stored.midRef(stringBytesTag.size()).toLatin1());
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return std::nullopt;
}

}  // namespace

SettingsWriteError::SettingsWriteError(const QString& filePath, const std::string& key,
                                       const QString& reason)
    : std::runtime_error(composeMessage(filePath, key, reason)), filePath(filePath), key(key)
{
}

SettingsWriteError::~SettingsWriteError() = default;

struct QSettingsManager::Impl
{
    explicit Impl(const QString& path);

    // The tagged text of a key, if it holds text; nullopt for absent keys and
    // for values of another form (bytes, a list from a hand-edited line).
    std::optional<QString> storedText(const std::string& key, const QString& tag) const;
    void write(const std::string& key, const QVariant& value);
    std::unique_ptr<QSettings> openForWrite(const std::string& key);
    void keepCopyOfFile(const std::string& key);

    const QString path;
    // Serves all reads. Writes go through a fresh QSettings each (see write()),
    // which shares this object's in-memory copy of the file, so reads see them.
    QSettings reader;
    // Set while the file holds lines that the next rewrite would drop and no
    // copy of it has been kept yet.
    bool unreadLinesAtRisk = false;
};

QSettingsManager::Impl::Impl(const QString& path) : path(path), reader(path, QSettings::IniFormat)
{
    // QSettings parses sections lazily and reports some unparsable lines only
    // once their section has been parsed, so parse all of them now.
    reader.allKeys();
    unreadLinesAtRisk = reader.status() == QSettings::FormatError;
}

std::optional<QString> QSettingsManager::Impl::storedText(const std::string& key,
                                                          const QString& tag) const
{
    const auto settingsKey = toSettingsKey(key);
    if (!settingsKey) {
        return std::nullopt;
    }
    // A new process gets every text back as QString; this process gets back
    // the QString it stored. Anything else was not written by us.
    const QVariant value = reader.value(*settingsKey);
    if (value.userType() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString text = value.toString();
    if (!text.startsWith(tag)) {
        return std::nullopt;
    }
    return text.mid(tag.size());
}

std::unique_ptr<QSettings> QSettingsManager::Impl::openForWrite(const std::string& key)
{
    // QSettings::status() keeps its first error for the object's whole life,
    // so only a fresh object tells whether this particular write was saved.
    // Opening one also re-reads the file if another process changed it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto writer = std::make_unique<QSettings>(path, QSettings::IniFormat);
        writer->allKeys();
        const QSettings::Status status = writer->status();
        if (status == QSettings::AccessError) {
            // Writing now could replace a file that we failed to read.
            BOOST_THROW_EXCEPTION(SettingsWriteError(
                path, key, QStringLiteral("the file or its folder cannot be accessed")));
        }
        if (status == QSettings::FormatError) {
            unreadLinesAtRisk = true;
        }
        if (unreadLinesAtRisk) {
            keepCopyOfFile(key);
            unreadLinesAtRisk = false;
        }
        if (status == QSettings::NoError) {
            return writer;
        }
    }
    BOOST_THROW_EXCEPTION(SettingsWriteError(
        path, key, QStringLiteral("the file keeps changing to content that cannot be parsed")));
}

void QSettingsManager::Impl::keepCopyOfFile(const std::string& key)
{
    if (!QFile::exists(path)) {
        return;  // nothing left that a rewrite could drop
    }
    const QString base =
        path + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString reason;
    for (int n = 1; n <= 1000; ++n) {
        const QString copyPath = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (QFile::exists(copyPath)) {
            continue;
        }
        // QFile::copy refuses an existing target, so a copy that appeared in
        // the meantime is not overwritten either; we then try the next name.
        QFile source(path);
        if (source.copy(copyPath)) {
            return;
        }
        if (!QFile::exists(copyPath)) {
            reason = source.errorString();
            break;
        }
    }
    BOOST_THROW_EXCEPTION(
        SettingsWriteError(path, key,
                           QStringLiteral("the file has lines that cannot be parsed and no copy "
                                          "of it could be kept beside it (%1)")
                               .arg(reason.isEmpty() ? QStringLiteral("no free name") : reason)));
}

void QSettingsManager::Impl::write(const std::string& key, const QVariant& value)
{
    const QString settingsKey = checkedKey(key);
    const std::unique_ptr<QSettings> writer = openForWrite(key);

    const bool existed = writer->contains(settingsKey);
    const QVariant previous = writer->value(settingsKey);
    writer->setValue(settingsKey, value);
    writer->sync();
    if (writer->status() == QSettings::NoError) {
        return;
    }
    // The unsaved value would stay visible in memory and be written by some
    // later sync; put the old one back so the failed call has no effect (the
    // writer's destructor retries the save, which then carries only the old).
    if (existed) {
        writer->setValue(settingsKey, previous);
    } else {
        writer->remove(settingsKey);
    }
    BOOST_THROW_EXCEPTION(
        SettingsWriteError(path, key, QStringLiteral("the file or its folder is not writable")));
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
    impl->write(key, boolTag + (value ? QStringLiteral("true") : QStringLiteral("false")));
}

void QSettingsManager::SetInt(const std::string& key, int value)
{
    impl->write(key, intTag + QString::number(value));
}

void QSettingsManager::SetString(const std::string& key, const std::string& value)
{
    impl->write(key, formatString(value));
}

void QSettingsManager::SetBytes(const std::string& key, const std::vector<unsigned char>& value)
{
    // A QByteArray is the one value QSettings hands back typed from an INI
    // file, so bytes need no tag of their own.
    impl->write(key, QByteArray(reinterpret_cast<const char*>(value.data()),
                                static_cast<int>(value.size())));
}

void QSettingsManager::SetDouble(const std::string& key, double value)
{
    impl->write(key, doubleTag + formatDouble(value));
}

bool QSettingsManager::GetBool(const std::string& key, bool defaultValue) const
{
    const auto text = impl->storedText(key, boolTag);
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return defaultValue;
}

int QSettingsManager::GetInt(const std::string& key, int defaultValue) const
{
    const auto text = impl->storedText(key, intTag);
    return text ? parseWhole<int>(*text).value_or(defaultValue) : defaultValue;
}

std::string QSettingsManager::GetString(const std::string& key,
                                        const std::string& defaultValue) const
{
    const auto settingsKey = toSettingsKey(key);
    if (!settingsKey) {
        return defaultValue;
    }
    const QVariant value = impl->reader.value(*settingsKey);
    if (value.userType() != QMetaType::QString) {
        return defaultValue;
    }
    return parseString(value.toString()).value_or(defaultValue);
}

std::vector<unsigned char> QSettingsManager::GetBytes(
    const std::string& key, const std::vector<unsigned char>& defaultValue) const
{
    const auto settingsKey = toSettingsKey(key);
    if (!settingsKey) {
        return defaultValue;
    }
    const QVariant value = impl->reader.value(*settingsKey);
    if (value.userType() != QMetaType::QByteArray) {
        return defaultValue;
    }
    const QByteArray bytes = value.toByteArray();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

double QSettingsManager::GetDouble(const std::string& key, double defaultValue) const
{
    const auto text = impl->storedText(key, doubleTag);
    return text ? parseDouble(*text).value_or(defaultValue) : defaultValue;
}

bool QSettingsManager::Contains(const std::string& key) const
{
    const auto settingsKey = toSettingsKey(key);
    return settingsKey && impl->reader.contains(*settingsKey);
}

std::vector<std::string> QSettingsManager::Keys() const
{
    std::vector<std::string> keys;
    for (const QString& key : impl->reader.allKeys()) {
        keys.push_back(key.toStdString());
    }
    return keys;
}

}  // namespace App
}  // namespace Tavrel
