// The escapes of keys and value texts as QSettings writes and reads them:
// UTF-8 and the codecs of literal bytes, "%XX" and "%UXXXX" in keys, and the
// backslash escapes, quotes and "@" forms of the value texts written.

#include "platform/IniDocument_p.h"

#include "platform/IniText_p.h"

#include <algorithm>
#include <cstring>

namespace Tavrel {
namespace App {
namespace Ini {

namespace {

// Converts keys and value texts between their in-memory form and the bytes of an INI line. Writing
// goes through appendEscapedKey for keys and through the Encode functions for values, which add
// any "@" form first and then let appendEscaped do the escaping and quoting. Reading picks one
// codec for a whole key or value text, in unescapedKey or codecOf, and appendRun decodes the
// literal bytes between escapes with it. The escaping functions append to the caller's buffer, so
// text already there must stay untouched. No state is kept between calls.
const char hexDigits[] = "0123456789ABCDEF";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const uchar* s, int n)
{
    int i = 0;
    while (i < n) {
        const uchar c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes, the smallest code point that
        // length may encode, and the first payload bits. C3 A9 gives need 1 and code 3, then (3 <<
        // 6) | 0x29 = 0xE9.
        int need;
        uint min;
        uint code;
        if ((c & 0xE0) == 0xC0) {
            need = 1;
            min = 0x80;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            need = 2;
            min = 0x800;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            need = 3;
            min = 0x10000;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte is at i + need, so a sequence cut off by the end of the data
        // is refused before it is read.
        if (i + need >= n) {
            return false;
        }
        for (int k = 1; k <= need; ++k) {
            const uchar cc = s[i + k];
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (cc & 0x3F);
        }
        // Checking against min rejects overlong forms: C1 9F decodes to 0x5F, which is below 0x80.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += need + 1;
    }
    return true;
}

bool isAscii(const char* s, int n)
{
    for (int i = 0; i < n; ++i) {
        if (static_cast<uchar>(s[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Whether the literal runs of a value text are each valid UTF-8. The byte
// after a backslash belongs to the escape (an unknown escape drops it), so
// it ends a run: a backslash before the bytes D0 A3 leaves A3 alone, which
// is no UTF-8.
bool literalRunsAreValidUtf8(const char* raw, int size)
{
    int run = 0;
    int i = 0;
    while (i < size) {
        if (raw[i] != '\\') {
            ++i;
            continue;
        }
        if (!isValidUtf8(reinterpret_cast<const uchar*>(raw + run), i - run)) {
            return false;
        }
        // A backslash as the last byte has nothing after it to skip; the clamp keeps the final run
        // empty instead of giving it a negative length.
        i = std::min(i + 2, size);
        run = i;
    }
    return isValidUtf8(reinterpret_cast<const uchar*>(raw + run), size - run);
}

// QSettings' string escaping, over UTF-16 code units or Latin-1 bytes.
template <class Unit>
void appendEscaped(const Unit* units, int size, QByteArray& result)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const int startPos = result.size();
    result.reserve(startPos + size * 3 / 2);
    for (int i = 0; i < size; ++i) {
        const uint ch = units[i];
        if (ch == ';' || ch == ',' || ch == '=') {
            needsQuotes = true;
        }
        // A reader takes as many hex digits after "\x" as it finds, so a digit that follows a
        // numeric escape is escaped too: U+0001 and then "a" becomes "\x1\x61". The flag stays set
        // across the continue, because the escape just written has the same problem with the next
        // character.
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            result += "\\x";
            result += QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
            case '\0':
                result += "\\0";
                escapeNextIfDigit = true;
                break;
            case '\a':
                result += "\\a";
                break;
            case '\b':
                result += "\\b";
                break;
            case '\f':
                result += "\\f";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\v':
                result += "\\v";
                break;
            case '"':
            case '\\':
                result += '\\';
                result += static_cast<char>(ch);
                break;
            default:
                // Everything outside printable ASCII becomes a hex escape, so the text written is
                // pure ASCII and reads the same under each codec.
                if (ch <= 0x1F || ch >= 0x7F) {
                    result += "\\x";
                    result += QByteArray::number(ch, 16);
                    escapeNextIfDigit = true;
                } else {
                    result += static_cast<char>(ch);
                }
        }
    }
    // Quotes keep separators and outer blanks part of the value. They go in at startPos, not at
    // the start of the buffer, which may already hold other text. An empty string adds nothing,
    // and the size test keeps at() within bounds for it.
    if (needsQuotes || (startPos < result.size() &&
                        (result.at(startPos) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(startPos, '"');
        result += '"';
    }
}

void appendEscapedString(const QString& str, QByteArray& result)
{
    appendEscaped(reinterpret_cast<const ushort*>(str.utf16()), str.size(), result);
}

}  // namespace

Codec codecOf(const char* raw, int size, bool bom)
{
    if (bom) {
        return Codec::Utf8Codec;
    }
    // ASCII bytes decode alike either way, so Latin1 stands for them; UTF-8 is reported only where
    // it makes a difference.
    if (isAscii(raw, size) || !literalRunsAreValidUtf8(raw, size)) {
        return Codec::Latin1;
    }
    return Codec::Utf8;
}

void appendRun(QString& text, const char* s, int n, Codec codec)
{
    switch (codec) {
        case Codec::Latin1:
            text.append(QLatin1String(s, n));
            break;
        case Codec::Utf8:
            text.append(FromUtf8(s, n));
            break;
        case Codec::Utf8Codec:
            // The codec converts each run on its own and drops a leading BOM.
            text.append(QString::fromUtf8(s, n));
            break;
    }
}

QString unescapedKey(const char* data, int from, int to, bool* utf8)
{
    bool plain = true;
    bool ascii = true;
    for (int i = from; i < to; ++i) {
        const uchar c = static_cast<uchar>(data[i]);
        if (c == '%' || c == '\\') {
            plain = false;
        } else if (c >= 0x80) {
            ascii = false;
        }
    }
    // The codec is chosen from the whole raw key. '%' and '\\' are ASCII and cannot occur inside a
    // multi-byte sequence, so splitting a valid key at them leaves valid runs.
    const Codec codec =
        ascii || !isValidUtf8(reinterpret_cast<const uchar*>(data + from), to - from)
            ? Codec::Latin1
            : Codec::Utf8;
    if (utf8) {
        *utf8 = codec == Codec::Utf8;
    }
    QString result;
    if (plain) {
        appendRun(result, data + from, to - from, codec);
        return result;
    }
    result.reserve(to - from);
    // Bytes from run up to i are literal and not yet decoded. An incomplete or unreadable escape
    // only advances i, so its '%' stays in the run and comes out as written.
    int run = from;
    int i = from;
    while (i < to) {
        const char ch = data[i];
        if (ch == '\\') {
            appendRun(result, data + run, i - run, codec);
            result += QLatin1Char('/');
            run = ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            ++i;
            continue;
        }
        int numDigits = 2;
        int firstDigitPos = i + 1;
        if (data[i + 1] == 'U') {
            ++firstDigitPos;
            numDigits = 4;
        }
        if (firstDigitPos + numDigits > to) {
            ++i;
            continue;
        }
        bool ok = false;
        const int code = QByteArray(data + firstDigitPos, numDigits).toInt(&ok, 16);
        if (!ok) {
            ++i;
            continue;
        }
        // The pending literals must go out before the decoded character to keep the order. For
        // "a%20b" this appends "a", then a space, and run moves to 4, where "b" starts.
        appendRun(result, data + run, i - run, codec);
        result += QChar(code);
        i = firstDigitPos + numDigits;
        run = i;
    }
    appendRun(result, data + run, to - run, codec);
    return result;
}

void appendEscapedKey(const QString& key, QByteArray& result)
{
    // Works on UTF-16 units, so a character outside the BMP becomes two "%U" escapes, one for each
    // surrogate. U+00E9 gives "%E9" and U+0416 gives "%U0416".
    for (const QChar qc : key) {
        uint ch = qc.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.') {
            result += static_cast<char>(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += hexDigits[ch / 16];
            result += hexDigits[ch % 16];
        } else {
            result += "%U";
            char code[4];
            // Digits come out lowest first, so the buffer is filled from its end; a UTF-16 unit
            // always fits in four.
            for (int n = 3; n >= 0; --n) {
                code[n] = hexDigits[ch % 16];
                ch >>= 4;
            }
            result.append(code, 4);
        }
    }
}

QByteArray EncodeText(const QString& text)
{
    QByteArray result;
    // A leading '@' is doubled so that the text is not read as a type tag: "@home" is written as
    // "@@home".
    if (text.startsWith(QLatin1Char('@'))) {
        appendEscapedString(QLatin1Char('@') + text, result);
    } else {
        appendEscapedString(text, result);
    }
    return result;
}

QByteArray EncodeLiteralText(const QString& text)
{
    QByteArray result;
    // The wrapper is escaped together with the text, so any quotes enclose the whole form: a,b
    // becomes "@String(a,b)" with the quotes included.
    appendEscapedString(QLatin1String("@String(") + text + QLatin1Char(')'), result);
    return result;
}

QByteArray EncodeBytes(const QByteArray& bytes)
{
    QByteArray text;
    // The 12 extra bytes are the 11 of "@ByteArray(" and the closing parenthesis.
    text.reserve(bytes.size() + 12);
    text += "@ByteArray(";
    text += bytes;
    text += ')';
    QByteArray result;
    appendEscaped(reinterpret_cast<const uchar*>(text.constData()), text.size(), result);
    return result;
}

QString FromUtf8(const char* data, int size)
{
    QString result;
    // QString::fromUtf8 drops one leading mark, so each one is taken off here and added by hand.
    // It has to be a loop: with two marks in a row, the second would otherwise lead the rest and
    // be lost.
    while (size >= 3 && std::memcmp(data, "\xef\xbb\xbf", 3) == 0) {
        result += QChar(0xFEFF);
        data += 3;
        size -= 3;
    }
    if (result.isEmpty()) {
        return QString::fromUtf8(data, size);
    }
    return result + QString::fromUtf8(data, size);
}

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
