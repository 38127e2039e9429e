#include "platform/IniDocument_p.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace Tavrel {
namespace App {
namespace Ini {

struct Document::Parsed
{
    struct Entry
    {
        QString key;    // the section's prefix and the key, as QSettings joins them
        int keyStart;   // the key's first byte: 0 for one the BOM is glued to
        int lineStart;  // where the line reader found the line
        int keyEnd;     // after the key, blanks before '=' left out
        int equalsPos;
        int lineEnd;    // end of the logical line
        int physStart;  // start of its first physical line
        int physEnd;    // after the line ending of its last physical line
        int section;
        int nextSame = -1;  // the next entry under the same key
        bool first = false;
        bool normalized = true;      // QSettings finds it under its own spelling
        bool quotedNewline = false;  // a line break inside quotes in its value
        bool utf8Key = false;        // its raw bytes read as UTF-8, where QSettings reads Latin-1
    };
    struct Section
    {
        QString prefix;  // "" for General, else the name and '/'
        int insertAt;    // where a new entry goes: after the last entry or the header
        int lastEntry = -1;
        int previousSame = -1;  // the usable section of the same name before it
        int headerStart = 0;    // where its header's line starts
    };
    struct KeyInfo
    {
        int winner;  // the entry QSettings reads
        int first;
        int last;
    };

    QByteArray data;
    int dataStart = 0;  // 3 after a UTF-8 byte-order mark
    QByteArray eol = "\n";
    std::vector<Entry> entries;
    std::vector<Section> sections;
    QHash<QString, KeyInfo> keys;
    QHash<QString, int> sectionByPrefix;  // the last usable section of each name
    // Keys QSettings lists but finds under no spelling ("fps/", "a//b"), by
    // the key they normalise to.
    QMultiHash<QString, QString> unreachable;
    QSet<QString> generalPrefixes;  // "a/" of the keys "a\b" General holds
    // The last logical line, if it ends at the end of the data inside quotes
    // or after a backslash that escapes nothing: text written after it would
    // join it.
    int tailStart = -1;
    int tailEntry = -1;
    bool tailInQuotes = false;
    bool tailBackslash = false;
    bool tailContinued = false;  // ends with a line break a backslash escapes
    int newSectionAt = 0;        // where a new section goes: the end, or before the last line
    QStringList lossReasons;

    bool bom() const { return dataStart == 3; }
};

namespace {

using Parsed = Document::Parsed;

// The lexical rules below follow QSettings' own INI reader and writer, so
// that files written by either read the same in both.

enum CharTrait
{
    Space = 0x1,
    Special = 0x2,
};

struct TraitTable
{
    unsigned char traits[256] = {};
    constexpr TraitTable()
    {
        traits[int('\t')] = Space;
        traits[int(' ')] = Space;
        traits[int('\n')] = Space | Special;
        traits[int('\r')] = Space | Special;
        traits[int('"')] = Special;
        traits[int(';')] = Special;
        traits[int('=')] = Special;
        traits[int('\\')] = Special;
    }
};
constexpr TraitTable traitTable;

inline int traitsOf(char c)
{
    return traitTable.traits[static_cast<uchar>(c)];
}

const char hexDigits[] = "0123456789ABCDEF";

const QString quoteSwallows =
    QStringLiteral("a value whose open quote swallows the following lines");
const QString quoteToEnd = QStringLiteral("a value whose open quote runs to the end of the file");
const QString backslashAtEnd = QStringLiteral("a backslash at the very end of the file");

// How a logical line ended at the end of the data.
struct LineState
{
    bool inQuotes = false;
    bool danglingBackslash = false;
};

// QSettings' line reader: the next logical line is [lineStart, lineStart +
// lineLen), with its first '=' outside quotes at equalsPos (or -1). Blank
// lines and comments before it are skipped.
bool readLine(const char* data, int dataLen, int& dataPos, int& lineStart, int& lineLen,
              int& equalsPos, LineState* state)
{
    bool inQuotes = false;
    bool dangling = false;
    equalsPos = -1;

    lineStart = dataPos;
    while (lineStart < dataLen && (traitsOf(data[lineStart]) & Space)) {
        ++lineStart;
    }

    int i = lineStart;
    while (i < dataLen) {
        char ch = data[i];
        while (!(traitsOf(ch) & Special)) {
            if (++i == dataLen) {
                goto done;
            }
            ch = data[i];
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1) {
                equalsPos = i - 1;
            }
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            if (i < dataLen) {
                const char escaped = data[i++];
                if (i < dataLen) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) {
                        ++i;
                    }
                }
            } else {
                dangling = true;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            if (i == lineStart + 1) {
                while (i < dataLen && data[i] != '\n' && data[i] != '\r') {
                    ++i;
                }
                while (i < dataLen && (traitsOf(data[i]) & Space)) {
                    ++i;
                }
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    dataPos = i;
    lineLen = i - lineStart;
    if (state) {
        state->inQuotes = inQuotes && i == dataLen;
        state->danglingBackslash = dangling;
    }
    return lineLen > 0;
}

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

// How the literal bytes of a value are turned into text.
enum class Codec
{
    Latin1,     // QSettings 5.15 without a byte-order mark
    Utf8,       // valid UTF-8 without a byte-order mark, read as Qt 6 reads it
    Utf8Codec,  // a file with a byte-order mark: QSettings' UTF-8 codec
};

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
        i = std::min(i + 2, size);
        run = i;
    }
    return isValidUtf8(reinterpret_cast<const uchar*>(raw + run), size - run);
}

Codec codecOf(const char* raw, int size, bool bom)
{
    if (bom) {
        return Codec::Utf8Codec;
    }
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

// A key as QSettings unescapes it: '\\' is '/', "%XX" and "%UXXXX" are
// characters. The other bytes are Latin-1, or UTF-8 where all the key's
// bytes are valid UTF-8.
QString unescapedKey(const char* data, int from, int to, bool* utf8 = nullptr)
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
            for (int n = 3; n >= 0; --n) {
                code[n] = hexDigits[ch % 16];
                ch >>= 4;
            }
            result.append(code, 4);
        }
    }
}

bool isHexDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

int hexValue(char ch)
{
    if (ch >= 'a') {
        ch -= 'a' - 'A';
    }
    return ch <= '9' ? ch - '0' : ch - 'A' + 10;
}

