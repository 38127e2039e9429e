#pragma once

// Reading the tool's JSON documents (a presets export, a settings dump):
// bounded, checked as JSON, and of the format and version this tool writes.

#include <QJsonObject>
#include <QString>

namespace LumoraSettings {

/// What a document is, for reading one and for the messages about it.
struct DocumentKind
{
    QString command;     ///< what reads it, "import" or "load"
    QString noun;        ///< "a presets document", "a settings document"
    QString writer;      ///< the command that writes it, "presets export"
    QString formatName;  ///< the value of its "format" member
    int formatVersion;   ///< the value of its "version" member
    qint64 maxBytes;     ///< the most that is read of it
};

/// The document at \a source ("-" for stdin) as a JSON object, or
/// OperationError naming the file and what is wrong with it as a whole: it
/// cannot be read, it is larger than the bound (read no further than that),
/// it is not JSON, or not of the kind's format and version.
QJsonObject ReadDocument(const QString& source, const DocumentKind& kind);

}  // namespace LumoraSettings
