#include "platform/Application.h"

#include "platform/SettingsManager.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace Tavrel {
namespace App {

namespace {

const char* const holderName = "Tavrel::App::SettingsManagerHolder";

// A child of the application object: it dies with the application, and with
// it the application's reference to the settings manager.
class SettingsManagerHolder : public QObject
{
public:
    explicit SettingsManagerHolder(QObject* parent) : QObject(parent)
    {
        setObjectName(QLatin1String(holderName));
    }

    std::shared_ptr<ISettingsManager> manager;
};

SettingsManagerHolder* findHolder(QObject* app)
{
    // Every store and every write of a snapshot asks for the manager, so the
    // holder found last is remembered (per thread, and only as long as it
    // lives and belongs to this application object).
    thread_local QPointer<SettingsManagerHolder> found;
    if (found && found->parent() == app) {
        return found;
    }
    found = nullptr;
    const auto children =
        app->findChildren<QObject*>(QLatin1String(holderName), Qt::FindDirectChildrenOnly);
    for (QObject* child : children) {
        if (auto* holder = dynamic_cast<SettingsManagerHolder*>(child)) {
            found = holder;
            return holder;
        }
    }
    return nullptr;
}

}  // namespace

bool SetSettingsManager(std::shared_ptr<ISettingsManager> manager)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return false;
    }
    SettingsManagerHolder* holder = findHolder(app);
    if (!holder) {
        holder = new SettingsManagerHolder(app);
    }
    holder->manager = std::move(manager);
    return true;
}

std::shared_ptr<ISettingsManager> GetSettingsManager()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return {};
    }
    SettingsManagerHolder* holder = findHolder(app);
    return holder ? holder->manager : std::shared_ptr<ISettingsManager>();
}

}  // namespace App
}  // namespace Tavrel
