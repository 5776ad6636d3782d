// The main window: creation, show, close, menu wiring and the small handlers.

#include "front/psufrontpf.h"

#include "front/setpointlogic.h"

#include "app/cmdline.h"
#include "gui/editfocus.h"
#include "app/numbers.h"
#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "gui/msgwu.h"
#include "gui/tabpagebackdrop.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "app/psuformat.h"
#include "chart/ngraff.h"
#include "front/hinttiming.h"
#include "front/frontlogic.h"
#include "front/menubarstyle.h"
#include "front/startuppicture.h"
#include "front/widgetcolour.h"
#include "comm/psucomf.h"
#include "recorder/qvsavethu.h"

#include "ui_TPsuFrontpF.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// The maker's service page that the File menu offers.
const char* const kMakerWebPage = "https://www.quelva.example/";

// Bounded waits at close: the link thread's last dialogue, then the writers.
constexpr int kLinkShutdownMs = 3000;
constexpr int kCloseRetryMs = 50;

QFont MonoFont(int pixelSize) {
    QFont f(MonospaceFont.empty() ? QStringLiteral("Lucida Console") : QString::fromStdString(MonospaceFont));
    if (!QFontInfo(f).fixedPitch()) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize);
    return f;
}

}  // namespace

// The resources live in a static library: register them before the form needs them.
static void InitFormResources() { Q_INIT_RESOURCE(forms); }

TPsuFrontpF::TPsuFrontpF(QWidget* parent) : QMainWindow(parent), ui((InitFormResources(), new Ui::TPsuFrontpF)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // A bar is one colour from its left edge: a new length repaints only the
    // columns it gained or gave up, not all of it and what lies over it.
    for (QWidget* bar : {ui->voltbarp, ui->ampbarp, ui->wattbarp, ui->dmmBarP})
        bar->setAttribute(Qt::WA_StaticContents);
    // A reading on a page repaints the page, not the tab widget and the window behind it.
    new TabPageBackdrop(ui->tabInfo);

    HlavnyCasovac = new QTimer(this);
    HlavnyCasovac->setInterval(100);
    connect(HlavnyCasovac, &QTimer::timeout, this, &TPsuFrontpF::HlavnyCasovacTimer);

    startupView_ = new StartupPictureView(ui->centralwidget);
    WarningText = "\u26A0\n";
    ApplyFonts();
    HoldLabelSizes();
    FitStatusLine();
    WireControls();
    WireConfiguration();
    WireStatistics();
    SetUpProgramPage();
    WireMultimeter();

    // FormCreate
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { AppShutdownDisconnect(); });
    FrontHandle = winmsg::RegisterWindow(this);
    // The communication window retitles us on disconnect without knowing this class.
    SetMainCaptionHook = [this](const std::string& caption) { SetCaption(QString::fromStdString(caption)); };
    DarkTheme = frontlogic::IsDarkTheme(QApplication::palette());
    WideWidth = 999;
    WideHeight = 580;
    WideMode = false;
    DisplayBusy = false;

    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(a.toStdString());
    const auto title = CommandLine(argv).OptionValue('t', "title");
    SetCaption(frontlogic::MainCaption(title ? QString::fromStdString(*title) : QString()));
    MainCaptionText = windowTitle().toStdString();
    std::setlocale(LC_NUMERIC, "C");

    // The reading shown at creation is no measurement: it is not counted.
    LastCountedSequence = ReadingSnapshot().Sequence;
    ShowMeasurement(true, 0);
    statistics_.ClearSupply(TickMs());

    SetVoltage = setpointlogic::kStartVoltage;
    SetCurrent = setpointlogic::kStartCurrent;
    ProgramLoadTime = NowDateTime();
    ui->runtimem->setText(QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("hh:mm:ss dd.MMM.yyyy")));

    SetWidgetColour(ui->voltbarp, ColorBars);
    SetWidgetColour(ui->ampbarp, ColorBars);
    SetWidgetColour(ui->wattbarp, ColorBars);

    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, ToQColor(0x808080));
    QToolTip::setPalette(tip);
}

