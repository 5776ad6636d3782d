#pragma once
// The chart's image control: shows the painted picture unstretched at its
// top-left corner and reports clicks, pointer moves, leaving and wheel steps.

#include <QImage>
#include <QWidget>

class ChartImageView : public QWidget {
    Q_OBJECT
public:
    explicit ChartImageView(QWidget* parent = nullptr);

    // The picture to show; owned by the caller, shown until replaced.
    void SetPicture(const QImage* picture);

signals:
    void clicked();
    void pointerMoved(int x);
    void pointerLeft();
    // Whole wheel notches: positive away from the operator (up), negative down.
    void wheelSteps(int steps);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const QImage* picture_ = nullptr;
    bool pressed_ = false;
    int wheelPending_ = 0;  // wheel movement short of a whole notch
};
