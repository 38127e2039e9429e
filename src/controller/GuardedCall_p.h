#pragma once

// The models and the watcher emit their signals from writers' saves, from
// live reload on the event loop and from calls UI code makes: a connected
// slot that throws must reach none of them.

#include <QString>
#include <QtGlobal>

#include <exception>

namespace Tavrel {
namespace Lumora {

/// Runs \a call (an emission, or a slot's work) so that nothing it throws
/// leaves: it is logged as "<what> failed: <reason>" instead.
template <class Call>
void CallGuarded(const QString& what, Call&& call) noexcept
{
    try {
        call();
    } catch (const std::exception& error) {
        qWarning("%s failed: %s", qUtf8Printable(what), error.what());
    } catch (...) {
        qWarning("%s failed", qUtf8Printable(what));
    }
}

}  // namespace Lumora
}  // namespace Tavrel
