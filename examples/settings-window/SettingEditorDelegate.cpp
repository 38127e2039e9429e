/*
 * Lets an item view edit the rows of a CaptureSettingsModel, each with a widget suited to the
 * setting's declared type. createEditor picks the widget and its limits from the model's roles,
 * setEditorData fills it, and setModelData passes its value back to the model. The last two
 * recognise the widget by its class, so a new kind of editor needs a branch in all three. Check
 * boxes, combo boxes and colour buttons commit as soon as the user chooses; the others rely on the
 * view's usual commit when editing ends.
 */
#include "SettingEditorDelegate.h"

#include "ColorButton.h"

#include <Lumora/controller/CaptureSettingsModel.h>
#include <Lumora/stores/SettingDeclaration.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>

#include <cmath>
#include <exception>
#include <limits>

using Tavrel::Lumora::CaptureSettingsModel;
using Type = Tavrel::Lumora::SettingDeclaration::Type;

namespace {

// The declared bound of a number setting, or \a open where the range is open
// on that side.
double bound(const QModelIndex& index, int role, double open)
{
    const QVariant value = index.data(role);
    return value.isValid() ? value.toDouble() : open;
}

// Rounds a fractional bound into the allowed range: a minimum of 0.5 becomes 1 and a maximum of
// 9.7 becomes 9. The limits of int are applied first, because converting a double outside them is
// undefined.
int intBound(const QModelIndex& index, int role, int open)
{
    const double value = bound(index, role, open);
    if (value <= std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    if (value >= std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(role == CaptureSettingsModel::MinimumRole ? std::ceil(value)
                                                                      : std::floor(value));
}

bool exclusiveMinimum(const QModelIndex& index)
{
    return index.data(CaptureSettingsModel::MinimumIsExclusiveRole).toBool();
}

// The value an editor starts from: what is stored, or the default where
// what is stored does not read as the setting.
QVariant startValue(const QModelIndex& index)
{
    const QVariant value = index.data(Qt::EditRole);
    return value.isValid() ? value : index.data(CaptureSettingsModel::DefaultRole);
}

}  // namespace

QWidget* SettingEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const
{
    // Editors that take a choice at once store it at once.
    auto* self = const_cast<SettingEditorDelegate*>(this);
    switch (static_cast<Type>(index.data(CaptureSettingsModel::TypeRole).toInt())) {
        case Type::BOOL: {
            auto* box = new QCheckBox(parent);
            // The editor lies over the painted item, which would show through without a
            // background.
            box->setAutoFillBackground(true);
            // clicked comes only from the user. toggled would also fire when setEditorData fills
            // the box, and store a value nobody chose.
            connect(box, &QCheckBox::clicked, self, [self, box] { emit self->commitData(box); });
            return box;
        }
        case Type::INT: {
            auto* spin = new QSpinBox(parent);
            int minimum =
                intBound(index, CaptureSettingsModel::MinimumRole, std::numeric_limits<int>::min());
            // An exclusive minimum of 0 becomes 1. One of 0.5 has already been rounded up to 1,
            // which lies above it, so the comparison with the declared value keeps it from moving
            // on to 2. The check against the largest int prevents overflow.
            if (exclusiveMinimum(index) && minimum < std::numeric_limits<int>::max() &&
                minimum == index.data(CaptureSettingsModel::MinimumRole).toDouble()) {
                ++minimum;
            }
            spin->setRange(minimum, intBound(index, CaptureSettingsModel::MaximumRole,
                                             std::numeric_limits<int>::max()));
            return spin;
        }
        case Type::DOUBLE: {
            auto* spin = new QDoubleSpinBox(parent);
            // Must come before setRange, which rounds the limits to the decimals in force. At the
            // default of two, a minimum of 0.001 would turn into 0.
            spin->setDecimals(3);
            // Above an exclusive minimum by the smallest step shown.
            const double step = exclusiveMinimum(index) ? 0.001 : 0.0;
            spin->setRange(bound(index, CaptureSettingsModel::MinimumRole, -1e9) + step,
                           bound(index, CaptureSettingsModel::MaximumRole, 1e9));
            return spin;
        }
        case Type::ENUMERATION: {
            auto* combo = new QComboBox(parent);
            const QVariantList enumerators =
                index.data(CaptureSettingsModel::EnumeratorsRole).toList();
            for (const QVariant& enumerator : enumerators) {
                const QVariantMap entry = enumerator.toMap();
                // The name is shown and the number kept as item data. setEditorData and
                // setModelData work by that number, so the order of the entries does not matter.
                combo->addItem(entry.value(QStringLiteral("name")).toString(),
                               entry.value(QStringLiteral("number")));
            }
            // activated is sent for the user's choice only, whereas currentIndexChanged would also
            // answer the setCurrentIndex call in setEditorData.
            connect(combo, QOverload<int>::of(&QComboBox::activated), self,
                    [self, combo] { emit self->commitData(combo); });
            return combo;
        }
        case Type::COLOR: {
            auto* button = new ColorButton(parent);
            button->setAutoFillBackground(true);
            connect(button, &ColorButton::ColorChosen, self,
                    [self, button] { emit self->commitData(button); });
            return button;
        }
        default:
            return new QLineEdit(parent);
    }
}

void SettingEditorDelegate::initStyleOption(QStyleOptionViewItem* option,
                                            const QModelIndex& index) const
{
    // The base class fills the option from the model first; the swatch is then put on top of that
    // result.
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant value = index.data(Qt::EditRole);
    // A colour that does not read as one gets no swatch, only its text.
    if (static_cast<Type>(index.data(CaptureSettingsModel::TypeRole).toInt()) == Type::COLOR &&
        value.isValid()) {
        QPixmap swatch(option->decorationSize);
        swatch.fill(value.value<QColor>());
        option->icon = QIcon(swatch);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
}

void SettingEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = startValue(index);
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        box->setChecked(value.toBool());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(value.toInt());
    } else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(editor)) {
        doubleSpin->setValue(value.toDouble());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // findData gives -1 for a number that is not among the enumerators, which leaves the box
        // with nothing selected.
        combo->setCurrentIndex(combo->findData(value.toInt()));
    } else if (auto* button = qobject_cast<ColorButton*>(editor)) {
        button->SetColor(value.value<QColor>());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The line edit takes the model's text form instead of the raw value, with the same
        // fallback to the default as startValue.
        line->setText(index.data(Qt::EditRole).isValid()
                          ? index.data(CaptureSettingsModel::ValueTextRole).toString()
                          : index.data(CaptureSettingsModel::DefaultTextRole).toString());
    }
}

void SettingEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const
{
    QVariant value;
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        value = box->isChecked();
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        value = spin->value();
    } else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(editor)) {
        value = doubleSpin->value();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        value = combo->currentData();
    } else if (auto* button = qobject_cast<ColorButton*>(editor)) {
        value = button->Color();
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        value = line->text();
    }
    // A refusal comes as the model's Refused signal. The model throws
    // nothing, but this runs inside Qt's event handling, which must never
    // see an exception.
    try {
        model->setData(index, value, Qt::EditRole);
    } catch (const std::exception& e) {
        // The key tells the receiver which setting could not be stored.
        emit const_cast<SettingEditorDelegate*>(this)->Failed(
            index.data(CaptureSettingsModel::KeyRole).toString(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        emit const_cast<SettingEditorDelegate*>(this)->Failed(
            index.data(CaptureSettingsModel::KeyRole).toString(), tr("an unknown error"));
    }
}
