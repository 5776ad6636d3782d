#pragma once
// What the screen holds for a window, in device pixels, not a fresh rendering.

#include <QBackingStore>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPixmap>
#include <QScreen>
#include <QSizeF>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>

inline QImage ScreenPixels(QWidget& window) {
    const QSize device = (QSizeF(window.size()) * window.devicePixelRatioF()).toSize();
    QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    // The offscreen platform grabs a scaled window's logical size in device
    // pixels, its top left corner only; its backing store is what it shows.
    if (shown.size() != device) {
        QPaintDevice* store = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
        if (store == nullptr || store->devType() != QInternal::Image) return {};
        shown = static_cast<const QImage*>(store)->copy(QRect(QPoint(0, 0), device));
    }
    return shown.convertToFormat(QImage::Format_RGB32);
}

// How many pixels two screens differ in; every one when their sizes differ.
inline qint64 DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format())
        return qint64(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) differing += lineA[x] != lineB[x];
    }
    return differing;
}

// The device pixel ratio the run asked for with QT_SCALE_FACTOR, 1 without:
// a test on a scaled screen checks that it got one.
inline qreal AskedRatio() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// Every screen but the one a window is on, then that one again: the way a
// test moves the window across screens and back.
inline QList<QScreen*> ScreensAwayAndBack(QScreen* home) {
    QList<QScreen*> order;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != home) order.append(screen);
    order.append(home);
    return order;
}