TPsuFrontpF::~TPsuFrontpF() {
    winmsg::UnregisterWindow(FrontHandle.exchange(0));
    SetMainCaptionHook = nullptr;
    SaveConfigurationHook = nullptr;
    // The chart window may live inside us; it is not ours to delete.
    for (TNgrafF* chart : ui->centralwidget->findChildren<TNgrafF*>(Qt::FindDirectChildrenOnly)) {
        chart->hide();
        chart->setParent(nullptr);
    }
}

void TPsuFrontpF::HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) {
    if (msg == FrontMessage) HandleFrontMessage(wParam, lParam);
}

void TPsuFrontpF::ApplyFonts() {
    for (QWidget* w : {static_cast<QWidget*>(ui->statv), static_cast<QWidget*>(ui->stata),
                       static_cast<QWidget*>(ui->statp), static_cast<QWidget*>(ui->statr)}) {
        QFont f = w->font();
        f.setPixelSize(43);
        w->setFont(f);
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->volted), static_cast<QWidget*>(ui->amped),
                       static_cast<QWidget*>(ui->runpan), static_cast<QWidget*>(ui->runpan1),
                       static_cast<QWidget*>(ui->Output), static_cast<QWidget*>(ui->vliml),
                       static_cast<QWidget*>(ui->aliml)}) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
    SetFontColour(ui->volted, 0xA07000);
    SetFontColour(ui->amped, 0x0000E0);
    SetFontColour(ui->vliml, 0x00FFFF);
    SetFontColour(ui->aliml, 0x00FFFF);
    SetFontColour(ui->wliml, 0x00FFFF);
    SetFontColour(ui->freezel, 0x0000FF);
    SetWidgetColour(ui->panelv, 0x000000);
    SetWidgetColour(ui->panela, 0x000000);
    SetWidgetColour(ui->panelp, 0xB0D0D0);
    SetWidgetColour(ui->panelr, 0xB0D0D0);
    SetWidgetColour(ui->dmmBarP, 16711808);
    SetFontColour(ui->psustatusl, 0x008000);
    SetFontColour(ui->dmmXpBL, HighlightColor);
    SetFontColour(ui->statLB, 0x808080);
    SetFontColour(ui->spointsl, 0x808080);
    SetFontColour(ui->sruntime, 0x808080);

    ui->psuinfost->setFont(MonoFont(11));
    ui->psuinfost->setBackgroundVisible(false);
    QPalette memo = ui->psuinfost->palette();
    memo.setColor(QPalette::Base, palette().color(QPalette::Window));
    ui->psuinfost->setPalette(memo);
    ui->psustatusl->setFont(MonoFont(11));
    ui->frontstb->setFont(MonoFont(12));
    ui->statDMM->setFont(MonoFont(43));
    ui->infoDMM->setFont(MonoFont(16));
    ui->spointsl->setFont(MonoFont(10));
    ui->sruntime->setFont(MonoFont(10));
    QFont grid = ui->StatSG->font();
    grid.setPixelSize(13);
    ui->StatSG->setFont(grid);
    ui->dmmstat->adjustSize();
    ui->infoDMM->adjustSize();
}

