// Read-outs of the main window and the device information.

#include "front/psufrontpf.h"

#include "app/cmdline.h"
#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psuformat.h"
#include "chart/ngraff.h"
#include "front/displaylogic.h"
#include "front/displaytexts.h"
#include "front/readoutlabel.h"
#include "front/setpointlogic.h"
#include "front/widgetcolour.h"
#include "comm/psucomf.h"

#include "ui_TPsuFrontpF.h"

#include <QApplication>
#include <QDebug>
#include <QTableWidgetItem>

#include <cstring>
#include <langinfo.h>
#include <exception>
#include <initializer_list>

namespace {

// Holds DisplayBusy for the length of one display update and gives it back
// on every way out. The changes need no bracket of their own: Qt gathers
// them into one repaint when control returns to the event loop.
class DisplayBusyScope {
public:
    DisplayBusyScope() { DisplayBusy = true; }
    ~DisplayBusyScope() { DisplayBusy = false; }
    DisplayBusyScope(const DisplayBusyScope&) = delete;
    DisplayBusyScope& operator=(const DisplayBusyScope&) = delete;
};

QString Text(const std::string& s) { return QString::fromStdString(s); }

void SetBar(QWidget* bar, const displaylogic::BarGeometry& g) {
    if (!g.left && !g.width) return;
    const int left = g.left.value_or(bar->x());
    const int width = g.width.value_or(bar->width());
    if (left != bar->x() || width != bar->width()) bar->setGeometry(left, bar->y(), width, bar->height());
}

void SetText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// A read-out repaints only the characters that changed.
void SetText(ReadoutLabel* label, const QString& text) { label->ShowText(text); }

// Device texts are never markup.
template <class Label>
void SetPlainText(Label* label, const QString& text) {
    label->setTextFormat(Qt::PlainText);
    SetText(label, text);
}

void SetHint(QWidget* w, const QString& hint) {
    if (w->toolTip() != hint) w->setToolTip(hint);
    if (w->statusTip() != hint) w->setStatusTip(hint);
}

}  // namespace

