/*
 * Shows the presets of one capture mode as list rows, kept in a local copy of the manager's list.
 * The manager's signals lead to Sync, which fetches the list again and turns the differences into
 * row signals; a changed preset also has its row announced. Edits go the other way: setData checks
 * a new name, hands it to the manager and reports a refusal through Refused. A language change is
 * picked up by an event filter on the application and announced later from the event loop.
 */
#include "controller/CapturePresetModel.h"

#include "controller/GuardedCall_p.h"
#include "model/CapturePreset.h"
#include "presets/CapturePresetManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QVector>

#include <exception>

namespace Tavrel {
namespace Lumora {

using PresetPtr = std::shared_ptr<CapturePreset>;

struct CapturePresetModel::Impl
{
    Impl(CapturePresetModel& model, CapturePresetManager& presetManager, CaptureMode presetMode)
        : q(model), manager(&presetManager), mode(presetMode)
    {
    }

    /// Brings the rows to the manager's list with the fewest row signals;
    /// an order that changed otherwise resets the model.
    void Sync();
    void OnChanged(const PresetPtr& preset);
    /// Emits Refused; a slot that throws stays here.
    void Refuse(const QString& name, const QString& reason)
    {
        CallGuarded(QStringLiteral("Announcing the refused edit of the preset \"%1\"").arg(name),
                    [&] { emit q.Refused(name, reason); });
    }

