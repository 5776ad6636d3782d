#pragma once
// The communication window.

#include "platform/winmsg.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class Tpsucomf;
}

class Tpsucomf : public QMainWindow, public winmsg::MessageTarget {
    Q_OBJECT
public:
    explicit Tpsucomf(QWidget* parent = nullptr);
    ~Tpsucomf() override;

    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) override;

    // Other windows read and set these controls directly.
    std::unique_ptr<Ui::Tpsucomf> ui;
};

inline Tpsucomf* psucomf = nullptr;
