// Tab pages that fill themselves with the colour the tab widget's frame
// shows under them: the same screen, and a change on a page repaints the page
// and not the tab widget behind it.
#include "gui/tabpagebackdrop.h"

#include "tests/paintcounter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

namespace {

struct TabWindow {
    TabWindow() {
        window.resize(320, 200);
        tabs = new QTabWidget(&window);
        tabs->setGeometry(10, 10, 300, 180);
        auto* first = new QWidget;
        label = new QLabel(QStringLiteral("12.003V"), first);
        label->setGeometry(8, 8, 200, 40);
        tabs->addTab(first, QStringLiteral("Reading"));
        tabs->addTab(new QWidget, QStringLiteral("Other"));
    }
    void Show() {
        window.show();
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // What the screen holds, not a fresh rendering.
    QImage Shown() {
        Settle();
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    QTabWidget* tabs = nullptr;
    QLabel* label = nullptr;
};

TEST(TabPageBackdrop, SameScreenAndAChangeRepaintsOnlyThePage) {
    TabWindow plain;
    plain.Show();
    const QImage without = plain.Shown();

    TabWindow filled;
    auto* backdrop = new TabPageBackdrop(filled.tabs);
    filled.Show();
    QWidget* page = filled.tabs->widget(0);
    ASSERT_TRUE(backdrop->FillOf(page).has_value());
    EXPECT_TRUE(page->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(filled.Shown() == without);

    PaintCounter tabsPaints;
    PaintCounter pagePaints;
    filled.tabs->installEventFilter(&tabsPaints);
    page->installEventFilter(&pagePaints);
    filled.label->setText(QStringLiteral("12.004V"));
    plain.label->setText(QStringLiteral("12.004V"));
    EXPECT_TRUE(filled.Shown() == plain.Shown());
    EXPECT_GE(pagePaints.paints, 1);
    EXPECT_EQ(tabsPaints.paints, 0);

    // The other page once shown, and after a new size.
    filled.tabs->setCurrentIndex(1);
    plain.tabs->setCurrentIndex(1);
    filled.window.resize(360, 240);
    filled.tabs->resize(340, 220);
    plain.window.resize(360, 240);
    plain.tabs->resize(340, 220);
    EXPECT_TRUE(filled.Shown() == plain.Shown());
    EXPECT_TRUE(backdrop->FillOf(filled.tabs->widget(1)).has_value());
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
