// Tab pages that fill themselves with the colour the tab widget's frame
// shows under them: the same screen, and a change on a page repaints the page
// and not the tab widget behind it.
#include "gui/tabpagebackdrop.h"

#include "tests/paintcounter.h"
#include "tests/screenpixels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>
#include <QWindow>

#include <string>

namespace {

// A pane of one colour in a thin border: on a scaled screen the style's own
// frame reaches into a page's last device row; this one at 1.5 only where the
// page lies half a device pixel in, and at 2 never.
const QString kBorderedPane = QStringLiteral("QTabWidget::pane { border: 1px solid black; background: #336699; }");

struct TabWindow {
    explicit TabWindow(QPoint at = QPoint(10, 10), const QString& styleSheet = QString()) {
        window.resize(320, 200);
        tabs = new QTabWidget(&window);
        tabs->setStyleSheet(styleSheet);
        tabs->setGeometry(at.x(), at.y(), 300, 180);
        auto* first = new QWidget;
        label = new QLabel(QStringLiteral("12.003V"), first);
        label->setGeometry(8, 8, 200, 40);
        tabs->addTab(first, QStringLiteral("Reading"));
        tabs->addTab(new QWidget, QStringLiteral("Other"));
    }
    void Show() {
        window.show();
        Settle();
        EXPECT_EQ(window.devicePixelRatioF(), AskedRatio());
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // What the screen holds, not a fresh rendering.
    QImage Shown() {
        Settle();
        return ScreenPixels(window);
    }

    QWidget window;
    QTabWidget* tabs = nullptr;
    QLabel* label = nullptr;
};

// The screen after each partial repaint is the one without the backdrop,
// wherever the tab widget lies on the device pixels.
TEST(TabPageBackdrop, SameScreenAsWithout) {
    struct Step {
        const char* what;
        void (*act)(TabWindow&);
    };
    const Step steps[] = {
        {"shown", [](TabWindow&) {}},
        {"page repainted after the look", [](TabWindow& w) { w.tabs->currentWidget()->update(); }},
        {"new text", [](TabWindow& w) { w.label->setText(QStringLiteral("12.004V")); }},
        // No event for the page: it lies as it did in the tab widget.
        {"moved by a pixel", [](TabWindow& w) { w.tabs->move(w.tabs->pos() + QPoint(1, 1)); }},
        {"other page first shown", [](TabWindow& w) { w.tabs->setCurrentIndex(1); }},
        {"page repainted after a new size",
         [](TabWindow& w) {
             w.window.resize(361, 243);
             w.tabs->resize(341, 223);
             w.Settle();
             w.tabs->currentWidget()->update();
         }},
        {"first page again", [](TabWindow& w) { w.tabs->setCurrentIndex(0); }},
        {"smaller", [](TabWindow& w) { w.tabs->resize(297, 171); }},
    };
    for (const QString& styleSheet : {QString(), kBorderedPane}) {
        for (const QPoint at : {QPoint(10, 10), QPoint(11, 13), QPoint(13, 11)}) {
            TabWindow plain(at, styleSheet);
            plain.Show();
            TabWindow filled(at, styleSheet);
            auto* backdrop = new TabPageBackdrop(filled.tabs);
            filled.Show();
            if (AskedRatio() == 1) {
                EXPECT_TRUE(backdrop->FillOf(filled.tabs->widget(0)).has_value());
            }
            for (const Step& step : steps) {
                step.act(plain);
                step.act(filled);
                EXPECT_EQ(DifferingPixels(filled.Shown(), plain.Shown()), 0)
                    << step.what << " at " << at.x() << "," << at.y() << (styleSheet.isEmpty() ? "" : ", bordered");
            }
        }
    }
}

// A page that fills itself is opaque: a change on it repaints the page, not
// the tab widget behind it.
TEST(TabPageBackdrop, AChangeRepaintsOnlyThePage) {
    bool filledAny = false;
    for (const QString& styleSheet : {QString(), kBorderedPane}) {
        TabWindow filled(QPoint(11, 13), styleSheet);
        auto* backdrop = new TabPageBackdrop(filled.tabs);
        filled.Show();
        QWidget* page = filled.tabs->widget(0);
        // On a scaled screen the frame may reach into the page's device pixels.
        if (AskedRatio() != 1 && !backdrop->FillOf(page)) continue;
        filledAny = true;
        ASSERT_TRUE(backdrop->FillOf(page).has_value());
        EXPECT_TRUE(page->testAttribute(Qt::WA_OpaquePaintEvent));

        PaintCounter tabsPaints;
        PaintCounter pagePaints;
        filled.tabs->installEventFilter(&tabsPaints);
        page->installEventFilter(&pagePaints);
        filled.label->setText(QStringLiteral("12.004V"));
        filled.Shown();
        EXPECT_GE(pagePaints.paints, 1);
        EXPECT_EQ(tabsPaints.paints, 0);

        // The other page too, once shown and after a new size.
        filled.tabs->setCurrentIndex(1);
        filled.window.resize(360, 240);
        filled.tabs->resize(340, 220);
        filled.Shown();
        EXPECT_TRUE(backdrop->FillOf(filled.tabs->widget(1)).has_value());
    }
    if (!filledAny) GTEST_SKIP() << "no page fills itself at this ratio";
}

// Moved to a screen of another ratio and back, the screen is the one without
// the backdrop: what was found at one ratio is not used at another.
TEST(TabPageBackdrop, OnAScreenOfAnotherRatio) {
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "one screen";
    TabWindow plain;
    plain.Show();
    TabWindow filled;
    auto* backdrop = new TabPageBackdrop(filled.tabs);
    filled.Show();
    ASSERT_TRUE(backdrop->FillOf(filled.tabs->widget(0)).has_value());
    for (QScreen* screen : ScreensAwayAndBack(filled.window.screen())) {
        for (TabWindow* w : {&plain, &filled}) {
            w->window.windowHandle()->setScreen(screen);
            w->Settle();
        }
        ASSERT_EQ(filled.window.devicePixelRatioF(), screen->devicePixelRatio());
        const std::string where = screen->name().toStdString();
        for (TabWindow* w : {&plain, &filled}) w->tabs->currentWidget()->update();
        EXPECT_EQ(DifferingPixels(filled.Shown(), plain.Shown()), 0) << where << ": page repainted";
        for (TabWindow* w : {&plain, &filled}) w->label->setText(screen->name());
        EXPECT_EQ(DifferingPixels(filled.Shown(), plain.Shown()), 0) << where << ": new text";
    }
    EXPECT_TRUE(backdrop->FillOf(filled.tabs->widget(0)).has_value());
}

// Without a frame under the pages the tab widget paints nothing there: the
// pages stay as they were.
TEST(TabPageBackdrop, NothingUnderThePageLeavesItAlone) {
    TabWindow w;
    w.tabs->setDocumentMode(true);
    auto* backdrop = new TabPageBackdrop(w.tabs);
    w.Show();
    QWidget* page = w.tabs->widget(0);
    EXPECT_FALSE(backdrop->FillOf(page).has_value());
    EXPECT_FALSE(page->testAttribute(Qt::WA_OpaquePaintEvent));
}

}  // namespace
