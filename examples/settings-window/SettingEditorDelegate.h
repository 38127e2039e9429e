#pragma once

#include <QStyledItemDelegate>

/// The editors of the settings window's value column, chosen by the type the
/// model gives each row (CaptureSettingsModel::TypeRole): a spin box within
/// the declared range for whole and decimal numbers, a combo box of the
/// enumerators, a colour button, a check box, and a line edit with the text
/// form for the rest (text, lists, rectangles, sizes), which the model
/// parses. The combo box, the check box and the colour button store a
/// choice at once; the others when the edit is committed (Enter, or leaving
/// the cell). Colour values are drawn with a swatch of the colour.
class SettingEditorDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

signals:
    /// Storing the edit of \a key failed outside the model's own refusals.
    void Failed(const QString& key, const QString& reason);
};
