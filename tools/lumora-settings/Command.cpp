/*
 * Keeps the list of commands, finds the one a command line names, and words suggestions for
 * mistyped names. Static registrars fill the list through Add before main; afterwards All, Find
 * and InGroup read it and hand out pointers into it or names from it. Suggestions run in layers:
 * EditDistance scores a pair of names, ClosestNames picks the nearest, and the DidYouMean
 * functions turn those into the tail of an error message.
 */
#include "Command.h"

#include "Output.h"

#include <algorithm>
#include <utility>

namespace LumoraSettings {

namespace {

// Filled by static registrars before main runs; a function-local static, so
// that it exists whatever order the registrars' files are initialised in.
std::vector<Command>& registry()
{
    static std::vector<Command> commands;
    return commands;
}

// Skipping empty parts means doubled or outer spaces in a name add no empty words that would upset
// the counts in Find and InGroup.
QStringList words(const QString& name)
{
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

/// Edits (insert, delete, substitute, swap two neighbours) that turn \a a
/// into \a b, each substring edited at most once.
int EditDistance(const QString& a, const QString& b)
{
    const int n = a.size();
    const int m = b.size();
    // d[i][j] is the distance between the first i letters of a and the first j of b. The extra row
    // and column stand for the empty prefix, which costs one edit per letter.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1, 0));
    for (int i = 0; i <= n; ++i) {
        d[i][0] = i;
    }
    for (int j = 0; j <= m; ++j) {
        d[0][j] = j;
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost one edit instead of two: "shwo" to "show" is 1. The test for
            // i and j above 1 keeps the indexes of the letters before in range.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

}  // namespace

QStringList ClosestNames(const QString& given, const QStringList& names, int most)
{
    const QString typed = given.toLower();
    if (typed.isEmpty()) {
        return {};
    }
    // Close enough to be a slip of the fingers: a third of the name, at
    // least one edit; a name that begins with what was typed always counts.
    // Only the closest names are offered, as git does.
    const int limit = std::max(1, std::min(4, int(typed.size()) / 3));
    std::vector<std::pair<int, QString>> close;
    for (const QString& name : names) {
        const QString candidate = name.toLower();
        // This comparison respects letter case, so "SHOW" is still offered "show", at distance 0.
        if (name == given) {
            continue;
        }
        int distance = EditDistance(typed, candidate);
        // A prefix in either direction is pulled down to the limit so that it passes the test
        // below. "pre" is 9 edits from "presets list" but counts as 1.
        if (candidate.startsWith(typed) || typed.startsWith(candidate)) {
            distance = std::min(distance, limit);
        }
        if (distance <= limit) {
            close.emplace_back(distance, name);
        }
    }
    // Stable, so equally close names keep the order of the list passed in.
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList closest;
    for (const auto& entry : close) {
        // The entries are sorted, so the first one farther away than the front ends the search.
        if (closest.size() == most || entry.first > close.front().first) {
            break;
        }
        if (!closest.contains(entry.second)) {
            closest << entry.second;
        }
    }
    return closest;
}

QString DidYouMean(const QString& given, const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : ClosestNames(given, names)) {
        quoted << Quoted(name);
    }
    if (quoted.isEmpty()) {
        return QString();
    }
    // Taking the last name off first lets three names read as "a, b or c", and a single one stand
    // alone.
    const QString last = quoted.takeLast();
    return QStringLiteral("; did you mean %1?")
        .arg(quoted.isEmpty() ? last
                              : quoted.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last);
}

QString DidYouMeanOrAccepted(const QString& given, const QStringList& names,
                             const QString& accepted)
{
    const QString suggestion = DidYouMean(given, names);
    return suggestion.isEmpty() ? QStringLiteral("; accepted: ") + accepted : suggestion;
}

void CommandRegistry::Add(Command command)
{
    // Growing the vector can move its commands, so pointers from All or Find must not be held
    // across an Add.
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
        // The strict comparison lets a longer name win whatever the registration order, and on a
        // tie keeps the one registered first. Given "backups restore old", the command "backups
        // restore" matches with two words and "old" is left as its argument.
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
        // One-word commands are no group members. Since All sorts by name, "backups" gives "list"
        // before "restore".
        if (name.size() > 1 && name.first() == group) {
            names << name.mid(1).join(QLatin1Char(' '));
        }
    }
    return names;
}

}  // namespace LumoraSettings
