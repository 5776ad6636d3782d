#pragma once
// Bounded waits that keep the GUI event loop running, for tests that wait on
// the link thread, the simulated supply or posted messages.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <functional>

// Sanitizer builds run several times slower: QUELVA_TEST_TIME_SCALE
// stretches every bounded wait (never the fixed ProcessFor pauses).
inline int ScaledTimeout(int timeoutMs) {
    const char* scale = std::getenv("QUELVA_TEST_TIME_SCALE");
    const int factor = scale != nullptr ? std::atoi(scale) : 1;
    return factor > 1 ? timeoutMs * factor : timeoutMs;
}

// Processes events until done() holds or timeoutMs pass; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    timeoutMs = ScaledTimeout(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) return true;
        if (clock.elapsed() >= timeoutMs) return false;
        QThread::msleep(2);
    }
}

// Processes events for ms milliseconds.
inline void ProcessFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}
