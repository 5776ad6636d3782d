#pragma once
// Keeps a QLineEdit numeric while the operator types into it.
//
// Only printable key text is filtered, through FilterFloatKey or
// FilterIntKey; a typed "," or "." arrives as ".". Enter/Return, Tab,
// navigation and editing keys (Backspace, Delete) and every Ctrl shortcut
// (copy, paste, undo, select all...) reach the edit untouched, so its own
// Enter handling still runs. Pasted text is not filtered.

#include <QObject>

class QLineEdit;

class NumericKeyFilter : public QObject {
    Q_OBJECT
public:
    enum class Kind { Float, Int };

    // Installs a filter on edit; it lives as long as the edit (its parent).
    static NumericKeyFilter* Attach(QLineEdit* edit, Kind kind);

    Kind kind() const { return kind_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumericKeyFilter(QLineEdit* edit, Kind kind);

    Kind kind_;
};

// Shorthands for the two kinds.
inline NumericKeyFilter* AttachFloatKeyFilter(QLineEdit* edit) {
    return NumericKeyFilter::Attach(edit, NumericKeyFilter::Kind::Float);
}
inline NumericKeyFilter* AttachIntKeyFilter(QLineEdit* edit) {
    return NumericKeyFilter::Attach(edit, NumericKeyFilter::Kind::Int);
}
