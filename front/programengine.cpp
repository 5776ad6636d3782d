/*
 * Keeps the program table and replays it against a run time without touching the supply. Each pass
 * walks steps 1 to n, adding up durations until it finds the step the run time falls in. It
 * updates the row texts and returns Events that the window carries out. Pass, StartStop and
 * Restart all go through RunPass. RestartInto nests one more RunPass that may not restart again.
 * Passes both read and write the shared running flag.
 */
#include "front/programengine.h"

#include "app/psuutils.h"
#include "front/setpointlogic.h"

#include <algorithm>
#include <limits>

namespace {

// Sums are kept in 64 bits and clamped on the way out, so 999 steps of the largest duration give
// INT32_MAX rather than a wrapped value.
std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Both vectors start with an unused index 0, so row numbers index them directly.
ProgramEngine::ProgramEngine(std::atomic<bool>& running) : running_(running), steps_(1), runtimeTexts_(1) {}

std::vector<TProgramStep> ProgramEngine::Steps() const { return {steps_.begin() + 1, steps_.end()}; }

void ProgramEngine::SetSteps(const std::vector<TProgramStep>& steps) {
    const std::size_t count = std::min<std::size_t>(steps.size(), kMaxSteps);
    steps_.assign(1, TProgramStep{});
    // A list of 1200 steps keeps only its first 999.
    steps_.insert(steps_.end(), steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(count));
    runtimeTexts_.resize(steps_.size());
}

bool ProgramEngine::InsertStep(int row) {
    // A row of StepCount()+1 is allowed, which is how AppendStep adds a step at the end.
    if (StepCount() >= kMaxSteps || row < 1 || row > StepCount() + 1) return false;
    steps_.insert(steps_.begin() + row, TProgramStep{});
    runtimeTexts_.insert(runtimeTexts_.begin() + row, std::string());
    // The active step keeps its row, so that it is not applied again.
    if (activeLine_ >= row) ++activeLine_;
    if (lastActiveLine_ >= row) ++lastActiveLine_;
    return true;
}

bool ProgramEngine::AppendStep() { return InsertStep(StepCount() + 1); }

bool ProgramEngine::DeleteStep(int row) {
    if (row < 1 || row > StepCount()) return false;
    steps_.erase(steps_.begin() + row);
    runtimeTexts_.erase(runtimeTexts_.begin() + row);
    // Deleting the active row leaves no active step. Deleting the last applied row sets -1, so the
    // next activation sends its set-points.
    if (activeLine_ == row) activeLine_ = 0;
    else if (activeLine_ > row) --activeLine_;
    if (lastActiveLine_ == row) lastActiveLine_ = -1;
    else if (lastActiveLine_ > row) --lastActiveLine_;
    return true;
}

void ProgramEngine::SetMaxima(double maxVoltage, double maxCurrent) {
    maxVoltage_ = maxVoltage;
    maxCurrent_ = maxCurrent;
}

bool ProgramEngine::StepAllowed(const TProgramStep& step) const {
    return setpointlogic::SetpointAllowed(step.Voltage, maxVoltage_) &&
           setpointlogic::SetpointAllowed(step.Current, maxCurrent_);
}

std::int32_t ProgramEngine::EndOfStep(int row) const {
    std::int64_t sum = 0;
    // Rows above StepCount() are cut to the last step; row 0 or below sums nothing and gives 0.
    for (int i = 1; i <= std::min(row, StepCount()); ++i) sum += Step(i).Duration;
    return ClampToInt32(sum);
}

ProgramEngine::PassResult ProgramEngine::Pass(std::int32_t runtime, bool restartAtEnd) {
    const bool wasRunning = running_;
    PassResult out = RunPass(runtime, restartAtEnd, true);
    // Stopped at a refused step: the output goes off as on STOP, with the
    // set-points the supply already has.
    const auto stoppedAt = [](const Event& e) { return e.kind == Event::Kind::Refused && e.stopped; };
    const auto applied = [](const Event& e) { return e.kind == Event::Kind::Apply; };
    // The Apply is added only when the program was running as the pass began, it stopped at a
    // refused row, and no Apply is already in the list, so no second Apply follows the one a
    // restart adds.
    if (wasRunning && std::ranges::any_of(out.events, stoppedAt) && std::ranges::none_of(out.events, applied)) {
        Event apply;
        apply.kind = Event::Kind::Apply;
        out.events.push_back(apply);
    }
    return out;
}

ProgramEngine::PassResult ProgramEngine::RunPass(std::int32_t runtime, bool restartAtEnd, bool restartAllowed) {
    PassResult out;
    const int n = StepCount();
    bool found = false;
    // Sums over up to 999 signed 32-bit durations.
    std::int64_t endSum = 0;
    std::int64_t total = 0;
    std::int64_t remaining = 0;
    std::int64_t now = runtime;
    // Cleared first: a pass that finds no step leaves ActiveLine() at 0.
    activeLine_ = 0;

    bool refused = false;

    auto activate = [&](int i) {
        if (refused) return;
        TProgramStep& step = Step(i);
        activeLine_ = i;
        found = true;
        // At this point endSum is the end of step i, so Remaining is that end minus now. Example:
        // durations 10 and 20 with now 15 reach step 2 with endSum 30, giving Remaining 15.
        endSum -= step.Duration;
        step.Remaining = ClampToInt32(endSum + step.Duration - now);
        runtimeTexts_[static_cast<std::size_t>(i)] = FormatDurationShort(step.Remaining);
        if (!StepAllowed(step)) {
            // The program stops here; the set-points stay as they are.
            refused = true;
            Event e;
            e.kind = Event::Kind::Refused;
            e.row = i;
            e.voltage = step.Voltage;
            e.current = step.Current;
            e.stopped = running_;
            running_ = false;
            out.events.push_back(e);
            return;
        }
        Event e;
        e.kind = Event::Kind::Activate;
        e.row = i;
        e.voltage = step.Voltage;
        e.current = step.Current;
        // Later passes within the same step emit apply false, so the set-points are sent once per
        // step.
        e.apply = activeLine_ != lastActiveLine_;
        // A 20 s step is marked slow; a 15 s step is not.
        e.slow = step.Duration > kSlowChangeAbove;
        if (e.apply) lastActiveLine_ = activeLine_;
        out.events.push_back(e);
    };

    for (int i = 1; i <= n; ++i) {
        const TProgramStep& step = Step(i);
        std::string& text = runtimeTexts_[static_cast<std::size_t>(i)];
        endSum += step.Duration;
        total += step.Duration;
        if (!found) {
            // A zero-duration step is applied when it is reached, once.
            if (text != kRowDone && step.Duration < 1) activate(i);
            // Rows are marked Done only while the program runs, so a stopped program leaves its
            // row texts as they were.
            if (running_) text = kRowDone;
            remaining = step.Remaining;
            if (now < endSum) {
                activate(i);
            } else if (i == n && restartAtEnd && restartAllowed && !refused) {
                RestartInto(out, restartAtEnd);
                now = 0;
            }
        } else {
            text = kRowWaiting;
            if (remaining == 0) remaining += Step(i - 1).Duration;
            // remaining starts from the active step's Remaining and grows by the duration of each
            // waiting step.
            remaining += step.Duration;
        }
    }

    // Strictly greater: with a total of 30, run time 30 is not yet done, but 31 is.
    if (now > total) {
        done_ = true;
        running_ = false;
    }
    Event output;
    output.kind = Event::Kind::Output;
    output.on = running_;
    // The Output event is always the last one a pass adds.
    out.events.push_back(output);
    out.remaining = ClampToInt32(remaining);
    out.total = ClampToInt32(total);
    return out;
}

void ProgramEngine::RestartInto(PassResult& out, bool restartAtEnd) {
    Event reset;
    reset.kind = Event::Kind::ResetRuntime;
    out.events.push_back(reset);
    // Set to -1 so the first step's activation sends its set-points even when it is the same row
    // as before.
    lastActiveLine_ = -1;
    activeLine_ = -1;
    for (int i = 1; i <= StepCount(); ++i) runtimeTexts_[static_cast<std::size_t>(i)] = kRowWaiting;
    running_ = true;
    // A program that ends at run time 0 would restart again and again within
    // this one pass: the pass inside a restart never restarts.
    PassResult inner = RunPass(0, restartAtEnd, false);
    out.events.insert(out.events.end(), inner.events.begin(), inner.events.end());
    Event apply;
    apply.kind = Event::Kind::Apply;
    out.events.push_back(apply);
    out.remaining = inner.remaining;
    out.total = inner.total;
}

ProgramEngine::PassResult ProgramEngine::StartStop(std::int32_t runtime, bool restartAtEnd) {
    done_ = false;
    // Toggles the run state. Setting lastActiveLine_ to -1 makes the active step send its
    // set-points again.
    running_ = !running_;
    lastActiveLine_ = -1;
    PassResult out = RunPass(runtime, restartAtEnd, true);
    Event apply;
    apply.kind = Event::Kind::Apply;
    out.events.push_back(apply);
    return out;
}

ProgramEngine::PassResult ProgramEngine::Restart(bool restartAtEnd) {
    PassResult out;
    RestartInto(out, restartAtEnd);
    return out;
}

std::int32_t ProgramEngine::SetPosition(int row) {
    if (row < 1 || row > StepCount()) return -1;
    activeLine_ = row;
    // The rows from the end down to row become Waiting, which lets zero-duration steps among them
    // apply again. Example: durations 10, 20 and 5 with row 3 return 30.
    for (int i = StepCount(); i >= row; --i) runtimeTexts_[static_cast<std::size_t>(i)] = kRowWaiting;
    return EndOfStep(row - 1);
}
