#pragma once

#include "LumoraExport.h"
#include "model/CaptureMode.h"

#include <QAbstractListModel>

#include <memory>

namespace Tavrel {
namespace Lumora {

class CapturePresetManager;

/// The presets of one capture mode as a list model, for a settings page or a
/// QML view: one row per preset in the manager's order. Rows follow the
/// manager's signals, so presets added, removed or changed elsewhere (another
/// manager on the same settings, through live reload) appear here too.
///
/// Renaming a user preset through setData stores it; every other edit is
/// refused. Nothing here throws: a refused or failed rename returns false and
/// emits Refused with the reason.
///
/// The standard presets' names follow the application's language as the
/// manager's do. The manager must outlive the model. Used on the thread that created it.
class LUMORA_EXPORT CapturePresetModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role
    {
        NameRole = Qt::UserRole + 1,  ///< QString, also Qt::DisplayRole and Qt::EditRole
        StandardRole,                 ///< bool: a standard preset rather than a user one
        ValidRole,                    ///< bool: CapturePreset::IsValid()
        ModifiersRole,                ///< int: the CapturePreset::Modifiers flags
    };
    Q_ENUM(Role)

    CapturePresetModel(CapturePresetManager& manager, CaptureMode mode, QObject* parent = nullptr);
    ~CapturePresetModel() override;

    CaptureMode Mode() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Announces the standard presets' new names once the manager has
    /// renamed them on QEvent::LanguageChange; never consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    /// An edit of \a name's row was refused or could not be stored.
    void Refused(const QString& name, const QString& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
