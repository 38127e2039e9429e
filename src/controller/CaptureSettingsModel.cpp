/*
 * Presents the declared capture settings as a Qt table whose rows are built once, in the
 * constructor, and keep a cached view of what is stored. Reads are answered from that cache. When
 * the watcher reports a changed key, Refresh reads that one row again and emits dataChanged if the
 * row now looks different. Edits and resets go out through the watcher, then call Refresh
 * themselves, and emit Refused if the write did not succeed. The number of rows and their order
 * stay fixed for the life of the model.
 */
#include "controller/CaptureSettingsModel.h"

#include "controller/CaptureSettingsCatalog.h"
#include "controller/CaptureSettingsWatcher.h"
#include "controller/GuardedCall_p.h"
#include "controller/SettingText.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace Tavrel {
namespace Lumora {

namespace {

using State = CaptureSettingsCatalog::StoredState;
using Type = SettingDeclaration::Type;

/// What a row shows of the stored value; refreshed when the watcher names
/// its key, so that data() reads no settings.
struct StoredView
{
    QVariant value;  ///< typed; invalid where the stored value does not read as the setting
    QString text;    ///< the value's text form, or what is wrong with what is stored
    QString state;   ///< CaptureSettingsCatalog::StoredStateName
    // Also true where the value is invalid or could not be read, so a stored value that cannot be
    // shown still counts as differing.
    bool differsFromDefault = false;
};

// One setting of the table. Everything but stored is worked out once in Impl's constructor;
// Refresh replaces stored alone.
struct Row
{
    SettingDeclaration declaration;
    QString key;
    QString store;
    QString defaultText;
    QVariantList enumerators;
    QVariant minimum;
    QVariant maximum;
    StoredView stored;
};

// An absent bound becomes an invalid QVariant, while a bound of 0 stays a valid double, so a
// reader can tell the two apart.
QVariant OptionalNumber(const std::optional<double>& bound)
{
    return bound ? QVariant(*bound) : QVariant();
}

// Bool is not in the list, so AsSettingForm passes a bool on unchanged instead of turning true
// into 1 for an INT setting.
bool IsNumber(const QVariant& value)
{
    switch (static_cast<QMetaType::Type>(value.userType())) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Float:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

/// \a value in the form of the declaration's Type where it is another
/// form of the same thing: the text form (a text field's edit), a number of
/// another C++ type that holds the value exactly (QML's numbers are
/// doubles), or a list of texts for a string list (a QML array). Anything
/// else is left as it is for the catalog to judge. Throws
/// std::invalid_argument for a text that does not read as the setting.
QVariant AsSettingForm(const SettingDeclaration& declaration, const QVariant& value)
{
    const Type type = declaration.GetType();
    // For a STRING setting the text is the value itself; for the other types it is parsed here.
    if (value.userType() == QMetaType::QString && type != Type::STRING) {
        return SettingValueFromText(declaration, value.toString());
    }
    if (type == Type::STRING_LIST && value.userType() == QMetaType::QVariantList) {
        // A QML array of texts.
        QStringList texts;
        // One element that is no text gives the whole list back as it came, so an array such as
        // ["a", 1] reaches the catalog complete rather than shortened.
        for (const QVariant& element : value.toList()) {
            if (element.userType() != QMetaType::QString) {
                return value;
            }
            texts.append(element.toString());
        }
        return texts;
    }
    if (!IsNumber(value)) {
        return value;
    }
    if (type == Type::DOUBLE && value.userType() != QMetaType::Double) {
        return QVariant(value.toDouble());
    }
    // The value has to be whole and within int's range before the cast, because converting a
    // double outside that range is undefined. So 30.0 becomes the int 30, while 29.97 and
    // 3000000000.0 go on unchanged for the catalog to judge.
    if ((type == Type::INT || type == Type::ENUMERATION) && value.userType() != QMetaType::Int) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number &&
            number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return QVariant(static_cast<int>(number));
        }
    }
    return value;
}

}  // namespace

