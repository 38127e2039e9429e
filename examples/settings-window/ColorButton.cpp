/*
 * Keeps one colour, shows it as a swatch with its hex text, and replaces it when a click's dialog
 * is accepted.
 */
#include "ColorButton.h"

#include <QColorDialog>
#include <QPixmap>

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::choose);
}

void ColorButton::SetColor(const QColor& value)
{
    color = value;
    QPixmap swatch(16, 16);
    // An invalid colour shows as a transparent swatch without text.
    swatch.fill(color.isValid() ? color : QColor(Qt::transparent));
    setIcon(QIcon(swatch));
    setText(color.isValid() ? color.name(QColor::HexArgb).toUpper() : QString());
}

void ColorButton::choose()
{
    const QColor chosen =
        QColorDialog::getColor(color, this, tr("Choose a colour"), QColorDialog::ShowAlphaChannel);
    // An invalid colour means the dialog was cancelled.
    if (chosen.isValid()) {
        // Set before the signal, so that receivers calling Color() get the new value.
        SetColor(chosen);
        emit ColorChosen(chosen);
    }
}