void TPsuFrontpF::WireControls() {
    // One application-wide filter: key preview, and the controls whose
    // events have no signal. (A second, per-control filter would see every
    // event twice.)
    qApp->installEventFilter(this);

    connect(ui->voltsb, &QScrollBar::valueChanged, this, &TPsuFrontpF::voltsbChange);
    connect(ui->ampssb, &QScrollBar::valueChanged, this, &TPsuFrontpF::ampssbChange);

    // Window-wide shortcuts. Alt+W stays with the View menu: its action does nothing.
    addAction(ui->nastvolt);
    addAction(ui->nastprud);
    connect(ui->nastvolt, &QAction::triggered, this, &TPsuFrontpF::nastvoltExecute);
    connect(ui->nastprud, &QAction::triggered, this, &TPsuFrontpF::nastprudExecute);

    auto* layoutGroup = new QActionGroup(this);
    layoutGroup->addAction(ui->narrowMN);
    layoutGroup->addAction(ui->wideMN);
    layoutGroup->setExclusive(true);

    connect(ui->exitmn, &QAction::triggered, this, &TPsuFrontpF::exitmnClick);
    connect(ui->commmn, &QAction::triggered, this, &TPsuFrontpF::commmnClick);
    connect(ui->connectmi, &QAction::triggered, this, &TPsuFrontpF::connectmiClick);
    connect(ui->singlemeasuremn, &QAction::triggered, this, &TPsuFrontpF::singlemeasuremnClick);
    connect(ui->dravikMN, &QAction::triggered, this, &TPsuFrontpF::dravikMNClick);
    connect(ui->narrowMN, &QAction::triggered, this, &TPsuFrontpF::narrowMNClick);
    connect(ui->wideMN, &QAction::triggered, this, &TPsuFrontpF::wideMNClick);
    connect(ui->vatittlemn, &QAction::triggered, this, &TPsuFrontpF::vatittlemnClick);
    connect(ui->animateMN, &QAction::triggered, this, &TPsuFrontpF::animateMNClick);
    connect(ui->OutputMN, &QAction::triggered, this, &TPsuFrontpF::OutputMNClick);
    connect(ui->clearstatmn, &QAction::triggered, this, &TPsuFrontpF::clearstatmnClick);
    connect(ui->CrearDMMStatMN, &QAction::triggered, this, &TPsuFrontpF::CrearDMMStatMNClick);
    connect(ui->aboutmn, &QAction::triggered, this, &TPsuFrontpF::aboutmnClick);
    connect(ui->ClerGraphMN, &QAction::triggered, this, &TPsuFrontpF::ClerGraphMNClick);
    connect(ui->fixedscalemn, &QAction::triggered, this, &TPsuFrontpF::fixedscalemnClick);
    connect(ui->adaptfixmn, &QAction::triggered, this, &TPsuFrontpF::adaptfixmnClick);

    for (QMenu* m : {ui->filemn, ui->settmn, ui->MenuItem8, ui->contrlm}) m->setToolTipsVisible(true);

    // The output glyphs and the communication status at the right of the menu bar.
    ui->enabledoutmn->setIcon(QIcon(QStringLiteral(":/forms/outputon.png")));
    ui->disabledoutmn->setIcon(QIcon(QStringLiteral(":/forms/outputoff.png")));
    ui->OutputMN->setIcon(ui->disabledoutmn->icon());
    auto* status = new QToolButton(ui->frontmenu);
    status->setObjectName(QStringLiteral("timerinfButton"));
    status->setAutoRaise(true);
    status->setToolButtonStyle(Qt::ToolButtonTextOnly);
    status->setDefaultAction(ui->timerinfMN);
    ui->frontmenu->setCornerWidget(status, Qt::TopRightCorner);
    auto* menuStyle = new GlyphMenuBarStyle(QApplication::style()->name());
    menuStyle->setParent(ui->frontmenu);
    ui->frontmenu->setStyle(menuStyle);

    ui->tabInfo->setTabVisible(ui->tabInfo->indexOf(ui->tabdmm), false);
    SelectTextOnFocus(ui->volted);
    SelectTextOnFocus(ui->amped);
    ui->volted->setFocus();
    ApplyHintTiming(this);
}

// ---------------------------------------------------------------- show

void TPsuFrontpF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous() || reshowing_) return;
    FormShow();
}

void TPsuFrontpF::FormShow() {
    ++ShowCount;
    ui->volted->setText(QString::asprintf("%.3f", SetVoltage.load()));
    ui->amped->setText(QString::asprintf("%.3f", SetCurrent.load()));
    // Only to show the set-points: a later show (restore from the task bar)
    // must not send the truncated slider value back as a new set-point.
    const bool wasSetByCode = SliderSetByCode;
    SliderSetByCode = true;
    ui->voltsb->setValue(TruncatedSliderPosition(SetVoltage, setpointlogic::kVoltageSliderScale, ui->voltsb->minimum(),
                                                 ui->voltsb->maximum()));
    ui->ampssb->setValue(TruncatedSliderPosition(SetCurrent, setpointlogic::kCurrentSliderScale, ui->ampssb->minimum(),
                                                 ui->ampssb->maximum()));
    SliderSetByCode = wasSetByCode;
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    GridToProgram();
    if (!FirstShowDone) winmsg::PostMessage(FrontHandle, FrontMessage, fmEnableTimer, 0);
    FirstShowDone = true;
    if (QScreen* scr = screen()) {
        const int workHeight = scr->availableGeometry().height();
        if (height() > workHeight) resize(width(), workHeight);
    }
    ApplyChartScaleMode();
    ApplyColours();
    if (!WideMode) SetMaximiseButton(false);
}

