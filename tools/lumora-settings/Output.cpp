#include "Output.h"

#include <QJsonDocument>

#include <algorithm>

namespace LumoraSettings {

void PrintTable(QTextStream& out, const QStringList& header, const QVector<QStringList>& rows)
{
    QVector<QStringList> all;
    if (!header.isEmpty()) {
        all << header;
    }
    all << rows;
    QVector<int> widths;
    // Stored texts (preset names another program wrote) may hold control
    // characters, which would break the table's lines and columns.
    for (QStringList& row : all) {
        for (QString& cell : row) {
            cell = ShownText(cell);
        }
    }
    for (const QStringList& row : all) {
        for (int i = 0; i < row.size(); ++i) {
            if (widths.size() <= i) {
                widths << 0;
            }
            widths[i] = std::max(widths[i], row[i].size());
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
        width = std::max(width, field.first.size() + 1);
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

}  // namespace LumoraSettings
