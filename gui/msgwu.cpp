/*
 * ShowErrorBox runs the prompt on the GUI thread and counts the boxes open there.
 * SetEndingWithoutOperator uses that count to answer boxes already waiting, and it sends later
 * texts to standard error.
 */
#include "gui/msgwu.h"

#include "gui/operatorprompt.h"
#include "app/psucommon.h"
#include "platform/guicall.h"

#include "ui_TWDravikMsg.h"

#include <atomic>
#include <cstdio>

namespace {
// Atomic so that EndsWithoutOperator can be read on any thread while it is set on the GUI thread.
std::atomic<bool> withoutOperator{false};
int openErrorBoxes = 0;  // GUI thread only
}  // namespace

TWDravikMsg::TWDravikMsg(QWidget* parent) : QWidget(parent), ui(new Ui::TWDravikMsg) {
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setEnabled(false);
}

TWDravikMsg::~TWDravikMsg() = default;

TWDravikMsg* CreateHiddenMessageWindow() {
    auto* w = new TWDravikMsg;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // A 1x1 window just off the top-left corner, so that showing it once creates it without it
    // being seen.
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
    guicall::RunOnGuiThreadAndWait([&r] {
        if (EndsWithoutOperator()) {
            std::fprintf(stderr, "%s\n", r.text.c_str());
            std::fflush(stderr);
            return;
        }
        ++openErrorBoxes;
        AskOperator(r);
        --openErrorBoxes;
    });
}

void SetEndingWithoutOperator(bool on) {
    withoutOperator = on;
    if (on && openErrorBoxes > 0) AnswerOpenOkBoxes();
}

bool EndsWithoutOperator() { return withoutOperator; }

bool ErrorBoxOpen() { return openErrorBoxes > 0; }
