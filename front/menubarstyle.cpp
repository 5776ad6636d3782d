/*
 * A proxy style for menu bar items that have both an icon and text. The text is prefixed with
 * blanks wide enough for the icon, measured and drawn by the base style without the icon, and the
 * icon is then painted into the blank room. sizeFromContents and drawControl build the same
 * WithRoom text, so the measured and painted widths agree.
 */
#include "front/menubarstyle.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Blanks in front of the caption make the room for the glyph.
QString WithRoom(const QString& text, const QFontMetrics& fm, int iconSize) {
    // At least 1, so the division below never divides by zero.
    const int blank = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
    // Example: icon 16 and blank 4 give (16 + 8 − 1)/4 = 5, plus 1 gives 6 blanks, or 24 pixels.
    return QString((iconSize + 2 * blank - 1) / blank + 1, QLatin1Char(' ')) + text;
}

}  // namespace

QSize GlyphMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                          const QWidget* widget) const {
    if (type == CT_MenuBarItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (!item->icon.isNull() && !item->text.isEmpty()) {
                const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
                const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic,
                                                          WithRoom(item->text, item->fontMetrics, iconSize));
                // expandedTo keeps the item at least as large as the icon in each direction.
                return QProxyStyle::sizeFromContents(type, option, text.expandedTo(QSize(iconSize, iconSize)), widget);
            }
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void GlyphMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    if (element == CE_MenuBarItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (!item->icon.isNull() && !item->text.isEmpty()) {
                const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
                QStyleOptionMenuItem textOnly(*item);
                textOnly.icon = QIcon();
                textOnly.text = WithRoom(item->text, item->fontMetrics, iconSize);
                QProxyStyle::drawControl(element, &textOnly, painter, widget);
                const int blank = std::max(1, item->fontMetrics.horizontalAdvance(QLatin1Char(' ')));
                const QSize textSize = item->fontMetrics.size(Qt::TextShowMnemonic, textOnly.text);
                // Finds where centred padded text would start and puts the glyph one blank past
                // it, centred vertically.
                const int left = item->rect.left() + (item->rect.width() - textSize.width()) / 2 + blank;
                const QRect glyph(left, item->rect.top() + (item->rect.height() - iconSize) / 2, iconSize, iconSize);
                // Disabled items draw the icon in its disabled mode.
                const QIcon::Mode mode = (item->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled;
                painter->drawPixmap(glyph, item->icon.pixmap(iconSize, mode));
                return;
            }
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}
