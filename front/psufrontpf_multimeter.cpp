// The multimeter page: function and range choice, zero, the range detail
// line, the thermistor and chart-filter options, and the restore of the
// saved function and range after connecting.

#include "front/psufrontpf.h"

#include "app/psucommon.h"
#include "front/dmmlogic.h"
#include "front/labelclicks.h"
#include "comm/psucomf.h"

#include "ui_TPsuFrontpF.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>
#include <QStatusBar>

#include <cmath>

namespace {

constexpr int kRangeColumns = 6;
constexpr int kRangeRows = 2;  // room for the longest list, the capacitance ranges

// Each range item has the place of its index in a full group, in reading
// order: a short list keeps to the left of the top row, not spread out.
void PlaceRangeItems(QWidget* group, const QButtonGroup* items) {
    const QRect area = group->contentsRect();
    const int width = area.width() / kRangeColumns;
    const int height = area.height() / kRangeRows;
    for (QAbstractButton* b : items->buttons()) {
        const int id = items->id(b);
        b->setGeometry(area.left() + (id % kRangeColumns) * width, area.top() + (id / kRangeColumns) * height, width,
                       height);
    }
}

// Places the items again when the group's size or frame changes.
class RangePlacement : public QObject {
public:
    RangePlacement(QWidget* group, const QButtonGroup* items) : QObject(group), items_(items) {
        group->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange)
            PlaceRangeItems(static_cast<QWidget*>(watched), items_);
        return false;
    }

private:
    const QButtonGroup* items_;
};

