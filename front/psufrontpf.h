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
//   psufrontpf_later.cpp     hooks whose behaviour lands with later work

#include "front/setpointlogic.h"
#include "front/statistics.h"
#include "platform/winmsg.h"

#include <QMainWindow>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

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

    // ------------------------------------------------------------ layout
    void narrowMNClick();
    void wideMNClick();
    void FormChangeBounds();
    void FormResize();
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

    // ------------------------------------------------------------ statistics (psufrontpf_statistics.cpp)
    const statistics::MeasurementStatistics& Statistics() const { return statistics_; }
    // Counts a shown reading; rewrites the grid while its page shows.
    void StatisticsStep(const statistics::ShownReading& reading);
    void RefreshStatisticsPage();
    void clearstatmnClick();
    void CrearDMMStatMNClick();
    void statLBDblClick();
    void sruntimeDblClick();
    void spointslClick();
    void cur_filter_mnClick();

    // ------------------------------------------------------------ later work (psufrontpf_later.cpp)
    // Each of these is a documented no-op (or the smallest stand-in) until its feature lands.
    void RestoreDmmFunction();
    void RestoreDmmRange();
    void SyncDmmRangeRadio();
    void SyncDmmFunctionRadio();
    int DmmFunctionIndex() const;  // checked button of dmmFuncRG, -1 when none
    int DmmRangeIndex() const;     // checked button of dmmRangRG, -1 when none
    void UpdateProgramStep();
    void GridToProgram();
    void RecordMeasurement(std::uint32_t status, const std::string& unit, double V, double I, double dmm);
    int SaveMeasurementsToFile();
    void ShowAboutBox();
    void RefreshChart();

    // ------------------------------------------------------------ configuration (psufrontpf_config.cpp)
    // Reads "Quelva-PSU.ini" into the windows and shared settings; once, at start.
    void LoadConfiguration();
    // Writes the settings and the program into it, other content kept.
    void SaveConfiguration();
    void opendatadirmnClick();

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
    void WireControls();
    void ApplyColours();
    void SetMaximiseButton(bool on);
    void ApplyFonts();
    void WireStatistics();
    statistics::MeasurementStatistics statistics_;
    StartupPictureView* startupView_ = nullptr;
    bool reshowing_ = false;  // the window is re-shown after a border change
};

inline TPsuFrontpF* PsuFrontpF = nullptr;