void TPsuFrontpF::ApplyColours() {
    if (DarkTheme) {
        SetWidgetColour(ui->panelp, 0x202020);
        SetWidgetColour(ui->panelr, 0x202020);
        SetFontColour(ui->runpan, 0x808080);
        OutputTag = 0x008000;
        HighlightColor = 0x00FFFF;
        ColorVoltage = 0xFF6040;
        ColorCurrent = 0x4040FF;
        ColorDmm = 0xFFFF00;
        ColorSpanLabel = 0x00FFA0;
    } else {
        SetWidgetColour(ui->panelp, 0xC0C0C0);
        SetWidgetColour(ui->panelr, 0xC0C0C0);
        OutputTag = 0x00FF00;
        ColorDmm = 0x808000;
        HighlightColor = 0x002080;
    }
    SetWidgetColour(ui->dmmBarP, ColorDmm);
    SetFontColour(ui->statDMM, ColorDmm);
}

void TPsuFrontpF::SetMaximiseButton(bool on) {
    if (windowFlags().testFlag(Qt::WindowMaximizeButtonHint) == on) return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowMaximizeButtonHint, on);
    if (visible) {
        // Changing the border hides the window; showing it again is no new show.
        reshowing_ = true;
        show();
        reshowing_ = false;
    }
}

// ---------------------------------------------------------------- close

void TPsuFrontpF::closeEvent(QCloseEvent* event) {
    const QScopedValueRollback<bool> closing(closing_, true);
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Stop the link and any writer before the process can end, so that
    // nothing is cut in the middle of a write.
    if (psucomf) psucomf->ShutdownLink(kLinkShutdownMs);
    QCoreApplication::processEvents();  // a last fmDisconnected hands its records over
    recordsLost_ = !FinishRecording();
    HlavnyCasovac->stop();
    event->accept();
    if (this == PsuFrontpF) QCoreApplication::quit();
}

bool TPsuFrontpF::FormCloseQuery() {
    bool allowed = true;
    if (ConnectionState == 1 && !closeUnasked_) {
        PromptRequest ask;
        ask.icon = PromptIcon::Question;
        ask.buttons = PromptButtons::YesNo;
        ask.title = "Warning!";
        ask.text = "Do you want to close?";
        allowed = AskOperator(ask) == PromptAnswer::Yes;
    }
    if (allowed) {
        winmsg::SendMessage(CommHandle, CommMessage, cwDisconnect, 0);
        Delay(200);
    }
    return allowed;
}

void TPsuFrontpF::EndOnSignal() {
    SetEndingWithoutOperator(true);
    CloseWithoutQuestion();
}

void TPsuFrontpF::CloseWithoutQuestion() {
    if (closing_ || ErrorBoxOpen()) {
        // A close under way would swallow this one and may still be refused:
        // its open question (or any other box) is answered as by Escape, and
        // this close follows once that one has ended. An error box holds the
        // writer, which the close waits for: it has to return first.
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
        QTimer::singleShot(kCloseRetryMs, this, &TPsuFrontpF::CloseWithoutQuestion);
        return;
    }
    closeUnasked_ = true;
    close();
    closeUnasked_ = false;
}

void TPsuFrontpF::AppShutdownDisconnect() {
    winmsg::SendMessage(CommHandle, CommMessage, cwDisconnect, 0);
    Delay(50);
}

// ---------------------------------------------------------------- menu items

void TPsuFrontpF::exitmnClick() { close(); }

void TPsuFrontpF::commmnClick() {
    if (!psucomf) return;
    psucomf->show();
    psucomf->raise();
    psucomf->activateWindow();
}

void TPsuFrontpF::connectmiClick() {
    winmsg::PostMessage(FrontHandle, FrontMessage, fmDecimalSeparator, 0);
    if (!psucomf || psucomf->PortName().isEmpty()) return;
    if (ConnectionState == 1) {
        winmsg::SendMessage(CommHandle, CommMessage, cwDisconnect, 0);
    } else if (ConnectionState == 2) {
        winmsg::SendMessage(CommHandle, CommMessage, cwConnect, 0);
        Delay(1);
        winmsg::SendMessage(CommHandle, CommMessage, cwDetailedLogOff, 0);
    }
}

