// Reading a value text as QSettings reads it: the backslash escapes and
// quotes (into text, or straight into bytes for Latin-1 text), lists, and
// the "@ByteArray(...)", "@String(...)", "@Variant(...)" and other "@" forms.

#include "platform/IniDocument_p.h"

#include "platform/IniText_p.h"

#include <cstring>

namespace Tavrel {
namespace App {
namespace Ini {

namespace {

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

enum class Unescaped
{
    Text,
    List,
    Wide,  // a character above U+00FF: only the QString path holds it
};

// Where unescape() puts a value text's characters: into a QString, the
// literal runs decoded as the value's codec decodes them.
class TextOut
{
public:
    TextOut(QString& text, QStringList& list, Codec codec) : text(text), list(list), codec(codec) {}

    void begin(int size) { text.reserve(size); }
    int size() const { return text.size(); }
    void append(char c) { text += QLatin1Char(c); }
    void appendRun(const char* s, int n) { Ini::appendRun(text, s, n, codec); }
    // Qt keeps the low 16 bits of a long escape.
    bool appendCode(uint code)
    {
        text += QChar(ushort(code & 0xffff));
        return true;
    }
    void chopTrailingSpaces(int limit)
    {
        int n = text.size() - 1;
        while (n >= limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t'))) {
            text.truncate(n--);
        }
    }
    void startList() { list.clear(); }
    void endItem()
    {
        list.append(text);
        text.clear();
    }
    void finish(bool isList)
    {
        if (isList) {
            list.append(text);
        }
    }

private:
    QString& text;
    QStringList& list;
    const Codec codec;
};

// Where unescape() puts Latin-1 text, into bytes: each byte is one
// character, so "@ByteArray(...)" needs no QString at all. A character
// above U+00FF does not fit.
class Latin1Out
{
public:
    Latin1Out(QByteArray& text, QList<QByteArray>& list) : text(text), list(list) {}

    void begin(int size)
    {
        text.resize(size);  // every escape is longer than what it stands for
        out = text.data();
    }
    int size() const { return n; }
    void append(char c) { out[n++] = c; }
    void appendRun(const char* s, int count)
    {
        std::memcpy(out + n, s, size_t(count));
        n += count;
    }
    bool appendCode(uint code)
    {
        if ((code & 0xffff) > 0xff) {
            return false;
        }
        out[n++] = char(code);
        return true;
    }
    void chopTrailingSpaces(int limit)
    {
        while (n - 1 >= limit && (out[n - 1] == ' ' || out[n - 1] == '\t')) {
            --n;
        }
    }
    void startList() { list.clear(); }
    void endItem()
    {
        list.append(QByteArray(out, n));
        n = 0;
    }
    void finish(bool isList)
    {
        text.resize(n);
        if (isList) {
            list.append(text);
        }
    }

private:
    QByteArray& text;
    QList<QByteArray>& list;
    char* out = nullptr;
    int n = 0;
};

// Unescapes a value text as QSettings does, into `out` (TextOut or
// Latin1Out, taken by value so that its position stays in a register):
// List, with the items in the output's list, if it is a comma-separated
// list; Text, with the string in the output's text; Wide where the output
// cannot hold a character.
template <class Out>
Unescaped unescape(const QByteArray& str, Out out)
{
    const int to = str.size();
    const char* s = str.constData();
    out.begin(to);
    bool isList = false;
    bool inQuotedString = false;
    bool currentValueIsQuoted = false;
    // Unsigned: a long run of digits wraps.
    uint escapeVal = 0;
    int i = 0;
    char ch;
    int chopLimit;

skipSpaces:
    while (i < to && ((ch = s[i]) == ' ' || ch == '\t')) {
        ++i;
    }
normal:
    chopLimit = out.size();
    while (i < to) {
        switch (s[i]) {
            case '\\':
                ++i;
                if (i >= to) {
                    goto end;
                }
                ch = s[i++];
                if (const char code = escapeCode(ch)) {
                    out.append(code);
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
                chopLimit = out.size();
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
                        out.chopTrailingSpaces(chopLimit);
                    }
                    if (!isList) {
                        isList = true;
                        out.startList();
                    }
                    out.endItem();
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
                out.appendRun(s + i, j - i);
                i = j;
            }
        }
    }
    if (!currentValueIsQuoted) {
        out.chopTrailingSpaces(chopLimit);
    }
    goto end;

hexEscape:
    while (i < to && isHexDigit(s[i])) {
        escapeVal = (escapeVal << 4) + uint(hexValue(s[i]));
        ++i;
    }
    goto escaped;

octEscape:
    while (i < to && s[i] >= '0' && s[i] <= '7') {
        escapeVal = (escapeVal << 3) + uint(s[i] - '0');
        ++i;
    }
escaped:
    if (!out.appendCode(escapeVal)) {
        return Unescaped::Wide;
    }
    if (i >= to) {
        goto end;
    }
    goto normal;

end:
    out.finish(isList);
    return isList ? Unescaped::List : Unescaped::Text;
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
                value.bytes = QStringView(s).mid(11, s.size() - 12).toLatin1();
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
        switch (unescape(raw, Latin1Out(text, items))) {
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
    if (unescape(raw, TextOut(text, list, codec)) == Unescaped::List) {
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

}  // namespace

bool sameValue(const Value& a, const Value& b)
{
    return a.kind == b.kind && a.text == b.text && a.bytes == b.bytes && a.items == b.items &&
           a.literal == b.literal;
}

Value decodeText(const QByteArray& raw, bool bom)
{
    return decode(raw, codecOf(raw.constData(), raw.size(), bom));
}

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
