// The program engine without a window: which row is active at which run
// time, what each pass asks the window to send, and the row operations.
#include "front/programengine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

using Kind = ProgramEngine::Event::Kind;
using Event = ProgramEngine::Event;

class Engine : public ::testing::Test {
protected:
    std::atomic<bool> running{false};
    // The engine is built with a reference to this flag, and members are initialised in
    // declaration order, so the flag must be declared first. Tests read it after a pass and clear
    // it before starting again.
    ProgramEngine engine{running};

    // Steps of the given durations; step i has i volts and i/10 amperes.
    void Program(std::initializer_list<std::int32_t> durations) {
        std::vector<TProgramStep> steps;
        for (std::int32_t d : durations) {
            TProgramStep s;
            s.Duration = d;
            // Voltages number the steps from 1, so durations {10, 0, 20} give 1 V/0.1 A, 2 V/0.2 A
            // and 3 V/0.3 A. The set-point checks on row 3 rely on this.
            s.Voltage = static_cast<double>(steps.size() + 1);
            s.Current = s.Voltage / 10;
            steps.push_back(s);
        }
        engine.SetSteps(steps);
    }

    std::vector<std::string> RowTexts() const {
        std::vector<std::string> t;
        // Rows are numbered from 1 to StepCount, the same numbering as event rows and ActiveLine.
        for (int i = 1; i <= engine.StepCount(); ++i) t.push_back(engine.RuntimeText(i));
        return t;
    }

