/*
 * Sets up the hidden tool window and shows error text in a warning box on the GUI thread.
 */
#include "app/msgwu.h"

#include "app/operatorprompt.h"
#include "app/psucommon.h"
#include "platform/guicall.h"

#include "ui_TWDravikMsg.h"

TWDravikMsg::TWDravikMsg(QWidget* parent) : QWidget(parent), ui(new Ui::TWDravikMsg) {
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setEnabled(false);
}

TWDravikMsg::~TWDravikMsg() = default;

TWDravikMsg* CreateHiddenMessageWindow() {
    auto* w = new TWDravikMsg;
    // Closing does not delete it; the caller owns the window.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setGeometry(-3, -3, 1, 1);
    w->show();
    w->hide();
    return w;
}

void ShowErrorBox(const std::string& text) {
    PromptRequest r;
    r.icon = PromptIcon::Warning;
    r.buttons = PromptButtons::Ok;
    r.title = MainCaptionText.get();
    r.text = text;
    // Waits until the box is closed, so capturing r by reference holds.
    guicall::RunOnGuiThreadAndWait([&r] { AskOperator(r); });
}