    CapturePresetModel& q;
    // Turns null when the manager is destroyed, so code that runs after construction tests it
    // before use.
    QPointer<CapturePresetManager> manager;
    CaptureMode mode;
    // What views currently see; once a view may be attached, it changes only between a begin and
    // end call. The shared pointers keep a preset alive while its row exists, and rows are matched
    // by pointer, not by name.
    QVector<PresetPtr> rows;
};

void CapturePresetModel::Impl::Sync()
{
    // With the manager gone the list is empty, so every row is removed below.
    const QVector<PresetPtr> current =
        manager ? manager->GetAllCapturePresets(mode) : QVector<PresetPtr>();
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (int i = rows.size() - 1; i >= 0; --i) {
        if (!current.contains(rows[i])) {
            q.beginRemoveRows(QModelIndex(), i, i);
            rows.removeAt(i);
            q.endRemoveRows();
        }
    }
    // Before each step, rows 0 to j-1 already equal the manager's. With rows A, B and a current
    // list A, X, B, step 1 inserts X and step 2 finds B in place.
    for (int j = 0; j < current.size(); ++j) {
        if (j < rows.size() && rows[j] == current[j]) {
            continue;
        }
        // The wanted preset sits further down, so the order changed: rows A, B against B, A find B
        // at 1 and reset. Inserting it instead would show it twice.
        if (rows.indexOf(current[j], j) >= 0) {
            q.beginResetModel();
            rows = current;
            q.endResetModel();
            return;
        }
        q.beginInsertRows(QModelIndex(), j, j);
        rows.insert(j, current[j]);
        q.endInsertRows();
    }
}

// Syncs first, so that the row is looked up in the current order. A preset without a row here is
// ignored.
void CapturePresetModel::Impl::OnChanged(const PresetPtr& preset)
{
    Sync();
    const int row = rows.indexOf(preset);
    if (row >= 0) {
        const QModelIndex index = q.index(row, 0);
        emit q.dataChanged(index, index);
    }
}

CapturePresetModel::CapturePresetModel(CapturePresetManager& manager, CaptureMode mode,
                                       QObject* parent)
    : QAbstractListModel(parent), impl(std::make_unique<Impl>(*this, manager, mode))
{
    // Filled without row signals, since no view can be attached during construction.
    impl->rows = manager.GetAllCapturePresets(mode);
    // The manager signals from its stores and from live reload on the event
    // loop: a view's slot that throws must reach neither.
    const QString following = QStringLiteral("Following the presets");
    // Having the model as context object ends the connection when the model is destroyed, so the
    // captured pointer is not used after that.
    connect(&manager, &CapturePresetManager::PresetAdded, this,
            [this, following] { CallGuarded(following, [this] { impl->Sync(); }); });
    connect(&manager, &CapturePresetManager::PresetRemoved, this,
            [this, following] { CallGuarded(following, [this] { impl->Sync(); }); });
    connect(&manager, &CapturePresetManager::PresetChanged, this,
            [this, following](const PresetPtr& preset) {
                CallGuarded(following, [&] { impl->OnChanged(preset); });
            });
    // Without an application object the model still works, but does not announce language changes.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
CapturePresetModel::~CapturePresetModel() = default;

CaptureMode CapturePresetModel::Mode() const
{
    return impl->mode;
}

int CapturePresetModel::rowCount(const QModelIndex& parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : impl->rows.size();
}

QVariant CapturePresetModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return QVariant();
    }
    const PresetPtr& preset = impl->rows[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case NameRole:
            return preset->name;
        case StandardRole:
            // Reads as false once the manager is gone.
            return impl->manager && impl->manager->IsStandardCapturePreset(preset);
        case ValidRole:
            return preset->IsValid();
        case ModifiersRole:
            return static_cast<int>(preset->modifiers);
        default:
            return QVariant();
    }
}

bool CapturePresetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    // Copies the pointer rather than referring into rows: a manager signal during the rename can
    // make Sync change that vector.
    const PresetPtr preset = impl->rows[index.row()];
    // Kept so that a refusal names the preset as it was before the attempt.
    const QString oldName = preset->name;
    if (role != Qt::EditRole && role != NameRole) {
        impl->Refuse(oldName, tr("only a preset's name can be changed here"));
        return false;
    }
    if (!impl->manager) {
        impl->Refuse(oldName, tr("the preset manager is gone"));
        return false;
    }
    if (impl->manager->IsStandardCapturePreset(preset)) {
        impl->Refuse(oldName, tr("a standard preset cannot be renamed"));
        return false;
    }
    // Surrounding blanks are dropped before the checks: "  Demo " becomes "Demo", and a name of
    // blanks alone is refused as empty.
    const QString name = value.toString().trimmed();
    if (name.isEmpty()) {
        impl->Refuse(oldName, tr("a preset name cannot be empty"));
        return false;
    }
    // An unchanged name counts as success and stores nothing.
    if (name == oldName) {
        return true;
    }
    try {
        // No dataChanged is emitted here; that comes from OnChanged when the manager signals
        // PresetChanged.
        if (impl->manager->RenameCapturePreset(preset, name)) {
            return true;
        }
        impl->Refuse(oldName, tr("the preset is no longer in the list"));
    } catch (const std::exception& error) {
        impl->Refuse(oldName, tr("the renamed preset could not be stored: %1")
                                  .arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        impl->Refuse(oldName, tr("the renamed preset could not be stored"));
    }
    return false;
}

Qt::ItemFlags CapturePresetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (index.isValid() && index.row() < impl->rows.size() && impl->manager &&
        !impl->manager->IsStandardCapturePreset(impl->rows[index.row()])) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

bool CapturePresetModel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) {
        // The manager's filter, installed earlier, renames after this one
        // runs: announce once the event has been handled.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the queued call runs, as rows may have gone since it was posted;
                // the last index would otherwise be row -1.
                if (impl->rows.isEmpty()) {
                    return;
                }
                CallGuarded(QStringLiteral("Announcing the presets' translated names"), [this] {
                    emit dataChanged(index(0, 0), index(impl->rows.size() - 1, 0),
                                     {Qt::DisplayRole, Qt::EditRole, NameRole});
                });
            },
            Qt::QueuedConnection);
    }
    return false;
}

QHash<int, QByteArray> CapturePresetModel::roleNames() const
{
    // Starts from the base names, so the standard role names stay usable in QML beside these.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(StandardRole, "standard");
    names.insert(ValidRole, "valid");
    names.insert(ModifiersRole, "modifiers");
    return names;
}

}  // namespace Lumora
}  // namespace Tavrel
