#pragma once
// The chart window.

#include "platform/winmsg.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TNgrafF;
}

class TNgrafF : public QWidget, public winmsg::MessageTarget {
    Q_OBJECT
public:
    explicit TNgrafF(QWidget* parent = nullptr);
    ~TNgrafF() override;

    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) override;

    std::unique_ptr<Ui::TNgrafF> ui;
};

inline TNgrafF* NgrafF = nullptr;
