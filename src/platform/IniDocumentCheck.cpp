// Reading back what a save writes: each line it changes, alone, must give
// the key and the value intended and end at its own line ending.

#include "platform/IniDocument_p.h"

#include "platform/IniText_p.h"

namespace Tavrel {
namespace App {
namespace Ini {

// Returns an empty string when the line at [start, end) reads back as intended, else a message
// saying what does not. An empty key asks for the check of a header, in which `value` plays no
// part.
QString checkLine(const QByteArray& text, int start, int end, int keyStart, const QString& prefix,
                  const QString& key, const QByteArray& value, bool bom)
{
    const char* d = text.constData();
    int dataPos = start;
    int lineStart = 0;
    int lineLen = 0;
    int equalsPos = -1;
    LineState state;
    // readLine skips blanks and comments, so a line that began with either would be found further
    // on than `start`.
    if (!readLine(d, text.size(), dataPos, lineStart, lineLen, equalsPos, &state) ||
        lineStart != start) {
        return QStringLiteral("the line of \"%1\" does not start where it was written")
            .arg(prefix + key);
    }
    const int lineEnd = lineStart + lineLen;
    // readLine has to stop exactly at `end`, before a line ending, the ';' of a trailing comment
    // or the end of the text.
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
    // A line that starts with '[' would be read as a header, even with an '=' in it.
    if (equalsPos == -1 || d[lineStart] == '[' || unescapedKey(d, keyStart, keyEnd) != key) {
        return QStringLiteral("the key \"%1\" would not read back").arg(prefix + key);
    }
    const QByteArray written = QByteArray::fromRawData(d + equalsPos + 1, lineEnd - equalsPos - 1);
    // Compares decoded values, so a different spelling of the same value passes.
    if (!sameValue(decodeText(written, bom), decodeText(value, bom))) {
        return QStringLiteral("the value of \"%1\" would not read back as written")
            .arg(prefix + key);
    }
    return QString();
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
