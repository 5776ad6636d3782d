// The read-out label that repaints only the characters that changed: what
// is on the screen after such a repaint must be what a whole repaint shows.
#include "front/readoutlabel.h"

#include "tests/screenpixels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>

namespace {

// Adds up the area of every paint event the label receives.
class PaintedArea : public QObject {
public:
    qint64 area = 0;
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++events;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

struct Look {
    const char* family;
    int pixelSize;
    bool bold;
    bool italic;
    Qt::Alignment alignment;
    bool framed;
    int margin;
    QPoint at{10, 10};  // where the label lies in its window
};

// A window as the main window holds a read-out: a coloured panel under it.
void Dress(QWidget& window, QLabel* label, const Look& look) {
    window.setAutoFillBackground(true);
    QPalette panel = window.palette();
    panel.setColor(QPalette::Window, QColor(0x20, 0x30, 0x10));
    window.setPalette(panel);
    window.resize(300, 80);
    label->setGeometry(QRect(look.at, QSize(260, 56)));
    QFont font(QString::fromLatin1(look.family));
    font.setPixelSize(look.pixelSize);
    font.setBold(look.bold);
    font.setItalic(look.italic);
    label->setFont(font);
    label->setAlignment(look.alignment);
    if (look.framed) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
    }
    label->setMargin(look.margin);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0xE0, 0x40));
    label->setPalette(p);
}

class ReadoutWindow {
public:
    explicit ReadoutWindow(const Look& look) {
        label = new ReadoutLabel(&window);
        Dress(window, label, look);
        window.show();
        Settle();
        EXPECT_EQ(window.devicePixelRatioF(), AskedRatio());
        label->installEventFilter(&painted);
    }

    void SetColour(const QColor& colour) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    }

    // Paints and flushes what is pending.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // What the screen holds, not a fresh rendering.
    QImage Shown() {
        Settle();
        return ScreenPixels(window);
    }

    QImage Repainted() {
        window.repaint();
        return Shown();
    }

    PaintedArea painted;
    QWidget window;
    ReadoutLabel* label = nullptr;
};

const Look kLooks[] = {
    {"DejaVu Sans Mono", 43, false, false, Qt::AlignRight | Qt::AlignVCenter, false, 0},
    {"DejaVu Sans Mono", 43, false, false, Qt::AlignRight | Qt::AlignVCenter, true, 0},
    {"DejaVu Sans Mono", 31, true, true, Qt::AlignLeft | Qt::AlignVCenter, false, 3},
    {"DejaVu Sans Mono", 17, false, true, Qt::AlignHCenter | Qt::AlignTop, true, 1},
    {"DejaVu Sans", 40, false, false, Qt::AlignRight | Qt::AlignVCenter, false, 0},
    {"DejaVu Serif", 38, false, true, Qt::AlignCenter, false, 0},
    {"DejaVu Sans Mono", 52, false, false, Qt::AlignRight | Qt::AlignVCenter, true, 0},  // higher than its box
    // Three quarters of a device pixel down at 1.25, where its glyphs land
    // otherwise than at the top of an image.
    {"DejaVu Sans Mono", 11, true, false, Qt::AlignCenter, false, 0, {10, 11}},
};

std::string Name(const Look& look) {
    return std::string(look.family) + " " + std::to_string(look.pixelSize) + (look.bold ? " bold" : "") +
           (look.italic ? " italic" : "") + (look.framed ? " framed" : "") + " align " +
           std::to_string(int(look.alignment)) + " at " + std::to_string(look.at.x()) + "," +
           std::to_string(look.at.y());
}

