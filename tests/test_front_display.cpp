// The main window's read-outs and set-point controls fed directly through
// the published readings, with the communication window replaced by a
// recorder of the set-point requests.
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "front/psufrontpf.h"
#include "tests/eventwait.h"

#include "tests/windowprobe.h"
#include "ui_TPsuFrontpF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QTableWidgetItem>

#include <memory>
#include <vector>

namespace {

// Stands in for the communication window: notes each set-point request
// with the values it would have sent.
struct CommRecorder : winmsg::MessageTarget {
    struct Request {
        double volts, amps;
        bool output;
    };
    std::vector<Request> requests;
    int singleMeasures = 0;
    void HandleMessage(unsigned msg, winmsg::Param w, winmsg::Param) override {
        if (msg == CommMessage && w == cwApplySetpoints) requests.push_back({SetVoltage, SetCurrent, OutputRequest});
        if (msg == CommMessage && w == cwSingleMeasure) ++singleMeasures;
    }
};

void PressEnter(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, mods, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &release);
}

class FrontDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        Publish({});
        DisplayBusy = false;
        FirstShowDone = false;
        ShiftDown = false;
        OutputOn = false;
        SaveMeasEvery = -1;
        MaxVoltage = 30;
        MaxCurrent = 10;
        MaxPower = 300;
        HasDmm = false;
        CommHandle = winmsg::RegisterWindow(&comm);
        window = std::make_unique<TPsuFrontpF>();
        FirstShowDone = true;  // as after the first show: the slider handlers act
    }

    void TearDown() override {
        window.reset();
        winmsg::UnregisterWindow(CommHandle.exchange(0));
        FirstShowDone = false;
    }

    static void Publish(double volts, double amps, std::uint32_t status) {
        PublishedReadings r;
        r.MeasuredVoltage = volts;
        r.MeasuredCurrent = amps;
        r.FilteredCurrent = amps;
        r.StatusWord = status;
        r.DmmReading = InvalidValue;
        Publish(r);
    }
    static void Publish(const PublishedReadings& r) { PublishReadingSnapshot(r); }

    Ui::TPsuFrontpF& ui() { return *UiOf(*window); }

    CommRecorder comm;
    std::unique_ptr<TPsuFrontpF> window;
};

TEST_F(FrontDisplay, ReadingDrawsReadoutsBarsAndIndicators) {
    Publish(15, 2.5, stCV | stOutputOn);
    window->ShowMeasurement(true, 42);
    EXPECT_FALSE(DisplayBusy);
    EXPECT_EQ(ui().statv->text(), QStringLiteral("15.000V"));
    EXPECT_EQ(ui().stata->text(), QStringLiteral(" 2.500A"));
    EXPECT_EQ(ui().statp->text(), QStringLiteral("37.500W"));
    EXPECT_EQ(ui().voltbarp->width(), 104);
    EXPECT_EQ(ui().ampbarp->x(), 6);
    EXPECT_EQ(ui().ampbarp->width(), 52);
    EXPECT_FALSE(ui().vliml->isHidden());
    EXPECT_TRUE(ui().aliml->isHidden());
    EXPECT_EQ(ui().psustatusl->text(), QStringLiteral("41 HEX;    42  0.00 ms "));
    EXPECT_EQ(WindowProbe::LastCommMs(*window), 42);
    EXPECT_TRUE(OutputOn);
    EXPECT_EQ(ui().OutputMN->text(), QStringLiteral("&OUTPUT !"));

    // A reading without read-outs leaves the large texts as they were.
    Publish(-3, -2.5, stCV | stCC);
    window->ShowMeasurement(false, 42);
    EXPECT_EQ(ui().statv->text(), QStringLiteral("15.000V"));
    EXPECT_EQ(ui().ampbarp->x(), 215 - 52);
    EXPECT_EQ(ui().statuslabel->text(), QStringLiteral(" ERROR"));
    EXPECT_FALSE(ui().vliml->isHidden());
    EXPECT_FALSE(ui().aliml->isHidden());
    EXPECT_FALSE(OutputOn);
}