// Runs after every poll (fmReading) and again for some (fmMeasurement), both
// with the newest reading. Controls are only touched where they would change,
// and texts are only formatted when what they show changed.
void TPsuFrontpF::ShowMeasurement(bool ShowReadouts, std::int32_t CommMs) {
    if (DisplayBusy) return;
    // One consistent copy of the poll: the fields below all belong together.
    PublishedReadings& reading = display_.reading;
    CopyReadingSnapshot(reading);
    const double invalid = static_cast<double>(InvalidValue);
    if (!(reading.MeasuredVoltage > invalid) || !(reading.MeasuredCurrent > invalid)) return;

    DisplayBusyScope busy;
    try {
        using displaylogic::SameDouble;
        const std::uint32_t status = reading.StatusWord;
        // The same separator localeconv() reports, without copying its whole table.
        if (std::strcmp(nl_langinfo(RADIXCHAR), ".") != 0)
            winmsg::PostMessage(FrontHandle, FrontMessage, fmDecimalSeparator, 0);

        const ShownReading r = displaylogic::DeriveReading(reading, CurrentFilter);
        CurrentUsed = r.current;

        // fmReading and fmMeasurement of the same poll carry the same reading: count it once.
        if (reading.Sequence != LastCountedSequence) {
            LastCountedSequence = reading.Sequence;
            StatisticsStep(r, reading);
        }

        const bool hasDmm = HasDmm;
        const bool dmmValid = reading.DmmReading > invalid;
        displaylogic::DisplayTexts& texts = display_.texts;
        if (ShowReadouts) {
            const auto readout = [](double value, QChar unit) { return Text(FormatReadout(value)) + unit; };
            const double shownR = statistics_.ResistanceShown();
            SetText(ui->statv, texts.voltage.For([&] { return readout(r.voltage, u'V'); }, SameDouble{r.voltage}));
            SetText(ui->stata, texts.current.For([&] { return readout(r.current, u'A'); }, SameDouble{r.current}));
            SetText(ui->statr, texts.resistance.For([&] { return readout(shownR, u'\u03A9'); }, SameDouble{shownR}));
            SetText(ui->statp, texts.power.For([&] { return readout(r.power, u'W'); }, SameDouble{r.power}));
            SetHint(ui->statr, texts.resistanceHint.For([&] { return displaylogic::ResistanceHint(shownR, r.resistance); },
                                                        SameDouble{shownR}, SameDouble{r.resistance}));

            if (hasDmm) {
                SetPlainText(ui->dmmstat,
                             texts.dmmConf.For(
                                 [&] { return displaylogic::DmmConfText(Text(reading.DmmConf), reading.DmmRange); },
                                 reading.DmmConf, SameDouble{reading.DmmRange}));
                if (dmmValid) {
                    const bool math = DmmMathActive;
                    SetPlainText(ui->statDMM, texts.dmmValue.For(
                                                  [&] {
                                                      return Text(FormatDmmValue(reading.DmmReading, math,
                                                                                 reading.DmmFunction)) +
                                                             Text(reading.DmmUnit);
                                                  },
                                                  SameDouble{reading.DmmReading}, math, reading.DmmFunction,
                                                  reading.DmmUnit));
                    SetText(ui->infoDMM, reading.DmmAutoRange ? QStringLiteral("AUTO") : QStringLiteral("Manual"));
                } else {
                    SetPlainText(ui->statDMM, displaylogic::kDmmOverload);
                }
                FollowDmmReport(reading.DmmFunction, reading.DmmRange, dmmValid);
            }
        }

        if (hasDmm) {
            // A bar that cannot be sized keeps its last geometry.
            try {
                const displaylogic::DmmBar bar = displaylogic::DmmBarGeometry(
                    reading.DmmReading, reading.DmmRange, UseThermistor, ui->statDMM->x(), ui->statDMM->width());
                SetBar(ui->dmmBarP, bar.geometry);
                ui->dmmBarP->setVisible(bar.visible);
            } catch (const std::exception& e) {
                qWarning("Multimeter bar not sized: %s", e.what());
            }
        }

        SetBar(ui->voltbarp, displaylogic::VoltageBar(r.voltage, MaxVoltage));
        SetBar(ui->ampbarp, displaylogic::CurrentBar(reading.MeasuredCurrent, MaxCurrent));
        SetBar(ui->wattbarp, displaylogic::PowerBar(r.power, MaxPower));

        const displaylogic::StatusView view = displaylogic::ViewOfStatus(status);
        displaylogic::DisplayColours& colours = display_.colours;
        constexpr std::uint32_t kYellow = 0x0000FFFF;
        ui->vliml->setVisible(view.constantVoltage);
        colours.voltageEdit.Set(ui->volted, view.constantVoltage ? kYellow : voltedTag);
        ui->aliml->setVisible(view.constantCurrent);
        colours.currentEdit.Set(ui->amped, view.constantCurrent ? kYellow : ampedTag);

        constexpr std::uint32_t kRed = 0x000000FF;
        colours.voltage.Set(ui->statv, view.voltageRed ? kRed : ColorBars);
        colours.current.Set(ui->stata, view.currentRed ? kRed : ColorBars);
        colours.power.Set(ui->statp, view.powerRed ? kRed : ColorBars);

        SetText(ui->statuslabel, view.label);
        statusLine_ = {status, CommMs, NgrafF ? NgrafF->PaintMs() : 0.0, true};
        // Its times change at every poll: on a page not on show it is written when the page shows.
        if (ui->psustatusl->isVisible() || !isVisible()) ShowStatusLine();
        LastCommMs = CommMs;

        if (static_cast<std::int32_t>(status) != LastShownStatus) {
            ShowOutputState(view.outputOn);
            LastShownStatus = static_cast<std::int32_t>(status);
        }

        if (SaveMeasEvery >= 0)
            RecordMeasurement(reading, r);

        if (ui->vatittlemn->isChecked()) {
            const std::string& title = texts.title.For(
                [&] { return displaylogic::TaskbarTitle(r.power, r.voltage, r.current).toStdString(); },
                SameDouble{r.power}, SameDouble{r.voltage}, SameDouble{r.current});
            if (ApplicationTitle != title) {
                ApplicationTitle = title;
                ShowApplicationTitle();
            }
        }

        if (statistics_.TakeClearRequest()) winmsg::PostMessage(FrontHandle, FrontMessage, fmClearStatistics, 0);
    } catch (const std::exception& e) {
        qWarning("Reading not shown: %s", e.what());
    }
}

void TPsuFrontpF::ShowStatusLine() {
    if (!statusLine_.pending) return;
    statusLine_.pending = false;
    const StatusLineInputs& in = statusLine_;
    SetText(ui->psustatusl, display_.texts.statusLine.For(
                                [&] { return displaylogic::StatusLineText(in.status, in.commMs, in.paintMs); },
                                in.status, in.commMs, displaylogic::SameDouble{in.paintMs}));
}

void TPsuFrontpF::HoldLabelSizes() {
    // A label that may change its size posts a layout request to its parent
    // with every new text, even where the parent has no layout to redo. Code
    // that resizes one of these must set its fixed size instead.
    for (QLabel* label : std::initializer_list<QLabel*>{
             ui->statv, ui->stata, ui->statp, ui->statr, ui->statDMM, ui->dmmstat, ui->infoDMM, ui->statuslabel,
             ui->spointsl, ui->sruntime, ui->runpan, ui->restimel, ui->tottimel, ui->vacurla}) {
        label->setFixedSize(label->size());
    }
}