TEST(ReadoutLabel, ShowsWhatAWholeRepaintShows) {
    struct Change {
        QString from;
        QString to;
        bool colourBefore;  // a new colour just before the new text
    };
    const Change changes[] = {
        {QStringLiteral("12.003V"), QStringLiteral("12.004V"), false},
        {QStringLiteral(" 4.994V"), QStringLiteral(" 4.956V"), false},
        {QStringLiteral("20.137\u03A9"), QStringLiteral("19.904\u03A9"), false},
        {QStringLiteral("12.003V"), QStringLiteral("9.998V"), false},
        {QStringLiteral("12.003V"), QStringLiteral("12.003A"), false},
        {QStringLiteral("1.111W"), QStringLiteral("7.777W"), false},
        {QStringLiteral("12.003V"), QStringLiteral("12.004V"), true},
        {QStringLiteral("4.992  V="), QStringLiteral("4.975  V="), false},
    };
    for (const Look& look : kLooks) {
        for (const Change& change : changes) {
            ReadoutWindow w(look);
            w.label->ShowText(change.from);
            w.Shown();
            if (change.colourBefore) w.SetColour(QColor(0xFF, 0x00, 0x00));
            w.label->ShowText(change.to);
            const QImage shown = w.Shown();
            EXPECT_EQ(w.label->text(), change.to);
            const QImage whole = w.Repainted();
            EXPECT_TRUE(shown == whole) << Name(look) << ": '" << change.from.toStdString() << "' to '"
                                        << change.to.toStdString() << "'";
        }
    }
}

// A digit of a monospaced read-out repaints about its own cell; a new
// length, a proportional font or a new colour the whole label.
TEST(ReadoutLabel, RepaintsOnlyTheChangedCells) {
    const Look mono = kLooks[0];
    const Look proportional = kLooks[4];
    struct Case {
        const Look& look;
        QString from;
        QString to;
        bool colourBefore;
        bool small;
    };
    const Case cases[] = {
        {mono, QStringLiteral("12.003V"), QStringLiteral("12.004V"), false, true},
        {mono, QStringLiteral(" 4.994V"), QStringLiteral(" 4.956V"), false, true},
        {mono, QStringLiteral("12.003V"), QStringLiteral("9.998V"), false, false},
        {mono, QStringLiteral("12.003V"), QStringLiteral("12.004V"), true, false},
        {proportional, QStringLiteral("12.003V"), QStringLiteral("12.004V"), false, false},
    };
    for (const Case& c : cases) {
        ReadoutWindow w(c.look);
        w.label->ShowText(c.from);
        w.Shown();
        w.painted.area = 0;
        w.painted.events = 0;
        if (c.colourBefore) w.SetColour(QColor(0xFF, 0x00, 0x00));
        w.label->ShowText(c.to);
        w.Shown();
        const qint64 whole = qint64(w.label->width()) * w.label->height();
        const qint64 cell = qint64(w.label->fontMetrics().horizontalAdvance(u'0')) * w.label->height();
        EXPECT_GE(w.painted.events, 1) << c.to.toStdString();
        if (c.small) {
            // The changed cells and a few pixels either side.
            const qsizetype changed = c.to == QStringLiteral("12.004V") ? 1 : 2;
            EXPECT_LE(w.painted.area, (changed + 1) * cell) << c.to.toStdString();
        } else {
            EXPECT_GE(w.painted.area, whole / 2) << c.to.toStdString();
        }
    }
}

// On a panel filled with its own background colour the label fills itself,
// looks the same, and a new text repaints the label and not the panel.
TEST(ReadoutLabel, OnAPanelOfItsColourRepaintsAlone) {
    ReadoutWindow w(kLooks[1]);
    PaintedArea panelPaints;
    w.window.installEventFilter(&panelPaints);
    EXPECT_TRUE(w.label->autoFillBackground());
    w.label->ShowText(QStringLiteral("12.003V"));
    const QImage filled = w.Shown();
    panelPaints.events = 0;
    w.painted.events = 0;
    w.label->ShowText(QStringLiteral("12.004V"));
    const QImage changed = w.Shown();
    EXPECT_GE(w.painted.events, 1);
    EXPECT_EQ(panelPaints.events, 0);

    // The same pixels as the label drawn over the panel's own fill.
    w.label->ShowText(QStringLiteral("12.003V"));
    w.label->setAutoFillBackground(false);
    EXPECT_TRUE(w.Repainted() == filled);

    // A panel that no longer fills, or fills in another colour, is not copied;
    // one that takes the label's colour again is.
    w.window.setAutoFillBackground(false);
    w.SetColour(QColor(0x00, 0xE0, 0x40));  // a palette change lets the label look again
    EXPECT_FALSE(w.label->autoFillBackground());
    w.window.setAutoFillBackground(true);
    QPalette panel = w.window.palette();
    panel.setColor(QPalette::Window, Qt::white);
    w.window.setPalette(panel);
    EXPECT_TRUE(w.label->autoFillBackground());
    const QImage shown = w.Shown();
    w.label->setAutoFillBackground(false);
    EXPECT_TRUE(w.Repainted() == shown);
    QPalette own = w.label->palette();
    own.setColor(QPalette::Window, Qt::red);
    w.label->setPalette(own);
    EXPECT_FALSE(w.label->autoFillBackground());
}

