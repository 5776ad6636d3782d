/*
 * Tests ShowErrorBox through a prompt handler set in place of the dialog. Called from a worker
 * thread, the request runs the handler on the GUI thread while the worker waits until it returns;
 * called on the GUI thread, it shows the box once without hanging. The prompt's title is taken
 * from MainCaptionText. The hidden message window is checked for its start state.
 */
#include "app/msgwu.h"
#include "app/operatorprompt.h"
#include "app/psucommon.h"
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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
    // The handler records where it ran and, after a 50 ms pause, whether the worker had got past
    // the box yet.
    SetPromptHandler([&](const PromptRequest& r) {
        shown.push_back(r);
        onGuiThread = winmsg::IsGuiThread();
        // The operator takes a while; the writer must still be waiting.
        QThread::msleep(50);
        workerWaitedWhileOpen = !workerPastBox;
        return PromptAnswer::Ok;
    });
    std::thread writer([&] {
        ShowErrorBox("Cannot open <b>file</b>");
        workerPastBox = true;
    });
    QElapsedTimer t;
    t.start();
    // The test's own thread is the GUI thread: it processes events so the posted request can run,
    // giving up after 10 s.
    while (!workerPastBox && t.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    writer.join();
    EXPECT_TRUE(workerPastBox);
    EXPECT_TRUE(workerWaitedWhileOpen);
    EXPECT_TRUE(onGuiThread);
    ASSERT_EQ(shown.size(), 1u);
    // The title came from MainCaptionText, set empty before the box.
    EXPECT_EQ(shown[0].title, "");  // caption copy still empty
    EXPECT_EQ(shown[0].text, "Cannot open <b>file</b>");
    EXPECT_EQ(shown[0].icon, PromptIcon::Warning);
    EXPECT_EQ(shown[0].buttons, PromptButtons::Ok);
    // The handler is cleared so later boxes do not reach this test's captured locals.
    SetPromptHandler({});
}

TEST(ErrorBox, FromGuiThreadDoesNotDeadlock) {
    int count = 0;
    MainCaptionText = "Quelva Controller";
    SetPromptHandler([&](const PromptRequest& r) {
        ++count;
        EXPECT_EQ(r.title, "Quelva Controller");
        return PromptAnswer::Ok;
    });
    // On the GUI thread the handler has run once by the time ShowErrorBox returns.
    ShowErrorBox("x");
    EXPECT_EQ(count, 1);
    SetPromptHandler({});
    MainCaptionText = "";
}

TEST(HiddenWindow, CreatedHiddenAndDisabled) {
    // The window comes back hidden, disabled and with a fixed title; the test owns and deletes it.
    TWDravikMsg* w = CreateHiddenMessageWindow();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->windowTitle(), "DravikDigPSU_msgw_tmp");
    delete w;
}
}  // namespace
