// The program itself, started on the simulated supply: stop signals end it
// the way a close does, and a second program leaves the port to the first.
#include "tests/eventwait.h"
#include "tools/psusim/simulator.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;

class ProgramEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        psusim::SimulatorOptions o;
        o.device.model = "SPE3102";
        sim = std::make_unique<psusim::Simulator>(o);
        ASSERT_TRUE(sim->Start()) << sim->StartError();
    }
    // The program, connecting at start, with a home of its own.
    std::unique_ptr<QProcess> Launch() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QUELVA_BINARY_DIR "/quelvapsu",
                 {"-a", QString::fromStdString(sim->SlavePath()), "-p", "115200", "-c"});
        EXPECT_TRUE(p->waitForStarted(ScaledTimeout(5000)));
        return p;
    }
    bool Polling(int more) {
        const int polls = sim->PollCount();
        return WaitUntil([&] { return sim->PollCount() >= polls + more; }, 20000);
    }
    int Received(const std::string& line) const {
        const auto all = sim->ReceivedTexts();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    static bool EndsWithZero(QProcess& p) {
        return p.waitForFinished(ScaledTimeout(20000)) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    QTemporaryDir home;
    std::unique_ptr<psusim::Simulator> sim;
};

TEST_F(ProgramEnd, StopSignalReturnsTheSupplyToLocalAndExitsWithZero) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        sim->ClearReceivedLines();
        auto program = Launch();
        ASSERT_TRUE(Polling(3)) << program->readAll().toStdString();
        ::kill(static_cast<pid_t>(program->processId()), sig);
        EXPECT_TRUE(EndsWithZero(*program)) << program->exitCode() << program->readAll().toStdString();
        EXPECT_EQ(Received("SYST:LOC"), 1);
    }
}

TEST_F(ProgramEnd, SecondProgramOnThePortLeavesItToTheFirst) {
    auto first = Launch();
    ASSERT_TRUE(Polling(3)) << first->readAll().toStdString();
    auto second = Launch();
    ProcessFor(ScaledTimeout(1500));  // time to try the port
    EXPECT_EQ(Received("*IDN?"), 1);
    EXPECT_TRUE(Polling(3));
    ::kill(static_cast<pid_t>(second->processId()), SIGTERM);
    EXPECT_TRUE(EndsWithZero(*second)) << second->readAll().toStdString();
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    EXPECT_TRUE(EndsWithZero(*first)) << first->readAll().toStdString();
    EXPECT_EQ(Received("SYST:LOC"), 1);
}

}  // namespace
