#pragma once
// The main window: the front panel of the power-supply controller.
//
// One class, several translation units:
//   psufrontpf.cpp           creation, show, close, menu wiring, key preview
//   psufrontpf_layout.cpp    narrow/wide layouts, chart room, start-up picture
//   psufrontpf_timer.cpp     the 100 ms main timer
//   psufrontpf_dispatch.cpp  the FrontMessage dispatcher
//   psufrontpf_display.cpp   read-outs and device information
//   psufrontpf_setpoints.cpp set-point editors, sliders, slow change, output
//   psufrontpf_config.cpp    the configuration file, the data folder
//   psufrontpf_statistics.cpp the statistics page
//   psufrontpf_chart.cpp     the chart's menu commands and read-out clicks
//   psufrontpf_recording.cpp measurement buffer and saves
//   psufrontpf_about.cpp     the About box
//   psufrontpf_program.cpp   the program table, its engine and ".time" files
//   psufrontpf_multimeter.cpp the multimeter page

#include "front/displaytexts.h"
#include "front/programengine.h"
#include "front/setpointlogic.h"
#include "front/statistics.h"
#include "platform/winmsg.h"

#include <QFont>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MeasurementRecorder;
class QButtonGroup;
class QKeyEvent;
class QTimer;
class QWidget;
class StartupPictureView;
struct Configuration;

namespace Ui {
class TPsuFrontpF;
}

class TPsuFrontpF : public QMainWindow, public winmsg::MessageTarget {
    Q_OBJECT
public:
    explicit TPsuFrontpF(QWidget* parent = nullptr);
    ~TPsuFrontpF() override;

    void HandleMessage(unsigned msg, winmsg::Param wParam, winmsg::Param lParam) override;

    static constexpr std::int32_t kForceRedraw = 12345678;

private:
    friend struct WindowProbe;  // tests drive the widgets directly

    std::unique_ptr<Ui::TPsuFrontpF> ui;

    // ------------------------------------------------------------ window state
    int ConnectionState = 2;            // connectmi's tag: 1 connected, 2 not connected
    std::uint32_t voltedTag = 0;        // editor background when not in CV (focus: kDefaultColour)
    std::uint32_t ampedTag = 0;         // editor background when not in CC
    std::uint32_t OutputTag = 0x00FF00; // output-on colour of the Output panel
    bool FirstTimerTick = true;
    int WideWidth = 999;
    int WideHeight = 580;
    double CurrentUsed = 0;             // current of the last shown reading
    int ShowCount = 0;                  // number of show events seen
    double ProgramLoadTime = 0;         // date-time the program table was loaded
    int dmmZeroTBTag = 0;               // 1 while code sets the zero toggle

    bool SliderSetByCode = false;       // a slider moved by code sends nothing
    std::int32_t LastShownStatus = 0;   // status word the output switch shows; kForceRedraw redraws
    std::int32_t LastCommMs = 0;        // the thread's milliseconds of the last full display

    // Ramp (slow change) state.
    std::int32_t RampStep = 0;
    double RampBaseVoltage = 0;
    double RampBaseCurrent = 0;
    double RampStepVoltage = 0;
    double RampStepCurrent = 0;
    setpointlogic::SetpointRamp SlowChange;  // the ramp itself; the Ramp* members mirror it

    // Sequence of the published reading last counted in the statistics, so
    // that a poll shown by both fmReading and fmMeasurement counts once.
    std::uint64_t LastCountedSequence = ~std::uint64_t{0};
    displaylogic::DisplayMemory display_;  // ShowMeasurement's buffers and texts
    // What the status line shows, kept while its page is not on show.
    struct StatusLineInputs {
        std::uint32_t status = 0;
        std::int32_t commMs = 0;
        double paintMs = 0;
        bool pending = false;
    } statusLine_;
    void ShowStatusLine();

    QTimer* HlavnyCasovac = nullptr;  // main timer, 100 ms, enabled by fmEnableTimer

    QString CaptionText;
    int voltWheelPending_ = 0;  // wheel movement short of a whole notch
    int ampWheelPending_ = 0;

    // Parts of the front message dispatcher.
    void OnConnected();
    void OnDisconnected();
    void OnDmmZeroChanged();

public:
    // ------------------------------------------------------------ life cycle
    void FormShow();
    // True when the close may go ahead (asks while connected, then disconnects).
    bool FormCloseQuery();
    void AppShutdownDisconnect();
    // Closes as the operator's close does, without the question (the
    // program is being ended from outside). A close already under way ends
    // first, its question answered No, and this one follows.
    void CloseWithoutQuestion();
    // A stop signal: nobody answers boxes any more (an open error box is
    // answered OK, later errors go to standard error), and the window closes
    // without the question.
    void EndOnSignal();
    // After the close: records could not be written (the program's end failed).
    bool RecordsLost() const { return recordsLost_; }

