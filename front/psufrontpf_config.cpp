// The configuration file "Quelva-PSU.ini": loaded once at start, saved when
// the operator asks for it; and the menu item that opens the data folder.

#include "front/psufrontpf.h"

#include "gui/operatorprompt.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psudirs.h"
#include "app/psuformat.h"
#include "front/configuration.h"
#include "comm/psucomf.h"
#include "front/programfile.h"
#include "platform/inifile.h"

#include "ui_TPsuFrontpF.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

QString ConfigPath() { return QString::fromStdString(ConfigDir + IniFileName); }

// No monospaced family found: the system's fixed font rather than a proportional default.
QString FamilyOrFixed(const QString& family) {
    // An empty family, which is what ChooseMonospaceFont leaves when no monospaced family was
    // found, becomes the family of the system's fixed font.
    return family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : family;
}

void SetFamily(QWidget* w, const QString& family) {
    // Only the family is changed on a copy of the widget's own font, so the size and weight it
    // already has are kept.
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

}  // namespace

void TPsuFrontpF::WireConfiguration() {
    connect(ui->opendatadirmn, &QAction::triggered, this, &TPsuFrontpF::opendatadirmnClick);
    // Other code can ask for a save through this hook without knowing the window; it calls
    // SaveConfiguration on this window.
    SaveConfigurationHook = [this] { SaveConfiguration(); };
}

void TPsuFrontpF::LoadConfiguration() {
    MakeFolders(ConfigDir);
    ui->selprgmn->setText(QStringLiteral("Program loaded from Quelva configuration..."));

    const QString path = ConfigPath();
    const IniFile ini(path);
    // A file that cannot be read is reported on the status bar and on standard error, but loading
    // goes on with the defaults below.
    if (ini.ReadError()) {
        const QString text = QStringLiteral(" Cannot read configuration: ") + path + QStringLiteral(": ") + ini.ReadErrorText();
        ui->frontstb->showMessage(text);
        std::cerr << text.toStdString() << std::endl;
    }

    // ReadConfiguration starts from these values, so they stand for any key the file lacks: the
    // auto-range flag the multimeter last reported and a monospaced family picked from the
    // installed ones.
    Configuration defaults;
    defaults.DmmSetAuto = ReadingSnapshot().DmmAutoRange;
    defaults.MonospaceFont = ChooseMonospaceFont(QFontDatabase::families());
    ApplyConfiguration(ReadConfiguration(ini, defaults));

    // The program table is replaced only when the file exists and was read; otherwise the table is
    // left as it is. The read error stays on the status bar because this message is not shown.
    if (!ini.ReadError() && QFileInfo::exists(path)) {
        LoadProgramSteps(ReadConfiguredProgram(ini));
        ui->frontstb->showMessage(QStringLiteral(" Loaded configuration: ") + QString::fromStdString(IniFileName));
    }
    // The engine pass runs in both cases, so the program page shows the table it now holds.
    UpdateProgramStep();
    ui->commmn->setEnabled(EnableComm);
    // The family is set before the pixel size; each step copies the widget's current font, so the
    // second keeps what the first set.
    ApplyMonospaceFont();
    FitReadoutFonts();
}

void TPsuFrontpF::ApplyConfiguration(const Configuration& c) {
    psucomf->SetPortName(c.Address);
    psucomf->SetSpeed(c.Port);
    LinuxLockPort = c.LinuxLockPort;
    for (std::size_t i = 0; i < InitStrings.size(); ++i) InitStrings[i] = c.InitStrings[i].toStdString();
    ResetOnConnect = c.ResetOnConnect;
    psucomf->SetRestoresDmmSettings(c.RestoreDmmSettings);
    DmmSetAuto = c.DmmSetAuto;
    DmmSetFunc = c.DmmSetFunc;
    DmmSetRange = c.DmmSetRange;
    psucomf->SetRestartsProgramAtEnd(c.RestartProgramAtEnd);
    ui->cur_filter_mn->setChecked(c.CurrentFilter);
    // The shared flag is read back from the menu item, so the two cannot differ after loading.
    CurrentFilter = ui->cur_filter_mn->isChecked();
    psucomf->SetConnectsAutomatically(c.ConnectAutomatically);
    SaveMeasEvery = c.SaveMeasEvery;
    GraphAddEvery = c.GraphAddEvery;

    ui->vatittlemn->setChecked(c.TaskbarVAW);
    ui->OnOutpuClearStatMN->setChecked(c.OnOutClearStat);
    DirForSN = c.DirForSN;
    EnableComm = c.EnableComm;
    // The wide layout needs the shown window: it follows once the event loop runs.
    if (c.WideWindow) winmsg::PostMessage(FrontHandle, FrontMessage, fmWideLayout, 0);
    ThermCoefA = c.ThermCoefA;
    ThermCoefB = c.ThermCoefB;
    ThermCoefC = c.ThermCoefC;
    DefaultWatt = c.DefaultWatt;
    DisplaysFontSize = c.DisplaysFontSize;
    MonospaceFont = c.MonospaceFont.toStdString();
}

