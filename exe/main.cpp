// Program entry: the informational arguments, the windows in their order,
// the configuration, the command-line options, and the event loop.

#include "gui/caretblink.h"
#include "app/cmdline.h"
#include "gui/msgwu.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "app/psuformat.h"
#include "app/quitsignals.h"
#include "chart/ngraff.h"
#include "front/psufrontpf.h"
#include "comm/psucomf.h"
#include "platform/guicall.h"

#include <QApplication>
#include <QIcon>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

// Starts the program: it prepares the folders and shared state, answers informational arguments by
// printing them and returning 0, then creates the front panel, communication and chart windows,
// loads the configuration, lets command-line options override it and posts the connection
// requests. After the event loop it notes whether records were lost, shuts down the cross-thread
// calls and deletes the windows in the reverse of their creation order. The exit code is the event
// loop's own code when that is not zero, else 1 if records were lost and 0 otherwise.
int main(int argc, char** argv) {
    InitFolders();
    InitSharedState();

    // Keep our own copy: QApplication strips the options it knows.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Handled before QApplication exists, so printing version or help opens no window.
    if (auto info = InformationalOutput(args)) {
        std::cout << *info << std::flush;
        return 0;
    }
    const CommandLine cmd(args);

    QApplication app(argc, argv);
    // Keeps the decimal point as '.' for C number formatting and parsing, after QApplication may
    // have taken the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // The desktop matches windows to the installed entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("quelvapsu"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/forms/appicon.png")));
    CaretBlinkTimeout::Install();

    PsuFrontpF = new TPsuFrontpF;
    psucomf = new Tpsucomf;
    NgrafF = new TNgrafF;

    ApplicationTitle = "Quelva PSU Control for USB/Serial unit";

    PsuFrontpF->LoadConfiguration();

    // Each option moves only one coordinate and keeps the other from the loaded configuration;
    // running after LoadConfiguration is what lets the options win.
    if (auto left = cmd.IntOptionValue('l', "left")) PsuFrontpF->move(*left, PsuFrontpF->y());
    if (auto top = cmd.IntOptionValue('u', "upper")) PsuFrontpF->move(PsuFrontpF->x(), *top);
    if (auto device = cmd.OptionValue('a', "address")) psucomf->SetPortName(QString::fromStdString(*device));
    if (auto speed = cmd.OptionValue('p', "port")) psucomf->SetSpeed(QString::fromStdString(*speed));
    if (auto title = cmd.OptionValue('t', "title")) {
        TitleOption = *title;
        psucomf->setWindowTitle(psucomf->windowTitle() + " - " + QString::fromStdString(*title));
    }

    // "noconnect" overrides both "connect" and the configured automatic connection; "connect"
    // ignores the configuration and the Shift key. The messages are only posted, so they take
    // effect once the event loop runs.
    if (!cmd.HasOption('n', "noconnect")) {
        if (cmd.HasOption('c', "connect")) {
            winmsg::PostMessage(CommHandle, CommMessage, cwDetailedLogOff, 0);
            Delay(10);
            winmsg::PostMessage(CommHandle, CommMessage, cwConnect, 0);
        } else if (psucomf->ConnectsAutomatically() && !ShiftDown) {
            Delay(10);
            winmsg::PostMessage(CommHandle, CommMessage, cwDetailedLogOff, 0);
            Delay(10);
            winmsg::PostMessage(CommHandle, CommMessage, cwConnect, 0);
        }
    }

    PsuFrontpF->ShowStartInfo(psucomf->PortName());
    // The default device is filled in after ShowStartInfo, so the start information still sees an
    // unset port as empty.
    if (psucomf->PortName().isEmpty()) psucomf->SetPortName(QStringLiteral("/dev/ttyUSB0"));

    TWDravikMsg* hidden = CreateHiddenMessageWindow();
    const QuitSignals quitSignals([](int) { PsuFrontpF->EndOnSignal(); });

    PsuFrontpF->show();
    const int rc = app.exec();
    // Records lost are a failed end, however the program was ended.
    const bool recordsLost = PsuFrontpF->RecordsLost();
    guicall::Shutdown();
    delete hidden;
    delete NgrafF;
    delete psucomf;
    delete PsuFrontpF;
    if (rc != 0) return rc;
    return recordsLost ? 1 : 0;
}
