/*
 * Runs the communication window: it starts and stops the link thread, queues commands to it
 * through Mailbox, and shows its log. Messages posted to CommHandle reach HandleCommMessage, which
 * maps each code to an action. Connecting waits for any thread still ending before it starts a new
 * TClntTcpTh. Disconnecting terminates the thread and moves it to ending_, which a timer reaps
 * once each thread has finished. The log is a plain text edit capped at kLogMaxLines lines, and
 * the settings edits store their value when Enter is pressed and then show it as taken.
 */
#include "comm/psucomf.h"

#include "app/numbers.h"
#include "app/psucommon.h"
#include "comm/commlog.h"
#include "comm/commsettings.h"
#include "gui/editfocus.h"
#include "gui/guistate.h"
#include "gui/keyfilter.h"
#include "link/clnttcpth.h"
#include "platform/serialport.h"

#include "ui_Tpsucomf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include <algorithm>
#include <clocale>

namespace {

// How long a connect waits for the previous connection's thread to end.
constexpr int kConnectWaitMs = 3000;
// How long destroying the window waits for a thread that is still running.
constexpr int kDestroyWaitMs = 2000;

// Distances of the stretching controls from the right and bottom edges of
// the "Communicate" tab, as designed.
constexpr int kMemoRightGap = 31;
constexpr int kMemoBottomGap = 29;
constexpr int kComboRightGap = 113;

// Clearing gives the label a default-constructed palette, so its text colour is no longer
// overridden.
void SetLabelHighlight(QWidget* label, bool highlight) {
    if (highlight) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ToQColor(HighlightColor));
        label->setPalette(p);
    } else {
        label->setPalette(QPalette());
    }
}

}  // namespace

Tpsucomf::Tpsucomf(QWidget* parent) : QMainWindow(parent), ui(new Ui::Tpsucomf) {
    ui->setupUi(this);
    // The link thread class gets a bell callback that beeps through the application.
    TClntTcpTh::SetBell([] { QApplication::beep(); });
    // Closing only hides this window, and it must not keep the application alive.
    setAttribute(Qt::WA_QuitOnClose, false);
    // With CustomizeWindowHint only the listed title-bar hints apply, so the window has no
    // minimize or maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    QFont logFont(QStringLiteral("Lucida Console"));
    logFont.setStyleHint(QFont::Monospace);
    logFont.setPixelSize(11);
    ui->LogMemo->setFont(logFont);
    // The log's double-click and the tab's resize are both handled in eventFilter.
    ui->LogMemo->viewport()->installEventFilter(this);
    ui->commTS->installEventFilter(this);
    ui->netstb->showMessage(QStringLiteral("No one"));

    connect(ui->connectb, &QPushButton::clicked, this, [this] { ConnectAction(); });
    connect(ui->disconnectb, &QPushButton::clicked, this, [this] { DisconnectAction(); });
    connect(ui->sendb, &QPushButton::clicked, this, [this] { SendAction(); });
    // Enter sends even while the Send button is disabled.
    connect(ui->ScpiCmdCB->lineEdit(), &QLineEdit::returnPressed, this, [this] { SendAction(); });

    connect(ui->clearlogmn, &QAction::triggered, this, [this] { ClearLog(); });
    connect(ui->saveccfgmn, &QAction::triggered, this, [] {
        if (SaveConfigurationHook) SaveConfigurationHook();
    });
    connect(ui->MenuItem2, &QAction::triggered, this, [this] { hide(); });
    connect(ui->measautomn, &QAction::triggered, this, [this] {
        // Polling or idling is the thread's mode when nothing is queued, so
        // nothing is queued here; the wake makes an idling thread poll at once.
        ManualMeasure = !ui->measautomn->isChecked();
        Mailbox().Wake();
    });
    connect(ui->logingmi, &QAction::triggered, this,
            [this] { Mailbox().Put(ui->logingmi->isChecked() ? tcLogOn : tcLogOff, {}); });
    connect(ui->getdata, &QAction::triggered, this, [] { Mailbox().Put(tcRead, {}); });

    connect(ui->saveveryed, &QLineEdit::returnPressed, this, [this] { ApplySaveInterval(); });
    connect(ui->AddGraphDelay, &QLineEdit::returnPressed, this, [this] { ApplyChartInterval(); });
    for (QLineEdit* edit : {ui->hoste, ui->porte, ui->saveveryed, ui->AddGraphDelay, ui->DmmZeroLE, ui->DmmXmLE,
                            ui->DmmBlusLE, ui->dmmMathUnitLE})
        SelectTextOnFocus(edit);
    AttachFloatKeyFilter(ui->DmmZeroLE);
    AttachFloatKeyFilter(ui->DmmXmLE);
    AttachFloatKeyFilter(ui->DmmBlusLE);
    connect(ui->DmmZeroLE, &QLineEdit::returnPressed, this, [this] { ApplyDmmZero(); });
    connect(ui->DmmXmLE, &QLineEdit::returnPressed, this, [this] { ApplyDmmMul(); });
    connect(ui->DmmBlusLE, &QLineEdit::returnPressed, this, [this] { ApplyDmmAdd(); });
    connect(ui->dmmMathUnitLE, &QLineEdit::returnPressed, this, [this] { ApplyUnitOverride(); });
    connect(ui->VoltAuroRangeCB, &QCheckBox::toggled, this, [](bool on) { VoltAutoRangeHighest = on; });

    // The reap timer ticks every 100 ms only while threads are ending: StopThread starts it and
    // ReapThreads stops it once none are left.
    reapTimer_.setInterval(100);
    connect(&reapTimer_, &QTimer::timeout, this, [this] { ReapThreads(); });

    ManualMeasure = false;
    CommHandle = winmsg::RegisterWindow(this);
    ClearLog();
}

