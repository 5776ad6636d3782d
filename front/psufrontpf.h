#pragma once
// The main window.

#include "platform/winmsg.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class TPsuFrontpF;
}

class TPsuFrontpF : public QMainWindow, public winmsg::MessageTarget {
    Q_OBJECT
public:
    explicit TPsuFrontpF(QWidget* parent = nullptr);
    ~TPsuFrontpF() override;

    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) override;
    void LoadConfiguration();

    std::unique_ptr<Ui::TPsuFrontpF> ui;
};

inline TPsuFrontpF* PsuFrontpF = nullptr;
