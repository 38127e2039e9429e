/*
 * Reads INI text into an index of byte offsets and answers lookups from it. Document::Parse takes
 * logical lines from readLine, turns headers into section prefixes and other lines with an '='
 * into entries, then works out where new text may go; values stay undecoded until they are asked
 * for. Lookups ask the document's edits before the parsed text, so an edit hides what the file
 * holds, and an edit without a value hides the key. Comparison checks just the edits when two
 * documents share one parsed text, and goes through the keys of both when they do not.
 */
#include "platform/IniDocument_p.h"

#include "platform/IniText_p.h"

#include <cstring>

namespace Tavrel {
namespace App {
namespace Ini {

namespace {

using Parsed = Document::Parsed;

// The lexical rules below follow QSettings' own INI reader and writer, so
// that files written by either read the same in both.

enum CharTrait
{
    Space = 0x1,
    // Bytes that stop readLine's inner scan. Line endings carry both bits: they are skipped before
    // a line begins, but can end one that has begun.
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
    // char may be signed: without the cast, a UTF-8 byte such as 0xC3 would index before the
    // table.
    return traitTable.traits[static_cast<uchar>(c)];
}

}  // namespace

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
                // The line ending is left for the next call, which skips it as leading space.
                // Inside quotes it is part of the line and the scan goes on.
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // A backslash takes the next byte with it, so an escaped quote does not toggle
            // inQuotes and an escaped line ending continues the line. A two-byte ending is taken
            // whole; its second byte would otherwise end the line.
            if (i < dataLen) {
                const char escaped = data[i++];
                if (i < dataLen) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) {
                        ++i;
                    }
                }
            } else {
                // The backslash is the last byte of the data, so the first byte appended after it
                // would become its escaped character.
                dangling = true;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            // A ';' at the start makes the whole line a comment: the logical line starts anew
            // after it and the blanks that follow.
            if (i == lineStart + 1) {
                while (i < dataLen && data[i] != '\n' && data[i] != '\r') {
                    ++i;
                }
                while (i < dataLen && (traitsOf(data[i]) & Space)) {
                    ++i;
                }
                lineStart = i;
            } else if (!inQuotes) {
                // A ';' further on ends the line without being consumed: `a=1;note` gives the line
                // `a=1`, and the next call starts at the ';' and skips the note as a comment.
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
    // A length of zero means that the data ran out among blanks and comments, which ends the loop
    // in Parse.
    return lineLen > 0;
}

// The header's section as QSettings names it: "" for General, else the
// name and '/'.
QString headerPrefix(const char* d, int lineStart, int lineEnd, bool* closed)
{
    const char* close =
        static_cast<const char*>(std::memchr(d + lineStart, ']', size_t(lineEnd - lineStart)));
    *closed = close != nullptr;
    int from = lineStart + 1;
    // Without a ']' the name runs to the end of the line, and the caller learns of it through
    // `closed`.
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
    // Compared in any letter case and before unescaping: [General] and [GENERAL] both mean the
    // section without a prefix.
    if (name.compare("general", Qt::CaseInsensitive) == 0) {
        return QString();
    }
    // `[%General]` is a section of its own: leaving out the '%' gives the prefix "General/", which
    // keeps its keys apart from the unprefixed ones.
    if (name.compare("%general", Qt::CaseInsensitive) == 0) {
        return QString::fromLatin1(d + from + 1, to - from - 1) + QLatin1Char('/');
    }
    return unescapedKey(d, from, to) + QLatin1Char('/');
}

namespace {

// Whether QSettings finds the key under its own spelling.
bool isNormalized(const QString& key)
{
    return !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/')) &&
           !key.contains(QLatin1String("//"));
}

// True for the empty key too, so neither it nor "/" is ever found in the parsed text.
bool onlySlashes(const QString& key)
{
    for (const QChar c : key) {
        if (c != QLatin1Char('/')) {
            return false;
        }
    }
    return true;
}

// Whether entries of the section with prefix `later` are read after those of
// `earlier`: QSettings reads the sections in the order of their names, all
// sections of one name together, in the file's order.
bool readAfter(const QString& later, const QString& earlier)
{
    return later >= earlier;
}

}  // namespace

// Leading slashes are dropped and runs folded while copying, so at most one slash is left at the
// end to chop: "//a//b/" gives "a/b". A key of slashes alone gives an empty string.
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
    auto parsed = std::make_shared<Parsed>();
    Parsed& p = *parsed;
    // The offsets stored in sections and entries point into these bytes, so they mean nothing
    // without this very text.
    p.data = data;
    const char* d = data.constData();
    const int n = data.size();
    if (n >= 3 && std::memcmp(d, "\xef\xbb\xbf", 3) == 0) {
        p.dataStart = 3;
    }
    // The first line ending decides for the whole file, also where a file mixes them.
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

    // The offset just past the physical line around `from`, its ending included, or n when the
    // last line has none. A logical line may stop earlier: for `a=1;note` the result lies after
    // the note, so that text inserted there does not come between the entry and its comment.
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
        // The data ends in a line ending, yet the logical line includes it: a backslash escaped
        // it, so text appended to the data would continue this line.
        const bool continued = lineEnd == n && isTerminator(d[n - 1]) && !state.inQuotes;
        if (lineEnd == n && (state.inQuotes || state.danglingBackslash || continued)) {
            // Remembered because appended text would become part of this line; the steps after the
            // loop move insertion points away from it.
            p.tailStart = lineStart;
            p.tailInQuotes = state.inQuotes;
            p.tailBackslash = state.danglingBackslash;
            p.tailContinued = continued;
        }
        // Tested before the '=' is looked at, so `[a=b]` is a header and not an entry.
        if (d[lineStart] == '[') {
            bool closed = false;
            Parsed::Section section;
            section.prefix = headerPrefix(d, lineStart, lineEnd, &closed);
            section.insertAt = physEndOf(lineEnd);
            section.headerStart = lineStart;
            // Goes back over the blanks before '[', so that a section inserted ahead of this one
            // starts at the beginning of a physical line.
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
                    // The map holds the latest section of a name, and previousSame leads back to
                    // earlier ones: with [A], [B], [A] as sections 1, 2, 3, "A/" maps to 3, whose
                    // previousSame becomes 1.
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
            // Anything but blanks between the mark and the line, such as a comment, leaves the key
            // starting at lineStart.
            int i = 3;
            while (i < lineStart && isBlank(d[i])) {
                ++i;
            }
            if (i == lineStart) {
                entry.keyStart = 0;
            }
        }
        // Blanks before '=' are no part of the key, also those after a
        // byte-order mark the key begins with.
        int keyEnd = equalsPos;
        while (keyEnd > entry.keyStart && isBlank(d[keyEnd - 1])) {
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
            // `a/b` in General gives the same full key as `b` in section [a], so its group "a/" is
            // noted. A slash at position 0 has no group name before it.
            const int slash = key.indexOf(QLatin1Char('/'));
            if (slash > 0) {
                p.generalPrefixes.insert(key.left(slash + 1));
            }
        }
        // Looking for a line ending first spares values on a single line the scan below.
        if (std::memchr(d + equalsPos, '\n', size_t(lineEnd - equalsPos)) ||
            std::memchr(d + equalsPos, '\r', size_t(lineEnd - equalsPos))) {
            // An unescaped line ending inside quotes means that the value took in further lines:
            // with `a="1` followed by `b=2"`, b is no key but part of a's value. Escaped bytes are
            // stepped over, as in readLine.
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
        // Entries refer to each other by index, not by pointer: in a file with lone '\r' endings
        // the reserve above counts too few lines, and the vector may move its contents.
        const int index = int(p.entries.size());
        auto found = p.keys.find(entry.key);
        if (found == p.keys.end()) {
            entry.first = true;
            if (!isNormalized(entry.key)) {
                entry.normalized = false;
                const QString normalized = NormalizedKey(entry.key);
                if (!normalized.isEmpty()) {
                    // `a//b` is noted under "a/b", so that rawValue and Contains know of it when
                    // asked for that spelling.
                    p.unreachable.insert(normalized, entry.key);
                }
            }
            p.keys.insert(entry.key, Parsed::KeyInfo{index, index, index});
        } else {
            // Entries with the same key are chained in file order through nextSame, while `winner`
            // names the one whose value is read.
            p.entries[std::size_t(found->last)].nextSame = index;
            found->last = index;
            const QString& winnerPrefix =
                p.sections[std::size_t(p.entries[std::size_t(found->winner)].section)].prefix;
            // The spelling QSettings reads as this key wins over one only
            // the UTF-8 reading makes the same ("%FC" against raw "\xc3\xbc").
            const Parsed::Entry& winner = p.entries[std::size_t(found->winner)];
            // Between keys of the same kind of spelling, section order counts before file order:
            // `x` in [A] beats `A/x` in a [General] further down, because "" sorts before "A/".
            // Under one section name the later line wins.
            if (winner.utf8Key != entry.utf8Key ? winner.utf8Key
                                                : readAfter(section.prefix, winnerPrefix)) {
                found->winner = index;
            }
        }
        if (lineStart == p.tailStart) {
            p.tailEntry = index;
        }
        p.sections[std::size_t(current)].lastEntry = index;
        // Moves on with each entry, so that a new key lands after the last one of its section.
        p.sections[std::size_t(current)].insertAt = entry.physEnd;
        p.entries.push_back(std::move(entry));
    }
    // The section before the first header is registered once all others are known. Without a
    // [General] header it stands for General itself; otherwise it becomes the oldest link of that
    // chain.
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
        // A glued entry has the byte-order mark as the start of its key, at offset 0, so nothing
        // can go before it and its section keeps its insertion point.
        if (p.tailEntry >= 0 && !glued) {
            const Parsed::Entry& tail = p.entries[std::size_t(p.tailEntry)];
            Parsed::Section& section = p.sections[std::size_t(tail.section)];
            // For a last line `x=1\` without a line ending, the insertion point moves from the end
            // of the data to the start of that line.
            if (section.insertAt == n) {
                section.insertAt = tail.physStart;
            }
            // Section 0 has no header to go before, so a new section stays at the end of the data.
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
            // When even the oldest section of the name ends at n, the map keeps pointing to the
            // latest one.
            if (p.sections[std::size_t(section)].insertAt != n) {
                *it = section;
            }
        }
    }
    // Flags rather than counts, so a reason is listed once however many lines cause it. An entry's
    // open quote that runs over several lines to the end gives both of the first two.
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
    // A document that was never parsed has no list of its own; the static one outlives the call,
    // so a reference to it can be returned.
    static const QStringList none;
    return parsed ? parsed->lossReasons : none;
}