// Checks button id of group, or clears the group's choice for an id it lacks.
void Select(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    if (QAbstractButton* checked = group->checkedButton()) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

// Sets a guard for the length of a scope: the click handlers see the
// program's own changes and do nothing.
class Guard {
public:
    explicit Guard(int& tag) : tag_(tag) { tag_ = 1; }
    ~Guard() { tag_ = 0; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    int& tag_;
};

void QueueDmmCommand(const std::string& text) {
    if (!text.empty() && psucomf) psucomf->QueueCommandLines(text);
}

}  // namespace

void TPsuFrontpF::WireMultimeter() {
    dmmFunctionButtons_ = new QButtonGroup(this);
    const QList<QRadioButton*> functions = ui->dmmFuncRG->findChildren<QRadioButton*>();
    for (QRadioButton* b : functions) {
        const int id = b->objectName().section(QLatin1Char('_'), -1).toInt();
        dmmFunctionButtons_->addButton(b, id);
    }
    dmmRangeButtons_ = new QButtonGroup(this);
    for (QRadioButton* b : ui->dmmRangRG->findChildren<QRadioButton*>())
        dmmRangeButtons_->addButton(b, b->objectName().section(QLatin1Char('_'), -1).toInt());
    PlaceRangeItems(ui->dmmRangRG, dmmRangeButtons_);
    new RangePlacement(ui->dmmRangRG, dmmRangeButtons_);

    connect(dmmFunctionButtons_, &QButtonGroup::idClicked, this, [this](int) { dmmFuncRGClick(); });
    connect(dmmRangeButtons_, &QButtonGroup::idClicked, this, [this](int) { dmmRangRGClick(); });
    connect(ui->dmmZeroTB, &QPushButton::clicked, this, [this] { dmmZeroTBClick(); });
    LabelClicks::Install(ui->infoDMM, [this] { infoDMMClick(); });
    connect(ui->tabInfo, &QTabWidget::currentChanged, this, [this](int) {
        if (ui->tabInfo->currentWidget() == ui->tabdmm) tabdmmEnter();
    });
    connect(ui->ThermistorCalcMN, &QAction::triggered, this, &TPsuFrontpF::ThermistorCalcMNClick);
    connect(ui->DMMfiltMN, &QAction::triggered, this, &TPsuFrontpF::DMMfiltMNClick);
}

int TPsuFrontpF::DmmFunctionIndex() const { return dmmFunctionButtons_->checkedId(); }

int TPsuFrontpF::DmmRangeIndex() const { return dmmRangeButtons_->checkedId(); }

QStringList TPsuFrontpF::DmmRangeItems() const {
    QStringList items;
    for (int id = 0; QAbstractButton* b = dmmRangeButtons_->button(id); ++id) items << b->text();
    return items;
}

void TPsuFrontpF::FollowDmmReport(std::int32_t function, double range, bool valid) {
    // The items follow a change of function as well as one of range, also
    // while the reading is an overload (which names no range): a range click
    // must never send the reported function's text for another function's label.
    const bool itemsStale = dmmlogic::IsFunction(function) && function != dmmRangeItemsFunction_;
    if ((valid && LastDmmRange != range) || itemsStale) SyncDmmRangeRadio();
    if (DmmFunctionIndex() != function) SyncDmmFunctionRadio();
}

void TPsuFrontpF::dmmFuncRGClick() {
    if (dmmFuncRGTag_ != 0) return;
    QueueDmmCommand(dmmlogic::FunctionCommand(DmmFunctionIndex()));
    winmsg::PostMessage(FrontHandle, FrontMessage, fmDelayedDmmStatClear, 400);
}

void TPsuFrontpF::dmmRangRGClick() {
    if (dmmRangRGTag_ != 0) return;
    const std::int32_t function = ReadingSnapshot().DmmFunction;
    const int index = DmmRangeIndex();
    if (function < 0 || index < 0) return;
    // The function the multimeter reported, not the one chosen on the page.
    QueueDmmCommand(dmmlogic::RangeCommand(function, index, VoltAutoRangeHighest));
}

void TPsuFrontpF::dmmZeroTBClick() {
    if (dmmZeroTBTag != 0) return;
    if (ui->dmmZeroTB->isChecked()) {
        const double reading = ReadingSnapshot().DmmReading;
        if (!std::isfinite(reading) || !(reading > static_cast<double>(InvalidValue))) {
            // An overload or unreadable value is no zero to subtract.
            Guard guard(dmmZeroTBTag);
            ui->dmmZeroTB->setChecked(false);
            ui->frontstb->showMessage(QStringLiteral(" Zero needs a valid multimeter reading (none or overload) "));
            return;
        }
        DmmZeroOffset = reading * -1;
    } else {
        DmmZeroOffset = 0;
    }
    winmsg::PostMessage(CommHandle, CommMessage, cwShowDmmMath, 0);
}

void TPsuFrontpF::infoDMMClick() { ui->dmmstat->setVisible(ui->dmmstat->isHidden()); }

void TPsuFrontpF::tabdmmEnter() { winmsg::PostMessage(FrontHandle, FrontMessage, fmDmmZeroChanged, 0); }

void TPsuFrontpF::ThermistorCalcMNClick() {
    UseThermistor = ui->ThermistorCalcMN->isChecked();
    winmsg::PostMessage(FrontHandle, FrontMessage, fmDelayedDmmStatClear, 20);
}

void TPsuFrontpF::DMMfiltMNClick() { DmmFilter = ui->DMMfiltMN->isChecked(); }

void TPsuFrontpF::SyncDmmFunctionRadio() {
    Guard guard(dmmFuncRGTag_);
    Select(dmmFunctionButtons_, ReadingSnapshot().DmmFunction);
}

void TPsuFrontpF::FillDmmRangeItems(std::int32_t function) {
    if (!dmmlogic::IsFunction(function)) return;
    const QStringList items = dmmlogic::RangeItems(function);
    if (function != dmmRangeItemsFunction_ || DmmRangeItems() != items) {
        for (QAbstractButton* b : dmmRangeButtons_->buttons()) {
            dmmRangeButtons_->removeButton(b);
            delete b;
        }
        for (int id = 0; id < items.size(); ++id) {
            auto* b = new QRadioButton(items[id], ui->dmmRangRG);
            b->setObjectName(QStringLiteral("dmmRangRG_%1").arg(id));
            dmmRangeButtons_->addButton(b, id);
            b->show();
        }
        PlaceRangeItems(ui->dmmRangRG, dmmRangeButtons_);
        dmmRangeItemsFunction_ = function;
    }
    if (const auto enabled = dmmlogic::RangeChoiceEnabled(function)) ui->dmmRangRG->setEnabled(*enabled);
}

void TPsuFrontpF::SyncDmmRangeRadio() {
    Guard guard(dmmRangRGTag_);
    const PublishedReadings reading = ReadingSnapshot();
    FillDmmRangeItems(reading.DmmFunction);
    const dmmlogic::RangeSelection selection = dmmlogic::SelectRange(reading.DmmFunction, reading.DmmRange);
    if (selection.index) Select(dmmRangeButtons_, *selection.index);
    if (selection.disable) ui->dmmRangRG->setEnabled(false);
    // The thermistor temperature only on the 2 kΩ, 20 kΩ and 200 kΩ ranges.
    if (!selection.thermistorRange && ui->ThermistorCalcMN->isChecked()) {
        ui->ThermistorCalcMN->setChecked(false);
        UseThermistor = false;
    }
    ui->ThermistorCalcMN->setEnabled(selection.thermistorRange);
    LastDmmRange = reading.DmmRange;
}

void TPsuFrontpF::RestoreDmmFunction() {
    const std::int32_t function = DmmSetFunc;
    {
        Guard guard(dmmFuncRGTag_);
        Select(dmmFunctionButtons_, -1);
        Select(dmmFunctionButtons_, function);
    }
    SetPublishedDmmFunction(function);
    dmmFuncRGClick();
    winmsg::PostMessage(FrontHandle, FrontMessage, fmDelayedDmmRangeRestore, 20);
}

void TPsuFrontpF::RestoreDmmRange() {
    const std::int32_t function = DmmSetFunc;
    {
        Guard guard(dmmRangRGTag_);
        Select(dmmRangeButtons_, -1);
        FillDmmRangeItems(function);
        const bool canAuto = function == dmmlogic::kVoltageDc || function == dmmlogic::kVoltageAc ||
                             function == dmmlogic::kResistance;
        Select(dmmRangeButtons_, canAuto && DmmSetAuto ? 0 : static_cast<int>(DmmSetRange));
    }
    SetPublishedDmmFunction(function);
    dmmRangRGClick();
}