// The catalog serves the reads in Read; the watcher carries out the edits and names the keys that
// changed.
struct CaptureSettingsModel::Impl
{
    Impl(CaptureSettingsModel& model, const ICaptureSettingsController& controller)
        : q(model), catalog(controller), watcher(controller)
    {
        for (SettingDeclaration& declaration : CaptureSettingsCatalog::Declarations()) {
            // Keys without a row are missing from rowOfKey as well, which is why Refresh ignores
            // the watcher's announcements for them.
            if (declaration.IsCarriedOver()) {
                continue;
            }
            Row row;
            row.key = QString::fromStdString(declaration.Key());
            row.store = QString::fromStdString(declaration.Store());
            row.defaultText = SettingValueToText(declaration, declaration.Default());
            for (const SettingDeclaration::Enumerator& enumerator : declaration.Enumerators()) {
                row.enumerators.append(QVariantMap{{QStringLiteral("number"), enumerator.number},
                                                   {QStringLiteral("name"), enumerator.name}});
            }
            row.minimum = OptionalNumber(declaration.GetRange().minimum);
            row.maximum = OptionalNumber(declaration.GetRange().maximum);
            // The declaration is moved after its last use in the lines above and before Read,
            // which works from row.declaration.
            row.declaration = std::move(declaration);
            row.stored = Read(row);
            // The size before the push is the index the new row gets, so the first key maps to 0.
            // The key is read here because the next line moves the row away.
            rowOfKey.insert(row.key, static_cast<int>(rows.size()));
            rows.push_back(std::move(row));
        }
    }

    /// What the settings hold under \a row's key now. Never throws.
    StoredView Read(const Row& row) const
    {
        const SettingDeclaration& declaration = row.declaration;
        const std::string& key = declaration.Key();
        StoredView view;
        try {
            // The state is asked first because it decides where the shown value or text comes
            // from.
            const State state = catalog.GetStoredState(key);
            view.state = CaptureSettingsCatalog::StoredStateName(state);
            switch (state) {
                // The default is shown for a missing value, while state still tells this row from
                // one where the default itself is stored.
                case State::ABSENT:
                    view.value = declaration.Default();
                    break;
                // These three states leave value invalid and supply the problem as text, so the
                // test after the switch marks the row as differing.
                case State::WRONG_TYPE:
                case State::UNDECODABLE:
                case State::NOT_ACCEPTED:
                    view.text = catalog.DescribeStoredProblem(key);
                    break;
                case State::DEFAULT:
                case State::CHANGED:
                case State::NOT_SETTABLE:
                    view.value = catalog.GetStoredValue(key);
                    break;
            }
            // The value decides here, not the state: an invalid one counts as differing without
            // being compared with the default.
            if (view.value.isValid()) {
                view.text = SettingValueToText(declaration, view.value);
                view.differsFromDefault = !declaration.SameValue(view.value, declaration.Default());
            } else {
                view.differsFromDefault = true;
            }
        } catch (const std::exception& error) {
            qWarning("Reading the setting \"%s\" failed: %s", key.c_str(), error.what());
            // The throw may come after state or value was filled, for instance from
            // SettingValueToText, so the view starts afresh and keeps nothing half read.
            view = StoredView();
            view.differsFromDefault = true;
            view.text = QStringLiteral("cannot be read: %1").arg(QString::fromUtf8(error.what()));
        } catch (...) {
            qWarning("Reading the setting \"%s\" failed", key.c_str());
            view = StoredView();
            view.differsFromDefault = true;
            view.text = QStringLiteral("cannot be read");
        }
        return view;
    }

    /// Whether a row shows \a a and \a b alike. Equal text forms of doubles
    /// are equal values (the shortest text that reads back), NaN included.
    static bool SameView(const SettingDeclaration& declaration, const StoredView& a,
                         const StoredView& b)
    {
        // The state is compared too, because storing the default under an absent key can leave
        // value and text alike and still change StoredStateRole.
        if (a.state != b.state || a.text != b.text || a.value.isValid() != b.value.isValid()) {
            return false;
        }
        // Two invalid values are alike at this point, since the texts that describe their problems
        // were compared above.
        return !a.value.isValid() || declaration.GetType() == Type::DOUBLE ||
               declaration.SameValue(a.value, b.value);
    }

