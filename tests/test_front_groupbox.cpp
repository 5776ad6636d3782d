// The group box that skips repaints where it draws nothing: what it calls
// its ink must hold every pixel a plain group box draws.
#include "front/sparsegroupbox.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace {

// Renders into a premultiplied image filled with transparent, so a pixel keeps alpha 0 unless the
// widget painted it. Any nonzero alpha therefore marks drawn ink.
QImage Drawn(QWidget& box) {
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    box.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Both a plain QGroupBox and a SparseGroupBox get the same style, title, font size, size, enabled
// and checkable state. The drawing of one of them is then scanned, and every painted pixel must
// lie inside the sparse box's Ink(). Running with sparse true and false checks the ink against the
// box's own drawing and against the plain box's drawing.
TEST(SparseGroupBox, InkHoldsEveryPixelTheBoxDraws) {
    struct Case {
        const char* style;
        QString title;
        QSize size;
        int pointSize;
        bool enabled;
        bool checkable;
    };
    const Case cases[] = {
        {"Fusion", QStringLiteral(" F&unction "), QSize(494, 80), 9, true, false},
        {"Fusion", QStringLiteral(" &Range "), QSize(300, 60), 14, false, false},
        {"Fusion", QString(), QSize(120, 40), 9, true, false},
        {"Fusion", QStringLiteral("Options"), QSize(200, 70), 11, true, true},
        {"Windows", QStringLiteral(" F&unction "), QSize(494, 80), 9, true, false},
    };
    for (const Case& c : cases) {
        // The style is declared outside the inner loop, so it outlives both boxes built there;
        // QWidget::setStyle does not take ownership of the style.
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(c.style)));
        ASSERT_TRUE(style) << c.style;
        for (bool sparse : {true, false}) {
            std::unique_ptr<QGroupBox> plain(new QGroupBox);
            SparseGroupBox box;
            // The cast gives the initializer list a single element type, QGroupBox*, so both boxes
            // are set up by the same statements.
            for (QGroupBox* b : {plain.get(), static_cast<QGroupBox*>(&box)}) {
                b->setStyle(style.get());
                b->setTitle(c.title);
                QFont font = b->font();
                font.setPointSize(c.pointSize);
                b->setFont(font);
                b->resize(c.size);
                b->setEnabled(c.enabled);
                b->setCheckable(c.checkable);
            }
            // sparse chooses which widget is rendered, while the ink is always taken from the
            // sparse box.
            const QImage drawn = Drawn(sparse ? static_cast<QWidget&>(box) : *plain);
            const QRegion ink = box.Ink();
            int inked = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x) {
                    // Pixels that stayed fully transparent were not drawn and may fall outside the
                    // ink.
                    if (qAlpha(drawn.pixel(x, y)) == 0) continue;
                    ++inked;
                    ASSERT_TRUE(ink.contains(QPoint(x, y))) << c.style << " '" << c.title.toStdString() << "' " << x
                                                            << "," << y;
                }
            }
            // Without this, a render that drew nothing would pass the containment check with no
            // pixels checked.
            EXPECT_GT(inked, 0) << c.style;
        }
    }
}

// The top rows right of the title are bare: a change there (the multimeter
// bar) does not draw the box again.
TEST(SparseGroupBox, TitleRowsBesideTheTitleAreBare) {
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    SparseGroupBox box;
    box.setStyle(style.get());
    box.setTitle(QStringLiteral(" F&unction "));
    box.resize(494, 80);
    const QRegion ink = box.Ink();
    // The strip x 200..327, y 0..2 lies right of the short title on the top rows and must carry no
    // ink.
    EXPECT_FALSE(ink.intersects(QRect(200, 0, 128, 3)));
    EXPECT_TRUE(ink.intersects(QRect(0, 0, 494, 80)));
    // A new title is a new ink.
    box.setTitle(QStringLiteral("A much longer title that reaches far to the right"));
    // After the longer title the same strip, now 20 rows tall, must intersect the ink, so Ink()
    // follows the title set last.
    EXPECT_TRUE(box.Ink().intersects(QRect(200, 0, 128, 20)));
}

}  // namespace