// The character of a one-letter escape ("\n" and the like), or 0.
char escapeCode(char ch)
{
    switch (ch) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case '"':
        case '?':
        case '\'':
        case '\\':
            return ch;
        default:
            return 0;
    }
}

void chopTrailingSpaces(QString& text, int limit)
{
    int n = text.size() - 1;
    while (n >= limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t'))) {
        text.truncate(n--);
    }
}

// Unescapes a value text as QSettings does. Returns true, with the items in
// `list`, if it is a comma-separated list; otherwise the string is in `text`.
bool unescapeValue(const QByteArray& str, Codec codec, QString& text, QStringList& list)
{
    const int to = str.size();
    const char* s = str.constData();
    text.reserve(to);
    bool isList = false;
    bool inQuotedString = false;
    bool currentValueIsQuoted = false;
    // Unsigned: a long run of digits wraps (QChar keeps the low 16 bits).
    uint escapeVal = 0;
    int i = 0;
    char ch;
    int chopLimit;

skipSpaces:
    while (i < to && ((ch = s[i]) == ' ' || ch == '\t')) {
        ++i;
    }
normal:
    chopLimit = text.size();
    while (i < to) {
        switch (s[i]) {
            case '\\':
                ++i;
                if (i >= to) {
                    goto end;
                }
                ch = s[i++];
                if (const char code = escapeCode(ch)) {
                    text += QLatin1Char(code);
                    goto normal;
                }
                if (ch == 'x') {
                    escapeVal = 0;
                    if (i >= to) {
                        goto end;
                    }
                    if (isHexDigit(s[i])) {
                        goto hexEscape;
                    }
                } else if (ch >= '0' && ch <= '7') {
                    escapeVal = uint(ch - '0');
                    goto octEscape;
                } else if (ch == '\n' || ch == '\r') {
                    if (i < to) {
                        const char next = s[i];
                        if ((next == '\n' || next == '\r') && next != ch) {
                            ++i;
                        }
                    }
                }
                chopLimit = text.size();
                break;
            case '"':
                ++i;
                currentValueIsQuoted = true;
                inQuotedString = !inQuotedString;
                if (!inQuotedString) {
                    goto skipSpaces;
                }
                break;
            case ',':
                if (!inQuotedString) {
                    if (!currentValueIsQuoted) {
                        chopTrailingSpaces(text, chopLimit);
                    }
                    if (!isList) {
                        isList = true;
                        list.clear();
                    }
                    list.append(text);
                    text.clear();
                    currentValueIsQuoted = false;
                    ++i;
                    goto skipSpaces;
                }
                Q_FALLTHROUGH();
            default: {
                int j = i + 1;
                while (j < to) {
                    ch = s[j];
                    if (ch == '\\' || ch == '"' || ch == ',') {
                        break;
                    }
                    ++j;
                }
                appendRun(text, s + i, j - i, codec);
                i = j;
            }
        }
    }
    if (!currentValueIsQuoted) {
        chopTrailingSpaces(text, chopLimit);
    }
    goto end;

hexEscape:
    if (i >= to) {
        text += QChar(ushort(escapeVal & 0xffff));
        goto end;
    }
    if (isHexDigit(s[i])) {
        escapeVal = (escapeVal << 4) + uint(hexValue(s[i]));
        ++i;
        goto hexEscape;
    }
    text += QChar(ushort(escapeVal & 0xffff));
    goto normal;

octEscape:
    if (i >= to) {
        text += QChar(ushort(escapeVal & 0xffff));
        goto end;
    }
    ch = s[i];
    if (ch >= '0' && ch <= '7') {
        escapeVal = (escapeVal << 3) + uint(ch - '0');
        ++i;
        goto octEscape;
    }
    text += QChar(ushort(escapeVal & 0xffff));
    goto normal;

end:
    if (isList) {
        list.append(text);
    }
    return isList;
}

enum class Unescaped
{
    Text,
    List,
    Wide,  // a character above U+00FF: only the QString path holds it
};

void chopTrailingSpaces(const char* out, int& n, int limit)
{
    while (n - 1 >= limit && (out[n - 1] == ' ' || out[n - 1] == '\t')) {
        --n;
    }
}

// unescapeValue for Latin-1 text, into bytes: each byte is one character, so
// "@ByteArray(...)" needs no QString at all.
Unescaped unescapeLatin1(const QByteArray& str, QByteArray& text, QList<QByteArray>& list)
{
    const int to = str.size();
    const char* s = str.constData();
    text.resize(to);  // every escape is longer than what it stands for
    char* out = text.data();
    int n = 0;
    bool isList = false;
    bool inQuotedString = false;
    bool currentValueIsQuoted = false;
    uint escapeVal = 0;
    int i = 0;
    char ch;
    int chopLimit;

skipSpaces:
    while (i < to && ((ch = s[i]) == ' ' || ch == '\t')) {
        ++i;
    }
normal:
    chopLimit = n;
    while (i < to) {
        switch (s[i]) {
            case '\\':
                ++i;
                if (i >= to) {
                    goto end;
                }
                ch = s[i++];
                if (const char code = escapeCode(ch)) {
                    out[n++] = code;
                    goto normal;
                }
                if (ch == 'x') {
                    escapeVal = 0;
                    if (i >= to) {
                        goto end;
                    }
                    if (isHexDigit(s[i])) {
                        goto hexEscape;
                    }
                } else if (ch >= '0' && ch <= '7') {
                    escapeVal = uint(ch - '0');
                    goto octEscape;
                } else if (ch == '\n' || ch == '\r') {
                    if (i < to) {
                        const char next = s[i];
                        if ((next == '\n' || next == '\r') && next != ch) {
                            ++i;
                        }
                    }
                }
                chopLimit = n;
                break;
            case '"':
                ++i;
                currentValueIsQuoted = true;
                inQuotedString = !inQuotedString;
                if (!inQuotedString) {
                    goto skipSpaces;
                }
                break;
            case ',':
                if (!inQuotedString) {
                    if (!currentValueIsQuoted) {
                        chopTrailingSpaces(out, n, chopLimit);
                    }
                    if (!isList) {
                        isList = true;
                        list.clear();
                    }
                    list.append(QByteArray(out, n));
                    n = 0;
                    currentValueIsQuoted = false;
                    ++i;
                    goto skipSpaces;
                }
                Q_FALLTHROUGH();
            default: {
                int j = i + 1;
                while (j < to) {
                    ch = s[j];
                    if (ch == '\\' || ch == '"' || ch == ',') {
                        break;
                    }
                    ++j;
                }
                std::memcpy(out + n, s + i, size_t(j - i));
                n += j - i;
                i = j;
            }
        }
    }
    if (!currentValueIsQuoted) {
        chopTrailingSpaces(out, n, chopLimit);
    }
    goto end;

hexEscape:
    while (i < to && isHexDigit(s[i])) {
        escapeVal = (escapeVal << 4) + uint(hexValue(s[i]));
        ++i;
    }
    if ((escapeVal & 0xffff) > 0xff) {
        return Unescaped::Wide;
    }
    out[n++] = char(escapeVal);
    if (i >= to) {
        goto end;
    }
    goto normal;

octEscape:
    while (i < to && s[i] >= '0' && s[i] <= '7') {
        escapeVal = (escapeVal << 3) + uint(s[i] - '0');
        ++i;
    }
    if ((escapeVal & 0xffff) > 0xff) {
        return Unescaped::Wide;
    }
    out[n++] = char(escapeVal);
    if (i >= to) {
        goto end;
    }
    goto normal;

end:
    text.resize(n);
    if (isList) {
        list.append(text);
        return Unescaped::List;
    }
    return Unescaped::Text;
}

