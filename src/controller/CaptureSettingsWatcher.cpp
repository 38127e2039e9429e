/*
 * Announces stored changes of declared settings as Qt signals, and runs single writes for callers
 * that want a result instead of an exception. The constructor adds a listener to the settings
 * manager where that offers watching; for the declared keys it is given, the listener reads the
 * stored value again and emits SettingChanged. Set and Reset both run through Attempt, which turns
 * a throw into false with a reason. They emit no SettingChanged themselves: that comes from the
 * listener.
 */
#include "controller/CaptureSettingsWatcher.h"

#include "controller/CaptureSettingsCatalog.h"
#include "controller/GuardedCall_p.h"
#include "platform/Application.h"
#include "platform/QSettingsManager.h"
#include "platform/SettingsCapabilities.h"
#include "platform/SettingsManager.h"

#include <QtGlobal>

#include <exception>
#include <string>
#include <vector>

namespace Tavrel {
namespace Lumora {

struct CaptureSettingsWatcher::Impl
{
    explicit Impl(const ICaptureSettingsController& controller)
        : catalog(controller),
          manager(App::GetSettingsManager()),
          offers(App::SettingsCapabilities::Of(manager.get()))
    {
    }

    // What is stored under a declared key, as SettingChanged carries it.
    QVariant StoredValue(const std::string& key) const
    {
        if (catalog.GetStoredState(key) == CaptureSettingsCatalog::StoredState::ABSENT) {
            return CaptureSettingsCatalog::Declaration(key).Default();
        }
        return catalog.GetStoredValue(key);
    }

    /// Runs \a change of \a key and turns whatever it throws into false
    /// and \a reason; a failed save is announced by SaveFailed as well.
    template <class Change>
    bool Attempt(CaptureSettingsWatcher& watcher, const QString& key, QString* reason,
                 const Change& change, const char* what)
    {
        QString failure;
        try {
            // The handlers are tried in order, so the one for SettingsWriteError stays ahead of
            // the general one, which emits no SaveFailed.
            change();
            return true;
        } catch (const App::SettingsWriteError& error) {
            failure = QString::fromUtf8(error.what());
            QStringList keys{key};
            const QString named = QString::fromStdString(error.Key());
            // The error can name another key than the one asked for. A change of "a" that fails at
            // "b" announces both; if the error names "a" or nothing, "a" stands alone.
            if (!named.isEmpty() && named != key) {
                keys.append(named);
            }
            CallGuarded(QStringLiteral("Announcing the failed save of \"%1\"").arg(key),
                        [&] { emit watcher.SaveFailed(failure, keys); });
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("%1 \"%2\" failed for an unknown reason")
                          .arg(QLatin1String(what), key);
        }
        // Written on failure alone, after SaveFailed has gone out; a caller's text is left
        // untouched on success.
        if (reason) {
            *reason = failure;
        }
        return false;
    }

    CaptureSettingsCatalog catalog;
    // Held so that the manager the listener was added to outlives it.
    std::shared_ptr<App::ISettingsManager> manager;
    // Derived from manager, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    App::SettingsCapabilities offers;
    int listenerId = 0;
};

CaptureSettingsWatcher::CaptureSettingsWatcher(const ICaptureSettingsController& controller,
                                               QObject* parent)
    : QObject(parent), impl(std::make_unique<Impl>(controller))
{
    if (!impl->offers.watching) {
        return;
    }
    impl->listenerId =
        impl->offers.watching->AddChangeListener([this](const std::vector<std::string>& keys) {
            for (const std::string& key : keys) {
                if (!CaptureSettingsCatalog::IsDeclared(key)) {
                    continue;
                }
                // The listener runs inside the writer's save or from the
                // event loop: neither may see a slot's exception.
                const QString name = QString::fromStdString(key);
                // The value is read inside the guarded call, so a failing read is logged like a
                // throwing slot and the loop goes on to the next key.
                CallGuarded(QStringLiteral("Announcing the stored setting \"%1\"").arg(name),
                            [&] { emit SettingChanged(name, impl->StoredValue(key)); });
            }
        });
}

CaptureSettingsWatcher::~CaptureSettingsWatcher()
{
    // The listener captures this and uses impl, so it is removed here, before the members are
    // destroyed.
    if (impl->offers.watching) {
        impl->offers.watching->RemoveChangeListener(impl->listenerId);
    }
}

bool CaptureSettingsWatcher::Set(const QString& key, const QVariant& value, QString* reason)
{
    // Attempt runs the lambda before it returns, so the captured references do not outlive this
    // call.
    return impl->Attempt(
        *this, key, reason, [this, &key, &value] { impl->catalog.Set(key.toStdString(), value); },
        "Setting");
}

bool CaptureSettingsWatcher::Reset(const QString& key, QString* reason)
{
    return impl->Attempt(
        *this, key, reason, [this, &key] { impl->catalog.Reset(key.toStdString()); }, "Resetting");
}

}  // namespace Lumora
}  // namespace Tavrel
