/*
 * Puts a request to the operator through the handler set with SetPromptHandler, or else through a
 * modal QMessageBox, and returns the answer.
 */
#include "app/operatorprompt.h"

#include <QMessageBox>

namespace {
PromptHandler& Handler() {
    static PromptHandler h;
    return h;
}

PromptAnswer ShowRealBox(const PromptRequest& r) {
    QMessageBox box;
    // Tags in the text are shown as typed.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QString::fromStdString(r.title));
    box.setText(QString::fromStdString(r.text));
    switch (r.icon) {
        case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
        case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // Any other button setting shows Ok alone and answers Ok; a YesNo box closed without Yes
    // answers No.
    if (r.buttons == PromptButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return PromptAnswer::Ok;
}
}  // namespace

PromptAnswer AskOperator(const PromptRequest& request) {
    // A handler that tests true answers every request, and no box appears.
    if (Handler()) return Handler()(request);
    return ShowRealBox(request);
}

void SetPromptHandler(PromptHandler handler) { Handler() = std::move(handler); }
