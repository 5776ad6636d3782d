// The focused editor's cursor stops blinking after a quiet while, shown, and
// blinks again with the next input.
#include "gui/caretblink.h"

#include "tests/eventwait.h"
#include "tests/paintcounter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A flash time of 100 ms gives a repaint about every 50 ms, so 300 ms of blinking must paint at
// least twice.
TEST(CaretBlink, StopsAfterAQuietWhileAndBlinksAgainWithInput) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int desktop = hints->cursorFlashTime();
    hints->setCursorFlashTime(100);  // a repaint every 50 ms while it blinks

    QWidget window;
    auto* edit = new QLineEdit(QStringLiteral("12.000"), &window);
    auto* other = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    PaintCounter counter;
    // Only the editor's paints are counted, through this filter.
    edit->installEventFilter(&counter);
    const auto paintsWithin = [&](int ms) {
        counter.paints = 0;
        ProcessFor(ms);
        return counter.paints;
    };

    // Right after install the cursor blinks. After 400 ms without input, blinking stops by setting
    // the application's flash time to 0.
    CaretBlinkTimeout* blink = CaretBlinkTimeout::Install(400);
    EXPECT_TRUE(blink->Blinking());
    EXPECT_GE(paintsWithin(300), 2);

    ASSERT_TRUE(WaitUntil([&] { return !blink->Blinking(); }));
    EXPECT_EQ(hints->cursorFlashTime(), 0);
    ProcessFor(20);  // the repaint that shows the cursor steadily
    // Once the steady cursor has been drawn, 300 ms pass with no paint at all.
    EXPECT_EQ(paintsWithin(300), 0);

    // A key, a click or the wheel anywhere, or the focus moving on: it blinks again.
    const auto input = [&](int which) {
        switch (which) {
        case 0: {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            QCoreApplication::sendEvent(other, &key);
            break;
        }
        case 1: {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &press);
            break;
        }
        case 2: {
            QWheelEvent wheel(QPointF(2, 2), QPointF(2, 2), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(edit, &wheel);
            break;
        }
        default:
            other->setFocus();
            break;
        }
    };
    // Each kind of input is tried only after blinking has stopped again. Each one restores the 100
    // ms flash time at once.
    for (int which = 0; which < 4; ++which) {
        ASSERT_TRUE(WaitUntil([&] { return !blink->Blinking(); })) << which;
        input(which);
        EXPECT_TRUE(blink->Blinking()) << which;
        EXPECT_EQ(hints->cursorFlashTime(), 100) << which;
    }
    EXPECT_TRUE(other->hasFocus());
    // The last input moved the focus, so the counter follows it to the other editor, which must
    // now blink.
    other->removeEventFilter(&counter);
    other->installEventFilter(&counter);
    EXPECT_GE(paintsWithin(300), 2);

    // The flash time belongs to the whole application, so the desktop's value is restored after
    // the blink object is deleted.
    delete blink;
    hints->setCursorFlashTime(desktop);
}

// Where the desktop does not blink the cursor, nothing starts it.
TEST(CaretBlink, LeavesACursorThatDoesNotBlinkAlone) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int desktop = hints->cursorFlashTime();
    // A flash time of 0 at install means input does not start blinking, and the flash time is
    // still 0 after the 50 ms quiet time has passed.
    hints->setCursorFlashTime(0);
    CaretBlinkTimeout* blink = CaretBlinkTimeout::Install(50);
    QLineEdit edit;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(&edit, &key);
    EXPECT_FALSE(blink->Blinking());
    ProcessFor(100);
    EXPECT_EQ(hints->cursorFlashTime(), 0);
    delete blink;
    hints->setCursorFlashTime(desktop);
}

}  // namespace
