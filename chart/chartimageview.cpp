#include "chart/chartimageview.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

ChartImageView::ChartImageView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // Paints all of itself (the picture, and the window colour beyond it), so
    // that a new picture does not repaint the window behind it too.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void ChartImageView::SetPicture(const QImage* picture) {
    picture_ = picture;
    update();
}

void ChartImageView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    QRegion rest = event->region();
    if (picture_ != nullptr && !picture_->isNull()) {
        // Only what is asked for: a new picture often changes a few columns.
        // Each rectangle clipped on its own: under the paint region's several
        // rectangles the copy would go span by span over Qt's worker threads,
        // waking them at every poll; under one rectangle it is a plain copy.
        for (const QRect& r : event->region() & picture_->rect()) {
            p.setClipRect(r);
            p.drawImage(r.topLeft(), *picture_, r);
        }
        p.setClipping(false);
        rest -= picture_->rect();
    }
    for (const QRect& r : rest) p.fillRect(r, palette().brush(QPalette::Window));
}

void ChartImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QWidget::mousePressEvent(event);
}

void ChartImageView::mouseReleaseEvent(QMouseEvent* event) {
    // A click: pressed and released over the image with the left button.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) pressed_ = false;
    if (click) emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void ChartImageView::mouseMoveEvent(QMouseEvent* event) {
    emit pointerMoved(static_cast<int>(event->position().x()));
    QWidget::mouseMoveEvent(event);
}

void ChartImageView::leaveEvent(QEvent* event) {
    emit pointerLeft();
    QWidget::leaveEvent(event);
}

void ChartImageView::wheelEvent(QWheelEvent* event) {
    // One step per notch (120); touchpads and fine wheels send parts of a notch.
    wheelPending_ += event->angleDelta().y();
    const int steps = wheelPending_ / 120;
    wheelPending_ -= steps * 120;
    if (steps != 0) emit wheelSteps(steps);
    event->accept();
}
