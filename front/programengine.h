#pragma once
// The voltage/current program without a window: the step table, the row
// states the grid shows, and the engine pass that the run time drives.
//
// Rows are numbered as the grid numbers its steps: 1 to StepCount(). The
// table is the program's truth; the grid only shows and edits it.
//
// A pass does not touch the supply. It returns what the window has to do, in
// order: make a row the active step (and send its set-points when `apply`),
// reset the run-time counter, apply the set-points once more, and set the
// output state at the end of the pass.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TProgramStep {
    double Voltage = 0;          // V
    double Current = 0;          // A
    std::int32_t Duration = 0;   // s; below 1 is a zero-duration step, negative values count as they are
    std::int32_t Remaining = 0;  // s from the run time to the end of the step, as of its last activation
};

// Runtime texts of a row that the engine reads back.
inline const std::string kRowDone = "Done";
inline const std::string kRowWaiting = "Waiting";

class ProgramEngine {
public:
    static constexpr int kMaxSteps = 999;
    // Steps longer than this many seconds reach their set-points by slow change.
    static constexpr std::int32_t kSlowChangeAbove = 15;

    // running: the shared flag the link thread also reads (it counts the run
    // time while it is set).
    explicit ProgramEngine(std::atomic<bool>& running);

    // ------------------------------------------------------------ table
    int StepCount() const { return static_cast<int>(steps_.size()) - 1; }
    const TProgramStep& Step(int row) const { return steps_.at(static_cast<std::size_t>(row)); }
    TProgramStep& Step(int row) { return steps_.at(static_cast<std::size_t>(row)); }
    // The program's steps, step 1 first.
    std::vector<TProgramStep> Steps() const;
    // Replaces the program. Rows that stay keep their Runtime texts; new rows
    // start with an empty one.
    void SetSteps(const std::vector<TProgramStep>& steps);

    // Row operations move the table with the rows. A new row is a valid step
    // of 0 s, 0 V and 0 A. False when refused (999 steps; no such row).
    bool InsertStep(int row);
    bool AppendStep();
    bool DeleteStep(int row);

    // Sum of the durations of steps 1 to row (0 for row 0).
    std::int32_t EndOfStep(int row) const;
    std::int32_t TotalDuration() const { return EndOfStep(StepCount()); }

    // The maxima of the identified supply; 0 while none is identified, when
    // only negative values are refused.
    void SetMaxima(double maxVoltage, double maxCurrent);
    // The step's values may become the set-points: neither negative nor above
    // 110 % of the maximum, as the editors allow. A step that may not is never applied.
    bool StepAllowed(const TProgramStep& step) const;

    // ------------------------------------------------------------ row states
    const std::string& RuntimeText(int row) const { return runtimeTexts_.at(static_cast<std::size_t>(row)); }
    int ActiveLine() const { return activeLine_; }
    int LastActiveLine() const { return lastActiveLine_; }
    bool Running() const { return running_.load(); }
    // The run time has passed the end of the program.
    bool Done() const { return done_; }

    // ------------------------------------------------------------ playing
    struct Event {
        enum class Kind {
            Activate,      // row became the active step; its values are the new set-points
            ResetRuntime,  // the run-time counter goes back to 0
            Apply,         // send the set-points now (no slow change)
            Output,        // the output state known to the window and to send := on
            Refused,       // row's values are out of range: they are not applied
        };
        Kind kind = Kind::Activate;
        int row = 0;
        double voltage = 0;
        double current = 0;
        bool apply = false;  // Activate: the row differs from the one last applied
        bool slow = false;   // Activate: by slow change (a step longer than kSlowChangeAbove)
        bool on = false;     // Output
        bool stopped = false;  // Refused: the running program stopped at the row
        bool operator==(const Event&) const = default;
    };
    struct PassResult {
        std::vector<Event> events;
        std::int32_t remaining = 0;  // time to the end of the program
        std::int32_t total = 0;      // length of the program
    };

    // One engine pass at the given run time. With restartAtEnd the program
    // restarts when the run time has reached the end of the last step.
    PassResult Pass(std::int32_t runtime, bool restartAtEnd);
    // START or STOP: continues at the run time (a stopped program goes on
    // where it stopped), or stops.
    PassResult StartStop(std::int32_t runtime, bool restartAtEnd);
    // Starts again from the first step at run time 0.
    PassResult Restart(bool restartAtEnd);
    // Makes row the current position: the rows from it on wait again. Returns
    // the run time at which the row starts, or -1 for a row that is not there.
    std::int32_t SetPosition(int row);

private:
    PassResult RunPass(std::int32_t runtime, bool restartAtEnd, bool restartAllowed);
    void RestartInto(PassResult& out, bool restartAtEnd);

    std::atomic<bool>& running_;
    std::vector<TProgramStep> steps_;          // index 0 is not used
    std::vector<std::string> runtimeTexts_;    // index 0 is not used
    double maxVoltage_ = 0;
    double maxCurrent_ = 0;
    int activeLine_ = 0;      // 0: none; -1 from a restart until the next pass
    int lastActiveLine_ = 0;  // the row whose activation last applied set-points; -1: apply at the next one
    bool done_ = false;
};