void TPsuFrontpF::ShowDeviceInfo() {
    const QString model = Text(ModelName.get());
    const QString serial = Text(SerialNumber.get());

    // A smaller supply lowers the maxima and with them the positions; that
    // is no request of the operator, so nothing is applied.
    const bool bySlider = SliderSetByCode;
    SliderSetByCode = true;
    ui->voltsb->setMaximum(displaylogic::VoltageSliderMax(MaxVoltage));
    ui->ampssb->setMaximum(displaylogic::CurrentSliderMax(MaxCurrent));
    SliderSetByCode = bySlider;
    KeepSetpointsInRange();

    SetCaption(displaylogic::MainCaption(model, serial));
    if (psucomf) psucomf->setWindowTitle(displaylogic::CommCaption(model, serial));

    RecordingDeviceIdentified();

    // The power panel and its read-out take the resistance panel's colour.
    const QColor panelColour = ui->panelr->palette().color(QPalette::Window);
    for (QWidget* w : {static_cast<QWidget*>(ui->panelp), static_cast<QWidget*>(ui->statp)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, panelColour);
        w->setPalette(p);
    }
    ui->panelp->resize(ui->panelp->width(), 60);

    displaylogic::DeviceInfo info;
    if (psucomf) {
        info.port = psucomf->PortName();
        info.speed = psucomf->Speed();
    }
    info.idn = Text(IdnReply.get());
    info.model = model;
    info.maxVoltage = MaxVoltage;
    info.maxCurrent = MaxCurrent;
    info.maxPower = MaxPower;
    info.limitVoltage = LimitVoltage;
    info.limitCurrent = LimitCurrent;
    ui->psuinfost->setPlainText(displaylogic::DeviceInfoText(info));

    if (NgrafF && !NgrafF->isVisible()) winmsg::PostMessage(FrontHandle, FrontMessage, fmShowChart, 0);

    const bool hasDmm = HasDmm;
    const int dmmPage = ui->tabInfo->indexOf(ui->tabdmm);
    if (hasDmm) {
        ui->StatSG->setRowCount(7);
        QTableWidgetItem* cell = ui->StatSG->item(6, 0);
        if (!cell) {
            cell = new QTableWidgetItem;
            ui->StatSG->setItem(6, 0, cell);
        }
        cell->setText(QStringLiteral("Multimeter"));
        ui->tabInfo->setTabVisible(dmmPage, true);
        ui->tabInfo->setCurrentWidget(ui->tabdmm);
    } else {
        ui->tabInfo->setCurrentWidget(ui->Tabcurve);
        ui->tabInfo->setTabVisible(dmmPage, false);
        ui->StatSG->setRowCount(6);
    }
    ui->DMMfiltMN->setVisible(hasDmm);
    ui->ThermistorCalcMN->setVisible(hasDmm);
    ui->CrearDMMStatMN->setVisible(hasDmm);
    if (hasDmm && psucomf && psucomf->RestoresDmmSettings())
        winmsg::PostMessage(FrontHandle, FrontMessage, fmRestoreDmmFunction, 0);

    if (!TitleOption.empty()) {
        ApplicationTitle = TitleOption;
        SetCaption(Text(TitleOption));
    } else {
        ApplicationTitle = "Quelva " + ModelName.get();
    }

    winmsg::PostMessage(CommHandle, CommMessage, cwShowDmmMath, 0);
}

// Also asked for with the state already on show (after the program's
// "Done." at every timer tick): then nothing is touched, since a new icon
// makes the menu bar lay itself out and paint again, and a frame style repaints.
void TPsuFrontpF::ShowOutputState(bool on) {
    ui->OutputMN->setText(on ? QStringLiteral("&OUTPUT !") : QStringLiteral("&output"));
    const QIcon icon = on ? ui->enabledoutmn->icon() : ui->disabledoutmn->icon();
    if (ui->OutputMN->icon().cacheKey() != icon.cacheKey()) ui->OutputMN->setIcon(icon);
    OutputOn = on;
    SetWidgetColour(ui->Output, on ? OutputTag : kDefaultColour);
    const QFrame::Shadow shadow = on ? QFrame::Raised : QFrame::Sunken;
    if (ui->Output->frameShadow() != shadow) ui->Output->setFrameShadow(shadow);
}

void TPsuFrontpF::ShowStartInfo(const QString& device) {
    if (!device.isEmpty()) {
        ui->psuinfost->setPlainText(QStringLiteral("Connect to: ") + device);
        return;
    }
    ui->psuinfost->setPlainText(QString::fromUtf8(ConnectHelp));
    QPalette pal = ui->psuinfost->palette();
    pal.setColor(QPalette::Text, ToQColor(DarkTheme ? 0x0080A0FF : 0x00000050));
    ui->psuinfost->setPalette(pal);
    ui->tabInfo->setCurrentWidget(ui->infisheet);
}
