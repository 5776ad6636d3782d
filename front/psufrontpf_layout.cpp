// The main window's two layouts, the chart's room and the start-up picture.

#include "front/psufrontpf.h"

#include "gui/guistate.h"
#include "app/psucommon.h"
#include "app/psuutils.h"
#include "chart/ngraff.h"
#include "front/frontlogic.h"
#include "front/startuppicture.h"

#include "ui_TPsuFrontpF.h"

#include <QApplication>
#include <QImage>
#include <QMoveEvent>
#include <QResizeEvent>

#include <algorithm>

namespace {
constexpr int kNarrowWidth = 520;
constexpr int kNarrowHeight = 798;
}  // namespace

QRect TPsuFrontpF::ChartRoom() const {
    frontlogic::LayoutGeometry g;
    g.panelv = ui->panelv->geometry();
    g.panelp = ui->panelp->geometry();
    g.runpan = ui->runpan->geometry();
    g.tabInfo = ui->tabInfo->geometry();
    g.windowWidth = width();
    g.clientWidth = ui->centralwidget->width();
    return WideMode ? frontlogic::WideChartRoom(g) : frontlogic::NarrowChartRoom(g);
}

void TPsuFrontpF::FormChangeBounds() {
    if (!NgrafF) return;
    // The chart lives inside the main window, in the client area.
    if (NgrafF->parentWidget() != ui->centralwidget) {
        const bool visible = NgrafF->isVisible();
        NgrafF->setParent(ui->centralwidget);
        NgrafF->setAutoFillBackground(true);
        // Shown only when asked for (fmShowChart), not with the main window.
        NgrafF->setVisible(visible);
    }
    NgrafF->setGeometry(ChartRoom());
    NgrafF->raise();
}

void TPsuFrontpF::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The tab pages are anchored to the bottom.
    ui->tabInfo->resize(ui->tabInfo->width(), ui->centralwidget->height() - ui->tabInfo->y() - 8);
    FormResize();
    FormChangeBounds();
}

void TPsuFrontpF::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FormChangeBounds();
}

void TPsuFrontpF::FormResize() { ui->spointsl->move(ui->spointsl->x(), ui->sruntime->y()); }

// The status line's text changes at every poll. A label of fixed size does
// not lay the page out again for each new text (and with it the tab widget,
// which repaints all of itself); so it is held at the size the layout would
// give it: the page's width and one line of its font.
void TPsuFrontpF::FitStatusLine() {
    QLabel* line = ui->psustatusl;
    const QMargins margins = ui->infisheet->layout()->contentsMargins();
    const int width = std::max(0, ui->infisheet->width() - margins.left() - margins.right());
    line->setFixedSize(width, line->sizeHint().height());
}

void TPsuFrontpF::FormDblClick() { resize(width(), kNarrowHeight); }

static void PlaceRow(Ui::TPsuFrontpF& ui, int runTop, int tabTop) {
    ui.tabInfo->move(ui.tabInfo->x(), tabTop);
    ui.runpan->move(ui.runpan->x(), runTop);
    ui.Output->move(ui.Output->x(), runTop);
    ui.freezel->move(ui.freezel->x(), runTop);
}

void TPsuFrontpF::narrowMNClick() {
    if (WideMode) {
        WideWidth = width();
        WideHeight = height();
    }
    WideMode = false;
    PlaceRow(*ui, 424, 464);
    resize(kNarrowWidth, kNarrowHeight);
    ui->tabInfo->resize(ui->tabInfo->width(), ui->centralwidget->height() - ui->tabInfo->y() - 8);
    setMaximumWidth(kNarrowWidth);
    ui->narrowMN->setChecked(true);
    ui->wideMN->setChecked(false);
    SetMaximiseButton(false);
    if (startupView_ && !startupView_->Picture().isNull()) startupView_->show();
    FormChangeBounds();
}

void TPsuFrontpF::wideMNClick() {
    WideMode = true;
    setMaximumWidth(QWIDGETSIZE_MAX);
    QCoreApplication::processEvents();
    PlaceRow(*ui, 211, 248);
    resize(WideWidth, WideHeight);
    ui->tabInfo->resize(ui->tabInfo->width(), ui->centralwidget->height() - ui->tabInfo->y() - 8);
    setMaximumWidth(QWIDGETSIZE_MAX);
    ui->narrowMN->setChecked(false);
    ui->wideMN->setChecked(true);
    SetMaximiseButton(true);
    // The picture belongs to the narrow chart room, where nothing else is drawn.
    if (startupView_) startupView_->hide();
    FormChangeBounds();
}

void TPsuFrontpF::DrawStartupPicture() {
    FormChangeBounds();
    QCoreApplication::processEvents();
    const QImage picture(QStringLiteral(":/forms/zobrazok"));
    if (picture.isNull()) {
        ui->runpan->setText(QStringLiteral("NoPic!"));
        return;
    }
    const int left = ui->panelp->x();
    const QRect fill(QPoint(left, ui->panelv->height() + ui->panelp->y() + 8), QPoint(width() - left - 1, 400 - 1));
    const QPoint at(left, ui->panelp->height() + ui->panelp->y() + 8);
    const QString warning = QString::fromStdString(StripControlChars(WarningText));
    const int textWidth = startupView_->fontMetrics().horizontalAdvance(warning);
    const QPoint warningAt(picture.width() - textWidth, ui->panelv->height() + ui->panelp->y() + 10);
    startupView_->Show(picture, at, fill, warning, warningAt);
    if (WideMode) startupView_->hide();
}
