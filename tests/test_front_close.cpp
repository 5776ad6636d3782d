// The main window against the communication window and the simulated supply:
// the connect item connects, and closing asks, disconnects and leaves no
// link thread behind.
#include "app/operatorprompt.h"
#include "tests/eventwait.h"
#include "app/guistate.h"
#include "app/psucommon.h"
#include "front/psufrontpf.h"
#include "link/psucomf.h"
#include "tools/psusim/simulator.h"

#include "ui_TPsuFrontpF.h"
#include "tests/windowprobe.h"
#include "ui_Tpsucomf.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace {

TEST(FrontClose, ConnectItemThenCloseStopsTheLink) {
    FirstShowDone = false;
    std::vector<PromptRequest> prompts;
    SetPromptHandler([&](const PromptRequest& r) {
        prompts.push_back(r);
        return PromptAnswer::Yes;
    });
    psusim::SimulatorOptions options;
    options.device.model = "SPE3102";
    psusim::Simulator sim(options);
    ASSERT_TRUE(sim.Start()) << sim.StartError();

    auto front = std::make_unique<TPsuFrontpF>();
    auto comm = std::make_unique<Tpsucomf>();
    psucomf = comm.get();
    UiOf(*comm)->hoste->setText(QString::fromStdString(sim.SlavePath()));
    UiOf(*comm)->porte->setText(QStringLiteral("115200"));
    front->show();

    front->connectmiClick();
    ASSERT_TRUE(WaitUntil([&] { return WindowProbe::ConnectionState(*front) == 1; }));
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

    front.reset();
    psucomf = nullptr;
    comm.reset();
    sim.Stop();
    SetPromptHandler({});
}

}  // namespace
