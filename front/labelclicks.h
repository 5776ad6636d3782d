#pragma once
// Clicks and double clicks on a label, which has no signal for them.

#include <QObject>

#include <functional>

class QWidget;

class LabelClicks : public QObject {
public:
    // Installs itself on label, which owns it; an empty handler lets the event through.
    static void Install(QWidget* label, std::function<void()> click, std::function<void()> doubleClick = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LabelClicks(QObject* parent, std::function<void()> click, std::function<void()> doubleClick);
    std::function<void()> click_;
    std::function<void()> doubleClick_;
};