    // Keeps the pass's events in their order, so a test can look at the last event of a kind.
    static std::vector<Event> Of(const ProgramEngine::PassResult& r, Kind kind) {
        std::vector<Event> out;
        for (const Event& e : r.events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    // Rows activated with their set-points sent, and whether slowly.
    static std::vector<std::pair<int, bool>> Applied(const ProgramEngine::PassResult& r) {
        std::vector<std::pair<int, bool>> out;
        for (const Event& e : Of(r, Kind::Activate))
            if (e.apply) out.emplace_back(e.row, e.slow);
        return out;
    }
};

using Rows = std::vector<std::pair<int, bool>>;
using Texts = std::vector<std::string>;

TEST_F(Engine, ZeroDurationStepIsAppliedOnceWhenReachedThenTheNextStepSlowly) {
    Program({10, 0, 20});
    // Run time 0 without restart at end starts the program. Row 1 lasts 10 s, so it is applied at
    // the normal rate.
    ProgramEngine::PassResult start = engine.StartStop(0, false);
    EXPECT_EQ(Applied(start), (Rows{{1, false}}));
    // START ends with the output on and the set-points sent once more.
    ASSERT_GE(start.events.size(), 2u);
    EXPECT_EQ(start.events[start.events.size() - 2].kind, Kind::Output);
    EXPECT_TRUE(start.events[start.events.size() - 2].on);
    EXPECT_EQ(start.events.back().kind, Kind::Apply);

    // Row 1 counts down from 0m 10s to 0m 1s, applied only once.
    for (std::int32_t t = 0; t <= 9; ++t) {
        ProgramEngine::PassResult r = engine.Pass(t, false);
        EXPECT_EQ(engine.ActiveLine(), 1) << t;
        // At run time t the row shows 10 - t seconds left, e.g. t = 3 gives "0m 7s". It never
        // reaches 0s, because at 10 the row is already done.
        EXPECT_EQ(engine.RuntimeText(1), "0m " + std::to_string(10 - t) + "s") << t;
        EXPECT_TRUE(Applied(r).empty()) << t;
    }
    EXPECT_EQ(engine.RuntimeText(1), "0m 1s");

    // Reaching 10 s finishes row 1 and applies the zero-duration row 2 at once. Row 2 is marked
    // Done in the same pass.
    ProgramEngine::PassResult at10 = engine.Pass(10, false);
    EXPECT_EQ(Applied(at10), (Rows{{2, false}}));
    EXPECT_EQ(RowTexts(), (Texts{"Done", "Done", "Waiting"}));

    // A second pass at the same run time moves on to row 3. It lasts 20 s, more than 15, so it is
    // applied slowly.
    ProgramEngine::PassResult next = engine.Pass(10, false);
    EXPECT_EQ(Applied(next), (Rows{{3, true}}));
    EXPECT_EQ(engine.ActiveLine(), 3);
    EXPECT_EQ(engine.RuntimeText(3), "0m 20s");
    const std::vector<Event> act = Of(next, Kind::Activate);
    ASSERT_EQ(act.size(), 1u);
    EXPECT_DOUBLE_EQ(act[0].voltage, 3.0);
    EXPECT_DOUBLE_EQ(act[0].current, 0.3);
}

TEST_F(Engine, OnlyStepsLongerThanFifteenSecondsUseSlowChange) {
    struct Case {
        std::int32_t duration;
        bool slow;
    };
    // The boundary lies between 15 s (normal) and 16 s (slow).
    for (const Case c : {Case{1, false}, Case{15, false}, Case{16, true}, Case{3600, true}}) {
        Program({c.duration});
        // Clearing the shared flag makes StartStop start again instead of stopping the previous
        // case's run.
        running = false;
        EXPECT_EQ(Applied(engine.StartStop(0, false)), (Rows{{1, c.slow}})) << c.duration;
    }
}

TEST_F(Engine, EndsOnlyWhenTheRunTimePassesTheTotal) {
    Program({10, 20});
    engine.StartStop(0, false);
    // At 30 both rows are done but the program still runs, because the end needs the run time to
    // pass the total of 10 + 20 = 30.
    ProgramEngine::PassResult at30 = engine.Pass(30, false);
    EXPECT_EQ(RowTexts(), (Texts{"Done", "Done"}));
    EXPECT_EQ(engine.ActiveLine(), 0);
    EXPECT_TRUE(engine.Running());
    EXPECT_FALSE(engine.Done());
    EXPECT_EQ(at30.total, 30);

    // At 31 the total is passed: the engine stops, clears the shared flag and is done, and the
    // pass yields a single Output event.
    ProgramEngine::PassResult at31 = engine.Pass(31, false);
    EXPECT_FALSE(engine.Running());
    EXPECT_FALSE(running.load());
    EXPECT_TRUE(engine.Done());
    // Only the window's output state changes: nothing is sent to the supply.
    EXPECT_EQ(at31.events, (std::vector<Event>{Event{Kind::Output}}));
}

TEST_F(Engine, RestartAtEndStartsOverWhenTheRunTimeReachesTheTotal) {
    Program({10, 20});
    // The true argument selects restart at end for this and every later pass.
    engine.StartStop(0, true);
    engine.Pass(12, true);
    // Run time 30 equals the total, and with restart that is enough. The pass resets the run time,
    // activates row 1 and ends with the output on again.
    ProgramEngine::PassResult at30 = engine.Pass(30, true);
    ASSERT_FALSE(at30.events.empty());
    std::vector<Kind> kinds;
    for (const Event& e : at30.events) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::ResetRuntime, Kind::Activate, Kind::Output, Kind::Apply, Kind::Output}));
    EXPECT_EQ(Applied(at30), (Rows{{1, false}}));
    EXPECT_TRUE(engine.Running());
    EXPECT_FALSE(engine.Done());
    EXPECT_EQ(engine.ActiveLine(), 1);
    EXPECT_EQ(RowTexts(), (Texts{"0m 10s", "Waiting"}));
    EXPECT_TRUE(at30.events.back().on);
}

TEST_F(Engine, AProgramThatEndsAtZeroRestartsOncePerPass) {
    Program({0, 0});
    engine.StartStop(0, true);
    // The total is 0, so any pass reaches the end. One pass restarts exactly once instead of going
    // round again.
    ProgramEngine::PassResult r = engine.Pass(0, true);
    EXPECT_EQ(Of(r, Kind::ResetRuntime).size(), 1u);
    EXPECT_TRUE(engine.Running());
}