TEST_F(FrontDisplay, TaskbarOptionShowsVoltageAndCurrentInTheTitle) {
    window->SetCaption(QStringLiteral("Quelva SPM3103 SN 1"));
    ui().vatittlemn->trigger();  // ticks it
    ASSERT_TRUE(ui().vatittlemn->isChecked());
    Publish(5, 2.5, stCV | stOutputOn);
    window->ShowMeasurement(true, 0);
    EXPECT_EQ(ApplicationTitle, "12.5W 5.0V 2.5A");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("12.5W 5.0V 2.5A"));
    // A caption written meanwhile waits until the item is unticked.
    window->SetCaption(QStringLiteral("Quelva Controller"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("12.5W 5.0V 2.5A"));
    ui().vatittlemn->trigger();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quelva Controller"));
    EXPECT_EQ(ApplicationTitle, "Quelva power supply controller");
}

TEST_F(FrontDisplay, OutputStateRedrawnOnlyWhenTheStatusWordChanges) {
    Publish(5, 1, stCV | stOutputOn);
    window->ShowMeasurement(true, 0);
    ASSERT_TRUE(OutputOn);

    // The operator's switch is not undone by a reading with the same status word.
    OutputOn = false;
    ui().OutputMN->setText(QStringLiteral("untouched"));
    Publish(5.1, 1, stCV | stOutputOn);
    window->ShowMeasurement(true, 0);
    EXPECT_FALSE(OutputOn);
    EXPECT_EQ(ui().OutputMN->text(), QStringLiteral("untouched"));

    WindowProbe::LastShownStatus(*window) = TPsuFrontpF::kForceRedraw;
    window->ShowMeasurement(true, 0);
    EXPECT_TRUE(OutputOn);
    EXPECT_EQ(ui().OutputMN->text(), QStringLiteral("&OUTPUT !"));
}

// A redraw asked for with the state already on show (the program's "Done."
// asks at every timer tick) changes nothing: a new icon would make the menu
// bar lay itself out and paint again. A new state still switches everything.
TEST_F(FrontDisplay, OutputStateRedrawnWithTheSameStateTouchesNothing) {
    int menuItemChanges = 0;
    QObject::connect(ui().OutputMN, &QAction::changed, [&] { ++menuItemChanges; });
    Publish(5, 1, stCV | stOutputOn);
    window->ShowMeasurement(true, 0);
    ASSERT_TRUE(OutputOn);
    EXPECT_EQ(ui().OutputMN->icon().cacheKey(), ui().enabledoutmn->icon().cacheKey());
    EXPECT_EQ(ui().Output->frameShadow(), QFrame::Raised);

    menuItemChanges = 0;
    for (int tick = 0; tick < 3; ++tick) {
        WindowProbe::LastShownStatus(*window) = TPsuFrontpF::kForceRedraw;
        Publish(5 + 0.001 * tick, 1, stCV | stOutputOn);
        window->ShowMeasurement(true, 0);
    }
    EXPECT_EQ(menuItemChanges, 0);
    EXPECT_TRUE(OutputOn);
    EXPECT_EQ(ui().OutputMN->text(), QStringLiteral("&OUTPUT !"));

    Publish(0, 0, stCV);
    window->ShowMeasurement(true, 0);
    EXPECT_FALSE(OutputOn);
    EXPECT_GT(menuItemChanges, 0);
    EXPECT_EQ(ui().OutputMN->text(), QStringLiteral("&output"));
    EXPECT_EQ(ui().OutputMN->icon().cacheKey(), ui().disabledoutmn->icon().cacheKey());
    EXPECT_EQ(ui().Output->frameShadow(), QFrame::Sunken);
}

