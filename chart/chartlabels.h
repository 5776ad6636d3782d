#pragma once
// The chart's texts over its traces. A range label keeps its text for many
// paints: it is rendered once on the background and copied from then on. The
// span label changes at every paint and is drawn. What lay under the labels
// is kept, so that a paint going on from the last picture can take them off.

#include "gui/glyphtext.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace chart {

class ChartLabels {
public:
    static constexpr int kSlots = 10;

    // Puts back what lay under the labels of the last paint on image, which
    // still holds that paint's picture.
    void TakeOff(QImage& image);

    // Puts back only what lay under the span label, when the range labels of
    // the last paint stay as they are on image.
    void TakeOffChanging(QImage& image);
    // Whether a range label of the last paint lies in r.
    bool RangeLabelsMeet(const QRect& r) const;

    // Starts the labels of a paint on painter, which draws on image.
    void Begin(QImage& image, QPainter& painter, const QFont& font, const QColor& background);
    // The same after TakeOffChanging: the range labels stay, the span label follows.
    void Resume(QImage& image, QPainter& painter, const QFont& font, const QColor& background);
    // Text with its top-left corner at `at`; slot keeps it rendered for the next paint.
    void Put(int slot, QPoint at, const QString& text, const QColor& colour);
    // A text that changes with every paint.
    void PutChanging(QPoint at, const QString& text, const QColor& colour);
    // Adds to changed what the labels taken off and drawn may have changed. A
    // range label copied again as the last paint copied it, to the same
    // place, changed nothing: its copy covers all it shows.
    void AddChanged(QRegion& changed) const;

private:
    struct Rendered {
        QString text;
        QFont font;
        QColor colour;
        QColor background;
        QImage::Format format = QImage::Format_Invalid;
        QImage picture;  // the text on the background, with the margin all round
        QRect drawn;     // the part of picture the text and its background fill
        QRect put;       // where the last paint copied it, empty when it did not
    };
    // A rectangle a label covers, and the slot of that label (-1: the span label).
    struct Covered {
        QRect rect;
        int slot = -1;
    };
    void Render(Rendered& label) const;
    void SetUp(QImage& image, QPainter& painter, const QFont& font, const QColor& background);
    // Keeps what lies in r before a label is drawn there.
    void Cover(const QRect& r, int slot);
    // Whether the slot's label was copied as the last paint copied it.
    bool Unchanged(int slot) const { return slot >= 0 && unchanged_[static_cast<std::size_t>(slot)]; }

    // The font's measures, kept while the font and the picture's resolution stay.
    struct Metrics {
        struct Key {
            QFont font;
            int dpiX = 0;
            int dpiY = 0;
            bool operator==(const Key&) const = default;
        };
        bool known = false;
        Key key;
        int ascent = 0;
        int height = 0;
        int widest = 0;  // room for a character
    };
    Metrics metrics_;

    std::array<Rendered, kSlots> rendered_;
    GlyphText changingText_;
    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    QColor background_;
    int margin_ = 0;  // room for glyphs that reach beyond their background
    std::vector<Covered> covered_;   // in drawing order
    std::vector<Covered> takenOff_;  // put back by the last TakeOff
    std::array<bool, kSlots> unchanged_{};  // of this paint's labels
    std::vector<QRgb> under_;     // what lay there, rectangle after rectangle
    std::size_t underUsed_ = 0;
};

}  // namespace chart
