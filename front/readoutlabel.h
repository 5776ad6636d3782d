#pragma once
// A read-out label whose new text repaints only the characters that changed:
// a reading that moves in its last digit redraws one or two glyphs of a
// large font rather than all of them.

#include <QFont>
#include <QLabel>
#include <QRect>

#include <unordered_map>

class ReadoutLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // setText for a text that changes often. A text of the same length in
    // cells of one width repaints only the changed cells; anything else
    // (another length, a proportional font, markup, word wrap) repaints the
    // whole label as setText does.
    void ShowText(const QString& text);

    // Where the label's pixels may change from `from` to `to`, in its own
    // coordinates; an empty rectangle when only a whole repaint is sound.
    QRect ChangedRect(const QString& from, const QString& to) const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Fills its own background when the panel under it is filled with the
    // same plain colour: the label is then opaque, and a new text repaints
    // the label alone rather than the panel under it too.
    void FillLikePanel();

    // One character's advance and bearings in the label's font, asked of the
    // font once: a read-out shows a dozen characters over and over.
    struct Cell {
        qreal advance = 0;
        qreal leftBearing = 0;
        qreal rightBearing = 0;
    };
    // Forgets the cells when the font or resolution changed.
    void KeepCellsCurrent() const;
    const Cell& CellOf(QChar c) const;

    mutable QFont cellFont_;
    mutable int cellDpi_ = 0;
    mutable std::unordered_map<char16_t, Cell> cells_;
};
