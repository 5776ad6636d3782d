#pragma once
// The windows on a simulated supply, as the end-to-end tests of the windows
// use them: the shared state reset, the main and communication windows (and
// the chart window when asked) made and shown, the simulator started on a
// pseudo-terminal and entered as the device, and everything closed again in
// an order that lets late posts find no window.
#include "gui/guistate.h"
#include "gui/operatorprompt.h"
#include "app/psucommon.h"
#include "chart/ngraff.h"
#include "front/psufrontpf.h"
#include "comm/psucomf.h"
#include "tests/eventwait.h"
#include "tools/psusim/simulator.h"

#include <QString>

#include <memory>

class SimulatedBench {
public:
    // The supply most tests talk to: a model with the multimeter, a 10 Ω load.
    static psusim::SimulatorOptions DefaultSupply() {
        psusim::SimulatorOptions options;
        options.device.model = "SPM3103";
        options.device.serialNumber = "2305117";
        options.device.loadOhms = 10.0;
        return options;
    }

    // The shared state a window test relies on, as at a program start
    // without recording.
    static void ResetSharedState() {
        Mailbox().Clear();
        LogBuffer().TakeAll();
        Connected = false;
        ManualMeasure = false;
        TitleOption.clear();
        ShiftDown = false;
        FirstShowDone = false;
        OutputOn = false;
        OutputRequest = false;
        SaveMeasEvery = -1;  // no measurement files from a test
    }

    // Makes the windows as the start-up does; with show, shows the main window
    // and waits for its first show to finish. False when it did not.
    bool MakeWindows(bool withChart, bool show = true) {
        front = new TPsuFrontpF;
        PsuFrontpF = front;
        comm = new Tpsucomf;
        psucomf = comm;
        if (withChart) {
            chart = new TNgrafF;
            NgrafF = chart;
        }
        if (!show) return true;
        front->show();
        return WaitUntil([] { return FirstShowDone; });
    }

    // Starts the simulated supply and enters its device in the
    // communication window. False when it did not start.
    bool StartSupply(const psusim::SimulatorOptions& options = DefaultSupply()) {
        serial_ = QString::fromStdString(options.device.serialNumber);
        sim = std::make_unique<psusim::Simulator>(options);
        if (!sim->Start()) return false;
        comm->SetPortName(QString::fromStdString(sim->SlavePath()));
        comm->SetSpeed(QStringLiteral("115200"));
        return true;
    }

    // Connects by the menu and waits for the identified supply's first polls.
    bool Connect(int polls = 2) {
        front->connectmiClick();
        return WaitUntil([&] {
            return Connected && front->windowTitle().contains(serial_) && sim->PollCount() >= polls;
        });
    }

    // Ends the link, deletes the windows and stops the supply; true when the
    // link thread ended in time.
    bool Close() {
        bool ended = true;
        if (comm) ended = comm->ShutdownLink(5000);
        delete chart;
        NgrafF = nullptr;
        chart = nullptr;
        delete front;
        PsuFrontpF = nullptr;
        front = nullptr;
        delete comm;
        psucomf = nullptr;
        comm = nullptr;
        if (sim) sim->Stop();
        WaitUntil([] { return false; }, 20);  // late posts find no window
        return ended;
    }

    TPsuFrontpF* front = nullptr;
    Tpsucomf* comm = nullptr;
    TNgrafF* chart = nullptr;
    std::unique_ptr<psusim::Simulator> sim;

private:
    QString serial_;
};
