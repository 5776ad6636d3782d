#include "platform/guicall.h"
#include "tests/eventwait.h"
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <thread>
#include <vector>

namespace {

struct Recorder : winmsg::MessageTarget {
    std::vector<winmsg::Param> received;
    bool onGuiThread = true;
    void HandleMessage(unsigned msg, winmsg::Param w, winmsg::Param l) override {
        EXPECT_EQ(msg, 1029u);
        onGuiThread = onGuiThread && winmsg::IsGuiThread();
        received.push_back(w * 1000 + l);
    }
};

TEST(WindowMessages, PostedFromWorkerArriveInOrderOnGuiThread) {
    Recorder rec;
    winmsg::Handle h = winmsg::RegisterWindow(&rec);
    ASSERT_NE(h, 0);
    std::thread worker([h] {
        for (int i = 0; i < 500; ++i) EXPECT_TRUE(winmsg::PostMessage(h, 1029, i, 7));
    });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return rec.received.size() == 500; }));
    for (int i = 0; i < 500; ++i) EXPECT_EQ(rec.received[i], i * 1000 + 7);
    EXPECT_TRUE(rec.onGuiThread);
    winmsg::UnregisterWindow(h);
}

TEST(WindowMessages, PostsToClosedWindowAreDropped) {
    auto* rec = new Recorder;
    winmsg::Handle h = winmsg::RegisterWindow(rec);
    EXPECT_TRUE(winmsg::PostMessage(h, 1029, 1, 0));  // queued while the window exists
    winmsg::UnregisterWindow(h);
    delete rec;  // delivery must not touch it
    EXPECT_FALSE(winmsg::PostMessage(h, 1029, 2, 0));
    EXPECT_FALSE(winmsg::PostMessage(0, 1029, 3, 0));
    QCoreApplication::processEvents();
}

TEST(WindowMessages, SendRunsHandlerAtOnceOnGuiThreadOnly) {
    Recorder rec;
    winmsg::Handle h = winmsg::RegisterWindow(&rec);
    winmsg::SendMessage(h, 1029, 4, 2);
    ASSERT_EQ(rec.received.size(), 1u);
    EXPECT_EQ(rec.received[0], 4002);
    std::thread worker([h] { winmsg::SendMessage(h, 1029, 9, 9); });
    worker.join();
    EXPECT_EQ(rec.received.size(), 1u);
    winmsg::UnregisterWindow(h);
}

// Posted by the worker before the GUI thread looks: a message that still
// waits takes the newer parameter instead of queuing again; order is kept.
TEST(WindowMessages, CoalescedPostsMergeIntoTheWaitingMessage) {
    Recorder rec;
    winmsg::Handle h = winmsg::RegisterWindow(&rec);
    std::thread worker([h] {
        EXPECT_EQ(winmsg::PostCoalesced({{h, 1029, 600, 0}, {h, 1029, 102, 1}}), 2);
        EXPECT_TRUE(winmsg::PostMessage(h, 1029, 5, 5));
        EXPECT_EQ(winmsg::PostCoalesced({{h, 1029, 102, 2}, {h, 1029, 0, 3}, {0, 1029, 1, 1}}), 2);
        EXPECT_EQ(winmsg::PostCoalesced({{h, 1029, 600, 0}, {h, 1029, 102, 4}, {h, 1029, 0, 5}}), 3);
    });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return rec.received.size() >= 4; }));
    ProcessFor(20);
    EXPECT_EQ(rec.received, (std::vector<winmsg::Param>{600000, 102004, 5005, 5}));
    winmsg::UnregisterWindow(h);
}

// A message posted again once the waiting one was taken is delivered again,
// also when its own handler posts it: the next round, not a loop.
TEST(WindowMessages, CoalescedPostAfterDeliveryIsDeliveredAgain) {
    struct Reposter : winmsg::MessageTarget {
        winmsg::Handle self = 0;
        int calls = 0;
        void HandleMessage(unsigned, winmsg::Param w, winmsg::Param) override {
            if (++calls < 3) winmsg::PostCoalesced({{self, 1029, w, calls}});
        }
    } rec;
    rec.self = winmsg::RegisterWindow(&rec);
    winmsg::PostCoalesced({{rec.self, 1029, 102, 0}});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rec.calls, 1);
    ASSERT_TRUE(WaitUntil([&] { return rec.calls == 3; }));
    ProcessFor(20);
    EXPECT_EQ(rec.calls, 3);
    winmsg::UnregisterWindow(rec.self);
}

TEST(GuiCall, RunsOnGuiThreadAndWaits) {
    bool ran = false;
    bool onGui = false;
    bool workerDone = false;
    std::thread worker([&] {
        guicall::RunOnGuiThreadAndWait([&] {
            ran = true;
            onGui = winmsg::IsGuiThread();
        });
        workerDone = true;
    });
    // The worker cannot finish before the GUI thread processes events.
    ASSERT_TRUE(WaitUntil([&] { return ran; }));
    worker.join();
    EXPECT_TRUE(onGui);
    EXPECT_TRUE(workerDone);
    // From the GUI thread it runs directly, without deadlock.
    bool direct = false;
    EXPECT_TRUE(guicall::RunOnGuiThreadAndWait([&] { direct = true; }));
    EXPECT_TRUE(direct);
}
}  // namespace