// This mirrors ApplyConfiguration but takes live state for some values. The auto-range flag comes
// from the current reading, function and range from the checked buttons (-1 when none is checked),
// and the layout from WideMode. A save stores what is shown now, not what was loaded.
Configuration TPsuFrontpF::CollectConfiguration() const {
    Configuration c;
    c.Address = psucomf->PortName();
    c.Port = psucomf->Speed();
    c.LinuxLockPort = LinuxLockPort;
    for (std::size_t i = 0; i < InitStrings.size(); ++i) c.InitStrings[i] = QString::fromStdString(InitStrings[i].get());
    c.ResetOnConnect = ResetOnConnect;
    c.RestoreDmmSettings = psucomf->RestoresDmmSettings();
    c.DmmSetAuto = ReadingSnapshot().DmmAutoRange;
    c.DmmSetFunc = DmmFunctionIndex();
    c.DmmSetRange = DmmRangeIndex();
    c.RestartProgramAtEnd = psucomf->RestartsProgramAtEnd();
    c.CurrentFilter = ui->cur_filter_mn->isChecked();
    c.ConnectAutomatically = psucomf->ConnectsAutomatically();
    c.SaveMeasEvery = SaveMeasEvery;
    c.GraphAddEvery = GraphAddEvery;

    c.TaskbarVAW = ui->vatittlemn->isChecked();
    c.OnOutClearStat = ui->OnOutpuClearStatMN->isChecked();
    c.DirForSN = DirForSN;
    c.EnableComm = EnableComm;
    c.WideWindow = WideMode;
    c.ThermCoefA = ThermCoefA;
    c.ThermCoefB = ThermCoefB;
    c.ThermCoefC = ThermCoefC;
    c.DefaultWatt = DefaultWatt;
    c.DisplaysFontSize = DisplaysFontSize;
    c.MonospaceFont = QString::fromStdString(MonospaceFont);
    return c;
}

void TPsuFrontpF::ApplyMonospaceFont() {
    const QString family = FamilyOrFixed(QString::fromStdString(MonospaceFont));
    for (QWidget* w : {static_cast<QWidget*>(ui->psustatusl), static_cast<QWidget*>(ui->sruntime),
                       static_cast<QWidget*>(ui->psuinfost), static_cast<QWidget*>(ui->frontstb),
                       static_cast<QWidget*>(ui->statv), static_cast<QWidget*>(ui->stata),
                       static_cast<QWidget*>(ui->statr), static_cast<QWidget*>(ui->statp),
                       static_cast<QWidget*>(ui->statDMM)}) {
        SetFamily(w, family);
    }
    statisticsValueFont_.setFamily(family);
    // The grid's value cells use statisticsValueFont_ only when they are painted, so the viewport
    // is repainted to show the new family.
    ui->StatSG->viewport()->update();
    psucomf->SetLogFontFamily(family);
}

void TPsuFrontpF::FitReadoutFonts() {
    const double dpi = ui->stata->logicalDpiY();
    // Points to pixels at the label's vertical dpi, rounded: 32 pt at 96 dpi gives 32*96/72 =
    // 42.67, so 43 px.
    auto pixelHeight = [dpi](int points) { return static_cast<int>(std::lround(points * dpi / 72.0)); };
    const ReadoutFontFit fit = FitReadoutFontSize(DisplaysFontSize, ui->stata->height(), pixelHeight);
    std::cout << ReadoutFontLine(DisplaysFontSize, QString::fromStdString(MonospaceFont), fit) << std::flush;
    // Only these four supply read-outs get the fitted size; statDMM keeps its own.
    for (QWidget* w : {static_cast<QWidget*>(ui->stata), static_cast<QWidget*>(ui->statv),
                       static_cast<QWidget*>(ui->statr), static_cast<QWidget*>(ui->statp)}) {
        QFont f = w->font();
        f.setPixelSize(pixelHeight(fit.Size));
        w->setFont(f);
    }
}

void TPsuFrontpF::SaveConfiguration() {
    auto fail = [](const QString& text) {
        AskOperator({PromptIcon::Error, PromptButtons::Ok, "Quelva PSU", text.toStdString()});
    };
    QString error;
    // A cell that is not a number would store a program other than the one shown.
    if (!GridToProgram(&error)) {
        fail(QStringLiteral("Configuration not saved: program ") + error);
        return;
    }
    MakeFolders(ConfigDir);
    // IniFile is opened on the existing path, so sections not written here are kept.
    IniFile ini(ConfigPath());
    WriteConfiguration(ini, CollectConfiguration());
    WriteCurveSection(ini, ProgramSteps());
    // On a failed save the error box is the only report; the status bar keeps its old message.
    if (!ini.Save(&error)) {
        fail(error);
        return;
    }
    ui->frontstb->showMessage(QStringLiteral(" Saved configuration: ") + QString::fromStdString(IniFileName));
    ui->frontstb->repaint();
    Delay(10);
}

void TPsuFrontpF::opendatadirmnClick() {
    // The folder depends on DirForSN and on the identified model and serial number, so it can
    // change after a device is identified.
    const std::string folder = DataFolderToOpen(DataDir, DirForSN, ModelName.get(), SerialNumber.get());
    const QString path = QString::fromStdString(folder);
    // Without a file manager nothing would show: the path tells where to look.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ui->frontstb->showMessage(QStringLiteral(" Could not open the data folder: ") + QDir::cleanPath(path));
}
