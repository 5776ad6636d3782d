/*
 * Checks the error box raised by ShowErrorBox. When called from a worker thread, the prompt runs
 * on the GUI thread through the installed prompt handler, and the worker stays blocked until the
 * prompt is answered. A call made from the GUI thread itself returns without deadlock. Once ending
 * without an operator is set, the open box is answered OK and later errors go to standard error
 * instead. The caption text, the prompt handler and the ending flag are global, so each test that
 * changes them resets them before it ends.
 */
#include "gui/msgwu.h"
#include "gui/operatorprompt.h"
#include "app/psucommon.h"
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ErrorBox, BlocksWorkerUntilClosed) {
    std::vector<PromptRequest> shown;
    std::atomic<bool> workerPastBox{false};
    bool workerWaitedWhileOpen = false;
    bool onGuiThread = false;
    MainCaptionText = "";
    // Runs on the GUI thread while the writer waits, and records each request so its title, text,
    // icon and buttons can be checked after the join.
    SetPromptHandler([&](const PromptRequest& r) {
        shown.push_back(r);
        onGuiThread = winmsg::IsGuiThread();
        // The operator takes a while; the writer must still be waiting.
        QThread::msleep(50);
        // If the writer had already gone past the box at this point, the box would not have
        // blocked it.
        workerWaitedWhileOpen = !workerPastBox;
        return PromptAnswer::Ok;
    });
    std::thread writer([&] {
        ShowErrorBox("Cannot open <b>file</b>");
        workerPastBox = true;
    });
    QElapsedTimer t;
    t.start();
    // The writer's request is handled only while the GUI thread pumps events; the 10 s bound keeps
    // a hung box from hanging the test.
    while (!workerPastBox && t.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    writer.join();
    EXPECT_TRUE(workerPastBox);
    EXPECT_TRUE(workerWaitedWhileOpen);
    EXPECT_TRUE(onGuiThread);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "");  // caption copy still empty
    EXPECT_EQ(shown[0].text, "Cannot open <b>file</b>");
    EXPECT_EQ(shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(shown[0].buttons, PromptButtons::Ok);
    // An empty handler puts the default back, so later tests are not answered by this lambda.
    SetPromptHandler({});
}

// Called on the GUI thread itself, so the prompt has to run without waiting for an event loop that
// this same thread would need to run.
TEST(ErrorBox, FromGuiThreadDoesNotDeadlock) {
    int count = 0;
    MainCaptionText = "Quelva Controller";
    SetPromptHandler([&](const PromptRequest& r) {
        ++count;
        EXPECT_EQ(r.title, "Quelva Controller");
        return PromptAnswer::Ok;
    });
    ShowErrorBox("x");
    EXPECT_EQ(count, 1);
    SetPromptHandler({});
    MainCaptionText = "";
}

// A stop signal while the writer waits on a real box: the box is answered OK
// and the writer goes on; later errors go to standard error, no box.
TEST(ErrorBox, EndWithoutOperatorAnswersTheOpenBoxAndWritesLaterErrorsToStandardError) {
    MainCaptionText = "Quelva Controller";
    std::atomic<bool> returned{false};
    // What the signal does, from inside the box's own event loop.
    bool boxSeen = false;
    bool returnedWhileOpen = false;
    QTimer signal;
    // Acts only the first time it sees the box open; later ticks do nothing.
    QObject::connect(&signal, &QTimer::timeout, [&] {
        if (!ErrorBoxOpen() || boxSeen) return;
        boxSeen = true;
        returnedWhileOpen = returned;
        // Setting the flag while the box is up is what answers it and lets the writer return.
        SetEndingWithoutOperator(true);
    });
    signal.start(20);
    std::thread writer([&] {
        ShowErrorBox("Error in file operation WRITE: No space left on device\n/data/a.txt");
        returned = true;
    });
    QElapsedTimer t;
    t.start();
    while (!returned && t.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    signal.stop();
    writer.join();
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(returnedWhileOpen);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ErrorBoxOpen());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The handler counts prompts; with the flag still set, none must be shown.
    int asked = 0;
    SetPromptHandler([&](const PromptRequest&) {
        ++asked;
        return PromptAnswer::Ok;
    });
    testing::internal::CaptureStderr();
    std::atomic<bool> laterReturned{false};
    std::thread later([&] {
        ShowErrorBox("Error in file operation ReWrite: Not a directory\n/data/b.txt");
        laterReturned = true;
    });
    t.restart();
    while (!laterReturned && t.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    later.join();
    // Standard error receives the message text followed by a newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in file operation ReWrite: Not a directory\n/data/b.txt\n");
    EXPECT_EQ(asked, 0);

    SetEndingWithoutOperator(false);
    SetPromptHandler({});
    MainCaptionText = "";
}

TEST(HiddenWindow, CreatedHiddenAndDisabled) {
    TWDravikMsg* w = CreateHiddenMessageWindow();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->windowTitle(), "DravikDigPSU_msgw_tmp");
    delete w;
}
}  // namespace
