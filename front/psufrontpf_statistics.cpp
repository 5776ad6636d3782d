// The statistics page: counting the shown readings, the grid, the points
// and run-time labels, pause and the two clears.

#include "front/psufrontpf.h"

#include "gui/guistate.h"
#include "app/psucommon.h"
#include "front/labelclicks.h"
#include "front/widgetcolour.h"

#include "ui_TPsuFrontpF.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>

namespace {

// Look of the value cells: the header row centred, the values right-aligned
// in the fixed-pitch font and in the colour of their quantity. Colours are
// read when a cell is drawn, so a change of theme shows at once.
class StatisticsGridDelegate : public QStyledItemDelegate {
public:
    // valueFont: the window's, so that a font configured later reaches the cells.
    StatisticsGridDelegate(const QFont& valueFont, QObject* parent)
        : QStyledItemDelegate(parent), valueFont_(valueFont) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 0) return;
        if (index.row() == 0) {
            option->displayAlignment = Qt::AlignCenter;
            return;
        }
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        option->font = valueFont_;
        const std::uint32_t colours[] = {ColorVoltage, ColorCurrent, ColorResistance, ColorPower, ColorEnergy, ColorDmm};
        const int row = index.row();
        if (row >= 1 && row <= 6) option->palette.setColor(QPalette::Text, ToQColor(colours[row - 1]));
    }

private:
    const QFont& valueFont_;
};

// Writes the cells whose text differs from what they were last given
// (shown), without reading every cell back at each reading. A cell that is
// missing (a row the grid has just gained) is made.
void WriteGrid(QTableWidget* grid, const statistics::GridTexts& texts, statistics::GridTexts& shown) {
    for (int row = 0; row < grid->rowCount() && row < statistics::kGridRows; ++row) {
        for (int column = 0; column < statistics::kGridColumns; ++column) {
            const auto r = static_cast<std::size_t>(row);
            const auto c = static_cast<std::size_t>(column);
            const QString& text = texts[r][c];
            QTableWidgetItem* cell = grid->item(row, column);
            if (!cell) {
                grid->setItem(row, column, new QTableWidgetItem(text));
            } else if (shown[r][c] != text) {
                cell->setText(text);
            }
            shown[r][c] = text;
        }
    }
}

}  // namespace

void TPsuFrontpF::WireStatistics() {
    QTableWidget* grid = ui->StatSG;
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(93);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    statisticsValueFont_ = ui->sruntime->font();  // the fixed-pitch font of the page
    statisticsValueFont_.setPixelSize(13);
    grid->setItemDelegate(new StatisticsGridDelegate(statisticsValueFont_, grid));
    WriteGrid(grid, statistics::DesignedGrid(), gridShown_);
    // The one fixed row.
    for (int column = 0; column < statistics::kGridColumns; ++column)
        grid->item(0, column)->setBackground(palette().color(QPalette::Button));

    LabelClicks::Install(ui->spointsl, [this] { spointslClick(); });
    LabelClicks::Install(ui->sruntime, {}, [this] { sruntimeDblClick(); });
    connect(ui->cur_filter_mn, &QAction::triggered, this, &TPsuFrontpF::cur_filter_mnClick);
    connect(ui->tabInfo, &QTabWidget::currentChanged, this, [this](int) {
        if (ui->tabInfo->currentWidget() == ui->Tabstatistic) ShowStatisticsPoints();
    });
}

void TPsuFrontpF::StatisticsStep(const ShownReading& shown, const PollReading& reading) {
    KeptColour& resistanceColour = display_.colours.resistance;
    switch (statistics_.Count(shown, reading)) {
    case statistics::ResistanceOutcome::Measured: resistanceColour.Set(ui->statr, ColorBars); break;
    case statistics::ResistanceOutcome::Repeated: resistanceColour.Set(ui->statr, 0x808080); break;
    case statistics::ResistanceOutcome::Unchanged: break;
    }
    // The page's texts change with every reading: they are written while the
    // page is shown, and when it comes to the front.
    if (ui->tabInfo->currentWidget() == ui->Tabstatistic) {
        ShowStatisticsPoints();
        RefreshStatisticsPage();
    }
}

void TPsuFrontpF::ShowStatisticsPoints() {
    const QString points = statistics::PointsText(statistics_, HasDmm);
    if (ui->spointsl->text() != points) ui->spointsl->setText(points);
}

void TPsuFrontpF::RefreshStatisticsPage() {
    const PublishedReadings published = ReadingSnapshot();
    statistics::GridContext context;
    context.showCharge = ui->whahmn->isChecked();
    context.energyWh = published.EnergyWh;
    context.chargeAh = published.ChargeAh;
    context.dmmMathActive = DmmMathActive;
    context.dmmFunction = published.DmmFunction;
    WriteGrid(ui->StatSG, statistics::Grid(statistics_, context), gridShown_);
    const QString runTime = statistics::RunTimeText(statistics_.Supply().StartTick(), TickMs());
    if (ui->sruntime->text() != runTime) ui->sruntime->setText(runTime);
}

void TPsuFrontpF::clearstatmnClick() {
    statistics_.ClearSupply(TickMs());
    winmsg::SendMessage(CommHandle, CommMessage, cwStatisticsCleared, 0);
}

void TPsuFrontpF::CrearDMMStatMNClick() { statistics_.ClearDmm(); }

void TPsuFrontpF::statLBDblClick() { CrearDMMStatMNClick(); }

void TPsuFrontpF::sruntimeDblClick() { clearstatmnClick(); }

void TPsuFrontpF::spointslClick() { statistics_.TogglePause(); }

void TPsuFrontpF::cur_filter_mnClick() { CurrentFilter = ui->cur_filter_mn->isChecked(); }
