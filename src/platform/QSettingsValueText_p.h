#pragma once

// How the file-backed settings manager writes a typed value as INI value
// text and reads it back: the forms QSettings writes, the type tags of our
// earlier versions, and QVariant's conversions. The readers are inline: every
// getter goes through one of them.

#include "core/NumberText_p.h"
#include "platform/IniDocument_p.h"

#include <QString>
#include <QStringView>

#include <charconv>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

namespace Tavrel {
namespace App {
namespace ValueText {

// Type tags of the stored text, as files written by our earlier versions
// hold them ("frame_rate=double:25"). They are still read: a tagged value
// through the getter of its type, "string:" and "string-bytes:" text through
// GetString. They are never written; a string that begins with one is
// written in QSettings' "@String(...)" form, whose text is never tagged.
inline const QString boolTag = QStringLiteral("bool:");
inline const QString intTag = QStringLiteral("int:");
inline const QString doubleTag = QStringLiteral("double:");
inline const QString stringTag = QStringLiteral("string:");
inline const QString stringBytesTag = QStringLiteral("string-bytes:");

// The text of the UTF-8 bytes, if decoding loses nothing: QString replaces
// invalid sequences with U+FFFD.
std::optional<QString> decodeUtf8Exactly(const std::string& bytes);

// QSettings ignores an empty key with only a warning, which would lose the
// value silently; a key that does not decode exactly could alias another one.
std::optional<QString> toSettingsKey(const std::string& key);

// The key as toSettingsKey makes it; throws std::invalid_argument where
// that refuses it.
QString checkedKey(const std::string& key);

// The shortest text that reads back to the same bits: "0.1", "25", "-0",
// "inf", "-inf". Every NaN is "nan": QSettings reads neither a sign nor a
// payload of a NaN ("nan(0x...)" is no number to it).
QString formatDouble(double value);

// The payload of "double:": also "nan(0x<16 hex digits>)", the NaN with
// those bits, as our earlier versions wrote NaNs with a payload.
std::optional<double> parseDouble(QStringView payload);

// The value text of a string: the text itself where both readers read it so
// (a leading "@" doubled, as QSettings does); a text that begins with a tag
// in QSettings' "@String(...)" form, which QSettings and ours read as exactly
// the text; bytes that are not valid UTF-8 as "@ByteArray(...)", which
// GetString reads as those bytes and QSettings as a QByteArray of them. A
// text that begins with "string:" or "string-bytes:" and holds a NUL
// character would read as tagged in any text form (see isLiteral): its
// UTF-8 bytes are written as "@ByteArray(...)" too.
QByteArray formatString(const std::string& value);

// What our own reader makes of a value text on its own.
std::optional<Ini::Value> decodedValue(const QByteArray& encodedValue);

// from_chars stops at the first character it cannot use; a value counts only
// if the whole payload was consumed. Only the payloads of tagged values are
// read this strictly, as they always were.
template <class T>
std::optional<T> parseWhole(QStringView payload);

// Whether the text is in QSettings' "@String(...)" or "@@" form and so holds
// exactly the text, never a tagged value. QSettings itself writes
// "@String(...)" for a text with a NUL character in it, which may be a
// tagged text of our earlier versions ("string:a\0b"): such a text is read
// as tagged, and a string that begins with a tag and holds a NUL character
// is not written in this form (see formatString).
inline bool isLiteral(const Ini::Value& value)
{
    return value.literal && !value.text.contains(QChar(0));
}

// The payload after `tag` if the value is text in the tagged form.
inline std::optional<QStringView> taggedPayload(const Ini::Value& value, const QString& tag)
{
    if (value.kind != Ini::Value::Kind::Text || isLiteral(value) || !value.text.startsWith(tag)) {
        return std::nullopt;
    }
    return QStringView(value.text).mid(tag.size());
}

// The getters below read a value as QSettings hands it back (a QString for
// text, a QByteArray for "@ByteArray(...)") and QVariant converts it, with
// Qt's own number parsers: a sign, surrounding spaces, "inf" and "nan" as
// QString::toDouble takes them (a QByteArray takes less: no "INF", no
// spaces before "inf"). Lists and the other "@" forms read as nothing.

// QVariant converts text to an int through a 64-bit number and keeps the
// low 32 bits of it ("4294967297" is 1); a number out of range is no int.
inline std::optional<int> narrowed(qlonglong number, bool ok)
{
    if (!ok || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(number);
}

// A text's whole number as Qt 5.15's QString::toLongLong reads it, on
// either major: a file reads the same whichever Qt the library is built with.
inline qlonglong textToLongLong(const QString& text, bool* ok)
{
    return Tavrel::Internal::Qt5NumberText(text).toLongLong(ok);
}

inline std::optional<int> readInt(const Ini::Value& value)
{
    if (const auto payload = taggedPayload(value, intTag)) {
        return parseWhole<int>(*payload);
    }
    bool ok = false;
    qlonglong number = 0;
    switch (value.kind) {
        case Ini::Value::Kind::Text:
            number = textToLongLong(value.text, &ok);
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

inline std::optional<double> readDouble(const Ini::Value& value)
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

inline uint codeOf(QChar c)
{
    return c.unicode();
}

inline uint codeOf(char c)
{
    return uchar(c);
}

// Whether the text lowered (QString::toLower, QByteArray::toLower) is the
// lower-case ASCII `word`, without making the lowered copy: apart from
// 'A'..'Z', only U+0130 and U+212A lower to ASCII, to "i\u0307" and "k",
// neither in a word asked for here.
template <class Text>
inline bool lowersTo(const Text& text, QLatin1String word)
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
inline bool textAsBool(const Text& text)
{
    for (const QLatin1String word : {QLatin1String(""), QLatin1String("0"), QLatin1String("false"),
                                     QLatin1String("no"), QLatin1String("off")}) {
        if (lowersTo(text, word)) {
            return false;
        }
    }
    return true;
}

inline std::optional<bool> readBool(const Ini::Value& value)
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
inline std::optional<std::string> readString(const Ini::Value& value)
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

}  // namespace ValueText
}  // namespace App
}  // namespace Tavrel
