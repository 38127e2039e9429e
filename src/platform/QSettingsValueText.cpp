/*
 * Converts strings and doubles to INI value text, parses numbers back, and checks settings keys.
 * Keys and strings both pass through decodeUtf8Exactly, whose round trip decides whether bytes can
 * stand as text: a key that fails is refused, while a string falls back to its raw bytes. Parsing
 * is strict, so a payload with anything left over gives nullopt rather than a partial number.
 */
#include "platform/QSettingsValueText_p.h"

#include <boost/throw_exception.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace Tavrel {
namespace App {
namespace ValueText {

std::optional<QString> decodeUtf8Exactly(const std::string& bytes)
{
    // Ini::FromUtf8 keeps a leading U+FEFF, which QString::fromUtf8 drops.
    QString text = Ini::FromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    // An invalid byte decodes to U+FFFD, which encodes as three bytes: "\xFF" comes back with size
    // 3 instead of 1 and is refused, while a genuine U+FFFD in the input passes. Sizes are
    // compared first, so memcmp stays within both buffers.
    const QByteArray back = text.toUtf8();
    if (back.size() != static_cast<int>(bytes.size()) ||
        std::memcmp(back.constData(), bytes.data(), bytes.size()) != 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> toSettingsKey(const std::string& key)
{
    // npos is also the result for an empty key, so "" and "//" are both refused here, while "/a"
    // goes on to the decoding.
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

QString formatDouble(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    // The longest shortest-form double, such as "-2.2250738585072014e-308", takes 24 characters,
    // so to_chars cannot run out of room. It writes no terminator; the length comes from
    // result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

template <class T>
std::optional<T> parseWhole(QStringView payload)
{
    // Numbers are short and ASCII: copied to the stack, not to a new array.
    char buffer[64];
    QByteArray longText;
    const char* begin = buffer;
    const int size = payload.size();
    if (size == 0) {
        return std::nullopt;
    }
    if (size <= int(sizeof buffer)) {
        const QChar* chars = payload.data();
        for (int i = 0; i < size; ++i) {
            if (chars[i].unicode() > 0x7f) {
                return std::nullopt;  // no digit, sign or point
            }
            buffer[i] = char(chars[i].unicode());
        }
    } else {
        // A character outside Latin-1 becomes '?', which from_chars cannot use, so such a payload
        // is still refused. longText is declared outside this branch because begin points into it
        // until the parse is done.
        longText = payload.toLatin1();
        begin = longText.constData();
    }
    T value{};
    const char* end = begin + size;
    const auto result = std::from_chars(begin, end, value);
    // "12x" yields 12 but stops before the x, and "4294967297" as an int reports out of range;
    // both are refused.
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The template body is visible only here, so each type that the inline readers of the header or
// parseDouble ask for needs its instantiation.
template std::optional<int> parseWhole<int>(QStringView payload);
template std::optional<double> parseWhole<double>(QStringView payload);

std::optional<double> parseDouble(QStringView payload)
{
    // The length must be 23: six characters of "nan(0x", sixteen digits and the closing
    // parenthesis. This makes the fixed mid(6, 16) below cover exactly the digits.
    if (payload.startsWith(QLatin1String("nan(0x")) && payload.endsWith(QLatin1Char(')')) &&
        payload.size() == 6 + 16 + 1) {
        bool ok = false;
        const std::uint64_t bits = payload.mid(6, 16).toString().toULongLong(&ok, 16);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // The digits may spell an ordinary number or an infinity (7ff0000000000000), which this
        // form must not carry.
        if (!ok || !std::isnan(value)) {
            return std::nullopt;
        }
        return value;
    }
    return parseWhole<double>(payload);
}

namespace {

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

}  // namespace

QByteArray formatString(const std::string& value)
{
    const auto text = decodeUtf8Exactly(value);
    // The null test comes first because the tests after it dereference text.
    if (!text || ((text->startsWith(stringTag) || text->startsWith(stringBytesTag)) &&
                  text->contains(QChar(0)))) {
        return Ini::EncodeBytes(QByteArray(value.data(), static_cast<int>(value.size())));
    }
    return startsWithTag(*text) ? Ini::EncodeLiteralText(*text) : Ini::EncodeText(*text);
}

std::optional<Ini::Value> decodedValue(const QByteArray& encodedValue)
{
    Ini::Value value;
    if (!Ini::Document::Parse("v=" + encodedValue + '\n').Find(QStringLiteral("v"), &value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace ValueText
}  // namespace App
}  // namespace Tavrel
