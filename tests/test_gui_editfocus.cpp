// Line edits that select their text on focus: every way the focus arrives
// except a mouse click or the return from a popup.
#include "gui/editfocus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

TEST(EditFocus, SelectsWholeTextUnlessTheMousePlacesTheCursor) {
    struct Case {
        Qt::FocusReason reason;
        bool selects;
    } cases[] = {
        {Qt::TabFocusReason, true},         {Qt::BacktabFocusReason, true}, {Qt::ShortcutFocusReason, true},
        {Qt::ActiveWindowFocusReason, true}, {Qt::OtherFocusReason, true},   {Qt::MouseFocusReason, false},
        {Qt::PopupFocusReason, false},
    };
    for (const Case& c : cases) {
        QLineEdit edit(QStringLiteral("1.000"));
        SelectTextOnFocus(&edit);
        edit.setCursorPosition(2);
        QFocusEvent in(QEvent::FocusIn, c.reason);
        QCoreApplication::sendEvent(&edit, &in);
        EXPECT_EQ(edit.selectedText(), c.selects ? QStringLiteral("1.000") : QString()) << c.reason;
    }
}

}  // namespace
