#include "front/readoutlabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Around the changed cells: smoothing and glyph positions rounded to whole pixels.
constexpr int kSlack = 2;

// A character laid out alone in its cell: no control character, line break,
// surrogate half or combining mark, whose place depends on its neighbours.
bool OwnCell(QChar c) {
    if (c.unicode() < 0x20 || c.isSurrogate() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
        return false;
    const QChar::Category category = c.category();
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
           category != QChar::Mark_Enclosing && category != QChar::Other_Format;
}

// How far into room of the box QLabel puts something of extent, in one direction.
qreal Aligned(qreal room, qreal extent, Qt::Alignment align, Qt::Alignment farEnd, Qt::Alignment centre) {
    if (align & farEnd) return room - extent;
    if (align & centre) return (room - extent) / 2;
    return 0;
}
}  // namespace

void ReadoutLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) FillLikePanel();
}

void ReadoutLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    FillLikePanel();
}

void ReadoutLabel::FillLikePanel() {
    const QWidget* panel = parentWidget();
    bool same = panel != nullptr && panel->autoFillBackground() && backgroundRole() == panel->backgroundRole();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (!same) break;
        const QBrush& under = panel->palette().brush(group, panel->backgroundRole());
        same = under.style() == Qt::SolidPattern && under.color().alpha() == 255 &&
               palette().brush(group, backgroundRole()) == under;
    }
    if (autoFillBackground() != same) setAutoFillBackground(same);
}

void ReadoutLabel::KeepCellsCurrent() const {
    const int dpi = logicalDpiY();
    if (cellDpi_ == dpi && cellFont_ == font()) return;
    cells_.clear();
    xAdvance_.reset();
    cellFont_ = font();
    cellDpi_ = dpi;
}

const ReadoutLabel::Cell& ReadoutLabel::CellOf(QChar c) const {
    const auto known = cells_.find(c.unicode());
    if (known != cells_.end()) return known->second;
    const QFontMetricsF metrics(cellFont_, this);
    return cells_[c.unicode()] = {metrics.horizontalAdvance(c), metrics.leftBearing(c), metrics.rightBearing(c)};
}

