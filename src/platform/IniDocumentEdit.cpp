// Editing a document in place: the changes since it was read become
// replaced lines, lines inserted at the end of their sections and new
// sections, and every other byte of the file stays as it was.

#include "platform/IniDocument_p.h"

#include "platform/IniText_p.h"

#include <algorithm>

namespace Tavrel {
namespace App {
namespace Ini {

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

namespace {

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
                ops.back().lines.push_back(Op::Line{0, int(ops.back().bytes.size() - p.eol.size()),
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
        op.lines.push_back(Op::Line{offset, int(op.bytes.size()), prefix, part, *edit.value});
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
                pending.push_back(Pending{lineStart, p.tailContinued ? start : int(text.size()),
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

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
