// The key filter typed into real line edits (offscreen platform).
#include "gui/keyfilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <string>
#include <vector>

namespace {

// Sends a press and then a release straight to the edit, so a filter on it sees both. The text is
// what the key would type, and it stays empty for navigation keys.
void Press(QLineEdit& edit, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&edit, &release);
}

// Types plain characters as the keyboard would deliver them.
void Type(QLineEdit& edit, const QString& chars) {
    for (QChar c : chars) {
        // For letters the key code is the upper-case character's code, which is how Qt numbers
        // letter keys; any other character uses its own code.
        const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        Press(edit, key, QString(c));
    }
}

// One typed string, with what a float-filtered edit and an int-filtered edit end up holding.
struct TypingCase {
    QString typed;
    QString floatText;
    QString intText;
};

// The float filter turns a comma into a dot and keeps digits, '-', 'e' and 'E'. The int filter
// also drops the separators and exponent letters, so "1,5" gives "15". Both drop '+', spaces and
// other letters.
TEST(NumericKeyFilter, TypedCharacters) {
    const std::vector<TypingCase> cases = {
        {"1,5", "1.5", "15"},
        {"1.5", "1.5", "15"},
        {"-12e-3", "-12e-3", "-12-3"},
        {"+1E5", "1E5", "15"},
        {"12 V", "12", "12"},
        {"a-b-", "--", "--"},  // the filters do not look at the text already there
    };
    // A fresh pair of edits for each case, so no text carries over between cases.
    for (const TypingCase& c : cases) {
        QLineEdit real;
        AttachFloatKeyFilter(&real);
        Type(real, c.typed);
        EXPECT_EQ(real.text(), c.floatText) << c.typed.toStdString();

        QLineEdit whole;
        AttachIntKeyFilter(&whole);
        Type(whole, c.typed);
        EXPECT_EQ(whole.text(), c.intText) << c.typed.toStdString();
    }
    QLineEdit real;
    AttachFloatKeyFilter(&real);
    Type(real, QString::fromUtf8("5\xC2\xB5"));  // non-ASCII never passes
    EXPECT_EQ(real.text(), "5");
}

TEST(NumericKeyFilter, EditingAndNavigationKeysPass) {
    QLineEdit edit;
    AttachFloatKeyFilter(&edit);
    Type(edit, "1234");
    Press(edit, Qt::Key_Backspace, "\b");
    EXPECT_EQ(edit.text(), "123");
    Press(edit, Qt::Key_Home);
    // Delete, sent with its control character as text, still passes: after Home it removes the
    // '1'.
    Press(edit, Qt::Key_Delete, QString(QChar(0x7F)));
    EXPECT_EQ(edit.text(), "23");
    Press(edit, Qt::Key_Right);
    // The comma becomes a dot inserted at the cursor rather than at the end, which leaves the
    // cursor right after the dot.
    Type(edit, ",");
    EXPECT_EQ(edit.text(), "2.3");
    EXPECT_EQ(edit.cursorPosition(), 2);
    Press(edit, Qt::Key_End);
    Type(edit, "x5");
    EXPECT_EQ(edit.text(), "2.35");
}

TEST(NumericKeyFilter, ShortcutsPass) {
    QLineEdit edit;
    AttachFloatKeyFilter(&edit);
    Type(edit, "1,5");
    // Select all and copy; some platforms send the letter, others the control code.
    Press(edit, Qt::Key_A, "a", Qt::ControlModifier);
    EXPECT_EQ(edit.selectedText(), "1.5");
    QApplication::clipboard()->clear();
    Press(edit, Qt::Key_C, QString(QChar(0x03)), Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1.5");

    QApplication::clipboard()->setText("volts 12");
    Press(edit, Qt::Key_V, "v", Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "volts 12");  // pasting is not filtered
    // A single undo removes the whole paste and brings back the filtered text.
    Press(edit, Qt::Key_Z, "z", Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "1.5");
}

TEST(NumericKeyFilter, EnterReachesTheEdit) {
    QLineEdit edit;
    AttachFloatKeyFilter(&edit);
    int returns = 0;
    QObject::connect(&edit, &QLineEdit::returnPressed, [&] { ++returns; });
    Type(edit, "2,5");
    Press(edit, Qt::Key_Return, "\r");
    // Keypad Enter passes as well; both presses reach returnPressed.
    Press(edit, Qt::Key_Enter, "\r", Qt::KeypadModifier);
    EXPECT_EQ(returns, 2);
    EXPECT_EQ(edit.text(), "2.5");
}

// The dot that replaces a comma still obeys the edit's own limits: with a maximum length of 3,
// "12,5" stops at "12.", and a read-only edit takes nothing.
TEST(NumericKeyFilter, ReplacementKeepsTheEditsLimits) {
    QLineEdit edit;
    AttachFloatKeyFilter(&edit);
    edit.setMaxLength(3);
    Type(edit, "12,5");
    EXPECT_EQ(edit.text(), "12.");
    QLineEdit locked;
    AttachFloatKeyFilter(&locked);
    locked.setReadOnly(true);
    Type(locked, "1,");
    EXPECT_EQ(locked.text(), "");
}

}  // namespace
