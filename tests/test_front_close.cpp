// The main window against the communication window and the simulated supply:
// the connect item connects, and closing asks, disconnects and leaves no
// link thread behind, also when a stop signal comes in while it asks.
#include "app/quitsignals.h"
#include "tests/simulatedbench.h"
#include "tests/windowprobe.h"

#include "ui_TPsuFrontpF.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <vector>

namespace {

class FrontClose : public ::testing::Test, protected SimulatedBench {
protected:
    void SetUp() override {
        ResetSharedState();
        ASSERT_TRUE(MakeWindows(false));
        psusim::SimulatorOptions options;
        options.device.model = "SPE3102";
        ASSERT_TRUE(StartSupply(options)) << sim->StartError();
    }
    void TearDown() override {
        EXPECT_TRUE(Close());
        SetPromptHandler({});
    }
};

TEST_F(FrontClose, ConnectItemThenCloseStopsTheLink) {
    std::vector<PromptRequest> prompts;
    SetPromptHandler([&](const PromptRequest& r) {
        prompts.push_back(r);
        return PromptAnswer::Yes;
    });
    ASSERT_TRUE(Connect());
    EXPECT_EQ(UiOf(*front)->timerinfMN->text(), "Connected");
    EXPECT_EQ(UiOf(*front)->connectmi->text(), "&Disconnect !");
    EXPECT_TRUE(UiOf(*front)->contrlm->isEnabled());
    EXPECT_TRUE(comm->HasLinkThread());

    EXPECT_TRUE(front->close());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, "Do you want to close?");
    // The link thread is stopped and joined before the close returns.
    EXPECT_FALSE(comm->HasLinkThread());
    EXPECT_EQ(comm->EndingLinkThreads(), 0);
    EXPECT_FALSE(Connected);
}

// Log-out while the operator is being asked "Do you want to close?": the
// box is answered No, and the end the signal asks for still follows.
TEST_F(FrontClose, StopSignalDuringTheCloseQuestionStillEnds) {
    SetPromptHandler({});  // the real box
    const QuitSignals quit([&](int) { front->CloseWithoutQuestion(); });
    ASSERT_TRUE(quit.Installed());
    ASSERT_TRUE(Connect());

    bool signalled = false;
    bool boxLeftOpen = false;
    QTimer watch;
    QElapsedTimer sinceSignal;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) return;
        if (!signalled) {
            signalled = true;
            sinceSignal.start();
            ::raise(SIGTERM);
        } else if (sinceSignal.elapsed() > ScaledTimeout(5000)) {
            boxLeftOpen = true;  // never hang the run on a box nobody answers
            box->close();
        }
    });
    watch.start(20);
    sim->ClearReceivedLines();
    EXPECT_FALSE(front->close());  // the operator's close, refused by the box's No
    EXPECT_TRUE(signalled);
    EXPECT_FALSE(boxLeftOpen);
    EXPECT_TRUE(WaitUntil([&] { return !front->isVisible(); }));
    watch.stop();
    EXPECT_FALSE(comm->HasLinkThread());
    EXPECT_FALSE(Connected);
    EXPECT_TRUE(sim->WaitForLine("SYST:LOC", std::chrono::milliseconds(ScaledTimeout(2000))));
}

}  // namespace