bool ReadoutLabel::Plain(const QString& text) const {
    // A text control (markup, selection) or a wrap lays the text out its own way.
    if (wordWrap() || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return false;
    const Qt::TextFormat format = textFormat();
    if (format == Qt::RichText || format == Qt::MarkdownText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    // A mnemonic is drawn underlined once a buddy is set; a right-to-left text is aligned the other way.
    return !text.contains(u'&') && !text.isRightToLeft();
}

QRect ReadoutLabel::TextBox() const {
    QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    int indentPx = indent();
    if (indentPx < 0 && frameWidth()) {
        KeepCellsCurrent();
        if (!xAdvance_) xAdvance_ = fontMetrics().horizontalAdvance(u'x');
        indentPx = *xAdvance_ / 2 - margin();
    }
    if (indentPx > 0) {
        if (align & Qt::AlignLeft) box.setLeft(box.left() + indentPx);
        if (align & Qt::AlignRight) box.setRight(box.right() - indentPx);
        if (align & Qt::AlignTop) box.setTop(box.top() + indentPx);
        if (align & Qt::AlignBottom) box.setBottom(box.bottom() - indentPx);
    }
    return box;
}

QRect ReadoutLabel::ChangedRect(const QString& from, const QString& to) const {
    const qsizetype length = to.size();
    if (from.size() != length || from == to || !Plain(from) || !Plain(to)) return {};

    qsizetype first = 0;
    while (from.at(first) == to.at(first)) ++first;
    qsizetype last = length - 1;
    while (from.at(last) == to.at(last)) --last;

    // Every cell of the new text and every changed cell of the old one as wide
    // as the others: the unchanged glyphs stay where they were.
    KeepCellsCurrent();
    const qreal pitch = CellOf(to.at(0)).advance;
    if (!(pitch > 0)) return {};
    const auto sameCell = [&](QChar c) { return OwnCell(c) && CellOf(c).advance == pitch; };
    if (!std::all_of(to.begin(), to.end(), sameCell)) return {};
    qreal leftBearing = 0;
    qreal rightBearing = 0;
    for (qsizetype i = first; i <= last; ++i) {
        if (!sameCell(from.at(i))) return {};
        for (const QChar c : {from.at(i), to.at(i)}) {
            leftBearing = std::min(leftBearing, CellOf(c).leftBearing);
            rightBearing = std::min(rightBearing, CellOf(c).rightBearing);
        }
    }

    // Where QLabel puts its text: the contents less margin and indent, aligned.
    const QRect box = TextBox();
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    const qreal x = box.x() + Aligned(box.width(), pitch * static_cast<qreal>(length), align, Qt::AlignRight,
                                      Qt::AlignHCenter);

    const int left = static_cast<int>(std::floor(x + pitch * static_cast<qreal>(first) + leftBearing)) - kSlack;
    const int right = static_cast<int>(std::ceil(x + pitch * static_cast<qreal>(last + 1) - rightBearing)) + kSlack;
    return QRect(left, 0, right - left, height()) & rect();
}

void ReadoutLabel::ShowText(const QString& text) {
    const QString from = QLabel::text();
    if (from == text) return;
    const QRect changed = isVisible() && updatesEnabled() ? ChangedRect(from, text) : QRect();
    if (changed.isEmpty()) {
        setText(text);
    } else {
        // setText marks the whole label for a repaint, and no public call takes
        // that back; with updates held for the call it marks nothing.
        setAttribute(Qt::WA_UpdatesDisabled, true);
        setText(text);
        setAttribute(Qt::WA_UpdatesDisabled, false);
        update(changed);
    }
}

void ReadoutLabel::paintEvent(QPaintEvent* event) {
    if (!PaintFromGlyphs()) QLabel::paintEvent(event);
}

std::optional<ReadoutLabel::GlyphPlace> ReadoutLabel::GlyphLayout() {
    // On a scaled screen the glyphs' edges were seen to smooth unlike
    // QLabel's where a rendering of the label alone agreed: QLabel draws.
    if (devicePixelRatioF() != 1) return std::nullopt;
    const QString shown = text();
    if (!Plain(shown)) return std::nullopt;
    const auto measures = glyphText_.Measure(font(), *this, shown);
    if (!measures) return std::nullopt;
    const QRect box = TextBox();
    const qreal height = measures->ascent + measures->descent;
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    const qreal x = Aligned(box.width(), measures->advance, align, Qt::AlignRight, Qt::AlignHCenter);
    const qreal y = Aligned(box.height(), height, align, Qt::AlignBottom, Qt::AlignVCenter);
    // A line is placed in 64ths of a pixel.
    const auto placed = [](qreal v) { return std::round(v * 64) / 64; };
    const QPointF baseline(placed(box.x() + x), placed(box.y() + y) + measures->ascent);
    const Look look{measures->advance, size(),         contentsRect(), font(),      palette().cacheKey(),
                    foregroundRole(),  isEnabled(),    isActiveWindow(), style(),   static_cast<int>(alignment()),
                    margin(),          indent(),       frameStyle(),   lineWidth(), midLineWidth()};
    // A text reaching beyond its box is clipped to it.
    std::optional<QRect> clip;
    if (!QRectF(box).contains(QRectF(box.x() + x, box.y() + y, measures->advance, height))) clip = box;
    return GlyphPlace{look, baseline, clip};
}

bool ReadoutLabel::PaintFromGlyphs() {
    if (painting_ == Painting::QLabelOnly) return false;
    const auto layout = GlyphLayout();
    if (!layout) return false;
    if (painting_ == Painting::Either) {
        const auto checked = std::find_if(checked_.begin(), checked_.end(),
                                          [&](const auto& look) { return look.first == layout->look; });
        if (checked == checked_.end()) {
            // Found out after this paint, outside painting: QLabel draws it meanwhile.
            CheckSoon();
            return false;
        }
        if (!checked->second) return false;
    }
    // As QLabel draws a plain text: the frame, then the text in the style's pen.
    QPainter p(this);
    drawFrame(&p);
    QStyleOption option;
    option.initFrom(this);
    p.setPen(QPen(option.palette.brush(foregroundRole()), p.pen().widthF()));
    if (layout->clip) p.setClipRect(*layout->clip, Qt::IntersectClip);
    glyphText_.Draw(p, layout->baseline, text());
    return true;
}

void ReadoutLabel::CheckSoon() {
    if (checkPending_) return;
    checkPending_ = true;
    QTimer::singleShot(0, this, [this] {
        checkPending_ = false;
        if (isVisible()) CheckGlyphs();
    });
}

void ReadoutLabel::CheckGlyphs() {
    // A handful of looks at most: sizes, colours, a text of another width.
    constexpr std::size_t kMaxLooks = 16;
    const auto layout = GlyphLayout();
    if (!layout) return;
    for (const auto& [look, same] : checked_)
        if (look == layout->look) return;
    if (checked_.size() >= kMaxLooks) checked_.clear();
    QImage byLabel(size(), QImage::Format_ARGB32_Premultiplied);
    byLabel.fill(Qt::transparent);
    QImage byGlyphs = byLabel.copy();
    painting_ = Painting::QLabelOnly;
    render(&byLabel, QPoint(), QRegion(), RenderFlags());
    painting_ = Painting::GlyphsOnly;
    render(&byGlyphs, QPoint(), QRegion(), RenderFlags());
    painting_ = Painting::Either;
    checked_.emplace_back(layout->look, byLabel == byGlyphs);
}
