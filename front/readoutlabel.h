#pragma once
// A read-out label whose new text repaints only the characters that changed:
// a reading that moves in its last digit redraws one or two glyphs of a
// large font rather than all of them. A plain text is drawn from glyphs
// shaped once, where that was found to give what QLabel draws, on a screen
// that is not scaled.

#include "gui/glyphtext.h"

#include <QFont>
#include <QLabel>
#include <QPointF>
#include <QRect>

#include <optional>
#include <unordered_map>
#include <vector>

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
    void paintEvent(QPaintEvent* event) override;

private:
    // A one-line text QLabel lays out itself: no markup, wrap, selection,
    // mnemonic or right-to-left text.
    bool Plain(const QString& text) const;
    // Where QLabel puts the text in: the contents less margin and indent.
    QRect TextBox() const;

    // What decides how QLabel draws the text, besides the text's characters.
    struct Look {
        qreal advance = 0;
        QSize size;
        QRect contents;
        QFont font;
        qint64 palette = 0;
        int foreground = 0;
        bool enabled = false;
        bool active = false;
        const void* style = nullptr;
        int alignment = 0;
        int margin = 0;
        int indent = 0;
        int frameStyle = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        bool operator==(const Look&) const = default;
    };
    // Where QLabel would draw the text, when it lays out from glyphs.
    struct GlyphPlace {
        Look look;
        QPointF baseline;
        std::optional<QRect> clip;  // the text box, when the text reaches beyond it
    };
    std::optional<GlyphPlace> GlyphLayout();
    // Draws the label from glyphs when its look was found to give QLabel's pixels.
    bool PaintFromGlyphs();
    // Renders the label both ways and keeps whether they agree, once per look.
    void CheckGlyphs();
    // The same once the events of the moment are through.
    void CheckSoon();
    bool checkPending_ = false;
    enum class Painting { Either, QLabelOnly, GlyphsOnly };
    Painting painting_ = Painting::Either;
    std::vector<std::pair<Look, bool>> checked_;
    GlyphText glyphText_;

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
    mutable std::optional<int> xAdvance_;  // of an "x", which sets a framed label's indent
};
