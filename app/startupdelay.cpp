// Placeholder until the formatting routines provide Delay.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void StartupDelay(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}
