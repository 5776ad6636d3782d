/*
 * Runs a function on the GUI thread for a worker thread and blocks the worker until it has run.
 * The caller queues a Job under the lock, then posts a queued Qt call that drains the queue on the
 * GUI thread. Each job that runs is marked done and ran, and every waiter is woken to check its
 * own job. Shutdown marks the pending jobs done without ran, so their callers return false instead
 * of waiting for ever.
 */
#include "platform/guicall.h"

#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace guicall {

namespace {

struct Job {
    // Points at the caller's function, which stays alive because the caller blocks until done is
    // set.
    const std::function<void()>* fn = nullptr;
    bool done = false;
    bool ran = false;
};

// Jobs travel through our own locked queue rather than through data captured
// in Qt's queued call, so that the hand-over is visible to the sanitizers.
struct Queue {
    std::mutex lock;
    std::condition_variable doneSignal;
    std::deque<std::shared_ptr<Job>> pending;
    bool shutDown = false;
};

Queue& queue() {
    static Queue* q = new Queue;  // worker threads may still wait during exit
    return *q;
}

void RunPendingJobs() {
    Queue& q = queue();
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard<std::mutex> g(q.lock);
            if (q.pending.empty()) return;
            job = q.pending.front();
            q.pending.pop_front();
        }
        (*job->fn)();
        std::lock_guard<std::mutex> g(q.lock);
        job->done = true;
        job->ran = true;
        q.doneSignal.notify_all();
    }
}

}  // namespace

bool RunOnGuiThreadAndWait(const std::function<void()>& fn) {
    if (winmsg::IsGuiThread()) {
        fn();
        return true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) return false;
    Queue& q = queue();
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    {
        std::lock_guard<std::mutex> g(q.lock);
        if (q.shutDown) return false;
        q.pending.push_back(job);
    }
    // Each posted call drains every pending job, so one call may run jobs queued by other threads
    // and later calls find the queue empty.
    if (!QMetaObject::invokeMethod(app, [] { RunPendingJobs(); }, Qt::QueuedConnection)) {
        std::lock_guard<std::mutex> g(q.lock);
        std::erase(q.pending, job);
        return false;
    }
    std::unique_lock<std::mutex> g(q.lock);
    q.doneSignal.wait(g, [&job] { return job->done; });
    return job->ran;
}

void Shutdown() {
    Queue& q = queue();
    std::lock_guard<std::mutex> g(q.lock);
    q.shutDown = true;
    for (auto& job : q.pending) job->done = true;
    q.pending.clear();
    q.doneSignal.notify_all();
}

}  // namespace guicall
