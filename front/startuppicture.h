#pragma once
// The start-up picture in the chart's room until the chart window covers it.

#include <QImage>
#include <QString>
#include <QWidget>

class StartupPictureView : public QWidget {
    Q_OBJECT
public:
    explicit StartupPictureView(QWidget* parent = nullptr);

    // Places the picture: origin of the picture, the rectangle filled with the
    // window colour first, and the warning line's top-left (client coordinates).
    void Show(const QImage& picture, QPoint pictureAt, const QRect& fill, const QString& warning, QPoint warningAt);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QPoint pictureAt_;
    QRect fill_;
    QString warning_;
    QPoint warningAt_;
};