TEST_F(Engine, AZeroDurationRowAlreadyDoneIsNotAppliedAgainUntilRestart) {
    Program({0, 20});
    // The zero-duration row 1 is applied at START and is already Done when the call returns.
    EXPECT_EQ(Applied(engine.StartStop(0, false)), (Rows{{1, false}}));
    EXPECT_EQ(RowTexts(), (Texts{"Done", "Waiting"}));
    // The next pass applies row 2 slowly because it lasts 20 s.
    EXPECT_EQ(Applied(engine.Pass(0, false)), (Rows{{2, true}}));
    engine.StartStop(5, false);  // STOP
    // START makes the next activation apply again, but row 1 stays Done.
    EXPECT_EQ(Applied(engine.StartStop(5, false)), (Rows{{2, true}}));

    // Restart resets the run time and brings row 1 back, and its set-points are sent last.
    ProgramEngine::PassResult restart = engine.Restart(false);
    EXPECT_EQ(Of(restart, Kind::ResetRuntime).size(), 1u);
    EXPECT_EQ(Applied(restart), (Rows{{1, false}}));
    EXPECT_EQ(restart.events.back().kind, Kind::Apply);
    EXPECT_EQ(Applied(engine.Pass(0, false)), (Rows{{2, true}}));
}

TEST_F(Engine, StartAfterStopContinuesAtTheStoppedRunTime) {
    Program({10, 20});
    engine.StartStop(0, false);
    // At 14 s row 2 (10 s to 29 s) is active.
    engine.Pass(14, false);
    ProgramEngine::PassResult stop = engine.StartStop(14, false);
    EXPECT_FALSE(engine.Running());
    // Stopping re-applies the active row with the output off.
    EXPECT_EQ(Applied(stop), (Rows{{2, true}}));
    EXPECT_FALSE(Of(stop, Kind::Output).back().on);

    // Run time 14 is kept with no ResetRuntime, so row 2 shows 30 - 14 = 16 s.
    ProgramEngine::PassResult start = engine.StartStop(14, false);
    EXPECT_TRUE(engine.Running());
    EXPECT_EQ(engine.ActiveLine(), 2);
    EXPECT_EQ(engine.RuntimeText(2), "0m 16s");
    EXPECT_EQ(Of(start, Kind::ResetRuntime).size(), 0u);
}

TEST_F(Engine, RestartBeginsAtZeroWithoutStart) {
    Program({10, 20});
    // Restart works even on a program that was never started.
    ProgramEngine::PassResult r = engine.Restart(false);
    EXPECT_TRUE(engine.Running());
    EXPECT_EQ(engine.ActiveLine(), 1);
    EXPECT_EQ(RowTexts(), (Texts{"0m 10s", "Waiting"}));
    // 10 + 20 = 30.
    EXPECT_EQ(r.remaining, 30);  // row 1 had no stored Remaining yet: its full duration counts
}

TEST_F(Engine, DoneInStartLeadsBackToDoneWithoutRestart) {
    Program({5});
    engine.StartStop(0, false);
    // 6 passes the total of 5, so the program ends.
    engine.Pass(6, false);
    ASSERT_TRUE(engine.Done());
    // START on a done program without restart leaves it done and not running.
    engine.StartStop(6, false);
    EXPECT_TRUE(engine.Done());
    EXPECT_FALSE(engine.Running());
}

TEST_F(Engine, TimeLeftIsTheActiveRowsStoredRemainingPlusTheRowsAfterIt) {
    Program({10, 20, 30});
    engine.StartStop(0, false);
    engine.Pass(4, false);  // stores Remaining(1) = 6
    // Time left uses the Remaining stored by the previous pass, not the current run time: 6 + 20 +
    // 30 = 56, not 5 + 20 + 30.
    EXPECT_EQ(engine.Pass(5, false).remaining, 6 + 20 + 30);
    // The total is the sum of all durations, 10 + 20 + 30.
    EXPECT_EQ(engine.Pass(5, false).total, 60);
}

TEST_F(Engine, StoppedPassShowsWithoutMarkingRowsDone) {
    Program({10, 20});
    // Not running, the pass shows the row for 15 s (row 2 covers 10 to 29) without marking row 1
    // Done. That is why its text stays empty.
    engine.Pass(15, false);
    EXPECT_EQ(engine.ActiveLine(), 2);
    EXPECT_EQ(engine.RuntimeText(1), "");
    EXPECT_EQ(engine.RuntimeText(2), "0m 15s");
    EXPECT_FALSE(engine.Running());
}

