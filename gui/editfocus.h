#pragma once
// A line edit that selects its whole text whenever it receives the focus
// (keyboard, shortcut, window activation, code), so that the operator types
// over the value at once. A mouse click still places the cursor, and the
// focus coming back from a menu or popup leaves the selection alone.

class QLineEdit;

void SelectTextOnFocus(QLineEdit* edit);
