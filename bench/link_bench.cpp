// build/bench/link_bench [seconds [model]]: the link thread polling the simulated
// supply. Prints the poll rate, how long a queued set-point takes to reach
// the supply (median and 99th percentile), and the link thread's CPU time per
// second of polling.
#include "app/psucommon.h"
#include "link/clnttcpth.h"
#include "platform/winmsg.h"
#include "tools/psusim/psusim.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class LogSink : public winmsg::MessageTarget {
public:
    void HandleMessage(unsigned, winmsg::Param action, winmsg::Param) override {
        // Each flush request empties the log buffer, so the log does not build up over the run.
        if (action == cwFlushLog) LogBuffer().TakeAll();
        if (action == fmIdentified) identified = true;
    }
    bool identified = false;
};

// Runs the Qt event loop for about ms milliseconds, sleeping 1 ms between passes so the wait does
// not spin a core.
void Pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// CPU milliseconds of the thread named name, -1 when none.
double ThreadCpuMs(const std::string& name) {
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return -1;
    double ms = -1;
    // When several threads share the name, the last one read wins.
    while (dirent* e = readdir(dir)) {
        // Skips the . and .. entries.
        if (e->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(base + "/comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        // Nanoseconds on the CPU, first field of schedstat.
        std::ifstream sched(base + "/schedstat");
        double ns = -1;
        // For example, 2500000 ns gives 2.5 ms.
        if (sched >> ns) ms = ns / 1e6;
    }
    closedir(dir);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing number or 0 gives 1 second; without an argument the run lasts 10 seconds.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QCoreApplication app(argc, argv);
    LogSink front, comm;
    FrontHandle = winmsg::RegisterWindow(&front);
    CommHandle = winmsg::RegisterWindow(&comm);

    psusim::SimulatorOptions options;
    options.device.model = argc > 2 ? argv[2] : "SPM3103";
    options.device.setVoltage = 5;
    options.device.setCurrent = 1;
    psusim::Simulator sim(options);
    if (!sim.Start()) {
        std::fprintf(stderr, "simulator: %s\n", sim.StartError().c_str());
        return 1;
    }
    // Set before the link is created and started.
    SerialSpeed = 115200;
    RecvTimeout = 1000;

    TClntTcpTh link(sim.SlavePath());
    link.Start();
    // The link gets at most 5 seconds to report the supply identified.
    const auto waitUntil = Clock::now() + std::chrono::seconds(5);
    while (!front.identified && Clock::now() < waitUntil) Pump(10);
    if (!front.identified) {
        std::fprintf(stderr, "the link did not identify the supply\n");
        return 1;
    }
    // Lets polling settle after identification before the counters are read.
    Pump(200);

    const int polls0 = sim.PollCount();
    const double cpu0 = ThreadCpuMs("quelva-link");
    const auto t0 = Clock::now();
    std::vector<double> latencies;
    int n = 0;
    while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
        // A set-point every 250 ms, at a random phase to the polls.
        char text[64];
        // Each set-point differs from the one before: n 0 gives VOLT 1.000 and n 1 gives VOLT
        // 1.001, repeating after 1000.
        std::snprintf(text, sizeof text, "VOLT %.3f", 1.0 + (n++ % 1000) * 0.001);
        // Cleared so the wait and the search below see only this set-point's line.
        sim.ClearReceivedLines();
        const auto queued = Clock::now();
        Mailbox().Put(tcSendNoReply, text, true);
        // A set-point not seen within 2 seconds adds no latency, so setpoints_measured can be
        // lower than the number sent.
        if (sim.WaitForLine(text, std::chrono::seconds(2))) {
            for (const psusim::ReceivedLine& l : sim.ReceivedLines()) {
                if (l.text == text) {
                    // Latency runs from queuing to the simulator's receive time stamp for the
                    // line.
                    latencies.push_back(std::chrono::duration<double, std::milli>(l.time - queued).count());
                    break;
                }
            }
        }
        // n % 7 walks the pause from 250 down to 172 ms; n 3 gives 211 ms.
        Pump(250 - static_cast<int>(n % 7) * 13);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const int polls = sim.PollCount() - polls0;
    const double cpu1 = ThreadCpuMs("quelva-link");

    link.Terminate();
    link.WaitFor(3000);
    sim.Stop();

    // Sorted so both percentiles are plain indexes.
    std::sort(latencies.begin(), latencies.end());
    // The median, not the mean: a few polls that happen to be in the way would move a mean.
    const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    // The index is clamped to the last sample: 40 samples give 39 (the largest), 200 give 198.
    const double p99 = latencies.empty() ? 0 : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    std::printf("polls_per_second: %.2f 1/s\n", polls / elapsed);
    std::printf("setpoint_latency_median: %.2f ms\n", median);
    std::printf("setpoint_latency_p99: %.2f ms\n", p99);
    std::printf("setpoints_measured: %zu count\n", latencies.size());
    // Either reading is -1 when /proc cannot be read or no thread has that name.
    if (cpu0 >= 0 && cpu1 >= 0)
        std::printf("link_cpu_per_second: %.2f ms/s\n", (cpu1 - cpu0) / elapsed);
    else
        std::printf("link_cpu_per_second: unavailable ms/s\n");
    // exchange(0) clears each global handle as its sink is unregistered.
    winmsg::UnregisterWindow(FrontHandle.exchange(0));
    winmsg::UnregisterWindow(CommHandle.exchange(0));
    return 0;
}