TEST_F(Engine, SetPositionSendsTheStartOfTheRowAndLetsTheRestWait) {
    Program({10, 20, 30});
    engine.StartStop(0, false);
    engine.Pass(55, false);
    // Returns the run time at which row 3 starts, 10 + 20 = 30. Earlier rows read Done and row 3
    // waits.
    EXPECT_EQ(engine.SetPosition(3), 30);
    EXPECT_EQ(engine.ActiveLine(), 3);
    EXPECT_EQ(RowTexts(), (Texts{"Done", "Done", "Waiting"}));
    // Rows outside 1..StepCount give -1.
    EXPECT_EQ(engine.SetPosition(4), -1);
    EXPECT_EQ(engine.SetPosition(0), -1);
}

TEST_F(Engine, RowOperationsMoveTheTableWithTheRows) {
    Program({10, 20, 30});
    // The new all-zero step goes before the old row 2, which becomes row 3.
    ASSERT_TRUE(engine.InsertStep(2));
    ASSERT_EQ(engine.StepCount(), 4);
    EXPECT_EQ(engine.Step(2).Duration, 0);
    EXPECT_EQ(engine.Step(2).Voltage, 0.0);
    EXPECT_EQ(engine.Step(2).Current, 0.0);
    EXPECT_EQ(engine.Step(3).Duration, 20);
    ASSERT_TRUE(engine.AppendStep());
    EXPECT_EQ(engine.Step(5).Duration, 0);
    // Deleting row 1 leaves 0, 20, 30, 0, a total of 50.
    ASSERT_TRUE(engine.DeleteStep(1));
    std::vector<std::int32_t> durations;
    for (const TProgramStep& s : engine.Steps()) durations.push_back(s.Duration);
    EXPECT_EQ(durations, (std::vector<std::int32_t>{0, 20, 30, 0}));
    EXPECT_EQ(engine.TotalDuration(), 50);
    // With four rows, deleting row 5 and inserting at 6 both fail.
    EXPECT_FALSE(engine.DeleteStep(5));
    EXPECT_FALSE(engine.InsertStep(6));
}

TEST_F(Engine, ActiveStepMovedByARowOperationIsNotAppliedAgain) {
    Program({10, 20});
    engine.StartStop(0, false);
    engine.Pass(12, false);
    // An insert above the active step and a deletion move it to row 3 and back to row 2.
    ASSERT_TRUE(engine.InsertStep(1));
    ASSERT_TRUE(engine.DeleteStep(1));
    ASSERT_TRUE(engine.InsertStep(3));  // below the active step
    // The active step is the same step, only moved, so the pass sends nothing.
    EXPECT_TRUE(Applied(engine.Pass(13, false)).empty());
    EXPECT_EQ(engine.ActiveLine(), 2);
    // At the active row: the highlight moves down with the step, not onto the new empty row.
    ASSERT_TRUE(engine.InsertStep(2));
    EXPECT_EQ(engine.ActiveLine(), 3);
    EXPECT_EQ(engine.LastActiveLine(), 3);
}