TEST_F(FrontDisplay, CurrentBarUsesTheRawCurrentWhenTheFilteredOneIsShown) {
    PublishedReadings r;
    r.MeasuredVoltage = 10;
    r.MeasuredCurrent = -2.5;
    r.FilteredCurrent = 1;
    r.StatusWord = stCC | stOutputOn;
    r.DmmReading = InvalidValue;
    Publish(r);
    CurrentFilter = true;
    window->ShowMeasurement(true, 0);
    CurrentFilter = false;
    EXPECT_EQ(ui().stata->text(), QStringLiteral(" 1.000A"));
    EXPECT_DOUBLE_EQ(WindowProbe::CurrentUsed(*window), 1);
    EXPECT_EQ(ui().ampbarp->width(), 52);  // Trunc(2.5 / 10 × 207) + 1
    EXPECT_EQ(ui().ampbarp->x(), 215 - 52);
    EXPECT_EQ(ui().statp->text(), QStringLiteral("10.000W"));  // P from the filtered current
}

TEST_F(FrontDisplay, UnreadableOrBusyReadingChangesNothing) {
    Publish(5, 1, stCV | stOutputOn);
    window->ShowMeasurement(true, 1);
    const QString shown = ui().statv->text();

    Publish(InvalidValue, 1, stCC | stOutputOn);
    window->ShowMeasurement(true, 2);
    EXPECT_EQ(ui().statv->text(), shown);
    EXPECT_EQ(WindowProbe::LastCommMs(*window), 1);
    EXPECT_FALSE(DisplayBusy);

    Publish(7, 1, stCC | stOutputOn);
    DisplayBusy = true;
    window->ShowMeasurement(true, 3);
    EXPECT_EQ(ui().statv->text(), shown);
    EXPECT_TRUE(DisplayBusy);  // still the other call's
    DisplayBusy = false;
}

TEST_F(FrontDisplay, ReadingCountedOncePerPoll) {
    Publish(5, 1, stCV | stOutputOn);
    const std::uint64_t sequence = ReadingSnapshot().Sequence;
    window->ShowMeasurement(false, 0);  // fmReading
    EXPECT_EQ(WindowProbe::LastCountedSequence(*window), sequence);
    WindowProbe::LastCountedSequence(*window) = 0;
    window->ShowMeasurement(true, 0);  // fmMeasurement of another poll
    EXPECT_EQ(WindowProbe::LastCountedSequence(*window), sequence);
}

// The points label is written while its page shows; readings counted behind
// another page show when the page comes to the front.
TEST_F(FrontDisplay, StatisticsPointsShowWhenTheirPageComesToTheFront) {
    ASSERT_NE(ui().tabInfo->currentWidget(), ui().Tabstatistic);
    for (int i = 0; i < 3; ++i) {
        Publish(5 + i, 1, stCV | stOutputOn);
        window->ShowMeasurement(false, 0);
    }
    ASSERT_EQ(window->Statistics().Supply().Count(), 3);
    ui().tabInfo->setCurrentWidget(ui().Tabstatistic);
    EXPECT_EQ(ui().spointsl->text(), QStringLiteral("3"));
    Publish(9, 1, stCV | stOutputOn);
    window->ShowMeasurement(false, 0);
    EXPECT_EQ(ui().spointsl->text(), QStringLiteral("4"));
}

