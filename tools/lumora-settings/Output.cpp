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
            << field.second << '\n';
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
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace LumoraSettings