// Steps out of range never become set-points: a running program stops at
// the step and the output goes off with the set-points already sent; a pass
// that is not running leaves the set-points as they were.
TEST_F(Engine, AStepOutOfRangeIsNeverApplied) {
    // Each case gives the supply maxima and step 2's values, and whether the engine accepts them.
    struct Case {
        const char* name;
        double maxVoltage, maxCurrent;
        double volts, amps;  // of step 2
        bool allowed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 110 % of 30 V is 33 V and of 5 A is 5.5 A; anything above is refused, as are negatives and
    // NaN. Maxima of 0 set no upper limit but still refuse negatives.
    for (const Case& c : {Case{"110 % of the maxima", 30, 5, 33, 5.5, true},
                          Case{"voltage above 110 %", 30, 5, 33.001, 1, false},
                          Case{"current above 110 %", 30, 5, 5, 5.501, false},
                          Case{"a typo of 99 V", 30, 5, 99, 1, false},
                          Case{"file's largest millivolts", 30, 5, 2147483.647, 2147483.647, false},
                          Case{"negative voltage", 30, 5, -0.001, 1, false},
                          Case{"negative current", 30, 5, 5, -0.001, false},
                          Case{"zero", 30, 5, 0, 0, true},
                          Case{"not a number", 30, 5, nan, 1, false},
                          Case{"no supply identified: any size", 0, 0, 99, 99, true},
                          Case{"no supply identified: negative", 0, 0, -0.001, -0.001, false}}) {
        SCOPED_TRACE(c.name);
        // A pass that is not running needs the flag clear, and Restart below must find it so.
        running = false;
        Program({10, 10, 10});
        engine.Step(2).Voltage = c.volts;
        engine.Step(2).Current = c.amps;
        engine.SetMaxima(c.maxVoltage, c.maxCurrent);
        EXPECT_EQ(engine.StepAllowed(engine.Step(2)), c.allowed);

        // Not running, the pass that shows row 2 (a load at that run time).
        const ProgramEngine::PassResult shown = engine.Pass(12, false);
        EXPECT_EQ(Of(shown, Kind::Refused).size(), c.allowed ? 0u : 1u);
        EXPECT_EQ(Of(shown, Kind::Activate).size(), c.allowed ? 1u : 0u);
        EXPECT_TRUE(Of(shown, Kind::Apply).empty());
        EXPECT_FALSE(running);

        // Running into row 2.
        engine.Restart(false);
        ASSERT_TRUE(running);
        // After Restart from 0, run time 10 moves from row 1 into row 2.
        const ProgramEngine::PassResult reached = engine.Pass(10, false);
        if (c.allowed) {
            EXPECT_EQ(Applied(reached), (Rows{{2, false}}));
            EXPECT_TRUE(running);
            continue;
        }
        EXPECT_TRUE(Applied(reached).empty());
        EXPECT_TRUE(Of(reached, Kind::Activate).empty());
        const std::vector<Event> refused = Of(reached, Kind::Refused);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].row, 2);
        EXPECT_TRUE(refused[0].stopped);
        EXPECT_FALSE(running);
        // Stopped at the refused row, the program is not done and row 2 stays active.
        EXPECT_FALSE(engine.Done());
        EXPECT_EQ(engine.ActiveLine(), 2);
        // The output goes off, once.
        EXPECT_EQ(Of(reached, Kind::Output), (std::vector<Event>{Event{.kind = Kind::Output}}));
        // The single Apply resends the set-points already in use, now with the output off.
        EXPECT_EQ(Of(reached, Kind::Apply).size(), 1u);
        // START again stops at once: the steps after it never come.
        const ProgramEngine::PassResult again = engine.StartStop(11, false);
        EXPECT_EQ(Of(again, Kind::Refused).size(), 1u);
        EXPECT_TRUE(Applied(again).empty());
        EXPECT_FALSE(running);
    }
}

// A refused zero-duration step at the end neither restarts the program nor
// is reported twice.
TEST_F(Engine, ARefusedLastStepDoesNotRestart) {
    // Row 2 lasts 0 s, so the total is 10 and a pass at 10 would restart. The -1 V makes it
    // refused first.
    Program({10, 0});
    engine.Step(2).Voltage = -1;
    engine.SetMaxima(30, 5);
    engine.Restart(true);
    const ProgramEngine::PassResult r = engine.Pass(10, true);
    EXPECT_EQ(Of(r, Kind::Refused).size(), 1u);
    EXPECT_TRUE(Of(r, Kind::ResetRuntime).empty());
    EXPECT_FALSE(running);
}

TEST_F(Engine, RowCountLimits) {
    // Filling the table with kMaxSteps default steps makes both append and insert fail.
    engine.SetSteps(std::vector<TProgramStep>(ProgramEngine::kMaxSteps));
    EXPECT_FALSE(engine.AppendStep());
    EXPECT_FALSE(engine.InsertStep(1));
    EXPECT_EQ(engine.StepCount(), ProgramEngine::kMaxSteps);

    // Program replaces the full table with a single step.
    Program({10});
    EXPECT_TRUE(engine.DeleteStep(1));
    EXPECT_EQ(engine.StepCount(), 0);
    EXPECT_FALSE(engine.DeleteStep(1));
    // An empty program is done as soon as it runs.
    engine.StartStop(1, false);
    EXPECT_TRUE(engine.Done());
}

}  // namespace
