/*
 * Turns text into numbers, colours, rectangles and sizes, giving a whole value or nullopt, never a
 * partly read one. Lists split into rectangles, and rectangles and sizes into numbers read by
 * IntFromText; colours go through a pattern instead. No reader checks ranges, so negative widths
 * pass.
 */
#include "model/ValueText_p.h"

#include "core/NumberText_p.h"

#include <QRegularExpression>
#include <QStringList>

namespace Tavrel {
namespace Lumora {
namespace Internal {

std::optional<int> IntFromText(const QString& text)
{
    bool ok = false;
    const int value = Tavrel::Internal::Qt5NumberText(text).toInt(&ok, 10);
    // A number too large for int also clears ok, so it is refused, not clamped.
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QColor> ColorFromText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^#([0-9A-Fa-f]{2})?([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // An absent alpha pair is captured as an empty string and takes the fallback: "#FF0000" gives
    // alpha 255, "#80FF0000" gives 128.
    const auto component = [&match](int group, int fallback) {
        const QString hex = match.captured(group);
        return hex.isEmpty() ? fallback : hex.toInt(nullptr, 16);
    };
    QColor color;
    color.setRgb(component(2, 0), component(3, 0), component(4, 0), component(1, 255));
    return color;
}

std::optional<QRect> RectFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> number = IntFromText(parts[i].trimmed());
        if (!number) {
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::optional<QList<QRect>> RectListFromText(const QString& text)
{
    QList<QRect> list;
    // Splitting an empty text still yields one empty part, which RectFromText would refuse.
    if (text.trimmed().isEmpty()) {
        return list;
    }
    // A trailing ";" leaves such an empty part, so "1,2,3,4;" fails as a whole.
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const std::optional<QRect> rect = RectFromText(part);
        if (!rect) {
            return std::nullopt;
        }
        list.append(*rect);
    }
    return list;
}

std::optional<QSize> SizeFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const std::optional<int> width = IntFromText(parts[0]);
    const std::optional<int> height = IntFromText(parts[1]);
    if (!width || !height) {
        return std::nullopt;
    }
    return QSize(*width, *height);
}

}  // namespace Internal
}  // namespace Lumora
}  // namespace Tavrel
