#pragma once

#include "LumoraExport.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <memory>

namespace Tavrel {
namespace Lumora {

class ICaptureSettingsController;

/// Every declared setting of the six stores as a table, for a settings page
/// or a QML view: one row per setting in the catalog's order (keys only
/// carried over into newer ones are left out), the columns below.
///
/// Every column answers every role of Role, so a QML delegate can read them
/// by the names of roleNames(), and Qt::ToolTipRole with the meaning and
/// what the setting accepts. The Value column's EditRole is the typed
/// value (the form of the declaration's Type, SettingDeclaration.h); its
/// DisplayRole is the text the command-line tool prints. Values are what the
/// settings hold: the default where nothing is stored, and an invalid
/// QVariant (with the problem as its display text) where what is stored
/// does not read as the setting.
///
/// Editing the Value column stores the value through the catalog's checks
/// and the store's setter. A value the setting refuses, or a save that
/// fails, returns false and emits Refused; the settings are left as they
/// were. An edit (EditRole, DisplayRole, ValueRole or ValueTextRole) gives
/// the typed value, its text form, a number of another C++ type that holds
/// the value exactly, or for a string list a list of texts (QML's forms).
/// An edit to the value stored already succeeds and writes nothing. A row's
/// dataChanged (all its columns) follows every change of its stored value,
/// whoever made it (a store, the controller, the tool, another instance),
/// and only a change.
///
/// Nothing here throws. Built over the settings manager bound to the
/// running application object, as the stores are; the controller must
/// outlive the model. Used on the thread that made it.
class LUMORA_EXPORT CaptureSettingsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        KeyColumn,
        ValueColumn,
        DefaultColumn,
        MeaningColumn,
        ColumnCount
    };
    Q_ENUM(Column)

    enum Role
    {
        KeyRole = Qt::UserRole + 1,  ///< QString: "frameRate"
        StoreRole,                   ///< QString: "video"
        MeaningRole,                 ///< QString: one line on what it means
        TypeRole,                    ///< int: SettingDeclaration::Type
        ValueRole,                   ///< the typed value, as EditRole
        ValueTextRole,               ///< QString: the value's text form
        DefaultRole,                 ///< the typed default
        DefaultTextRole,             ///< QString: the default's text form
        DiffersFromDefaultRole,      ///< bool: the value is not the default
        AcceptedRole,                ///< QString: what the setting accepts
        /// QVariantList of QVariantMap {"number": int, "name": QString}, in
        /// the enumeration's order; empty for other types.
        EnumeratorsRole,
        MinimumRole,  ///< double, or invalid where the range is open below
        MaximumRole,  ///< double, or invalid where the range is open above
        /// QString: what the settings hold, "absent", "default", "changed",
        /// "wrong-type", "undecodable", "not-accepted" or "not-settable".
        StoredStateRole,
        /// bool: the value must be greater than MinimumRole, not equal to it
        MinimumIsExclusiveRole,
    };
    Q_ENUM(Role)

    /// Throws std::logic_error when the application holds no settings
    /// manager (the only call here that throws).
    explicit CaptureSettingsModel(const ICaptureSettingsController& controller,
                                  QObject* parent = nullptr);
    ~CaptureSettingsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The row of \a key, or -1 where it is no row of the model.
    int RowOf(const QString& key) const;
    /// The key of \a row; empty outside the model.
    QString KeyAt(int row) const;

    /// Gives \a key its default, as the tool's reset does. Returns whether
    /// that succeeded (also when nothing had to be written); otherwise emits
    /// Refused and returns false. Never throws.
    Q_INVOKABLE bool ResetToDefault(const QString& key);

signals:
    /// An edit or reset of \a key was refused or could not be stored;
    /// \a reason names the key and why.
    void Refused(const QString& key, const QString& reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Lumora
}  // namespace Tavrel