    // ------------------------------------------------------------ layout
    void narrowMNClick();
    void wideMNClick();
    void FormChangeBounds();
    void FormResize();
    // Holds the information page's status line at the size its layout gives it.
    void FitStatusLine();
    void FormDblClick();
    void DrawStartupPicture();
    // The chart window's room inside the central area for the present layout.
    QRect ChartRoom() const;

    // ------------------------------------------------------------ menu items, small handlers
    void exitmnClick();
    void commmnClick();
    void connectmiClick();
    void singlemeasuremnClick();
    void runpanClick();
    void dravikMNClick();
    void vatittlemnClick();
    // The window caption. While "Show Voltage & Current in Taskbar" is ticked
    // the title bar (and so the task bar) shows ApplicationTitle instead; the
    // caption comes back when the item is unticked.
    void SetCaption(const QString& caption);
    void ShowApplicationTitle();
    void psuinfostDblClick();
    void FormKeyDown(Qt::KeyboardModifiers mods);
    void FormKeyUp(Qt::KeyboardModifiers mods);

    // ------------------------------------------------------------ timer
    void HlavnyCasovacTimer();

    // ------------------------------------------------------------ dispatcher
    void HandleFrontMessage(winmsg::Param wParam, winmsg::Param lParam);

    // ------------------------------------------------------------ display (psufrontpf_display.cpp)
    void ShowMeasurement(bool ShowReadouts, std::int32_t CommMs);
    void ShowDeviceInfo();
    // The information page at start: the device to connect to, or the connection help when none is set.
    void ShowStartInfo(const QString& device);
    // The output switch, its menu item and the shared OutputOn flag for an output on or off.
    void ShowOutputState(bool on);
    // Fixes the size of the labels whose texts change while polling (their
    // places are fixed in the form): a new text then asks for no new layout.
    void HoldLabelSizes();

    // ------------------------------------------------------------ set-points (psufrontpf_setpoints.cpp)
    // Key in an editor; true when the key has been consumed.
    bool voltedKeyPress(QKeyEvent* event);
    bool ampedKeyPress(QKeyEvent* event);
    void voltedEnter();
    void voltedExit();
    void ampedEnter();
    void ampedExit();
    void voltsbChange(int position);
    void ampssbChange(int position);
    void voltedMouseWheelUp();
    void voltedMouseWheelDown();
    void ampedMouseWheelUp();
    void ampedMouseWheelDown();
    void nastvoltExecute();
    void nastprudExecute();
    void animateMNClick();
    void OutputMNClick();
    void outputClick();
    void ApplySetpoints(bool Slow);
    // A slow change is under way.
    bool Ramping() const { return SlowChange.Running(); }
    void OutputStateChanged();

    // ------------------------------------------------------------ About (psufrontpf_about.cpp)
    void aboutmnClick();
    void ShowAboutBox();


    // ------------------------------------------------------------ recording (psufrontpf_recording.cpp)
    // A shown reading of a poll; its Sequence tells the poll, which is recorded once.
    void RecordMeasurement(const PublishedReadings& reading, const ShownReading& shown);
    // The save at disconnection: whatever is buffered is written. Returns the save's result.
    int SaveBufferedMeasurements();
    // The records of the previous device are saved to its folder first.
    void RecordingDeviceIdentified();
    // At exit: the last records written and the writer joined. True when
    // nothing was left unwritten; else the records left are reported by number.
    bool FinishRecording();
    MeasurementRecorder& Recorder();
    void ShowSaveResult(int result);


    // ------------------------------------------------------------ statistics (psufrontpf_statistics.cpp)
    const statistics::MeasurementStatistics& Statistics() const { return statistics_; }
    // Counts a shown reading; rewrites the points and the grid while their page shows.
    void StatisticsStep(const ShownReading& shown, const PollReading& reading);
    void RefreshStatisticsPage();
    void ShowStatisticsPoints();
    void clearstatmnClick();
    void CrearDMMStatMNClick();
    void statLBDblClick();
    void sruntimeDblClick();
    void spointslClick();
    void cur_filter_mnClick();

    // ------------------------------------------------------------ multimeter page (psufrontpf_multimeter.cpp)
    void dmmFuncRGClick();
    void dmmRangRGClick();
    void dmmZeroTBClick();
    void infoDMMClick();
    void tabdmmEnter();
    void ThermistorCalcMNClick();
    void DMMfiltMNClick();
    void SyncDmmFunctionRadio();
    void SyncDmmRangeRadio();
    void FillDmmRangeItems(std::int32_t function);
    void RestoreDmmFunction();
    void RestoreDmmRange();
    int DmmFunctionIndex() const;  // checked button of dmmFuncRG, -1 when none
    int DmmRangeIndex() const;     // checked button of dmmRangRG, -1 when none
    // The function and range choice follow what the multimeter reported;
    // valid: the reading was a value, so the range it names counts.
    void FollowDmmReport(std::int32_t function, double range, bool valid);

