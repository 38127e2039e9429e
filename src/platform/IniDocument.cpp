#include "platform/IniDocument_p.h"

#include <cstring>

namespace Tavrel {
namespace App {
namespace Ini {

namespace {

// The lexical rules below follow QSettings' own INI reader and writer, so
// that files written by either read the same in both.

enum CharTrait
{
    Space = 0x1,
    Special = 0x2,
};

int traitsOf(char c)
{
    switch (c) {
        case '\t':
        case ' ':
            return Space;
        case '\n':
        case '\r':
            return Space | Special;
        case '"':
        case ';':
        case '=':
        case '\\':
            return Special;
        default:
            return 0;
    }
}

const char hexDigits[] = "0123456789ABCDEF";

// Finds the next line: [lineStart, lineStart + lineLen), with the position of
// its first '=' outside quotes (or -1). Comment lines are skipped; `comment`
// is set when one was.
bool readLine(const QByteArray& data, int& dataPos, int& lineStart, int& lineLen, int& equalsPos,
              bool& comment)
{
    const int dataLen = data.size();
    bool inQuotes = false;
    equalsPos = -1;

    lineStart = dataPos;
    while (lineStart < dataLen && (traitsOf(data.at(lineStart)) & Space)) {
        ++lineStart;
    }

    int i = lineStart;
    while (i < dataLen) {
        while (!(traitsOf(data.at(i)) & Special)) {
            if (++i == dataLen) {
                goto done;
            }
        }
        const char ch = data.at(i++);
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
                const char escaped = data.at(i++);
                if (i < dataLen) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) {
                        ++i;
                    }
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            if (i == lineStart + 1) {
                comment = true;
                while (i < dataLen && data.at(i) != '\n' && data.at(i) != '\r') {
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
    return lineLen > 0;
}

QString unescapedKey(const QByteArray& key, int from, int to)
{
    QString result;
    result.reserve(to - from);
    int i = from;
    while (i < to) {
        int ch = static_cast<uchar>(key.at(i));
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            result += QLatin1Char(static_cast<char>(ch));
            ++i;
            continue;
        }
        int numDigits = 2;
        int firstDigitPos = i + 1;
        if (key.at(i + 1) == 'U') {
            ++firstDigitPos;
            numDigits = 4;
        }
        if (firstDigitPos + numDigits > to) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        bool ok = false;
        ch = key.mid(firstDigitPos, numDigits).toInt(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(ch);
        i = firstDigitPos + numDigits;
    }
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

void chopTrailingSpaces(QString& text, int limit)
{
    int n = text.size() - 1;
    while (n >= limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t'))) {
        text.truncate(n--);
    }
}

bool isHexDigit(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

// Unescapes a value text. Returns true, with the items in `list`, if it is a
// comma-separated list; otherwise the string is in `text`.
bool unescapeValue(const QByteArray& str, bool utf8, QString& text, QStringList& list)
{
    static const char escapeCodes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                          {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                          {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const int to = str.size();
    bool isList = false;
    bool inQuotedString = false;
    bool currentValueIsQuoted = false;
    // Unsigned: a long run of digits wraps (QChar keeps the low 16 bits).
    uint escapeVal = 0;
    int i = 0;
    char ch;
    int chopLimit;

skipSpaces:
    while (i < to && ((ch = str.at(i)) == ' ' || ch == '\t')) {
        ++i;
    }
normal:
    chopLimit = text.size();
    while (i < to) {
        switch (str.at(i)) {
            case '\\':
                ++i;
                if (i >= to) {
                    goto end;
                }
                ch = str.at(i++);
                for (const auto& code : escapeCodes) {
                    if (ch == code[0]) {
                        text += QLatin1Char(code[1]);
                        goto normal;
                    }
                }
                if (ch == 'x') {
                    escapeVal = 0;
                    if (i >= to) {
                        goto end;
                    }
                    if (isHexDigit(str.at(i))) {
                        goto hexEscape;
                    }
                } else if (ch >= '0' && ch <= '7') {
                    escapeVal = uint(ch - '0');
                    goto octEscape;
                } else if (ch == '\n' || ch == '\r') {
                    if (i < to) {
                        const char next = str.at(i);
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
                    ch = str.at(j);
                    if (ch == '\\' || ch == '"' || ch == ',') {
                        break;
                    }
                    ++j;
                }
                if (utf8) {
                    text += QString::fromUtf8(str.constData() + i, j - i);
                } else {
                    text += QLatin1String(str.constData() + i, j - i);
                }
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
    ch = str.at(i);
    if (ch >= 'a') {
        ch -= 'a' - 'A';
    }
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) {
        escapeVal <<= 4;
        escapeVal += static_cast<uint>(std::strchr(hexDigits, ch) - hexDigits);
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
    ch = str.at(i);
    if (ch >= '0' && ch <= '7') {
        escapeVal <<= 3;
        escapeVal += uint(ch - '0');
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

Value decode(const QByteArray& raw, bool utf8)
{
    QString text;
    QStringList list;
    if (unescapeValue(raw, utf8, text, list)) {
        Value value;
        value.kind = Value::Kind::List;
        value.items = list;
        return value;
    }
    return classify(text);
}

void appendEscapedString(const QString& str, QByteArray& result)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const int startPos = result.size();
    result.reserve(startPos + str.size() * 3 / 2);
    for (const QChar qc : str) {
        const uint ch = qc.unicode();
        if (ch == ';' || ch == ',' || ch == '=') {
            needsQuotes = true;
        }
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            result += "\\x" + QByteArray::number(ch, 16);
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
                    result += "\\x" + QByteArray::number(ch, 16);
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

// Whether the value text ends outside quotes, as the line reader sees it; a
// value that does not would swallow the lines written after it.
bool endsOutsideQuotes(const QByteArray& value)
{
    bool inQuotes = false;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == '\\') {
            ++i;
        } else if (value.at(i) == '"') {
            inQuotes = !inQuotes;
        }
    }
    return !inQuotes;
}

QByteArray encode(const Value& value)
{
    QByteArray result;
    switch (value.kind) {
        case Value::Kind::Text:
            return value.literal ? EncodeLiteralText(value.text) : EncodeText(value.text);
        case Value::Kind::Bytes:
            return EncodeBytes(value.bytes);
        case Value::Kind::List:
            for (int i = 0; i < value.items.size(); ++i) {
                if (i != 0) {
                    result += ", ";
                }
                appendEscapedString(value.items.at(i), result);
            }
            return result;
        case Value::Kind::Other:
            break;
    }
    appendEscapedString(value.text, result);
    return result;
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
    QString text = QStringLiteral("@ByteArray(");
    text += QString::fromLatin1(bytes.constData(), bytes.size());
    text += QLatin1Char(')');
    QByteArray result;
    appendEscapedString(text, result);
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

Document Document::Parse(const QByteArray& data)
{
    Document document;
    int dataPos = 0;
    if (data.startsWith("\xef\xbb\xbf")) {
        document.utf8Bom = true;
        dataPos = 3;
    }
    QString section;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    bool comment = false;
    while (readLine(data, dataPos, lineStart, lineLen, equalsPos, comment)) {
        const int lineEnd = lineStart + lineLen;
        if (data.at(lineStart) == '[') {
            const int close = data.indexOf(']', lineStart);
            QByteArray header;
            if (close == -1 || close >= lineEnd) {
                document.addLossReason(QStringLiteral("a section header without \"]\""));
                header = data.mid(lineStart + 1, lineLen - 1);
            } else {
                header = data.mid(lineStart + 1, close - lineStart - 1);
                if (!data.mid(close + 1, lineEnd - close - 1).trimmed().isEmpty()) {
                    document.addLossReason(QStringLiteral("text after a section header"));
                }
            }
            header = header.trimmed();
            if (qstricmp(header.constData(), "general") == 0) {
                section.clear();
            } else if (qstricmp(header.constData(), "%general") == 0) {
                section = QString::fromLatin1(header.constData() + 1);
            } else {
                section = unescapedKey(header, 0, header.size());
            }
            continue;
        }
        if (equalsPos == -1) {
            document.addLossReason(QStringLiteral("a line that cannot be parsed"));
            continue;
        }
        int keyEnd = equalsPos;
        while (keyEnd > lineStart && (data.at(keyEnd - 1) == ' ' || data.at(keyEnd - 1) == '\t')) {
            --keyEnd;
        }
        QByteArray value = data.mid(equalsPos + 1, lineEnd - equalsPos - 1);
        // A backslash at the very end of the data escapes nothing; written
        // back before a line feed it would join the next line.
        int backslashes = 0;
        while (backslashes < value.size() && value.at(value.size() - 1 - backslashes) == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 1) {
            value.chop(1);
        }
        if (!endsOutsideQuotes(value)) {
            value = encode(decode(value, document.utf8Bom));
        }
        document.insert(section, unescapedKey(data, lineStart, keyEnd), value, true);
    }
    if (comment) {
        document.addLossReason(QStringLiteral("a comment"));
    }
    return document;
}

void Document::addLossReason(const QString& reason)
{
    if (!lossReasons.contains(reason)) {
        lossReasons << reason;
    }
}

int Document::sectionIndex(const QString& name)
{
    for (int i = 0; i < int(sections.size()); ++i) {
        if (sections[i].name == name) {
            return i;
        }
    }
    sections.push_back(Section{name, {}});
    return int(sections.size()) - 1;
}

void Document::insert(const QString& section, const QString& key, const QByteArray& value,
                      bool fromFile)
{
    // Looked up as every key is asked for: "[/a]" with "b//c" is "a/b/c".
    const QString fullKey =
        NormalizedKey(section.isEmpty() ? key : section + QLatin1Char('/') + key);
    const auto found = index.constFind(fullKey);
    if (found != index.constEnd()) {
        if (fromFile) {
            addLossReason(QStringLiteral("a key that appears more than once"));
        }
        sections[found->section].entries[found->entry].value = value;
        return;
    }
    const int s = sectionIndex(section);
    sections[s].entries.push_back(Entry{key, value});
    index.insert(fullKey, Position{s, int(sections[s].entries.size()) - 1});
}

QByteArray Document::Serialize() const
{
    QByteArray result;
    if (utf8Bom) {
        result += "\xef\xbb\xbf";
    }
    bool first = true;
    for (const Section& section : sections) {
        if (section.entries.empty()) {
            continue;
        }
        if (!first) {
            result += '\n';
        }
        first = false;
        if (section.name.isEmpty()) {
            result += "[General]\n";
        } else {
            QByteArray header;
            appendEscapedKey(section.name, header);
            if (qstricmp(header.constData(), "general") == 0) {
                header.prepend('%');
            }
            result += '[' + header + "]\n";
        }
        for (const Entry& entry : section.entries) {
            appendEscapedKey(entry.key, result);
            result += '=';
            result += entry.value;
            result += '\n';
        }
    }
    return result;
}

bool Document::Contains(const QString& key) const
{
    return index.contains(key);
}

bool Document::Find(const QString& key, Value* value) const
{
    const auto found = index.constFind(key);
    if (found == index.constEnd()) {
        return false;
    }
    *value = decode(sections[found->section].entries[found->entry].value, utf8Bom);
    return true;
}

void Document::Set(const QString& key, const QByteArray& encodedValue)
{
    const auto found = index.constFind(key);
    if (found != index.constEnd()) {
        sections[found->section].entries[found->entry].value = encodedValue;
        return;
    }
    const int slash = key.indexOf(QLatin1Char('/'));
    if (slash == -1) {
        insert(QString(), key, encodedValue, false);
    } else {
        insert(key.left(slash), key.mid(slash + 1), encodedValue, false);
    }
}

bool Document::Remove(const QString& key)
{
    const auto found = index.find(key);
    if (found == index.end()) {
        return false;
    }
    const Position position = *found;
    index.erase(found);
    Section& section = sections[position.section];
    section.entries.erase(section.entries.begin() + position.entry);
    // The entries after it moved up by one.
    for (auto it = index.begin(); it != index.end(); ++it) {
        if (it->section == position.section && it->entry > position.entry) {
            --it->entry;
        }
    }
    return true;
}

QStringList Document::Keys() const
{
    QStringList keys;
    for (const Section& section : sections) {
        for (const Entry& entry : section.entries) {
            keys << NormalizedKey(
                section.name.isEmpty() ? entry.key : section.name + QLatin1Char('/') + entry.key);
        }
    }
    return keys;
}

namespace {

bool sameValue(const Value& a, const Value& b)
{
    return a.kind == b.kind && a.text == b.text && a.bytes == b.bytes && a.items == b.items &&
           a.literal == b.literal;
}

}  // namespace

const QByteArray* Document::rawValue(const QString& key) const
{
    const auto found = index.constFind(key);
    return found == index.constEnd() ? nullptr
                                     : &sections[found->section].entries[found->entry].value;
}

bool Document::SameValue(const QString& key, const Document& other) const
{
    const QByteArray* mine = rawValue(key);
    const QByteArray* theirs = other.rawValue(key);
    if (!mine || !theirs) {
        return !mine && !theirs;
    }
    // The same text decodes the same; only different texts need decoding.
    if (*mine == *theirs && utf8Bom == other.utf8Bom) {
        return true;
    }
    return sameValue(decode(*mine, utf8Bom), decode(*theirs, other.utf8Bom));
}

QStringList Document::ChangedKeys(const Document& other) const
{
    QStringList changed;
    for (const QString& key : Keys()) {
        if (!SameValue(key, other)) {
            changed << key;
        }
    }
    for (const QString& key : other.Keys()) {
        if (!index.contains(key)) {
            changed << key;
        }
    }
    changed.removeDuplicates();
    return changed;
}

bool Document::SameContent(const Document& other) const
{
    if (index.size() != other.index.size()) {
        return false;
    }
    for (auto it = index.constBegin(); it != index.constEnd(); ++it) {
        if (!SameValue(it.key(), other)) {
            return false;
        }
    }
    return true;
}

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
