#pragma once
// SIGTERM, SIGINT and SIGHUP (log-out, kill, Ctrl+C in the starting terminal)
// end the program the way closing the main window does. The handler only
// writes the signal number into a pipe; the GUI thread reads it there and
// runs the callback, once. Later signals are ignored while the end runs.
//
// One instance at a time; it restores the previous handlers when destroyed.

#include <QObject>

#include <functional>

class QSocketNotifier;

class QuitSignals : public QObject {
public:
    explicit QuitSignals(std::function<void(int signal)> onQuit, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe or a handler could not be set up.
    bool Installed() const { return installed_; }

private:
    void Drain();

    std::function<void(int)> onQuit_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
    bool fired_ = false;
};
