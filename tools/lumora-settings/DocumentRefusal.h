#pragma once

// The refusal of a document that "presets import" or "load" takes whole or
// not at all: its problems, then the error that ends the command.

#include <QString>
#include <QStringList>

#include <functional>

namespace LumoraSettings {

class Context;

/// Refuses the document at \a source for its \a problems: prints them (as
/// {"file", "valid": false, "problems"} where the output is JSON, and each on
/// stderr as "lumora-settings: SOURCE: PROBLEM", in the text \a shown gives)
/// and throws OperationError(\a refusal).
[[noreturn]] void RefuseDocument(Context& context, const QString& source,
                                 const QStringList& problems, const QString& refusal,
                                 const std::function<QString(const QString&)>& shown);

}  // namespace LumoraSettings
