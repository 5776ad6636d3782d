// The program itself, started on the simulated supply: stop signals end it
// the way a close does, and a second program leaves the port to the first.
#include "app/psuformat.h"
#include "tests/eventwait.h"
#include "tools/psusim/simulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The program as a child process, its output read from a pipe (a file would
// be held to the full disk's limit too). Not QProcess: its vfork-like start
// makes the thread sanitizer end this process at the next thread it starts.
class Program {
public:
    // fullDisk: no regular file grows (a file size limit of 0, its signal
    // ignored, as a shell sets them for the program it then becomes).
    Program(const QTemporaryDir& home, const std::string& port, bool fullDisk = false) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
        }
        env.push_back("HOME=" + home.path().toStdString());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<std::string> args = {QUELVA_BINARY_DIR "/quelvapsu", "-a", port, "-p", "115200", "-c"};
        if (fullDisk) args.insert(args.begin(), {"/bin/sh", "-c", "ulimit -f 0 && trap '' XFSZ && exec \"$0\" \"$@\""});

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_adddup2(&files, out[1], 2);
        if (::posix_spawn(&pid_, args[0].c_str(), &files, nullptr, Pointers(args).data(), Pointers(env).data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
        ::close(out[1]);
        reader_ = std::thread([this, fd = out[0]] {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
                const std::lock_guard<std::mutex> g(outputLock_);
                if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
    }
    ~Program() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int sig) const { ::kill(pid_, sig); }
    // Waits for the end, events processed; the exit status, none when it
    // did not exit by itself.
    std::optional<int> ExitStatus() {
        WaitUntil(
            [&] {
                if (!ended_) ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
                return ended_;
            },
            20000);
        if (!ended_ || !WIFEXITED(status_)) return std::nullopt;
        return WEXITSTATUS(status_);
    }
    bool EndsWithZero() { return ExitStatus() == 0; }
    // What the program wrote to standard output and standard error; all of
    // it once it has ended.
    std::string Output() {
        if (ended_ && reader_.joinable()) reader_.join();
        const std::lock_guard<std::mutex> g(outputLock_);
        return output_;
    }
    // What the program wrote, and how it ended, for a failure's message.
    std::string Report() {
        return "status " + std::to_string(status_) + (ended_ ? "" : " (running)") + ":\n" + Output();
    }

private:
    static std::vector<char*> Pointers(const std::vector<std::string>& texts) {
        std::vector<char*> p;
        for (const std::string& t : texts) p.push_back(const_cast<char*>(t.c_str()));
        p.push_back(nullptr);
        return p;
    }

    std::thread reader_;
    std::mutex outputLock_;
    std::string output_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
};

class ProgramEnd : public ::testing::Test {
protected:
    void SetUp() override {
        StartSupply("SPE3102");
        sim->SetSetpoints(5.0, 0.4);
        sim->SetOutput(true);
    }
    void StartSupply(const std::string& model) {
        psusim::SimulatorOptions o;
        o.device.model = model;
        o.device.serialNumber = "2305117";
        sim = std::make_unique<psusim::Simulator>(o);
        ASSERT_TRUE(sim->Start()) << sim->StartError();
    }
    // A home whose configuration records every shown measurement.
    static std::unique_ptr<QTemporaryDir> RecordingHome() {
        auto home = std::make_unique<QTemporaryDir>();
        const QString config = home->path() + "/.config/brindlewick/Quelva-PSU";
        EXPECT_TRUE(QDir().mkpath(config));
        QFile ini(config + "/Quelva-PSU.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Device]\nSaveMeasEvery=0\n");
        return home;
    }
    // The program, connecting at start.
    std::unique_ptr<Program> Launch(const QTemporaryDir& home, bool fullDisk = false) {
        auto p = std::make_unique<Program>(home, sim->SlavePath(), fullDisk);
        EXPECT_TRUE(p->Started());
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
    static QString DataFolder(const QTemporaryDir& home) { return home.path() + "/brindlewick/Quelva-PSU"; }
    // Every line of every measurement file under the home's data folder.
    static std::vector<std::vector<std::string>> MeasurementFiles(const QTemporaryDir& home) {
        std::vector<std::vector<std::string>> files;
        QDirIterator it(DataFolder(home) + "/Measured", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            std::vector<std::string> lines;
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty()) lines.push_back(line.toStdString());
            files.push_back(lines);
        }
        return files;
    }

    std::unique_ptr<psusim::Simulator> sim;
};

TEST_F(ProgramEnd, StopSignalReturnsTheSupplyToLocalWritesTheRecordsAndExitsWithZero) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        sim->ClearReceivedLines();
        const auto home = RecordingHome();
        auto program = Launch(*home);
        // The first regular save is a minute away: what is on disk after the
        // signal was written by the end.
        ASSERT_TRUE(Polling(4)) << program->Report();
        program->Signal(sig);
        EXPECT_TRUE(program->EndsWithZero()) << program->Report();
        EXPECT_EQ(Received("SYST:LOC"), 1);

        const auto files = MeasurementFiles(*home);
        ASSERT_EQ(files.size(), 1u);
        const std::vector<std::string>& lines = files[0];
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], "# date time\tVoltage V\tCurrent A\tFlag DEC");
        // A slow machine shows fewer readings than were polled, never more.
        const std::size_t records = lines.size() - 3;
        EXPECT_GE(records, 1u);
        EXPECT_LE(records, static_cast<std::size_t>(sim->PollCount()));
        const psusim::OutputReading expected = sim->Measure();
        const std::string values = FormatFixed(expected.voltage, 3) + "\t" + FormatFixed(expected.current, 3) + "\t";
        for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_NE(lines[i].find(values), std::string::npos) << lines[i];
    }
}