// The handle is dropped first, and the link is then shut down, waiting at most kDestroyWaitMs.
Tpsucomf::~Tpsucomf() {
    winmsg::UnregisterWindow(CommHandle.exchange(0));
    ShutdownLink(kDestroyWaitMs);
}

void Tpsucomf::HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) {
    if (msg == CommMessage) HandleCommMessage(wParam, lParam);
}

// Only cwSetRuntime reads lParam.
void Tpsucomf::HandleCommMessage(winmsg::Param code, winmsg::Param lParam) {
    switch (code) {
    case cwSingleMeasure:
        Mailbox().Put(tcPoll, {});
        break;
    case cwConnect:
        ConnectAction();
        break;
    case cwDetailedLogOff:
        ui->logingmi->setChecked(false);
        break;
    case cwDisconnect:
        // A previous thread's late request while a connect waits for it to end.
        if (connecting_ && !thread_) break;
        DisconnectAction();
        break;
    case cwResetRuntime:
        ThreadRuntime = 0;
        break;
    case cwSetRuntime:
        ThreadRuntime = static_cast<std::int32_t>(lParam);
        break;
    case cwApplySetpoints:
        SendSetpoints();
        break;
    case cwResend:
        // Only a set-point is ever repeated, never an operator's command.
        if (!lastSetpointText_.empty()) Mailbox().Put(tcSendNoReply, lastSetpointText_, true);
        break;
    case cwStatisticsCleared:
        Mailbox().Put(tcStatisticsCleared, {});
        break;
    case cwFlushLog:
        FlushLog();
        break;
    case cwShowDmmMath:
        ShowDmmMath();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- connection

void Tpsucomf::ConnectAction() {
    // Refused while another connect is waiting or once shutdown has begun. A cwConnect delivered
    // by processEvents during the wait below therefore cannot start a second connect.
    if (connecting_ || shutDown_) return;
    ReapThreads();
    if (thread_) {
        AddLog(QStringLiteral("Already connected; disconnect first"));
        return;
    }
    // connecting_ marks the wait below: DisconnectAction sets connectCancelled_ during it, and
    // cwDisconnect is ignored while no thread exists.
    connecting_ = true;
    connectCancelled_ = false;
    RecvTimeout = 1000;
    ui->connectb->setEnabled(false);
    ui->disconnectb->setEnabled(true);
    ui->sendb->setEnabled(true);
    // From here on, C numeric formatting and parsing in this process use '.'.
    std::setlocale(LC_NUMERIC, "C");

    // The wait runs the event loop, so any handler, including DisconnectAction or shutdown, may
    // run before it returns.
    if (!WaitForEndingThreads(kConnectWaitMs)) {
        AddLog(QStringLiteral("The previous connection is still ending; connect again in a moment"));
        ui->connectb->setEnabled(true);
        ui->sendb->setEnabled(false);
        connecting_ = false;
        return;
    }
    // Deliver what the ended thread posted before it went, so that none of
    // it reaches the new connection.
    QCoreApplication::sendPostedEvents();
    // The operator disconnected, or the application began to close, meanwhile.
    if (connectCancelled_ || shutDown_) {
        connecting_ = false;
        return;
    }

    const std::string device = ui->hoste->text().toStdString();
    const std::string speedText = ui->porte->text().toStdString();
    SerialSpeed = SpeedFromText(speedText);
    // Cleared before the speed check, so the DisconnectAction below is a plain disconnect rather
    // than a cancel.
    connecting_ = false;
    if (!IsSettableSpeed(SerialSpeed)) {
        // Refused here: a port set to such a speed would fail or hang the line up.
        LastSerialError = SerialPort::kErrWrongParameter;
        LastSerialErrorText = SerialPort::ErrorText(SerialPort::kErrWrongParameter);
        AddLog(QString::fromStdString("Connection error: " + UnsettableSpeedText(speedText) + ". Connection closed!"));
        DisconnectAction();
        return;
    }
    // Button states again: a late message may have run the disconnect action meanwhile.
    ui->connectb->setEnabled(false);
    ui->disconnectb->setEnabled(true);
    ui->sendb->setEnabled(true);
    thread_ = std::make_unique<TClntTcpTh>(device);
    thread_->Start();
    winmsg::PostMessage(FrontHandle, FrontMessage, fmConnected, 2);
}

// During a connect's wait, thread_ is empty, so this only records the cancel and resets the title
// and buttons.
void Tpsucomf::DisconnectAction() {
    if (connecting_) connectCancelled_ = true;
    StopThread();
    // With a title option, the main caption is updated to show the disconnect; otherwise only the
    // stored title is reset, without the hook.
    if (!TitleOption.empty()) {
        ApplicationTitle = TitleOption + " Disconnected";
        if (SetMainCaptionHook) SetMainCaptionHook(ApplicationTitle);
    } else {
        ApplicationTitle = "Quelva power supply controller";
    }
    winmsg::PostMessage(FrontHandle, FrontMessage, fmDisconnected, 2);
    ui->connectb->setEnabled(true);
    ui->sendb->setEnabled(false);
}

// Asks the thread to end and keeps it in ending_ without joining, so the window does not block;
// the reap timer then polls until it has finished.
void Tpsucomf::StopThread() {
    if (!thread_) return;
    thread_->Terminate();
    ending_.push_back(std::move(thread_));
    reapTimer_.start();
}

void Tpsucomf::ReapThreads() {
    // A finished thread joins at once.
    std::erase_if(ending_, [](const std::unique_ptr<TClntTcpTh>& t) { return t->Finished(); });
    // The timer runs only while something is left to reap.
    if (ending_.empty()) reapTimer_.stop();
}

// Waits in 10 ms steps, alternately handling events and waiting on the oldest ending thread, so
// messages the ending thread posts are still handled. Returns whether every thread ended within
// timeoutMs, and returns true at once when none is ending.
bool Tpsucomf::WaitForEndingThreads(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    ReapThreads();
    while (!ending_.empty() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!ending_.empty() && ending_.front()->WaitFor(10)) ReapThreads();
    }
    ReapThreads();
    return ending_.empty();
}

bool Tpsucomf::ShutdownLink(int timeoutMs) {
    // Set first, so a connect waiting in WaitForEndingThreads further up the stack stops after its
    // wait.
    shutDown_ = true;
    StopThread();
    if (WaitForEndingThreads(timeoutMs)) return true;
    // A thread that does not end in time is left behind rather than joined
    // without bound; the shared state it touches lives until the process ends.
    for (auto& t : ending_) (void)t.release();
    ending_.clear();
    reapTimer_.stop();
    return false;
}

// ---------------------------------------------------------------- commands

void Tpsucomf::SendAction() {
    // Queues the combo box text exactly as typed; the connection is not checked here.
    const std::string text = ui->ScpiCmdCB->currentText().toStdString();
    Mailbox().Put(tcSendQuery, text);
    AddLog("SEND> " + text);
}

void Tpsucomf::SendSetpoints() {
    // Nothing is queued or remembered while disconnected, so cwResend repeats only a set-point
    // queued while connected.
    if (!Connected) return;
    lastSetpointText_ = SetpointCommandText(SetVoltage, SetCurrent, OutputRequest);
    Mailbox().Put(tcSendNoReply, lastSetpointText_, true);
    AddLog("SEND> " + lastSetpointText_);
    // Only in manual measuring mode is the main window asked for a delayed single measurement
    // after the set-point.
    if (ManualMeasure) winmsg::PostMessage(FrontHandle, FrontMessage, fmDelayedSingleMeasure, 1);
}

void Tpsucomf::QueueCommandLines(const std::string& text) { Mailbox().Put(tcSendLines, text); }

// ---------------------------------------------------------------- the log

int Tpsucomf::LogLineCount() const {
    // A QTextDocument always holds at least one block, so an empty document counts as 0 lines;
    // otherwise each block is one line.
    const QTextDocument* doc = ui->LogMemo->document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

void Tpsucomf::AddLog(const QString& text) { AddLogEntries({text}); }

// Every entry of one call gets the same stamp, taken now. Only the newest kLogMaxLines new lines
// are kept, and as many old lines are dropped as the total exceeds the limit: 700 existing plus 5
// new drops 4. The removal is a single edit block.
void Tpsucomf::AddLogEntries(const QStringList& texts) {
    const QString stamp = LogTimeStamp(QDateTime::currentDateTime());
    QStringList lines;
    for (const QString& text : texts) lines << LogEntryLines(stamp, text);
    if (lines.size() > kLogMaxLines) lines = lines.mid(lines.size() - kLogMaxLines);

    QPlainTextEdit* memo = ui->LogMemo;
    const int existing = LogLineCount();
    const int drop = LogLinesToDrop(existing, static_cast<int>(lines.size()));
    QTextCursor cursor(memo->document());
    cursor.beginEditBlock();
    // When every existing line must go, the log is cleared instead, because selecting forward by
    // blocks cannot pass the last block and would leave its text.
    if (drop > 0 && drop >= existing) {
        memo->clear();
    } else if (drop > 0) {
        cursor.movePosition(QTextCursor::Start);
        // Selecting from the start to the start of block drop removes exactly the first drop lines
        // together with their line ends.
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, drop);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    // The horizontal position and whether the caret sits on the last line are read before
    // appending, which can change both.
    const int across = memo->horizontalScrollBar()->value();
    QTextCursor caret = memo->textCursor();
    const bool caretOnLastLine = !caret.hasSelection() && caret.block() == memo->document()->lastBlock();
    // appendPlainText never reads markup: device text stays text.
    memo->appendPlainText(lines.join(u'\n'));
    // The view follows the text cursor (at the latest when the window shows),
    // and a cursor at the end follows appended text to the end of the newest
    // line: it goes to the start of that line instead, so that the stamps
    // stay in view.
    if (caretOnLastLine) {
        caret.movePosition(QTextCursor::End);
        caret.movePosition(QTextCursor::StartOfBlock);
        memo->setTextCursor(caret);
    }
    // The horizontal position is restored and the view scrolls to the bottom, so the newest lines
    // are in view.
    memo->horizontalScrollBar()->setValue(across);
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

void Tpsucomf::FlushLog() {
    // Takes in one go every line the link thread has buffered since the last flush.
    const std::vector<std::string> lines = LogBuffer().TakeAll();
    if (lines.empty()) return;
    // Each status line is an entry of its own, with its own stamp, however
    // many the thread queued before this flush came round.
    QStringList entries;
    for (const std::string& l : lines) entries << QString::fromStdString(l);
    AddLogEntries(entries);
}

void Tpsucomf::ClearLog() { ui->LogMemo->clear(); }

// ---------------------------------------------------------------- settings

void Tpsucomf::ApplySaveInterval() {
    const SaveIntervalEntry entry = SaveIntervalFromText(ui->saveveryed->text().toStdString());
    // The edit is rewritten with the value as taken, so any text containing a '-' then shows
    // "Disabled".
    SaveMeasEvery = entry.seconds;
    ui->saveveryed->setText(QString::fromStdString(entry.shown));
}

void Tpsucomf::ApplyChartInterval() {
    // The edit shows the value as taken, so text without leading digits becomes "25 ms".
    GraphAddEvery = ChartIntervalFromText(ui->AddGraphDelay->text().toStdString());
    ui->AddGraphDelay->setText(QString::fromStdString(ChartIntervalText(GraphAddEvery)));
}

void Tpsucomf::ApplyDmmZero() {
    // ShowDmmMath then rewrites all three math edits with the stored values.
    DmmZeroOffset = RealFromText(ui->DmmZeroLE->text().toStdString(), 0.0);
    ShowDmmMath();
}

void Tpsucomf::ApplyDmmMul() {
    DmmMul = RealFromText(ui->DmmXmLE->text().toStdString(), 1.0);
    ShowDmmMath();
}

void Tpsucomf::ApplyDmmAdd() {
    DmmAdd = RealFromText(ui->DmmBlusLE->text().toStdString(), 0.0);
    ShowDmmMath();
}

void Tpsucomf::ApplyUnitOverride() {
    DmmUnitOverride = UnitOverrideFromText(ui->dmmMathUnitLE->text().toStdString());
    ShowDmmMath();
}

// Reads the shared values once into locals, rewrites each edit and highlights each label whose
// value is not neutral when taken as a float. A multiplier of 1.0000000001 rounds to 1.0f and
// stays unhighlighted. Only the multiplier and the addend make the math active; the zero offset
// and the unit highlight their labels but do not set DmmMathActive.
void Tpsucomf::ShowDmmMath() {
    const double zero = DmmZeroOffset, mul = DmmMul, add = DmmAdd;
    ui->DmmZeroLE->setText(QString::fromStdString(GeneralFloatText(zero)));
    ui->DmmXmLE->setText(QString::fromStdString(GeneralFloatText(mul)));
    ui->DmmBlusLE->setText(QString::fromStdString(GeneralFloatText(add)));
    const bool mulSet = !IsNeutral(mul, 1.0f);
    const bool addSet = !IsNeutral(add, 0.0f);
    SetLabelHighlight(ui->DmmZeroLELabel, !IsNeutral(zero, 0.0f));
    SetLabelHighlight(ui->DmmXmLELabel, mulSet);
    SetLabelHighlight(ui->DmmBlusLELabel, addSet);
    SetLabelHighlight(ui->dmmMathUnitLELabel, !DmmUnitOverride.get().empty());
    DmmMathActive = mulSet || addSet;
    winmsg::PostMessage(FrontHandle, FrontMessage, fmDmmZeroChanged, 0);
}

// ---------------------------------------------------------------- window

void Tpsucomf::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ui->saveveryed->setText(QString::fromStdString(SaveIntervalText(SaveMeasEvery)));
    ui->AddGraphDelay->setText(QString::fromStdString(ChartIntervalText(GraphAddEvery)));
    winmsg::PostMessage(CommHandle, CommMessage, cwShowDmmMath, 0);
    const bool dmm = HasDmm;
    // The DMM math edits and their labels show only when HasDmm is set.
    for (QWidget* w : {static_cast<QWidget*>(ui->DmmZeroLE), static_cast<QWidget*>(ui->DmmZeroLELabel),
                       static_cast<QWidget*>(ui->DmmXmLE), static_cast<QWidget*>(ui->DmmXmLELabel),
                       static_cast<QWidget*>(ui->DmmBlusLE), static_cast<QWidget*>(ui->DmmBlusLELabel),
                       static_cast<QWidget*>(ui->dmmMathUnitLE), static_cast<QWidget*>(ui->dmmMathUnitLELabel)}) {
        w->setVisible(dmm);
    }
    // Every show opens on the Communicate tab.
    ui->compc->setCurrentWidget(ui->commTS);
}

bool Tpsucomf::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on the log clears it and is consumed, so the edit does not also act on it.
    if (watched == ui->LogMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ClearLog();
        return true;
    }
    if (watched == ui->commTS && event->type() == QEvent::Resize) ArrangeCommTab();
    return QMainWindow::eventFilter(watched, event);
}

// Stretches the command box, the Send button and the log with the tab, keeping their designed gaps
// to its right and bottom edges. Each width and height stays at least 40, and Send stays at least
// 8 pixels right of the box. A 600-wide tab with the box at left 10 gives the box a width of 600 -
// 113 - 10 = 477.
void Tpsucomf::ArrangeCommTab() {
    const int w = ui->commTS->width();
    const int h = ui->commTS->height();
    QRect combo = ui->ScpiCmdCB->geometry();
    combo.setWidth(std::max(40, w - kComboRightGap - combo.left()));
    ui->ScpiCmdCB->setGeometry(combo);
    QRect send = ui->sendb->geometry();
    send.moveLeft(std::max(combo.right() + 8, w - kMemoRightGap - send.width()));
    ui->sendb->setGeometry(send);
    QRect memo = ui->LogMemo->geometry();
    memo.setWidth(std::max(40, w - kMemoRightGap - memo.left()));
    memo.setHeight(std::max(40, h - kMemoBottomGap - memo.top()));
    ui->LogMemo->setGeometry(memo);
}

// ---------------------------------------------------------------- asked by other windows

QString Tpsucomf::PortName() const { return ui->hoste->text(); }
void Tpsucomf::SetPortName(const QString& device) { ui->hoste->setText(device); }
QString Tpsucomf::Speed() const { return ui->porte->text(); }
void Tpsucomf::SetSpeed(const QString& speed) { ui->porte->setText(speed); }
bool Tpsucomf::RestoresDmmSettings() const { return ui->RestoreDmmSetMN->isChecked(); }
void Tpsucomf::SetRestoresDmmSettings(bool on) { ui->RestoreDmmSetMN->setChecked(on); }
bool Tpsucomf::RestartsProgramAtEnd() const { return ui->prgrestartmn->isChecked(); }
void Tpsucomf::SetRestartsProgramAtEnd(bool on) { ui->prgrestartmn->setChecked(on); }
bool Tpsucomf::ConnectsAutomatically() const { return ui->autoconnectmn->isChecked(); }
void Tpsucomf::SetConnectsAutomatically(bool on) { ui->autoconnectmn->setChecked(on); }

// Only the family changes; the size and style hint of the current log font stay.
void Tpsucomf::SetLogFontFamily(const QString& family) {
    QFont f = ui->LogMemo->font();
    f.setFamily(family);
    ui->LogMemo->setFont(f);
}