// A read-out and, in a window of its own, a plain label of the same look,
// both shown, and what each screen holds after the same text.
struct ReadoutAndPlainLabel {
    // The plain label's window shows first, on the screen a new window gets.
    explicit ReadoutAndPlainLabel(const Look& look) : plain(ShownPlain(plainWindow, look)), readout(look) {}
    static QLabel* ShownPlain(QWidget& window, const Look& look) {
        auto* label = new QLabel(&window);
        Dress(window, label, look);
        window.show();
        return label;
    }
    void Show(const QString& text) {
        readout.label->ShowText(text);
        plain->setText(text);
        ReadoutWindow::Settle();
    }
    qint64 Differing() { return DifferingPixels(readout.Shown(), ScreenPixels(plainWindow)); }

    QWidget plainWindow;
    QLabel* plain;
    ReadoutWindow readout;
};

// Drawn from glyphs shaped once, a read-out shows what a plain label shows,
// in every look, as its text changes and after a new colour.
TEST(ReadoutLabel, LooksLikeAPlainLabel) {
    const QString texts[] = {QStringLiteral("12.003V"), QStringLiteral("12.004V"), QStringLiteral(" 4.956V"),
                             QStringLiteral("20.137\u03A9"), QStringLiteral("9.998V"), QStringLiteral("AVAV To"),
                             QStringLiteral("-0.0125  mA~")};
    for (const Look& look : kLooks) {
        ReadoutAndPlainLabel both(look);
        for (const bool recoloured : {false, true}) {
            if (recoloured) {
                both.readout.SetColour(QColor(0xFF, 0x40, 0x00));
                QPalette p = both.plain->palette();
                p.setColor(QPalette::WindowText, QColor(0xFF, 0x40, 0x00));
                both.plain->setPalette(p);
            }
            for (const QString& text : texts) {
                both.Show(text);
                const QImage expected = ScreenPixels(both.plainWindow);
                EXPECT_EQ(DifferingPixels(both.readout.Shown(), expected), 0)
                    << Name(look) << ": '" << text.toStdString() << "'";
                EXPECT_EQ(DifferingPixels(both.readout.Repainted(), expected), 0)
                    << Name(look) << ": '" << text.toStdString() << "' repainted";
            }
        }
    }
}

// Moved to another place on the device pixels, as a new layout moves it, a
// read-out still shows what a plain label shows there.
TEST(ReadoutLabel, MovedLooksLikeAPlainLabel) {
    ReadoutAndPlainLabel both(kLooks[7]);
    for (const QPoint at : {QPoint(10, 10), QPoint(10, 11), QPoint(11, 13), QPoint(10, 10)}) {
        both.readout.label->move(at);
        both.plain->move(at);
        for (const QString& text : {QStringLiteral("12.003V"), QStringLiteral("12.004V")}) {
            both.Show(text);
            EXPECT_EQ(both.Differing(), 0) << "at " << at.x() << "," << at.y() << ": '" << text.toStdString() << "'";
        }
    }
}

// Moved to a screen of another ratio and back, a read-out shows what a
// plain label shows there: a check at one ratio is not used at another.
TEST(ReadoutLabel, OnAScreenOfAnotherRatio) {
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "one screen";
    ReadoutAndPlainLabel both(kLooks[7]);
    for (QScreen* screen : ScreensAwayAndBack(both.readout.window.screen())) {
        for (QWidget* window : {&both.plainWindow, &both.readout.window}) window->windowHandle()->setScreen(screen);
        ReadoutWindow::Settle();
        ASSERT_EQ(both.readout.window.devicePixelRatioF(), screen->devicePixelRatio());
        for (const QString& text : {QStringLiteral("12.003V"), QStringLiteral("12.004V")}) {
            both.Show(text);
            EXPECT_EQ(both.Differing(), 0) << screen->name().toStdString() << ": '" << text.toStdString() << "'";
        }
    }
}

}  // namespace
