#pragma once
// The text cursor of a focused editor stops blinking when nobody has typed,
// clicked or turned the wheel in the application for a while, and stays
// shown, as the desktops do (GNOME after 10 s, Windows after 5 s). A program
// that sits on a lab laptop for days then does not repaint an editor twice a
// second for nobody. The next input lets it blink again.

#include <QObject>
#include <QTimer>

class CaretBlinkTimeout : public QObject {
public:
    static constexpr int kDefaultTimeoutMs = 10000;

    // Watches the application's input; the application owns it.
    static CaretBlinkTimeout* Install(int timeoutMs = kDefaultTimeoutMs);

    bool Blinking() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CaretBlinkTimeout(int timeoutMs);
    void Stop();

    int flashTimeMs_;  // the desktop's, 0 when it does not blink
    QTimer quiet_;
};
