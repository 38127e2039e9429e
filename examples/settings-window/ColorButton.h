#pragma once

#include <QColor>
#include <QPushButton>

/// A button showing a colour; clicking it opens QColorDialog (with the alpha
/// channel) and takes the colour chosen there. The settings window's editor
/// of colour settings.
class ColorButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY ColorChosen USER true)

public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor Color() const { return color; }
    /// Shows \a value; emits nothing.
    void SetColor(const QColor& value);

signals:
    /// A colour was chosen in the dialog.
    void ColorChosen(const QColor& value);

private:
    void choose();

    QColor color;
};
