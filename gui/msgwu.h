#pragma once
// The hidden message window and the error box of the measurement recorder.

#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class TWDravikMsg;
}

class TWDravikMsg : public QWidget {
    Q_OBJECT
public:
    explicit TWDravikMsg(QWidget* parent = nullptr);
    ~TWDravikMsg() override;

private:
    std::unique_ptr<Ui::TWDravikMsg> ui;
};

// Creates the hidden window off screen, shows it once and hides it.
TWDravikMsg* CreateHiddenMessageWindow();

// A modal warning box with one OK button, titled with MainCaptionText.
// From another thread the box is shown on the GUI thread and the caller
// waits until it has been closed. While the program ends without an
// operator, the text goes to standard error instead.
void ShowErrorBox(const std::string& text);

// From a stop signal on, nobody answers a box: an error box that is open is
// answered as OK, and later ones go to standard error. GUI thread.
void SetEndingWithoutOperator(bool on);
bool EndsWithoutOperator();
// True while an error box waits for the operator (GUI thread).
bool ErrorBoxOpen();
