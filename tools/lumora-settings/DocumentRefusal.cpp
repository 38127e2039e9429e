/*
 * Reports every problem of a refused document and then throws, so control does not come back to
 * the caller.
 */
#include "DocumentRefusal.h"

#include "Context.h"
#include "Errors.h"
#include "Output.h"

#include <QJsonArray>
#include <QJsonObject>

namespace LumoraSettings {

void RefuseDocument(Context& context, const QString& source, const QStringList& problems,
                    const QString& refusal, const std::function<QString(const QString&)>& shown)
{
    // The JSON report keeps the problem texts as they are; shown() is applied only to the lines
    // for Err(), which follow in both modes.
    if (context.Json()) {
        PrintJson(context.Out(),
                  QJsonObject{{QStringLiteral("file"), source},
                              {QStringLiteral("valid"), false},
                              {QStringLiteral("problems"), QJsonArray::fromStringList(problems)}});
    }
    for (const QString& problem : problems) {
        context.Err() << "lumora-settings: " << source << ": " << shown(problem) << '\n';
    }
    throw OperationError(refusal);
}

}  // namespace LumoraSettings
