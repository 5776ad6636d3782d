#pragma once
// The chart's texts over its traces (range labels and span label). Each
// stays rendered from one paint to the next together with what lies under
// it, so that a paint which only moves the traces on draws no text again
// unless the text changed or the traces under it did.

#include "chart/monospacedtext.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace chart {

class ChartLabels {
public:
    static constexpr int kSlots = 11;

    // The labels of the coming paint, in drawing order: text with its
    // top-left corner at `at`, on the background.
    void Want(int slot, QPoint at, const QString& text, const QColor& colour);

    // For a paint that starts afresh: nothing drawn before is on the picture.
    void StartAfresh(const QFont& font, const QColor& background);
    // For a paint that keeps the picture and changes the traces in
    // tracesToChange: takes the labels that must be drawn again off the
    // picture, giving back what lay under them.
    void StartGoingOn(QImage& image, const QRegion& tracesToChange, const QFont& font, const QColor& background);

    // Draws what must be drawn of the wanted labels and adds the pixels
    // that changed to changed.
    void Put(QImage& image, QPainter& painter, QRegion& changed);

private:
    struct Label {
        QString text;
        QFont font;
        QColor colour;
        QColor background;
        QImage picture;  // the text on its background
        // Open on picture from one rendering to the next: a text that changes
        // at every paint is drawn without setting a painter up each time.
        std::unique_ptr<QPainter> painter;
        QRect used;      // the pixels of picture that are not transparent
        QRect drawn;     // the pixels of picture that are the label
        QPoint at;                // corner on the picture
        bool onPicture = false;
        QRect cover;              // what it covers on the picture
        std::vector<QRgb> under;  // what lay there before
    };
    struct Wanted {
        int slot;
        QPoint at;
        QString text;
        QColor colour;
    };

    struct Rendered {
        QRect drawn;         // the pixels drawn
        bool boxed = false;  // all opaque, one rectangle
    };
    // Takes the wanted text and look, rendered; true when they changed.
    bool Prepare(Label& label, const Wanted& w);
    // The label's text on the background into its picture, with the margin all round.
    Rendered RenderOpaque(Label& label);
    // The label's painter, on a transparent picture of the size.
    QPainter& CleanPainter(Label& label, QSize size);
    QSize RoomFor(const QString& text) const;
    QRect CoverAt(const Label& label, QPoint at) const;
    void Render(Label& label);

    const QFont& OnPictures(const QFont& font);

    QFont givenFont_;
    bool fontResolved_ = false;
    QFont font_;  // givenFont_ as a picture's painter draws it
    int ascent_ = 0;
    int height_ = 0;
    int widest_ = 0;  // room for a character
    MonospacedText monospaced_;
    QColor background_;
    std::array<Label, kSlots> labels_;
    std::vector<Wanted> wanted_;
    std::vector<int> drawn_;                // slots in the order the last paint drew them
    std::array<bool, kSlots> redraw_{};     // slots this paint draws
    std::vector<QRect> restored_;           // where labels were taken off
    std::vector<QRgb> copy_;                // a label on its way to the picture
};

}  // namespace chart