// Ended from outside with a measurement folder that takes nothing: nobody is
// there to answer a box, so the reason goes to standard error, the records
// left are counted, and the end fails.
TEST_F(ProgramEnd, StopSignalWithAFolderThatTakesNothingEndsWithTheReasonAndStatusOne) {
    const struct {
        const char* name;
        bool fullDisk;
        std::string reason;
    } cases[] = {
        {"the folder is a file", false, "Error in file operation ReWrite: Not a directory\n"},
        {"full disk", true, "Error in file operation WRITE: File too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->ClearReceivedLines();
        const auto home = RecordingHome();
        if (!c.fullDisk) {
            ASSERT_TRUE(QDir().mkpath(DataFolder(*home)));
            QFile blocker(DataFolder(*home) + "/Measured");
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        auto program = Launch(*home, c.fullDisk);
        ASSERT_TRUE(Polling(4)) << program->Report();
        program->Signal(SIGTERM);
        EXPECT_EQ(program->ExitStatus(), 1) << program->Report();
        EXPECT_EQ(Received("SYST:LOC"), 1);

        const std::string output = program->Output();
        const std::string path = DataFolder(*home).toStdString() + "/Measured/";
        EXPECT_NE(output.find(c.reason + path), std::string::npos) << output;
        const std::string lost = "Measurements not written: ";
        const std::size_t at = output.find(lost);
        ASSERT_NE(at, std::string::npos) << output;
        const int records = std::atoi(output.c_str() + at + lost.size());
        EXPECT_GE(records, 1) << output;
        EXPECT_LE(records, sim->PollCount()) << output;
        // Nothing half-written is left behind.
        for (const auto& lines : MeasurementFiles(*home)) EXPECT_TRUE(lines.empty());
    }
}

// Ended right after a stall, on a multimeter model whose replies come
// 200 ms late with lines 300 ms apart: the end does not wait for the link to
// settle, and the supply gets its front panel back.
TEST_F(ProgramEnd, StopSignalRightAfterAStallOnASlowSupplyEndsPromptlyInLocalMode) {
    StartSupply("SPM3103");
    sim->SetReplyDelay(200ms);
    sim->SetLineTiming(0ms, 300ms);
    const auto home = RecordingHome();
    auto program = Launch(*home);
    ASSERT_TRUE(Polling(3)) << program->Report();
    sim->Stall(5000ms);
    std::this_thread::sleep_for(5200ms);
    const auto signalled = std::chrono::steady_clock::now();
    program->Signal(SIGTERM);
    EXPECT_TRUE(program->EndsWithZero()) << program->Report();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::milliseconds(ScaledTimeout(1500)));
    ASSERT_TRUE(sim->WaitForLine("SYST:LOC", 2000ms));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(sim->ReceivedTexts().back(), "SYST:LOC");
    EXPECT_EQ(Received("SYST:LOC"), 1);
}

TEST_F(ProgramEnd, SecondProgramOnThePortLeavesItToTheFirst) {
    const auto home = RecordingHome();
    auto first = Launch(*home);
    ASSERT_TRUE(Polling(3)) << first->Report();
    auto second = Launch(*home);
    ProcessFor(ScaledTimeout(1500));  // time to try the port
    EXPECT_EQ(Received("*IDN?"), 1);
    EXPECT_TRUE(Polling(3));
    second->Signal(SIGTERM);
    EXPECT_TRUE(second->EndsWithZero()) << second->Report();
    first->Signal(SIGTERM);
    EXPECT_TRUE(first->EndsWithZero()) << first->Report();
    EXPECT_EQ(Received("SYST:LOC"), 1);
}

}  // namespace
