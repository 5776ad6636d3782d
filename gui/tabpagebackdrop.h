#pragma once
// The pages of a tab widget fill their own background with the one colour
// the tab widget's frame shows under them. A page is then opaque: a reading
// that changes on it repaints the page, not the tab widget's frame and every
// window behind it. Where the frame under a page is not one opaque colour on
// the screen's device pixels (another style, document mode, the frame's edge
// in the page's last device row on a scaled screen), the page is left as it
// was.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QTabWidget;
class QWidget;

class TabPageBackdrop : public QObject {
public:
    // Watches tabs and its pages; tabs owns it.
    explicit TabPageBackdrop(QTabWidget* tabs);

    // The colour a page is filled with, when it is.
    std::optional<QColor> FillOf(const QWidget* page) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A page's colour and the device pixels it was found on.
    struct Fill {
        QColor colour;
        qreal ratio = 1;
        QPoint grid;
    };
    static bool StillMeetsTheGrid(const QWidget* page, qreal ratio, const Fill& fill);

    // Finds again what the frame shows under each page, once the events
    // of the moment are through: rendering the frame sends events itself.
    void LookSoon();
    void Look();
    void Forget();
    std::optional<Fill> UniformColourUnder(QWidget* page) const;

    // Still a tab widget: not while its destructor deletes the pages.
    QTabWidget* Tabs() const;

    QPointer<QObject> tabs_;
    QHash<const QWidget*, Fill> fills_;
    bool looking_ = false;
    bool lookPending_ = false;
};
