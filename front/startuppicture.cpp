/*
 * Paints a picture, a filled background rectangle and one warning line as a single
 * mouse-transparent widget lowered beneath its siblings; Show stores the placements in parent
 * coordinates.
 */
#include "front/startuppicture.h"

#include <QPainter>

StartupPictureView::StartupPictureView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden until Show has given it something to paint.
    hide();
}

void StartupPictureView::Show(const QImage& picture, QPoint pictureAt, const QRect& fill, const QString& warning,
                              QPoint warningAt) {
    picture_ = picture;
    pictureAt_ = pictureAt;
    fill_ = fill;
    warning_ = warning;
    warningAt_ = warningAt;
    // One widget covering everything it paints, below every other control.
    setGeometry(fill.united(QRect(pictureAt, picture.size())));
    lower();
    show();
    update();
}

void StartupPictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Subtracting the widget's own top-left turns the stored parent coordinates into painter
    // coordinates.
    const QPoint origin = geometry().topLeft();
    p.fillRect(fill_.translated(-origin), palette().color(QPalette::Window));
    p.drawImage(pictureAt_ - origin, picture_);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    p.drawText(QRect(warningAt_ - origin, fm.size(0, warning_)), Qt::AlignLeft | Qt::AlignTop, warning_);
}
