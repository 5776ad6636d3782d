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
