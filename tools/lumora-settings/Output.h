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
/// for values that hold quotes).
QString Quoted(const QString& text);

}  // namespace LumoraSettings
