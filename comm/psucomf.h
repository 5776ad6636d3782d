#pragma once
// The communication window: connects and disconnects, keeps the time-stamped
// log, sends the operator's commands and holds the measurement settings.

#include "platform/winmsg.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class Tpsucomf;
}
class TClntTcpTh;

class Tpsucomf : public QMainWindow, public winmsg::MessageTarget {
    Q_OBJECT
public:
    explicit Tpsucomf(QWidget* parent = nullptr);
    ~Tpsucomf() override;

    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) override;
    void HandleCommMessage(winmsg::Param code, winmsg::Param lParam);

    // One time-stamped entry; line breaks in text make several lines.
    void AddLog(const QString& text);
    void AddLog(const std::string& text) { AddLog(QString::fromStdString(text)); }
    // Multimeter command lines, separated by line feeds, each sent with its reply.
    void QueueCommandLines(const std::string& text);
    // Shows the multimeter corrections in use and marks those that are not neutral.
    void ShowDmmMath();

    // Stops the link thread and waits for it, processing events, at most
    // timeoutMs. True when no thread is left. Call before the application
    // ends; no connection starts afterwards.
    bool ShutdownLink(int timeoutMs);

    bool HasLinkThread() const { return thread_ != nullptr; }
    // Threads asked to stop that have not been reaped yet.
    int EndingLinkThreads() const { return static_cast<int>(ending_.size()); }

    // What the other windows and the configuration ask of this one.
    QString PortName() const;  // the serial device
    void SetPortName(const QString& device);
    QString Speed() const;  // the speed as typed
    void SetSpeed(const QString& speed);
    bool RestoresDmmSettings() const;
    void SetRestoresDmmSettings(bool on);
    bool RestartsProgramAtEnd() const;
    void SetRestartsProgramAtEnd(bool on);
    bool ConnectsAutomatically() const;
    void SetConnectsAutomatically(bool on);
    void SetLogFontFamily(const QString& family);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct WindowProbe;  // tests drive the widgets directly

    std::unique_ptr<Ui::Tpsucomf> ui;

    void ConnectAction();
    void DisconnectAction();
    void SendAction();
    void SendSetpoints();
    void FlushLog();
    // Several entries in one update of the log, each with the stamp.
    void AddLogEntries(const QStringList& texts);
    void ClearLog();
    void ApplySaveInterval();
    void ApplyChartInterval();
    void ApplyDmmZero();
    void ApplyDmmMul();
    void ApplyDmmAdd();
    void ApplyUnitOverride();
    void ArrangeCommTab();
    int LogLineCount() const;

    // Moves the running thread to the ending ones after asking it to stop.
    void StopThread();
    void ReapThreads();
    // Waits, processing events, until no ending thread is left or timeoutMs passed.
    bool WaitForEndingThreads(int timeoutMs);

    std::unique_ptr<TClntTcpTh> thread_;
    std::vector<std::unique_ptr<TClntTcpTh>> ending_;
    QTimer reapTimer_;
    std::string lastSetpointText_;
    bool connecting_ = false;
    bool connectCancelled_ = false;
    bool shutDown_ = false;  // no connection starts any more
};

inline Tpsucomf* psucomf = nullptr;
