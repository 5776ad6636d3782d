/*
 * Sends each prompt to the handler set by SetPromptHandler, or else to a real QMessageBox. Real
 * boxes with only an OK button are listed while they wait, so that AnswerOpenOkBoxes can end them.
 */
#include "gui/operatorprompt.h"

#include <QMessageBox>
#include <QPointer>

#include <vector>

namespace {
PromptHandler& Handler() {
    static PromptHandler h;
    return h;
}

// The real boxes with one OK button now waiting for the operator.
std::vector<QPointer<QMessageBox>>& OpenOkBoxes() {
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}

PromptAnswer ShowRealBox(const PromptRequest& r) {
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QString::fromStdString(r.title));
    box.setText(QString::fromStdString(r.text));
    switch (r.icon) {
        case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
        case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    if (r.buttons == PromptButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // The QPointer turns null if the box is destroyed, and AnswerOpenOkBoxes skips those. The
    // entry is erased once exec returns, before the box on the stack goes away.
    OpenOkBoxes().emplace_back(&box);
    box.exec();
    std::erase(OpenOkBoxes(), QPointer<QMessageBox>(&box));
    return PromptAnswer::Ok;
}
}  // namespace

PromptAnswer AskOperator(const PromptRequest& request) {
    // An empty std::function tests false, so an empty handler brings back the real boxes.
    if (Handler()) return Handler()(request);
    return ShowRealBox(request);
}

void AnswerOpenOkBoxes() {
    for (const QPointer<QMessageBox>& box : OpenOkBoxes())
        if (box) box->done(QMessageBox::Ok);
}

void SetPromptHandler(PromptHandler handler) { Handler() = std::move(handler); }