// Colours given again at every reading or tick are remembered, so a theme
// change must still reach the ones that take the desktop's own colour.
TEST_F(FrontDisplay, DefaultColoursFollowAThemeChange) {
    const QPalette original = QApplication::palette();
    ASSERT_FALSE(ProgramRunning);
    WindowProbe::FirstTimerTick(*window) = false;  // no start-up picture
    WindowProbe::ConnectionState(*window) = 1;
    window->HlavnyCasovacTimer();                  // "Stopped!" in the desktop's colour
    ASSERT_EQ(ui().runpan->text(), QStringLiteral("Stopped!"));
    EXPECT_EQ(ui().runpan->palette().color(QPalette::Window), QApplication::palette(ui().runpan).color(QPalette::Window));

    QPalette theme = original;
    theme.setColor(QPalette::Window, QColor(12, 34, 56));
    QApplication::setPalette(theme);
    window->HlavnyCasovacTimer();
    const QColor followed = ui().runpan->palette().color(QPalette::Window);
    QApplication::setPalette(original);
    EXPECT_EQ(followed, QColor(12, 34, 56));

    // A colour of its own goes and comes back with the status word.
    Publish(5, 1, stVoltageFlag | stOutputOn);
    window->ShowMeasurement(true, 0);
    EXPECT_EQ(ui().statv->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    Publish(5, 1, stOutputOn);
    window->ShowMeasurement(true, 0);
    EXPECT_NE(ui().statv->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

// The status line changes at every poll and is held at a fixed size; that
// size must stay the one the information page's layout gives it.
TEST_F(FrontDisplay, StatusLineKeepsTheSizeOfItsLayout) {
    window->show();
    QCoreApplication::processEvents();
    ui().tabInfo->setCurrentWidget(ui().infisheet);
    Publish(5, 1, stCV | stOutputOn);
    window->ShowMeasurement(true, 12);
    QCoreApplication::processEvents();
    const auto fits = [&] {
        QLabel probe(ui().psustatusl->text());
        probe.setFont(ui().psustatusl->font());
        const QRect page = ui().infisheet->rect();
        return ui().psustatusl->geometry() ==
                   QRect(0, page.height() - probe.sizeHint().height(), page.width(), probe.sizeHint().height()) &&
               ui().psuinfost->geometry().bottom() + 1 == ui().psustatusl->y();
    };
    EXPECT_TRUE(fits());

    QFont larger = ui().psustatusl->font();
    larger.setPixelSize(larger.pixelSize() + 9);
    ui().psustatusl->setFont(larger);
    EXPECT_TRUE(WaitUntil(fits));

    ui().tabInfo->resize(ui().tabInfo->width() - 40, ui().tabInfo->height() - 30);
    EXPECT_TRUE(WaitUntil(fits));
    window->hide();
}

// On a page not on show the status line is not written at every poll; it
// shows the newest reading's line as soon as its page shows.
TEST_F(FrontDisplay, StatusLineOfAPageNotOnShowIsWrittenWhenItShows) {
    window->show();
    QCoreApplication::processEvents();
    ui().tabInfo->setCurrentWidget(ui().infisheet);
    Publish(5, 1, stCV | stOutputOn);
    window->ShowMeasurement(true, 12);
    EXPECT_EQ(ui().psustatusl->text(), QStringLiteral("41 HEX;    12  0.00 ms "));

    ui().tabInfo->setCurrentWidget(ui().Tabstatistic);
    ASSERT_FALSE(ui().psustatusl->isVisible());
    Publish(5, 1, stCC);
    window->ShowMeasurement(false, 17);
    Publish(5, 1, stCC | stOutputOn);
    window->ShowMeasurement(false, 23);
    EXPECT_EQ(ui().psustatusl->text(), QStringLiteral("41 HEX;    12  0.00 ms "));

    ui().tabInfo->setCurrentWidget(ui().infisheet);
    EXPECT_EQ(ui().psustatusl->text(), QStringLiteral("42 HEX;    23  0.00 ms "));
    window->hide();
    // A window not shown keeps it written.
    Publish(5, 1, stCV);
    window->ShowMeasurement(false, 31);
    EXPECT_EQ(ui().psustatusl->text(), QStringLiteral("1 HEX;    31  0.00 ms "));
}

// The grid writes only the cells whose text changed; a row it loses and
// gains again (another supply identified) is filled again all the same.
TEST_F(FrontDisplay, StatisticsGridFillsARowItGainsAgain) {
    const auto showDmmReading = [&](double volts) {
        PublishedReadings r;
        r.MeasuredVoltage = volts;
        r.MeasuredCurrent = 1;
        r.FilteredCurrent = 1;
        r.StatusWord = stCV | stOutputOn;
        r.DmmReading = 1.5;
        Publish(r);
        ui().tabInfo->setCurrentWidget(ui().Tabstatistic);
        window->ShowMeasurement(true, 0);
    };
    const auto dmmRow = [&] {
        QStringList texts;
        for (int column = 1; column < 5; ++column) {
            const QTableWidgetItem* cell = ui().StatSG->item(6, column);
            texts << (cell ? cell->text() : QStringLiteral("(none)"));
        }
        return texts;
    };
    HasDmm = true;
    window->ShowDeviceInfo();
    showDmmReading(5);
    const QStringList shown = dmmRow();
    ASSERT_FALSE(shown.contains(QStringLiteral("(none)")));
    ASSERT_NE(shown[0], QStringLiteral("-0.0000"));

    HasDmm = false;
    window->ShowDeviceInfo();
    HasDmm = true;
    window->ShowDeviceInfo();
    showDmmReading(6);
    EXPECT_EQ(dmmRow(), shown);
}

TEST_F(FrontDisplay, SmallerSupplyLowersSliderWithoutSending) {
    ui().ampssb->setMaximum(1002);
    ui().ampssb->setValue(800);  // 8 A by the operator
    ASSERT_EQ(comm.requests.size(), 1u);
    comm.requests.clear();

    MaxCurrent = 5;
    window->ShowDeviceInfo();
    EXPECT_EQ(ui().ampssb->maximum(), 502);
    EXPECT_EQ(ui().ampssb->value(), 502);
    EXPECT_TRUE(comm.requests.empty());
    EXPECT_DOUBLE_EQ(SetCurrent, 8.0);
}

TEST_F(FrontDisplay, DeviceInfoFollowsTheMultimeterAndTheTitleOption) {
    ModelName.set("SPM3103");
    SerialNumber.set("42");
    const int dmmPage = ui().tabInfo->indexOf(ui().tabdmm);

    HasDmm = true;
    window->ShowDeviceInfo();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quelva Controller: SPM3103 42"));
    EXPECT_EQ(ApplicationTitle, "Quelva SPM3103");
    EXPECT_EQ(ui().StatSG->rowCount(), 7);
    ASSERT_NE(ui().StatSG->item(6, 0), nullptr);
    EXPECT_EQ(ui().StatSG->item(6, 0)->text(), QStringLiteral("Multimeter"));
    EXPECT_TRUE(ui().tabInfo->isTabVisible(dmmPage));
    EXPECT_EQ(ui().tabInfo->currentWidget(), ui().tabdmm);
    EXPECT_TRUE(ui().DMMfiltMN->isVisible());
    EXPECT_EQ(ui().panelp->height(), 60);

    // A supply without multimeter identified on the next connection; a
    // title from the command line replaces the caption just written.
    HasDmm = false;
    TitleOption = "Bench 3";
    window->ShowDeviceInfo();
    TitleOption.clear();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bench 3"));
    EXPECT_EQ(ApplicationTitle, "Bench 3");
    EXPECT_EQ(ui().StatSG->rowCount(), 6);
    EXPECT_FALSE(ui().tabInfo->isTabVisible(dmmPage));
    EXPECT_EQ(ui().tabInfo->currentWidget(), ui().Tabcurve);
    EXPECT_FALSE(ui().DMMfiltMN->isVisible());
    EXPECT_FALSE(ui().ThermistorCalcMN->isVisible());
    EXPECT_FALSE(ui().CrearDMMStatMN->isVisible());
}

TEST_F(FrontDisplay, TypedSetpoints) {
    ui().voltsb->setMaximum(302);
    ui().ampssb->setMaximum(1002);

    ui().volted->setText(QStringLiteral("-4"));
    PressEnter(ui().volted, Qt::ShiftModifier);
    ASSERT_EQ(comm.requests.size(), 1u);
    EXPECT_DOUBLE_EQ(comm.requests.back().volts, 0);
    EXPECT_EQ(ui().volted->text(), QStringLiteral("0"));

    ui().volted->setText(QStringLiteral("32"));
    PressEnter(ui().volted, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(comm.requests.back().volts, 32);
    EXPECT_EQ(ui().voltsb->value(), 302);  // the slider stops at its end

    ui().volted->setText(QStringLiteral("abc"));
    PressEnter(ui().volted, Qt::ShiftModifier);
    EXPECT_EQ(comm.requests.size(), 2u);
    EXPECT_DOUBLE_EQ(SetVoltage, 32);
    EXPECT_EQ(ui().volted->text(), QStringLiteral("32"));

    ui().ampssb->setValue(150);
    EXPECT_EQ(ui().amped->text(), QStringLiteral("1.50"));
    EXPECT_DOUBLE_EQ(comm.requests.back().amps, 1.5);
}

TEST_F(FrontDisplay, WheelStepsTheSliderAndSendsOnceMore) {
    ui().voltsb->setMaximum(121);
    ui().voltsb->setValue(120);
    comm.requests.clear();

    window->voltedMouseWheelUp();
    EXPECT_EQ(ui().voltsb->value(), 121);
    EXPECT_DOUBLE_EQ(SetVoltage, 12.1);
    EXPECT_EQ(ui().volted->text(), QStringLiteral("12.100"));
    EXPECT_EQ(comm.requests.size(), 2u);

    window->voltedMouseWheelUp();  // at the maximum: the slider stays
    EXPECT_EQ(ui().voltsb->value(), 121);
    EXPECT_EQ(comm.requests.size(), 3u);
}

TEST_F(FrontDisplay, OutputSwitchSendsTheRequestedState) {
    window->OutputMNClick();
    ASSERT_EQ(comm.requests.size(), 1u);
    EXPECT_TRUE(comm.requests.back().output);
    ProgramRunning = true;
    window->outputClick();
    EXPECT_FALSE(comm.requests.back().output);
    EXPECT_FALSE(ProgramRunning);  // switching off stops a running program
}

TEST_F(FrontDisplay, OutputSwitchPausesOrClearsStatisticsAndMeasuresOnceWhenManual) {
    ui().OnOutpuClearStatMN->setChecked(true);

    window->OutputMNClick();  // off -> on: counting resumes, cleared after the next reading
    EXPECT_TRUE(comm.requests.back().output);
    EXPECT_TRUE(window->Statistics().ClearRequested());
    EXPECT_FALSE(window->Statistics().Paused());
    Publish(5, 1, stCV | stOutputOn);
    window->ShowMeasurement(false, 0);
    EXPECT_FALSE(window->Statistics().ClearRequested());

    window->OutputMNClick();  // on -> off: paused, nothing to clear
    EXPECT_FALSE(comm.requests.back().output);
    EXPECT_TRUE(window->Statistics().Paused());
    EXPECT_FALSE(window->Statistics().ClearRequested());

    // Without automatic polling, one single measurement follows the countdown.
    ManualMeasure = true;
    window->OutputMNClick();
    ManualMeasure = false;
    EXPECT_EQ(comm.singleMeasures, 0);
    EXPECT_TRUE(WaitUntil([&] { return comm.singleMeasures == 1; }));
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(comm.singleMeasures, 1);
}

TEST_F(FrontDisplay, OutputClickSurvivesAReadingShownWhileStatisticsAreCleared) {
    ui().OnOutpuClearStatMN->setChecked(true);
    Connected = true;
    // A poll of the old, switched-off state arrives while the click is handled.
    Publish(0, 0, stModeUnknown);
    winmsg::PostMessage(FrontHandle, FrontMessage, fmReading, 0);
    window->OutputMNClick();
    ASSERT_FALSE(comm.requests.empty());
    EXPECT_TRUE(comm.requests.back().output);
    EXPECT_TRUE(OutputOn);
    Connected = false;
}

TEST_F(FrontDisplay, UntickingSlowChangeFinishesTheRamp) {
    ui().voltsb->setMaximum(302);
    ui().animateMN->setChecked(true);
    ui().volted->setText(QStringLiteral("10"));
    PressEnter(ui().volted);
    EXPECT_TRUE(window->Ramping());
    ASSERT_EQ(comm.requests.size(), 1u);
    window->ApplySetpoints(true);  // one more step, as a reading would

    ui().animateMN->setChecked(false);
    window->animateMNClick();
    EXPECT_FALSE(window->Ramping());
    EXPECT_EQ(comm.requests.size(), 3u);
    EXPECT_NEAR(comm.requests.back().volts, 10, 1e-9);
    EXPECT_EQ(ui().voltsb->value(), 100);
}

}  // namespace
