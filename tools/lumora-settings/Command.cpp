#include "Command.h"

#include <algorithm>

namespace LumoraSettings {

namespace {

// Filled by static registrars before main runs; a function-local static, so
// that it exists whatever order the registrars' files are initialised in.
std::vector<Command>& registry()
{
    static std::vector<Command> commands;
    return commands;
}

QStringList words(const QString& name)
{
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

void CommandRegistry::Add(Command command)
{
    registry().push_back(std::move(command));
}

std::vector<const Command*> CommandRegistry::All()
{
    std::vector<const Command*> all;
    for (const Command& command : registry()) {
        all.push_back(&command);
    }
    std::sort(all.begin(), all.end(),
              [](const Command* a, const Command* b) { return a->name < b->name; });
    return all;
}

const Command* CommandRegistry::Find(const QStringList& given)
{
    const Command* best = nullptr;
    int bestLength = 0;
    for (const Command& command : registry()) {
        const QStringList name = words(command.name);
        if (name.size() <= given.size() && name.size() > bestLength &&
            given.mid(0, name.size()) == name) {
            best = &command;
            bestLength = name.size();
        }
    }
    return best;
}

QStringList CommandRegistry::InGroup(const QString& group)
{
    QStringList names;
    for (const Command* command : All()) {
        const QStringList name = words(command->name);
        if (name.size() > 1 && name.first() == group) {
            names << name.mid(1).join(QLatin1Char(' '));
        }
    }
    return names;
}

}  // namespace LumoraSettings