// How QSettings takes a "@..." form: the arguments of @Rect(), @Size() and
// @Point() separated by single spaces. QSettings also ends an argument at
// every ")" (without starting a new one), so "@Size(1)2)" has two.
int argumentCount(const QString& s, int open)
{
    int count = 1;
    for (int i = open + 1; i < s.size() - 1; ++i) {
        if (s.at(i) == QLatin1Char(' ') || s.at(i) == QLatin1Char(')')) {
            ++count;
        }
    }
    return count;
}

Value classify(const QString& s)
{
    Value value;
    if (s.startsWith(QLatin1Char('@'))) {
        if (s.endsWith(QLatin1Char(')'))) {
            if (s.startsWith(QLatin1String("@ByteArray("))) {
                value.kind = Value::Kind::Bytes;
                value.bytes = s.midRef(11, s.size() - 12).toLatin1();
                return value;
            }
            // How Qt 5.15 writes a string that holds a NUL character.
            if (s.startsWith(QLatin1String("@String("))) {
                value.kind = Value::Kind::Text;
                value.text = s.mid(8, s.size() - 9);
                value.literal = true;
                return value;
            }
            if (s.startsWith(QLatin1String("@Variant(")) ||
                s.startsWith(QLatin1String("@DateTime(")) || s == QLatin1String("@Invalid()")) {
                value.kind = Value::Kind::Other;
                value.text = s;
                return value;
            }
            if ((s.startsWith(QLatin1String("@Rect(")) && argumentCount(s, 5) == 4) ||
                (s.startsWith(QLatin1String("@Size(")) && argumentCount(s, 5) == 2) ||
                (s.startsWith(QLatin1String("@Point(")) && argumentCount(s, 6) == 2)) {
                value.kind = Value::Kind::Other;
                value.text = s;
                return value;
            }
        }
        if (s.startsWith(QLatin1String("@@"))) {
            value.kind = Value::Kind::Text;
            value.text = s.mid(1);
            value.literal = true;
            return value;
        }
    }
    value.kind = Value::Kind::Text;
    value.text = s;
    return value;
}

// A list item as QSettings gives it: "@@" stands for "@".
QString listItem(QString item)
{
    if (item.startsWith(QLatin1String("@@"))) {
        item.remove(0, 1);
    }
    return item;
}

bool startsWithByteArray(const QByteArray& raw)
{
    int i = 0;
    while (i < raw.size() && (raw.at(i) == ' ' || raw.at(i) == '\t')) {
        ++i;
    }
    return raw.size() - i >= 11 && std::memcmp(raw.constData() + i, "@ByteArray(", 11) == 0;
}

Value decode(const QByteArray& raw, Codec codec)
{
    // "@ByteArray(...)" holds bytes: its literal bytes are taken as they
    // are, as QSettings 5.15 takes them, also where they are valid UTF-8.
    if (codec == Codec::Latin1 || (codec == Codec::Utf8 && startsWithByteArray(raw))) {
        QByteArray text;
        QList<QByteArray> items;
        switch (unescapeLatin1(raw, text, items)) {
            case Unescaped::Text:
                if (text.startsWith("@ByteArray(") && text.endsWith(')')) {
                    Value value;
                    value.kind = Value::Kind::Bytes;
                    text.chop(1);
                    text.remove(0, 11);
                    value.bytes = std::move(text);
                    return value;
                }
                if (codec == Codec::Latin1) {
                    return classify(QString::fromLatin1(text.constData(), text.size()));
                }
                break;
            case Unescaped::List:
                if (codec == Codec::Latin1) {
                    Value value;
                    value.kind = Value::Kind::List;
                    value.items.reserve(items.size());
                    for (const QByteArray& item : items) {
                        value.items << listItem(QString::fromLatin1(item.constData(), item.size()));
                    }
                    return value;
                }
                break;
            case Unescaped::Wide:
                break;
        }
    }
    QString text;
    QStringList list;
    if (unescapeValue(raw, codec, text, list)) {
        Value value;
        value.kind = Value::Kind::List;
        for (QString& item : list) {
            item = listItem(std::move(item));
        }
        value.items = std::move(list);
        return value;
    }
    Value value = classify(text);
    if (value.kind == Value::Kind::Bytes && codec == Codec::Utf8) {
        // Text that turns out to be "@ByteArray(...)" only once unescaped
        // (quoted, or with an escape above U+00FF): its literal bytes are
        // still Latin-1 characters, as QSettings 5.15 takes them.
        return decode(raw, Codec::Latin1);
    }
    return value;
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
                if (ch <= 0x1F || ch >= 0x7F) {
                    result += "\\x";
                    result += QByteArray::number(ch, 16);
                    escapeNextIfDigit = true;
                } else {
                    result += static_cast<char>(ch);
                }
        }
    }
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

