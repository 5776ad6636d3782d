/*
 * Filters the key presses of a line edit. Enter, Ctrl and Meta shortcuts and non-printable keys
 * pass through untouched. Printable ASCII text goes through FilterFloatKey or FilterIntKey, and
 * the edit gets only the characters those keep.
 */
#include "gui/keyfilter.h"

#include "app/psuutils.h"

#include <QKeyEvent>
#include <QLineEdit>

NumericKeyFilter::NumericKeyFilter(QLineEdit* edit, Kind kind) : QObject(edit), kind_(kind) {}

NumericKeyFilter* NumericKeyFilter::Attach(QLineEdit* edit, Kind kind) {
    if (edit == nullptr) return nullptr;
    auto* filter = new NumericKeyFilter(edit, kind);
    edit->installEventFilter(filter);
    return filter;
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit == nullptr) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;

    const QString text = key->text();
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        if (!c.isPrint()) return false;  // Tab, Backspace, Delete and the like
    }

    QString kept;
    for (QChar c : text) {
        // Only ASCII can pass; anything beyond it must not be cut to a byte.
        if (c.unicode() > 0x7F) continue;
        const char ascii = static_cast<char>(c.unicode());
        const char out = kind_ == Kind::Float ? FilterFloatKey(ascii) : FilterIntKey(ascii);
        if (out != '\0') kept += QChar::fromLatin1(out);
    }
    // Text the filter left whole reaches the edit as usual. Otherwise the event is consumed and
    // only the kept characters are inserted. A typed "a" in a numeric edit keeps nothing, so
    // nothing is inserted.
    if (kept == text) return false;
    if (!kept.isEmpty() && !edit->isReadOnly()) edit->insert(kept);
    return true;
}