void TPsuFrontpF::singlemeasuremnClick() { winmsg::PostMessage(CommHandle, CommMessage, cwSingleMeasure, 0); }

void TPsuFrontpF::runpanClick() { winmsg::PostMessage(ChartHandle, ChartMessage, chRedraw, 0); }

void TPsuFrontpF::dravikMNClick() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerWebPage))); }

void TPsuFrontpF::vatittlemnClick() {
    // The action has already toggled its tick.
    if (!ui->vatittlemn->isChecked()) {
        ApplicationTitle = TitleOption.empty() ? "Quelva power supply controller" : "Quelva - " + TitleOption;
        setWindowTitle(CaptionText);
    }
}

void TPsuFrontpF::SetCaption(const QString& caption) {
    CaptionText = caption;
    if (!ui->vatittlemn->isChecked()) setWindowTitle(caption);
}

void TPsuFrontpF::ShowApplicationTitle() {
    if (ui->vatittlemn->isChecked()) setWindowTitle(QString::fromStdString(ApplicationTitle));
}

void TPsuFrontpF::psuinfostDblClick() {
    QApplication::clipboard()->setText(frontlogic::CollapseLineFeeds(ui->psuinfost->toPlainText()));
}

// ---------------------------------------------------------------- keys and mouse

void TPsuFrontpF::FormKeyDown(Qt::KeyboardModifiers mods) { ShiftDown = mods.testFlag(Qt::ShiftModifier); }

void TPsuFrontpF::FormKeyUp(Qt::KeyboardModifiers mods) {
    if (!mods.testFlag(Qt::ShiftModifier)) ShiftDown = false;
}

void TPsuFrontpF::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the window's free area: a control's double click is its own.
    QWidget* under = childAt(event->position().toPoint());
    if (under == nullptr || under == ui->centralwidget) FormDblClick();
    event->accept();
}

bool TPsuFrontpF::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // Key preview: the window sees the key before its controls. The
        // modifiers of a Shift press or release do not yet show the change.
        auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifiers mods = key->modifiers();
        if (key->key() == Qt::Key_Shift) {
            if (type == QEvent::KeyPress) mods |= Qt::ShiftModifier;
            else mods &= ~Qt::KeyboardModifiers(Qt::ShiftModifier);
        }
        if (type == QEvent::KeyPress) FormKeyDown(mods);
        else FormKeyUp(mods);
    }

    if (type == QEvent::Resize && watched == ui->infisheet) FitStatusLine();
    if (type == QEvent::Show && watched == ui->psustatusl) ShowStatusLine();
    // After the label has taken in its new font.
    if ((type == QEvent::FontChange || type == QEvent::StyleChange) && watched == ui->psustatusl)
        QMetaObject::invokeMethod(this, &TPsuFrontpF::FitStatusLine, Qt::QueuedConnection);

    if (watched == ui->volted || watched == ui->amped) {
        const bool volt = watched == ui->volted;
        switch (type) {
        case QEvent::KeyPress:
            return volt ? voltedKeyPress(static_cast<QKeyEvent*>(event)) : ampedKeyPress(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn: volt ? voltedEnter() : ampedEnter(); break;
        case QEvent::FocusOut: volt ? voltedExit() : ampedExit(); break;
        case QEvent::Wheel: {
            // One step per notch (120); touchpads and fine wheels send parts of a notch.
            int& pending = volt ? voltWheelPending_ : ampWheelPending_;
            pending += static_cast<QWheelEvent*>(event)->angleDelta().y();
            for (; pending >= 120; pending -= 120) volt ? voltedMouseWheelUp() : ampedMouseWheelUp();
            for (; pending <= -120; pending += 120) volt ? voltedMouseWheelDown() : ampedMouseWheelDown();
            break;
        }
        default: break;
        }
        return false;
    }
    if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui->Output) {
            outputClick();
            return true;
        }
        if (watched == ui->runpan || watched == ui->runpan1) {
            runpanClick();
            return true;
        }
        ChartChannelClick(watched);
    }
    if (type == QEvent::MouseButtonDblClick) {
        if (watched == ui->psuinfost->viewport()) psuinfostDblClick();
        if (watched == ui->statLB) {
            statLBDblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