bool sameValue(const Value& a, const Value& b)
{
    return a.kind == b.kind && a.text == b.text && a.bytes == b.bytes && a.items == b.items &&
           a.literal == b.literal;
}

Value decodeText(const QByteArray& raw, bool bom)
{
    return decode(raw, codecOf(raw.constData(), raw.size(), bom));
}

bool isTerminator(char c)
{
    return c == '\n' || c == '\r';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whether QSettings finds the key under its own spelling.
bool isNormalized(const QString& key)
{
    return !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/')) &&
           !key.contains(QLatin1String("//"));
}

bool onlySlashes(const QString& key)
{
    for (const QChar c : key) {
        if (c != QLatin1Char('/')) {
            return false;
        }
    }
    return true;
}

// The header's section as QSettings names it: "" for General, else the
// name and '/'.
QString headerPrefix(const char* d, int lineStart, int lineEnd, bool* closed)
{
    const char* close =
        static_cast<const char*>(std::memchr(d + lineStart, ']', size_t(lineEnd - lineStart)));
    *closed = close != nullptr;
    int from = lineStart + 1;
    int to = close ? int(close - d) : lineEnd;
    // QByteArray::trimmed()
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (from < to && space(d[from])) {
        ++from;
    }
    while (to > from && space(d[to - 1])) {
        --to;
    }
    const QByteArray name = QByteArray::fromRawData(d + from, to - from);
    if (name.compare("general", Qt::CaseInsensitive) == 0) {
        return QString();
    }
    if (name.compare("%general", Qt::CaseInsensitive) == 0) {
        return QString::fromLatin1(d + from + 1, to - from - 1) + QLatin1Char('/');
    }
    return unescapedKey(d, from, to) + QLatin1Char('/');
}

// Whether entries of the section with prefix `later` are read after those of
// `earlier`: QSettings reads the sections in the order of their names, all
// sections of one name together, in the file's order.
bool readAfter(const QString& later, const QString& earlier)
{
    return later >= earlier;
}

// The header QSettings writes for the section with this prefix.
QByteArray headerFor(const QString& prefix)
{
    if (prefix.isEmpty()) {
        return QByteArrayLiteral("[General]");
    }
    QByteArray escaped;
    appendEscapedKey(prefix.left(prefix.size() - 1), escaped);
    // QSettings reads "[%name]" as the name itself, in its spelling.
    if (escaped.compare("general", Qt::CaseInsensitive) == 0) {
        return "[%" + escaped + ']';
    }
    return '[' + escaped + ']';
}

}  // namespace

QByteArray EncodeText(const QString& text)
{
    QByteArray result;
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
    appendEscapedString(QLatin1String("@String(") + text + QLatin1Char(')'), result);
    return result;
}

QByteArray EncodeBytes(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve(bytes.size() + 12);
    text += "@ByteArray(";
    text += bytes;
    text += ')';
    QByteArray result;
    appendEscaped(reinterpret_cast<const uchar*>(text.constData()), text.size(), result);
    return result;
}

QString NormalizedKey(const QString& key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar ch : key) {
        if (ch == QLatin1Char('/') && (result.isEmpty() || result.endsWith(QLatin1Char('/')))) {
            continue;
        }
        result += ch;
    }
    if (result.endsWith(QLatin1Char('/'))) {
        result.chop(1);
    }
    return result;
}

