/*
 * Reads one JSON document from a file or from stdin and returns its top-level object once every
 * check has passed. The checks run in order: opening, reading, size, JSON syntax, format, version;
 * the first that fails throws OperationError. The caller's DocumentKind gives both the expected
 * values and the words for the messages. Members other than "format" and "version" are left for
 * the caller to check.
 */
#include "JsonDocument.h"

#include "Errors.h"
#include "Output.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cstdio>

namespace LumoraSettings {

QJsonObject ReadDocument(const QString& source, const DocumentKind& kind)
{
    QFile file(source);
    const bool opened = source == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                     : file.open(QIODevice::ReadOnly);
    if (!opened) {
        throw OperationError(
            QStringLiteral("cannot read %1: %2").arg(Quoted(source), file.errorString()));
    }
    // One byte more than the bound tells a document over it, without
    // reading all of one that never ends.
    const QByteArray bytes = file.read(kind.maxBytes + 1);
    // Tested before the parse, since a failed read also yields few or no bytes and would otherwise
    // be reported as bad JSON.
    if (file.error() != QFileDevice::NoError) {
        throw OperationError(
            QStringLiteral("cannot read %1: %2").arg(Quoted(source), file.errorString()));
    }
    // A document of exactly maxBytes is still accepted. The shift by 20 in the message turns bytes
    // into whole MiB: 8388608 becomes 8.
    if (bytes.size() > kind.maxBytes) {
        throw OperationError(QStringLiteral("%1 of %2 refused: the document is larger than %3 "
                                            "MiB, the most %4 %1 reads; nothing was changed")
                                 .arg(kind.command, Quoted(source))
                                 .arg(kind.maxBytes >> 20)
                                 .arg(kind.command == QLatin1String("import")
                                          ? QStringLiteral("an")
                                          : QStringLiteral("a")));
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw OperationError(QStringLiteral("%1 is not JSON: %2 at byte %3")
                                 .arg(Quoted(source), error.errorString())
                                 .arg(error.offset));
    }
    const QJsonObject object = document.object();
    if (!document.isObject() ||
        object.value(QStringLiteral("format")).toString() != kind.formatName) {
        throw OperationError(QStringLiteral("%1 is not %2: it needs \"format\": \"%3\" at the "
                                            "top, as \"%4\" writes it")
                                 .arg(Quoted(source), kind.noun, kind.formatName, kind.writer));
    }
    const QJsonValue version = object.value(QStringLiteral("version"));
    // Compared as JSON values, so the string "1" does not pass for the number 1. A version that is
    // missing or not a number is reported as "(none)".
    if (version != QJsonValue(kind.formatVersion)) {
        throw OperationError(QStringLiteral("%1 has version %2; this tool reads version %3")
                                 .arg(Quoted(source), version.isDouble()
                                                          ? QString::number(version.toDouble())
                                                          : QStringLiteral("(none)"))
                                 .arg(kind.formatVersion));
    }
    return object;
}

}  // namespace LumoraSettings
