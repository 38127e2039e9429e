#pragma once

// Output helpers: aligned text tables and JSON documents.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <sys/types.h>

namespace LumoraSettings {

/// Columns padded to their widest cell, two spaces apart; the last column is
/// not padded. An empty \a header prints no header line.
void PrintTable(QTextStream& out, const QStringList& header, const QVector<QStringList>& rows);

/// "name:  value" lines with the values aligned.
void PrintFields(QTextStream& out, const QVector<QPair<QString, QString>>& fields,
                 const QString& indent = QString());

/// The document, indented, followed by a line feed.
void PrintJson(QTextStream& out, const QJsonObject& object);
void PrintJson(QTextStream& out, const QJsonArray& array);

/// \a text in double quotes, for error messages ("'x'" would be ambiguous
/// for values that hold quotes); backslashes and quotes escaped, control
/// characters as ShownText shows them.
QString Quoted(const QString& text);

/// What a path that is not a regular file names, by its st_mode: "a FIFO",
/// "a folder", "a character device", ..., for "it is %1, not a regular
/// file".
QString KindOfFile(mode_t mode);

/// Whether \a c is a control character (C0, DEL, C1) or a line or paragraph
/// separator: printed raw, one could recolour the terminal, move the cursor
/// or begin a line that looks like another row.
bool IsControlCharacter(QChar c);
/// The position of the first control character of \a text, or -1.
int FirstControlCharacter(const QString& text);
/// How a control character is shown: "\e", "\n", "\t", "\r", "\x07",
/// "\u0085".
QString EscapedCharacter(QChar c);
/// \a text with every control character escaped, for text output and table
/// cells (JSON output escapes them itself). Other text is left as it is.
QString ShownText(const QString& text);

/// The width help text is wrapped to: $COLUMNS when it is set, else the
/// width of the terminal when stdout is one, else 80.
int HelpWidth();

/// \a text with every line longer than \a width broken between words. A
/// line of two columns ("  name  what it does") continues under its second
/// column, any other under its own indentation; a word longer than the line
/// stays whole.
QString WrappedText(const QString& text, int width);

}  // namespace LumoraSettings