std::optional<Document::Raw> Document::rawValue(const QString& key) const
{
    const bool bom = parsed && parsed->bom();
    // Edits come before the file. One without a value is a removal and gives nullopt, although the
    // parsed text still has the entry.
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
    // A view into the parsed text, not a copy, so it must not be used after that text is released.
    // It starts right after the '=' and is still undecoded.
    return Raw{QByteArray::fromRawData(parsed->data.constData() + entry.equalsPos + 1,
                                       entry.lineEnd - entry.equalsPos - 1),
               bom};
}

// Makes the same checks as rawValue, so that it answers true exactly where Find succeeds, but
// builds and decodes no value. The two have to change together.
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

QStringList Document::Keys() const
{
    QStringList keys;
    if (parsed) {
        keys.reserve(parsed->keys.size() + edits.size());
        for (const Parsed::Entry& entry : parsed->entries) {
            // A key that occurs several times is listed once, at the place of its first entry.
            if (!entry.first || onlySlashes(entry.key)) {
                continue;
            }
            if (!edits.isEmpty()) {
                // Looked up in its normalized spelling, so that removing "a/b" also hides the
                // file's `a//b`.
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
        // Edited keys that the file has were listed above in file order; new ones follow here.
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
        // Two missing values count as the same; a value against a missing one does not.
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
        // Joins both sets of edits without repeats: a and b here, b and c there give a, b, c, of
        // which those with equal values are then left out.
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
    // This loop finds values that differ or are missing in `other`; the next adds keys that
    // `other` alone has.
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
    // Keys and values decide, so two files that differ just in their comments have the same
    // content.
    return ChangedKeys(other).isEmpty();
}

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