    /// Reads \a key's row again and announces it where anything changed.
    void Refresh(const QString& key)
    {
        // ResetToDefault can pass in whatever text its caller gave it, so a key without a row is
        // an ordinary case.
        const auto found = rowOfKey.constFind(key);
        if (found == rowOfKey.constEnd()) {
            return;
        }
        const int row = found.value();
        Row& entry = rows[static_cast<std::size_t>(row)];
        StoredView view = Read(entry);
        // The comparison is with the cached view, so a change that is reported twice gives one
        // dataChanged.
        if (SameView(entry.declaration, entry.stored, view)) {
            return;
        }
        // The cache is updated before the signal goes out, because a view answers dataChanged by
        // calling data(), which reads from here.
        entry.stored = std::move(view);
        // Called from setData and ResetToDefault as well as from the
        // watcher: a view's slot that throws must not leave either.
        CallGuarded(QStringLiteral("Announcing the changed setting \"%1\"").arg(key),
                    [&] { emit q.dataChanged(q.index(row, 0), q.index(row, ColumnCount - 1)); });
    }

    // Tells listeners about a refused edit or reset; guarded, so that a throwing slot cannot keep
    // setData or ResetToDefault from returning false.
    void Refuse(const QString& key, const QString& reason)
    {
        CallGuarded(QStringLiteral("Announcing the refused edit of \"%1\"").arg(key),
                    [&] { emit q.Refused(key, reason); });
    }

    QVariant Data(const Row& row, int column, int role) const;

    CaptureSettingsModel& q;
    CaptureSettingsCatalog catalog;
    CaptureSettingsWatcher watcher;
    // Filled in the constructor and not resized or reordered afterwards. The indexes in rowOfKey
    // and the Row reference setData holds across a write depend on that.
    std::vector<Row> rows;
    QHash<QString, int> rowOfKey;
};

// Answers one cell from the row's cached data. The column matters to DisplayRole and EditRole
// alone; the other roles give the same answer in each column.
QVariant CaptureSettingsModel::Impl::Data(const Row& row, int column, int role) const
{
    const SettingDeclaration& declaration = row.declaration;
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case KeyColumn:
                    return row.key;
                case ValueColumn:
                    return row.stored.text;
                case DefaultColumn:
                    return row.defaultText;
                case MeaningColumn:
                    return declaration.Meaning();
                default:
                    return QVariant();
            }
        case Qt::EditRole:
            switch (column) {
                case ValueColumn:
                    return row.stored.value;
                case DefaultColumn:
                    return declaration.Default();
                default:
                    // The remaining columns have no separate typed form, so they offer their
                    // display text. The recursion ends after one step, as the DisplayRole branch
                    // does not call Data again.
                    return Data(row, column, Qt::DisplayRole);
            }
        case Qt::ToolTipRole:
            // The two-argument arg fills both places in one pass, so a "%2" inside the meaning
            // would not be replaced.
            return QStringLiteral("%1 (%2)").arg(declaration.Meaning(), declaration.AcceptedText());
        case KeyRole:
            return row.key;
        case StoreRole:
            return row.store;
        case MeaningRole:
            return declaration.Meaning();
        case TypeRole:
            return static_cast<int>(declaration.GetType());
        case ValueRole:
            return row.stored.value;
        case ValueTextRole:
            return row.stored.text;
        case DefaultRole:
            return declaration.Default();
        case DefaultTextRole:
            return row.defaultText;
        case DiffersFromDefaultRole:
            return row.stored.differsFromDefault;
        case AcceptedRole:
            return declaration.AcceptedText();
        case EnumeratorsRole:
            return row.enumerators;
        case MinimumRole:
            return row.minimum;
        case MaximumRole:
            return row.maximum;
        case MinimumIsExclusiveRole:
            // Without a minimum this is false whatever minimumExclusive says.
            return bool(declaration.GetRange().minimum) && declaration.GetRange().minimumExclusive;
        case StoredStateRole:
            return row.stored.state;
        default:
            return QVariant();
    }
}

CaptureSettingsModel::CaptureSettingsModel(const ICaptureSettingsController& controller,
                                           QObject* parent)
    : QAbstractTableModel(parent), impl(std::make_unique<Impl>(*this, controller))
{
    // The rows are complete before this connection is made, so Refresh cannot run on a half-built
    // table. The lambda drops the value the signal carries: a row also needs the state and the
    // text, which Refresh reads again from the catalog.
    connect(&impl->watcher, &CaptureSettingsWatcher::SettingChanged, this,
            [this](const QString& key) { impl->Refresh(key); });
}

// Defined here, where Impl is a complete type, because the deleter of the unique_ptr needs one.
CaptureSettingsModel::~CaptureSettingsModel() = default;

int CaptureSettingsModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has 0 rows; Qt's item views rely on this for
    // tables.
    return parent.isValid() ? 0 : static_cast<int>(impl->rows.size());
}

int CaptureSettingsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CaptureSettingsModel::data(const QModelIndex& index, int role) const
{
    // This also rejects an index of another model and a row or column out of range, which keeps
    // the unchecked access to rows below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return QVariant();
    }
    // Qt calls data() from its own view code, which is not written to let exceptions pass through.
    try {
        return impl->Data(impl->rows[static_cast<std::size_t>(index.row())], index.column(), role);
    } catch (const std::exception& error) {
        qWarning("Reading row %d of the settings model failed: %s", index.row(), error.what());
    } catch (...) {
        qWarning("Reading row %d of the settings model failed", index.row());
    }
    return QVariant();
}

bool CaptureSettingsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    const Row& row = impl->rows[static_cast<std::size_t>(index.row())];
    const QString key = row.key;
    // The four roles are treated alike: AsSettingForm goes by the type of the variant, not by the
    // role, so a typed value sent under ValueTextRole works too.
    if (index.column() != ValueColumn || (role != Qt::EditRole && role != Qt::DisplayRole &&
                                          role != ValueRole && role != ValueTextRole)) {
        impl->Refuse(key, QStringLiteral("setting \"%1\": only its value can be edited").arg(key));
        return false;
    }
    QString reason;
    bool stored = false;
    try {
        // AsSettingForm runs inside the try, before Set is called. If a text does not read as the
        // setting, nothing is written and the exception's text becomes the reason.
        stored = impl->watcher.Set(key, AsSettingForm(row.declaration, value), &reason);
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
        reason = QStringLiteral("setting \"%1\" failed for an unknown reason").arg(key);
    }
    // Over a settings manager that does not announce changes, the row is
    // read again here; otherwise this finds nothing new.
    impl->Refresh(key);
    // Refused goes out after the refresh, so a slot that looks at the row sees what the settings
    // hold now.
    if (!stored) {
        impl->Refuse(key, reason);
    }
    return stored;
}

Qt::ItemFlags CaptureSettingsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Matches setData, which refuses an edit of any other column.
    if (index.isValid() && index.column() == ValueColumn) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

QVariant CaptureSettingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class answers the rest; for the vertical header's text it gives section + 1, so row
    // 0 is headed 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case KeyColumn:
            return tr("Key");
        case ValueColumn:
            return tr("Value");
        case DefaultColumn:
            return tr("Default");
        case MeaningColumn:
            return tr("Meaning");
        default:
            return QVariant();
    }
}

QHash<int, QByteArray> CaptureSettingsModel::roleNames() const
{
    // Starting from the base names keeps "display" and "toolTip" usable in a delegate. A role
    // added to the enumeration needs an entry below before QML can reach it by name.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(StoreRole, "store");
    names.insert(MeaningRole, "meaning");
    names.insert(TypeRole, "type");
    names.insert(ValueRole, "value");
    names.insert(ValueTextRole, "valueText");
    names.insert(DefaultRole, "defaultValue");
    names.insert(DefaultTextRole, "defaultText");
    names.insert(DiffersFromDefaultRole, "differsFromDefault");
    names.insert(AcceptedRole, "accepted");
    names.insert(EnumeratorsRole, "enumerators");
    names.insert(MinimumRole, "minimum");
    names.insert(MaximumRole, "maximum");
    names.insert(StoredStateRole, "storedState");
    names.insert(MinimumIsExclusiveRole, "minimumIsExclusive");
    return names;
}

int CaptureSettingsModel::RowOf(const QString& key) const
{
    return impl->rowOfKey.value(key, -1);
}

QString CaptureSettingsModel::KeyAt(int row) const
{
    // Negative rows have to be caught here, since the cast to std::size_t would turn -1 into a
    // huge index.
    if (row < 0 || row >= rowCount()) {
        return QString();
    }
    return impl->rows[static_cast<std::size_t>(row)].key;
}

// Keeps setData's order: write, refresh, then announce a refusal. A key without a row still goes
// to the watcher, which decides on it, and Refresh then does nothing.
bool CaptureSettingsModel::ResetToDefault(const QString& key)
{
    QString reason;
    const bool reset = impl->watcher.Reset(key, &reason);
    impl->Refresh(key);
    if (!reset) {
        impl->Refuse(key, reason);
    }
    return reset;
}

}  // namespace Lumora
}  // namespace Tavrel