QString FromUtf8(const char* data, int size)
{
    QString result;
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

Document Document::Parse(const QByteArray& data)
{
    auto parsed = std::make_shared<Parsed>();
    Parsed& p = *parsed;
    p.data = data;
    const char* d = data.constData();
    const int n = data.size();
    if (n >= 3 && std::memcmp(d, "\xef\xbb\xbf", 3) == 0) {
        p.dataStart = 3;
    }
    for (int i = p.dataStart; i < n; ++i) {
        if (d[i] == '\n') {
            break;
        }
        if (d[i] == '\r') {
            p.eol =
                i + 1 < n && d[i + 1] == '\n' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
            break;
        }
    }
    // The entries before the first header belong to General.
    p.sections.push_back(Parsed::Section{QString(), p.dataStart, -1});
    // Room for one entry a line: no rehashing while the file is read.
    int lines = 1;
    for (const char* c = d; (c = static_cast<const char*>(std::memchr(c, '\n', size_t(d + n - c))));
         ++c) {
        ++lines;
    }
    p.entries.reserve(std::size_t(lines));
    p.keys.reserve(lines);

    const auto physEndOf = [d, n](int from) {
        const void* found = std::memchr(d + from, '\n', size_t(n - from));
        int end = found ? int(static_cast<const char*>(found) - d) : n;
        if (const void* cr = std::memchr(d + from, '\r', size_t(end - from))) {
            end = int(static_cast<const char*>(cr) - d);
        }
        if (end < n) {
            end += d[end] == '\r' && end + 1 < n && d[end + 1] == '\n' ? 2 : 1;
        }
        return end;
    };

    int current = 0;
    int dataPos = p.dataStart;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    bool firstLine = true;
    LineState state;
    bool quotesSwallow = false;
    while (readLine(d, n, dataPos, lineStart, lineLen, equalsPos, &state)) {
        const int lineEnd = lineStart + lineLen;
        const bool isFirst = firstLine;
        firstLine = false;
        const bool continued = lineEnd == n && isTerminator(d[n - 1]) && !state.inQuotes;
        if (lineEnd == n && (state.inQuotes || state.danglingBackslash || continued)) {
            p.tailStart = lineStart;
            p.tailInQuotes = state.inQuotes;
            p.tailBackslash = state.danglingBackslash;
            p.tailContinued = continued;
        }
        if (d[lineStart] == '[') {
            bool closed = false;
            Parsed::Section section;
            section.prefix = headerPrefix(d, lineStart, lineEnd, &closed);
            section.insertAt = physEndOf(lineEnd);
            section.headerStart = lineStart;
            while (section.headerStart > p.dataStart && !isTerminator(d[section.headerStart - 1])) {
                --section.headerStart;
            }
            current = int(p.sections.size());
            p.sections.push_back(std::move(section));
            // New entries may go under any header, except the last line
            // when text written after it would change its name.
            if (closed || lineEnd != n || !(state.inQuotes || state.danglingBackslash)) {
                auto last = p.sectionByPrefix.find(p.sections.back().prefix);
                if (last == p.sectionByPrefix.end()) {
                    p.sectionByPrefix.insert(p.sections.back().prefix, current);
                } else {
                    p.sections.back().previousSame = *last;
                    *last = current;
                }
            }
            continue;
        }
        if (equalsPos == -1) {
            continue;  // QSettings skips such a line
        }
        Parsed::Entry entry;
        entry.lineStart = lineStart;
        entry.keyStart = lineStart;
        // QSettings reads the text before the first header from the start of
        // the data: the byte-order mark, and blanks after it, begin the key.
        if (isFirst && p.dataStart == 3) {
            int i = 3;
            while (i < lineStart && isBlank(d[i])) {
                ++i;
            }
            if (i == lineStart) {
                entry.keyStart = 0;
            }
        }
        int keyEnd = equalsPos;
        while (keyEnd > lineStart && isBlank(d[keyEnd - 1])) {
            --keyEnd;
        }
        entry.keyEnd = keyEnd;
        entry.equalsPos = equalsPos;
        entry.lineEnd = lineEnd;
        int physStart = lineStart;
        while (physStart > p.dataStart && !isTerminator(d[physStart - 1])) {
            --physStart;
        }
        entry.physStart = physStart;
        entry.physEnd = physEndOf(lineEnd);
        entry.section = current;
        const Parsed::Section& section = p.sections[std::size_t(current)];
        const QString key = unescapedKey(d, entry.keyStart, keyEnd, &entry.utf8Key);
        entry.key = section.prefix.isEmpty() ? key : section.prefix + key;
        if (section.prefix.isEmpty()) {
            const int slash = key.indexOf(QLatin1Char('/'));
            if (slash > 0) {
                p.generalPrefixes.insert(key.left(slash + 1));
            }
        }
        if (std::memchr(d + equalsPos, '\n', size_t(lineEnd - equalsPos)) ||
            std::memchr(d + equalsPos, '\r', size_t(lineEnd - equalsPos))) {
            bool inQuotes = false;
            for (int i = equalsPos + 1; i < lineEnd; ++i) {
                if (d[i] == '\\') {
                    ++i;
                } else if (d[i] == '"') {
                    inQuotes = !inQuotes;
                } else if (inQuotes && isTerminator(d[i])) {
                    entry.quotedNewline = true;
                    quotesSwallow = true;
                    break;
                }
            }
        }
        const int index = int(p.entries.size());
        auto found = p.keys.find(entry.key);
        if (found == p.keys.end()) {
            entry.first = true;
            if (!isNormalized(entry.key)) {
                entry.normalized = false;
                const QString normalized = NormalizedKey(entry.key);
                if (!normalized.isEmpty()) {
                    p.unreachable.insert(normalized, entry.key);
                }
            }
            p.keys.insert(entry.key, Parsed::KeyInfo{index, index, index});
        } else {
            p.entries[std::size_t(found->last)].nextSame = index;
            found->last = index;
            const QString& winnerPrefix =
                p.sections[std::size_t(p.entries[std::size_t(found->winner)].section)].prefix;
            // The spelling QSettings reads as this key wins over one only
            // the UTF-8 reading makes the same ("%FC" against raw "\xc3\xbc").
            const Parsed::Entry& winner = p.entries[std::size_t(found->winner)];
            if (winner.utf8Key != entry.utf8Key ? winner.utf8Key
                                                : readAfter(section.prefix, winnerPrefix)) {
                found->winner = index;
            }
        }
        if (lineStart == p.tailStart) {
            p.tailEntry = index;
        }
        p.sections[std::size_t(current)].lastEntry = index;
        p.sections[std::size_t(current)].insertAt = entry.physEnd;
        p.entries.push_back(std::move(entry));
    }
    if (p.sections.front().lastEntry >= 0) {
        auto general = p.sectionByPrefix.find(QString());
        if (general == p.sectionByPrefix.end()) {
            p.sectionByPrefix.insert(QString(), 0);
        } else {
            int earliest = *general;
            while (p.sections[std::size_t(earliest)].previousSame != -1) {
                earliest = p.sections[std::size_t(earliest)].previousSame;
            }
            p.sections[std::size_t(earliest)].previousSame = 0;
        }
    }
    p.newSectionAt = n;
    if (p.tailStart >= 0) {
        // Text written after the last line would join it: a new entry of its
        // section goes before it, a new section before its section.
        const bool glued =
            p.tailEntry >= 0 && p.bom() && p.entries[std::size_t(p.tailEntry)].keyStart == 0;
        if (p.tailEntry >= 0 && !glued) {
            const Parsed::Entry& tail = p.entries[std::size_t(p.tailEntry)];
            Parsed::Section& section = p.sections[std::size_t(tail.section)];
            if (section.insertAt == n) {
                section.insertAt = tail.physStart;
            }
            if (tail.section > 0) {
                p.newSectionAt = section.headerStart;
            }
        } else if (p.tailEntry < 0 && d[p.tailStart] == '[') {
            p.newSectionAt = p.sections.back().headerStart;
        }
        // Else an earlier section of the same name rather than after a last
        // line that would have to change first.
        for (auto it = p.sectionByPrefix.begin(); it != p.sectionByPrefix.end(); ++it) {
            int section = *it;
            while (p.sections[std::size_t(section)].insertAt == n &&
                   p.sections[std::size_t(section)].previousSame != -1) {
                section = p.sections[std::size_t(section)].previousSame;
            }
            if (p.sections[std::size_t(section)].insertAt != n) {
                *it = section;
            }
        }
    }
    if (quotesSwallow) {
        p.lossReasons << quoteSwallows;
    }
    if (p.tailInQuotes) {
        p.lossReasons << quoteToEnd;
    }
    if (p.tailBackslash) {
        p.lossReasons << backslashAtEnd;
    }
    Document document;
    document.parsed = std::move(parsed);
    return document;
}

const QStringList& Document::LossReasons() const
{
    static const QStringList none;
    return parsed ? parsed->lossReasons : none;
}

std::optional<Document::Raw> Document::rawValue(const QString& key) const
{
    const bool bom = parsed && parsed->bom();
    const auto edit = edits.constFind(key);
    if (edit != edits.constEnd()) {
        if (!edit->value) {
            return std::nullopt;
        }
        return Raw{*edit->value, bom};
    }
    if (!parsed || onlySlashes(key)) {
        return std::nullopt;
    }
    const auto found = parsed->keys.constFind(key);
    if (found == parsed->keys.constEnd()) {
        if (parsed->unreachable.contains(key)) {
            // Listed by QSettings, but it reads no value: as "@Invalid()".
            return Raw{QByteArrayLiteral("@Invalid()"), false};
        }
        return std::nullopt;
    }
    const Parsed::Entry& entry = parsed->entries[std::size_t(found->winner)];
    return Raw{QByteArray::fromRawData(parsed->data.constData() + entry.equalsPos + 1,
                                       entry.lineEnd - entry.equalsPos - 1),
               bom};
}

bool Document::Contains(const QString& key) const
{
    const auto edit = edits.constFind(key);
    if (edit != edits.constEnd()) {
        return bool(edit->value);
    }
    return parsed && !onlySlashes(key) &&
           (parsed->keys.contains(key) || parsed->unreachable.contains(key));
}

bool Document::Find(const QString& key, Value* value) const
{
    const std::optional<Raw> raw = rawValue(key);
    if (!raw) {
        return false;
    }
    *value = decodeText(raw->text, raw->utf8Codec);
    return true;
}

void Document::Set(const QString& key, const QByteArray& encodedValue)
{
    Edit& edit = edits[key];
    edit.value = encodedValue;
    edit.order = nextOrder++;
}

bool Document::Remove(const QString& key)
{
    if (!Contains(key)) {
        return false;
    }
    if (parsed && (parsed->keys.contains(key) || parsed->unreachable.contains(key))) {
        Edit& edit = edits[key];
        edit.value.reset();
        edit.order = nextOrder++;
    } else {
        edits.remove(key);
    }
    return true;
}

QStringList Document::Keys() const
{
    QStringList keys;
    if (parsed) {
        keys.reserve(parsed->keys.size() + edits.size());
        for (const Parsed::Entry& entry : parsed->entries) {
            if (!entry.first || onlySlashes(entry.key)) {
                continue;
            }
            if (!edits.isEmpty()) {
                const auto edit =
                    edits.constFind(entry.normalized ? entry.key : NormalizedKey(entry.key));
                if (edit != edits.constEnd() && !edit->value) {
                    continue;
                }
            }
            keys << entry.key;
        }
    }
    for (auto edit = edits.constBegin(); edit != edits.constEnd(); ++edit) {
        if (edit->value && !(parsed && parsed->keys.contains(edit.key()))) {
            keys << edit.key();
        }
    }
    return keys;
}

bool Document::SameValue(const QString& key, const Document& other) const
{
    const std::optional<Raw> mine = rawValue(key);
    const std::optional<Raw> theirs = other.rawValue(key);
    if (!mine || !theirs) {
        return !mine && !theirs;
    }
    // The same text decodes the same; only different texts need decoding.
    if (mine->text == theirs->text && mine->utf8Codec == theirs->utf8Codec) {
        return true;
    }
    return sameValue(decodeText(mine->text, mine->utf8Codec),
                     decodeText(theirs->text, theirs->utf8Codec));
}

QStringList Document::ChangedKeys(const Document& other) const
{
    QStringList changed;
    if (parsed == other.parsed) {
        // Only what either changed since the same text was read can differ.
        QStringList keys = edits.keys();
        for (auto key = other.edits.keyBegin(); key != other.edits.keyEnd(); ++key) {
            if (!edits.contains(*key)) {
                keys << *key;
            }
        }
        for (const QString& key : keys) {
            if (!SameValue(key, other)) {
                changed << key;
            }
        }
        return changed;
    }
    const QStringList mine = Keys();
    for (const QString& key : mine) {
        if (!SameValue(key, other)) {
            changed << key;
        }
    }
    for (const QString& key : other.Keys()) {
        if (!Contains(key)) {
            changed << key;
        }
    }
    return changed;
}

bool Document::SameContent(const Document& other) const
{
    return ChangedKeys(other).isEmpty();
}

namespace {

// One change to the file's bytes: [pos, end) becomes `bytes`.
struct Op
{
    enum Rank
    {
        TailFix,     // closes the last line before text is written after it
        Insert,      // new entries at the end of an existing section
        Replace,     // a new value text, or a removal
        NewSection,  // new sections at the end of the file
    };
    int pos;
    int end;
    Rank rank;
    quint64 order;
    QByteArray bytes;
    bool check;      // the lines it writes are read back
    int entry = -1;  // Replace: the entry whose value it replaces
    // Insert and NewSection: the lines it writes, as offsets into `bytes`.
    struct Line
    {
        int offset;
        int end;         // where its text ends, before its line ending
        QString prefix;  // the section
        QString key;     // within the section; empty for a header
        QByteArray value;
    };
    std::vector<Line> lines;

    Op(int pos, int end, Rank rank, quint64 order, QByteArray bytes, bool check)
        : pos(pos), end(end), rank(rank), order(order), bytes(std::move(bytes)), check(check)
    {
    }
};

bool endsWithTerminator(const QByteArray& text)
{
    return !text.isEmpty() && isTerminator(text.at(text.size() - 1));
}

// Whether the text ends with an empty line (or is empty).
bool endsWithBlankLine(const QByteArray& text, int dataStart)
{
    int i = text.size();
    if (i <= dataStart) {
        return true;
    }
    if (!isTerminator(text.at(i - 1))) {
        return false;
    }
    if (i >= 2 && text.at(i - 1) == '\n' && text.at(i - 2) == '\r') {
        --i;
    }
    --i;
    return i <= dataStart || isTerminator(text.at(i - 1));
}

// Reads back one line written at `start` of `text`: its key and value must be
// those intended and it must end cleanly, at its own line ending.
QString checkLine(const QByteArray& text, int start, int end, int keyStart, const QString& prefix,
                  const QString& key, const QByteArray& value, bool bom)
{
    const char* d = text.constData();
    int dataPos = start;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    LineState state;
    if (!readLine(d, text.size(), dataPos, lineStart, lineLen, equalsPos, &state) ||
        lineStart != start) {
        return QStringLiteral("the line of \"%1\" does not start where it was written")
            .arg(prefix + key);
    }
    const int lineEnd = lineStart + lineLen;
    if (lineEnd != end || state.inQuotes || state.danglingBackslash ||
        (lineEnd < text.size() && !isTerminator(d[lineEnd]) && d[lineEnd] != ';')) {
        return QStringLiteral("the line of \"%1\" does not end cleanly").arg(prefix + key);
    }
    if (key.isEmpty()) {
        bool closed = false;
        if (d[lineStart] != '[' || headerPrefix(d, lineStart, lineEnd, &closed) != prefix ||
            !closed) {
            return QStringLiteral("the header of section \"%1\" would not read back").arg(prefix);
        }
        return QString();
    }
    int keyEnd = equalsPos;
    while (keyEnd > lineStart && isBlank(d[keyEnd - 1])) {
        --keyEnd;
    }
    if (equalsPos == -1 || d[lineStart] == '[' || unescapedKey(d, keyStart, keyEnd) != key) {
        return QStringLiteral("the key \"%1\" would not read back").arg(prefix + key);
    }
    const QByteArray written = QByteArray::fromRawData(d + equalsPos + 1, lineEnd - equalsPos - 1);
    if (!sameValue(decodeText(written, bom), decodeText(value, bom))) {
        return QStringLiteral("the value of \"%1\" would not read back as written")
            .arg(prefix + key);
    }
    return QString();
}

}  // namespace

QByteArray Document::build(const Document* before, Checked* checked) const
{
    static const Document empty = Parse(QByteArray());
    const Parsed& p = parsed ? *parsed : *empty.parsed;
    const char* d = p.data.constData();
    const int n = p.data.size();
    const bool bom = p.bom();

    // Whether `before` wrote the same for the key: then its lines are
    // already in the file and were checked when they were written.
    const auto unchanged = [before](const QString& key, const Edit& edit) {
        if (!before) {
            return false;
        }
        const auto old = before->edits.constFind(key);
        return old != before->edits.constEnd() && old->value == edit.value;
    };

    std::vector<Op> ops;
    ops.reserve(std::size_t(edits.size()) + 1);
    // New keys by section: an existing one, or a new one at the end.
    QHash<QString, std::size_t> insertOps;
    QStringList lossReasons;
    bool tailTouched = false;
    bool textAtEnd = false;

    // New keys go in the order they were set.
    std::vector<QMap<QString, Edit>::const_iterator> newKeys;
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it) {
        const QString& key = it.key();
        const Edit& edit = it.value();
        const bool check = !unchanged(key, edit);
        const auto found = p.keys.constFind(key);
        if (!edit.value) {
            // Every entry of the key, and those QSettings lists under a
            // spelling that normalises to it ("fps/"), with their lines.
            std::vector<int> firsts;
            if (found != p.keys.constEnd()) {
                firsts.push_back(found->first);
            }
            for (auto raw = p.unreachable.constFind(key);
                 raw != p.unreachable.constEnd() && raw.key() == key; ++raw) {
                firsts.push_back(p.keys.value(*raw).first);
            }
            for (const int first : firsts) {
                for (int i = first; i != -1; i = p.entries[std::size_t(i)].nextSame) {
                    const Parsed::Entry& entry = p.entries[std::size_t(i)];
                    int from = entry.physStart;
                    int to = entry.physEnd;
                    if (entry.keyStart == 0 && bom) {
                        // The next line must not become the one the
                        // byte-order mark is glued to: its line ending stays.
                        from = 3;
                        while (to > entry.lineEnd && isTerminator(d[to - 1])) {
                            --to;
                        }
                    }
                    ops.push_back(Op(from, to, Op::Replace, edit.order, QByteArray(), false));
                    tailTouched = tailTouched || i == p.tailEntry;
                    if (check && entry.quotedNewline && !lossReasons.contains(quoteSwallows)) {
                        lossReasons << quoteSwallows;
                    }
                }
            }
            continue;
        }
        if (found != p.keys.constEnd()) {
            const Parsed::Entry& entry = p.entries[std::size_t(found->winner)];
            int from = entry.equalsPos + 1;
            while (from < entry.lineEnd && isBlank(d[from])) {
                ++from;
            }
            int to = entry.lineEnd;
            while (to > from && isBlank(d[to - 1])) {
                --to;
            }
            Op op(from, to, Op::Replace, edit.order, *edit.value, check);
            op.entry = found->winner;
            ops.push_back(std::move(op));
            tailTouched = tailTouched || found->winner == p.tailEntry;
            if (check && entry.quotedNewline && !lossReasons.contains(quoteSwallows)) {
                lossReasons << quoteSwallows;
            }
            continue;
        }
        newKeys.push_back(it);
    }
    std::sort(newKeys.begin(), newKeys.end(),
              [](const auto& a, const auto& b) { return a->order < b->order; });
    for (const auto& it : newKeys) {
        const QString& key = it.key();
        const Edit& edit = it.value();
        const bool check = !unchanged(key, edit);
        const int slash = key.indexOf(QLatin1Char('/'));
        QString prefix = slash == -1 ? QString() : key.left(slash + 1);
        QString part = slash == -1 ? key : key.mid(slash + 1);
        // A key of a section without a header goes to General as "a\b", where
        // the file already keeps such keys, or where a new section would have
        // to change the last line first.
        if (!prefix.isEmpty() && !p.sectionByPrefix.contains(prefix) &&
            p.sectionByPrefix.contains(QString()) &&
            (p.generalPrefixes.contains(prefix) || (p.tailStart >= 0 && p.newSectionAt == n))) {
            prefix.clear();
            part = key;
        }
        auto group = insertOps.find(prefix);
        if (group == insertOps.end()) {
            const auto section = p.sectionByPrefix.constFind(prefix);
            if (section != p.sectionByPrefix.constEnd()) {
                const Parsed::Section& s = p.sections[std::size_t(*section)];
                ops.push_back(
                    Op(s.insertAt, s.insertAt, Op::Insert, edit.order, QByteArray(), false));
            } else {
                const int at = p.newSectionAt;
                ops.push_back(
                    Op(at, at, Op::NewSection, edit.order, headerFor(prefix) + p.eol, false));
                ops.back().lines.push_back(Op::Line{0, ops.back().bytes.size() - p.eol.size(),
                                                    prefix, QString(), QByteArray()});
            }
            group = insertOps.insert(prefix, ops.size() - 1);
        }
        Op& op = ops[*group];
        op.check = op.check || check;
        if (op.pos == n) {
            textAtEnd = true;
        }
        // The indentation of the section's entries.
        QByteArray indent;
        if (op.rank == Op::Insert) {
            const auto section = p.sectionByPrefix.constFind(prefix);
            const int last = p.sections[std::size_t(*section)].lastEntry;
            if (last >= 0) {
                const Parsed::Entry& entry = p.entries[std::size_t(last)];
                indent = QByteArray(d + entry.physStart, entry.lineStart - entry.physStart);
                for (const char c : indent) {
                    if (!isBlank(c)) {
                        indent.clear();
                        break;
                    }
                }
            }
        }
        const int offset = op.bytes.size() + indent.size();
        op.bytes += indent;
        appendEscapedKey(part, op.bytes);
        op.bytes += '=';
        op.bytes += *edit.value;
        op.lines.push_back(Op::Line{offset, op.bytes.size(), prefix, part, *edit.value});
        op.bytes += p.eol;
    }
    if (textAtEnd && p.tailStart >= 0 && !tailTouched) {
        QByteArray fix;
        if (p.tailBackslash) {
            fix += 'z';  // "\z" escapes nothing: the value reads the same
        }
        if (p.tailInQuotes) {
            fix += '"';
        }
        if (p.tailContinued) {
            fix += p.eol;  // an empty line ends the continued one
        }
        Op op(n, n, Op::TailFix, 0, fix, true);
        op.entry = p.tailEntry;
        ops.push_back(std::move(op));
        bool fixedBefore = false;
        if (before && (p.tailInQuotes || p.tailBackslash)) {
            // Whether `before` wrote after the last line too.
            Checked previous;
            before->build(nullptr, &previous);
            fixedBefore =
                previous.lossReasons.contains(p.tailInQuotes ? quoteToEnd : backslashAtEnd);
        }
        if (!fixedBefore && (p.tailInQuotes || p.tailBackslash)) {
            lossReasons << (p.tailInQuotes ? quoteToEnd : backslashAtEnd);
        }
    }
    std::sort(ops.begin(), ops.end(), [](const Op& a, const Op& b) {
        if (a.pos != b.pos) {
            return a.pos < b.pos;
        }
        if (a.rank != b.rank) {
            return a.rank < b.rank;
        }
        return a.order < b.order;
    });

    int size = n;
    for (const Op& op : ops) {
        size += op.bytes.size() - (op.end - op.pos) + 2 * p.eol.size();
    }
    QByteArray text;
    text.reserve(size);
    int copied = 0;
    // What to read back once the whole text is there.
    struct Pending
    {
        int lineStart;
        int lineEnd;
        int keyStart;
        QString prefix;
        QString key;  // empty for a header
        QByteArray value;
        bool endOnly;  // a header or skipped line that was the last line
    };
    std::vector<Pending> pending;
    for (const Op& op : ops) {
        text.append(d + copied, op.pos - copied);
        if (op.rank == Op::Insert || op.rank == Op::NewSection) {
            // A new line starts on a line of its own, never glued to the
            // byte-order mark.
            if ((text.size() > p.dataStart && !endsWithTerminator(text)) ||
                (bom && text.size() == 3)) {
                text += p.eol;
            }
            if (op.rank == Op::NewSection && !endsWithBlankLine(text, p.dataStart)) {
                text += p.eol;
            }
        }
        const int start = text.size();
        text += op.bytes;
        copied = op.end;
        if (op.rank == Op::NewSection && op.pos < n) {
            text += p.eol;  // the blank line before the section it goes before
        }
        if (!checked || !op.check) {
            continue;
        }
        if (op.rank == Op::Replace || op.rank == Op::TailFix) {
            if (op.entry < 0) {
                const int lineStart = start - (op.pos - p.tailStart);
                pending.push_back(Pending{lineStart, p.tailContinued ? start : text.size(),
                                          lineStart, QString(), QString(), QByteArray(), true});
                continue;
            }
            const Parsed::Entry& entry = p.entries[std::size_t(op.entry)];
            const QString& prefix = p.sections[std::size_t(entry.section)].prefix;
            QByteArray value =
                op.rank == Op::Replace
                    ? op.bytes
                    : QByteArray(d + entry.equalsPos + 1, entry.lineEnd - entry.equalsPos - 1);
            const int lineEnd = op.rank == Op::Replace ? text.size() + (entry.lineEnd - op.end)
                                : p.tailContinued      ? start
                                                       : text.size();
            pending.push_back(Pending{start - (op.pos - entry.lineStart), lineEnd,
                                      start - (op.pos - entry.keyStart), prefix,
                                      entry.key.mid(prefix.size()), std::move(value), false});
            continue;
        }
        for (const Op::Line& line : op.lines) {
            pending.push_back(Pending{start + line.offset, start + line.end, start + line.offset,
                                      line.prefix, line.key, line.value, false});
        }
    }
    text.append(d + copied, n - copied);
    if (checked) {
        checked->lossReasons = lossReasons;
        for (const Pending& line : pending) {
            if (line.endOnly) {
                // The last line is a header or a line QSettings skips: it
                // must now end before what follows it.
                int dataPos = line.lineStart;
                int lineStart = 0;
                int lineLen = 0;
                int equalsPos = -1;
                LineState state;
                readLine(text.constData(), text.size(), dataPos, lineStart, lineLen, equalsPos,
                         &state);
                if (state.inQuotes || state.danglingBackslash ||
                    lineStart + lineLen != line.lineEnd) {
                    checked->problem = QStringLiteral("the last line would not end cleanly");
                }
            } else {
                checked->problem = checkLine(text, line.lineStart, line.lineEnd, line.keyStart,
                                             line.prefix, line.key, line.value, bom);
            }
            if (!checked->problem.isEmpty()) {
                break;
            }
        }
    }
    return text;
}

QByteArray Document::Serialize() const
{
    if (edits.isEmpty() && parsed) {
        return parsed->data;
    }
    return build(nullptr, nullptr);
}

Document::Checked Document::CheckedText(const Document& before) const
{
    Checked checked;
    checked.text = build(&before, &checked);
    return checked;
}

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
