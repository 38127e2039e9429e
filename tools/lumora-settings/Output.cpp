/*
 * Turns the tool's data into text for a terminal: tables, field lists, JSON documents and wrapped
 * help. Table cells and field values go through ShownText, which returns text without control
 * characters as it is and otherwise rebuilds it with escapes, while JSON is left to QJsonDocument.
 * The printers keep nothing between calls and do not flush the stream they are given.
 */
#include "Output.h"

#include "platform/SettingsFilePosix_p.h"

#include <QJsonDocument>

#include <algorithm>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LumoraSettings {

void PrintTable(QTextStream& out, const QStringList& header, const QVector<QStringList>& rows)
{
    // The header joins the rows in a local copy, so it is measured and padded like them, and the
    // escaping below leaves the caller's rows unchanged.
    QVector<QStringList> all;
    if (!header.isEmpty()) {
        all << header;
    }
    all << rows;
    QVector<int> widths;
    // Stored texts (preset names another program wrote) may hold control
    // characters, which would break the table's lines and columns.
    for (QStringList& row : all) {
        // Escaping must come before measuring, because an escape is longer than its character: a
        // tab becomes two characters.
        for (QString& cell : row) {
            cell = ShownText(cell);
        }
    }
    for (const QStringList& row : all) {
        for (int i = 0; i < row.size(); ++i) {
            // Rows may differ in length. Cells are visited from the left, so a missing width is
            // always the next one and a single append is enough.
            if (widths.size() <= i) {
                widths << 0;
            }
            widths[i] = std::max(widths[i], int(row[i].size()));
        }
    }
    for (const QStringList& row : all) {
        QString line;
        for (int i = 0; i < row.size(); ++i) {
            if (i + 1 < row.size()) {
                line += row[i].leftJustified(widths[i]) + QStringLiteral("  ");
            } else {
                line += row[i];
            }
        }
        // An empty last cell would otherwise leave the padding and gap of the column before it at
        // the line's end.
        while (line.endsWith(QLatin1Char(' '))) {
            line.chop(1);
        }
        out << line << '\n';
    }
}

void PrintFields(QTextStream& out, const QVector<QPair<QString, QString>>& fields,
                 const QString& indent)
{
    int width = 0;
    for (const auto& field : fields) {
        // The extra 1 is for the colon, which is padded together with the name: "id" and "name"
        // give width 5, so both values start 7 characters after the indent.
        width = std::max(width, int(field.first.size()) + 1);
    }
    for (const auto& field : fields) {
        out << indent << (field.first + QLatin1Char(':')).leftJustified(width) << "  "
            << ShownText(field.second) << '\n';
    }
}

void PrintJson(QTextStream& out, const QJsonObject& object)
{
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void PrintJson(QTextStream& out, const QJsonArray& array)
{
    out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString Quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled first, or the ones added before quotes would be doubled too.
    // ShownText runs last, so a real line feed shows as \n and a typed backslash and n as \\n.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + ShownText(escaped) + QLatin1Char('"');
}

bool IsControlCharacter(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

int FirstControlCharacter(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (IsControlCharacter(text[i])) {
            return i;
        }
    }
    return -1;
}

QString EscapedCharacter(QChar c)
{
    switch (c.unicode()) {
        case 0x1b:
            return QStringLiteral("\\e");
        case '\n':
            return QStringLiteral("\\n");
        case '\t':
            return QStringLiteral("\\t");
        case '\r':
            return QStringLiteral("\\r");
        default:
            break;
    }
    if (c.unicode() < 0x80) {
        return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
}

QString ShownText(const QString& text)
{
    if (FirstControlCharacter(text) < 0) {
        return text;
    }
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        shown += IsControlCharacter(c) ? EscapedCharacter(c) : QString(c);
    }
    return shown;
}

int HelpWidth()
{
    // Narrower than this, no line would hold a word and its description.
    const int least = 20;
    // An unset or non-numeric COLUMNS leaves ok false and, like 0, falls through to the terminal's
    // width; 10 is raised to 20.
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    if (ok && columns > 0) {
        return std::max(columns, least);
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return std::max(int(size.ws_col), least);
    }
    return 80;
}

namespace {

int Indentation(const QString& line)
{
    int i = 0;
    while (i < line.size() && line[i] == QLatin1Char(' ')) {
        ++i;
    }
    return i;
}

/// Where a continued line goes on: the second column of a two-column line,
/// else the line's own indentation.
int HangingIndent(const QString& line, int width)
{
    // The search starts past the indentation, so leading spaces are not taken for the gap between
    // columns.
    const int own = Indentation(line);
    const int gap = line.indexOf(QStringLiteral("  "), own);
    int indent = own;
    if (gap > own) {
        // For "  name  what it does", own is 2, the gap starts at 6 and is 2 wide, so continued
        // lines start at 8.
        indent = Indentation(line.mid(gap)) + gap;
    }
    // A column too far right would leave too little room beside it.
    return indent > width / 2 ? own + 4 : indent;
}

void WrapLine(const QString& line, int width, QStringList& lines)
{
    if (line.size() <= width) {
        lines << line;
        return;
    }
    const int indent = HangingIndent(line, width);
    QString current = line.left(Indentation(line));
    bool empty = true;
    // Words are cut at single spaces; the runs of spaces that align columns
    // stay in the first line.
    int i = current.size();
    while (i < line.size()) {
        int end = line.indexOf(QLatin1Char(' '), i);
        if (end < 0) {
            end = line.size();
        }
        int next = end;
        while (next < line.size() && line[next] == QLatin1Char(' ')) {
            ++next;
        }
        const QString word = line.mid(i, end - i);
        const QString space = line.mid(end, next - end);
        // The space after a word is not counted, since a break trims it: at width 10, "aaaa bbbb
        // cccc" breaks after "bbbb". The empty flag keeps an overlong first word from leaving a
        // blank line before it.
        if (!empty && current.size() + word.size() > width) {
            while (current.endsWith(QLatin1Char(' '))) {
                current.chop(1);
            }
            lines << current;
            current = QString(indent, QLatin1Char(' '));
        }
        current += word + (next < line.size() ? space : QString());
        empty = false;
        i = next;
    }
    while (current.endsWith(QLatin1Char(' '))) {
        current.chop(1);
    }
    lines << current;
}

}  // namespace

QString WrappedText(const QString& text, int width)
{
    QStringList lines;
    // The split keeps empty parts, so blank lines and a final line feed survive the join.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        WrapLine(line, width, lines);
    }
    return lines.join(QLatin1Char('\n'));
}

QString KindOfFile(mode_t mode)
{
    return Tavrel::App::SettingsFile::KindOfFile(mode,
                                                 QStringLiteral("something other than a file"));
}

}  // namespace LumoraSettings
