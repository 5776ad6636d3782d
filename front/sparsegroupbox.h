#pragma once
// A group box that skips a repaint of a part of it where it draws nothing:
// its frame and title are drawn only where they lie, and a sibling that
// changes under a bare part of the box (the multimeter bar under the top
// rows of the function group) need not draw them again.

#include <QGroupBox>
#include <QRegion>

class SparseGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // Where the box draws (a little more, never less), in its own coordinates.
    QRegion Ink();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the ink was found for; any change finds it again.
    struct InkKey {
        QSize size;
        QString title;
        bool checkable = false;
        bool checked = false;
        bool enabled = false;
        bool active = false;
        bool focus = false;
        qint64 palette = 0;
        QFont font;
        const void* style = nullptr;
        qreal ratio = 0;
        bool operator==(const InkKey&) const = default;
    };
    InkKey KeyNow() const;

    bool inkKnown_ = false;
    InkKey inkKey_;
    QRegion ink_;
};