    // ------------------------------------------------------------ chart (psufrontpf_chart.cpp)
    void RefreshChart();
    void ClerGraphMNClick();
    void fixedscalemnClick();
    void adaptfixmnClick();
    // The chart's scale mode from the two menu items, and its statistics source.
    void ApplyChartScaleMode();
    // A click on a read-out switches its chart channel; true when watched is one.
    bool ChartChannelClick(QObject* watched);

    // ------------------------------------------------------------ configuration (psufrontpf_config.cpp)
    // Reads "Quelva-PSU.ini" into the windows and shared settings; once, at start.
    void LoadConfiguration();
    // Writes the settings and the program into it, other content kept.
    void SaveConfiguration();
    void opendatadirmnClick();

    // ------------------------------------------------------------ program table (psufrontpf_program.cpp)
    // The grid's texts into the table (a text that still shows the table's
    // value keeps it); false with the row and column when a voltage or
    // current cell is not a number.
    bool GridToProgram(QString* error = nullptr);
    // The program as the table holds it, step 1 first.
    std::vector<TProgramStep> ProgramSteps() const;
    // Replaces the program and the grid's rows (the next pass shows it).
    void LoadProgramSteps(const std::vector<TProgramStep>& steps);
    // One engine pass at the published run time.
    void UpdateProgramStep();
    bool ProgramDone() const;
    const QString& ProgramFile() const { return programFile_; }
    // Load and Save as after their dialogs; Load refuses a file without a program.
    bool LoadProgramFile(const QString& path);
    bool SaveProgramAs(const QString& path);
    void vacurvesgSelectCell(int column, int row);
    void vacurvesgValidateEntry(int column, int row);
    void vacurvesgDblClick(int column, int row);
    void insertvaClick();
    void appendvaClick();
    void deletevaClick();
    void statstopmenuClick();
    void restartmClick();
    void setactualmnClick();
    void readtimingmnClick();
    void savetimesmnClick();
    void saveasmnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double DefaultWatt = -1.0;  // W; only stored
    int DisplaysFontSize = 32;  // pt; where the read-out fit starts
    bool EnableComm = true;
    void WireConfiguration();
    void ApplyConfiguration(const Configuration& c);
    Configuration CollectConfiguration() const;
    void ApplyMonospaceFont();
    void FitReadoutFonts();
    void SetUpProgramPage();
    void ShowProgramRow(int row);
    void ShowRuntimeTexts();
    void ShowProgramPosition(int row);
    void DoProgramEvents(const ProgramEngine::PassResult& result);
    void ActivateProgramLine(const ProgramEngine::Event& event);
    // Status text for a step whose values are out of range (stopped: the running program stopped there).
    void ShowRefusedStep(int row, bool stopped);
    bool WriteProgram(const QString& path);
    std::unique_ptr<ProgramEngine> program_;
    QString programFile_;
    bool programGridByCode_ = false;  // the grid's texts are being set by code, not edited

    void WireControls();
    void ApplyColours();
    void SetMaximiseButton(bool on);
    void ApplyFonts();
    void WireStatistics();
    void WireMultimeter();
    QStringList DmmRangeItems() const;
    QButtonGroup* dmmFunctionButtons_ = nullptr;
    QButtonGroup* dmmRangeButtons_ = nullptr;
    int dmmFuncRGTag_ = 0;             // 1 while code sets the function choice
    int dmmRangRGTag_ = 0;             // 1 while code sets the range choice
    std::int32_t dmmRangeItemsFunction_ = 0;  // designed with the Voltage DC items
    statistics::MeasurementStatistics statistics_;
    statistics::GridTexts gridShown_;  // what the grid's cells were last given
    QFont statisticsValueFont_;        // the grid's value cells: the configured fixed-pitch family
    StartupPictureView* startupView_ = nullptr;
    bool reshowing_ = false;  // the window is re-shown after a border change
    std::unique_ptr<MeasurementRecorder> recorder_;
    bool closeUnasked_ = false;  // the close going on asks nothing
    bool closing_ = false;       // a close event is being handled
    bool recordsLost_ = false;
    // Set-points a program step gave before the supply was known go back to
    // the start values when they are beyond the identified supply.
    void KeepSetpointsInRange();
    bool setpointsFromUnknownSupply_ = false;
};

inline TPsuFrontpF* PsuFrontpF = nullptr;
