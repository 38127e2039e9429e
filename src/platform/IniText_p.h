#pragma once

// What the files of the INI document share: the parsed form of a file, the
// line reader, the codecs and escapes of keys and values, and the reading
// of a value text. IniDocument.cpp reads a file, IniEscapes.cpp holds the
// escapes, IniValues.cpp reads value texts, IniDocumentEdit.cpp writes the
// edits in place and IniDocumentCheck.cpp reads the lines it wrote back.

#include "platform/IniDocument_p.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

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

inline const QString quoteSwallows =
    QStringLiteral("a value whose open quote swallows the following lines");
inline const QString quoteToEnd =
    QStringLiteral("a value whose open quote runs to the end of the file");
inline const QString backslashAtEnd = QStringLiteral("a backslash at the very end of the file");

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
              int& equalsPos, LineState* state);

inline bool isTerminator(char c)
{
    return c == '\n' || c == '\r';
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The header's section as QSettings names it: "" for General, else the
// name and '/'.
QString headerPrefix(const char* d, int lineStart, int lineEnd, bool* closed);

// How the literal bytes of a value are turned into text.
enum class Codec
{
    Latin1,     // QSettings 5.15 without a byte-order mark
    Utf8,       // valid UTF-8 without a byte-order mark, read as Qt 6 reads it
    Utf8Codec,  // a file with a byte-order mark: QSettings' UTF-8 codec
};

// The codec of a value text: UTF-8's in a file with a byte-order mark, else
// Latin-1's unless the text's literal runs are valid UTF-8.
Codec codecOf(const char* raw, int size, bool bom);
// Appends the literal bytes, decoded as `codec` decodes them.
void appendRun(QString& text, const char* s, int n, Codec codec);

// A key as QSettings unescapes it: '\\' is '/', "%XX" and "%UXXXX" are
// characters. The other bytes are Latin-1, or UTF-8 where all the key's
// bytes are valid UTF-8.
QString unescapedKey(const char* data, int from, int to, bool* utf8 = nullptr);
// A key as QSettings escapes it: '/' as '\\', other characters than
// letters, digits, '_', '-' and '.' as "%XX" or "%UXXXX".
void appendEscapedKey(const QString& key, QByteArray& result);

// A value text as QSettings reads it, in a file with a byte-order mark or not.
Value decodeText(const QByteArray& raw, bool bom);
bool sameValue(const Value& a, const Value& b);

// Reads back one line written at `start` of `text`: its key and value must be
// those intended and it must end cleanly, at its own line ending.
QString checkLine(const QByteArray& text, int start, int end, int keyStart, const QString& prefix,
                  const QString& key, const QByteArray& value, bool bom);

}  // namespace Ini
}  // namespace App
}  // namespace Tavrel
