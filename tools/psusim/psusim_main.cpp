// build/psusim: a simulated supply on a pseudo-terminal. Prints the device
// path on its first line and serves until it gets SIGINT, SIGTERM or SIGHUP.
#include "tools/psusim/psusim.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

// Printed to standard output for --help, and after the error message on standard error for every
// bad option through Fail.
const char kUsage[] =
    "Usage: psusim [options]\n"
    "Simulated bench supply on a pseudo-terminal; prints the device path, then serves\n"
    "until killed.\n"
    "  --model NAME            model name (default SPM3103; unknown names are allowed)\n"
    "  --maker TEXT            maker in the identification (default OWON, VOLTCRAFT for DSP)\n"
    "  --serial TEXT           serial number\n"
    "  --firmware TEXT         firmware version\n"
    "  --eol crlf|lf|cr|lfcr   reply line end (default crlf)\n"
    "  --load OHMS             resistive load (0: nothing connected; default 10)\n"
    "  --volt V  --curr A      set-points at power-on\n"
    "  --output-on             output on at power-on\n"
    "  --noise FRACTION        relative noise on measured voltage and current (0.01: 1 %)\n"
    "  --log                   print every received line on standard error\n"
    "Faults:\n"
    "  --silent                answer nothing\n"
    "  --silent-cmd CMD        never answer this command (repeatable)\n"
    "  --silent-polls N        leave the first N polls unanswered\n"
    "  --delay MS              answer every command this late\n"
    "  --field N=TEXT          replace field N (1..7) of the measurement reply\n"
    "  --nan | --inf           voltage field \"nan\" / current field \"inf\"\n"
    "  --bad-mode              mode field \"X\"\n"
    "  --garbage               voltage field \"1.2.3#\"\n"
    "  --dmm-value TEXT        multimeter value field\n"
    "  --partial               send only the first half of each reply, no line end\n"
    "  --split-eol MS          send the two line-end bytes this far apart\n"
    "  --endless               answer polls with a line that never ends\n"
    "  --unsolicited TEXT      send TEXT unasked (escapes \\r \\n), every --unsolicited-every MS (1000)\n"
    "  --hangup-after-polls N  hang up after answering N polls\n"
    "  --number                poll N reads 1 V + N mV, to tell which poll a reading answers\n"
    "  --stall MS              after --stall-after N polls (0), answer nothing for MS,\n"
    "                          then every held reply at once\n"
    "  --late N:MS             the first N replies go out MS late, the rest at once after them\n"
    "  --long-lines N:BYTES    answer the first N polls by a line of BYTES digits\n";

// Accepts the value only when the whole text is a number, so "12x", "" and " 5" are refused. A
// leading '+' is also refused because std::from_chars does not take one. On "12x" the 12 is
// already stored in out before the refusal, but every caller exits through Fail then.
bool ToInt(std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Same whole-text rule as ToInt, so "1.5V" and "+2" are refused. "-0.5" parses, and so does "nan",
// since std::from_chars reads it for floating point.
bool ToDouble(std::string_view text, double& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Turns \r, \n and \t into control bytes, and any other escaped character stands for itself: "\\"
// gives one backslash and "\x" gives "x". A lone backslash at the very end is kept as it is.
// Example: the shell text OK\r\n becomes "OK" followed by CR and LF.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Exit status 2 marks a usage error. main returns 1 when the simulator cannot start, so a script
// can tell the two apart.
int Fail(const std::string& message) {
    std::fprintf(stderr, "psusim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

// Options are applied left to right, and a later one overwrites an earlier one for the same
// setting. After parsing, main blocks the stop signals, starts the simulator, prints the slave
// path, then waits for a stop signal while optionally echoing received lines.
int main(int argc, char** argv) {
    psusim::SimulatorOptions options;
    psusim::Faults& faults = options.faults;
    bool log = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument as the option's value. It returns false when the option is
        // the last argument, which each caller turns into a usage failure.
        const auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        int n = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--model") {
            if (!value(v)) return Fail("--model needs a name");
            options.device.model = v;
        } else if (arg == "--maker") {
            if (!value(v)) return Fail("--maker needs a text");
            options.device.maker = v;
        } else if (arg == "--serial") {
            if (!value(v)) return Fail("--serial needs a text");
            options.device.serialNumber = v;
        } else if (arg == "--firmware") {
            if (!value(v)) return Fail("--firmware needs a text");
            options.device.firmware = v;
        } else if (arg == "--eol") {
            if (!value(v)) return Fail("--eol needs a value");
            // Only these four spellings are accepted; any other value ends the program with a
            // usage error.
            if (v == "crlf") {
                options.eol = "\r\n";
            } else if (v == "lf") {
                options.eol = "\n";
            } else if (v == "cr") {
                options.eol = "\r";
            } else if (v == "lfcr") {
                options.eol = "\n\r";
            } else {
                return Fail("unknown line end");
            }
        } else if (arg == "--load") {
            // A refused number may already have written part of its value into options, but the
            // program exits at once, so that value is never used.
            if (!value(v) || !ToDouble(v, options.device.loadOhms)) return Fail("--load needs ohms");
        } else if (arg == "--volt") {
            if (!value(v) || !ToDouble(v, options.device.setVoltage)) return Fail("--volt needs volts");
        } else if (arg == "--curr") {
            if (!value(v) || !ToDouble(v, options.device.setCurrent)) return Fail("--curr needs amperes");
        } else if (arg == "--output-on") {
            options.device.outputOn = true;
        } else if (arg == "--noise") {
            // A negative noise fraction is refused; zero means readings without noise.
            if (!value(v) || !ToDouble(v, options.device.noise) || options.device.noise < 0)
                return Fail("--noise needs a fraction");
        } else if (arg == "--log") {
            log = true;
        } else if (arg == "--silent") {
            faults.silent = true;
        } else if (arg == "--silent-cmd") {
            if (!value(v)) return Fail("--silent-cmd needs a command");
            // Stored as typed. The Simulator constructor reduces each entry to its canonical
            // header, so any spelling the device accepts will match.
            faults.silentCommands.insert(std::string(v));
        } else if (arg == "--silent-polls") {
            if (!value(v) || !ToInt(v, faults.silentPolls)) return Fail("--silent-polls needs a count");
        } else if (arg == "--delay") {
            if (!value(v) || !ToInt(v, faults.replyDelayMs)) return Fail("--delay needs milliseconds");
        } else if (arg == "--field") {
            if (!value(v)) return Fail("--field needs N=TEXT");
            const size_t eq = v.find('=');
            // N must be 1 to 7, and the text after the first '=' may itself contain '='. For
            // example "3=1=2" puts "1=2" into field 3.
            if (eq == std::string_view::npos || !ToInt(v.substr(0, eq), n) || n < 1 || n > 7) {
                return Fail("--field needs N=TEXT with N from 1 to 7");
            }
            // measFields is keyed by the 1-based field number. --nan, --inf, --bad-mode and
            // --garbage write into the same map, so the last option for a field wins: "--garbage
            // --nan" leaves "nan" in field 1.
            faults.measFields[n] = std::string(v.substr(eq + 1));
        } else if (arg == "--nan") {
            faults.measFields[1] = "nan";
        } else if (arg == "--inf") {
            faults.measFields[2] = "inf";
        } else if (arg == "--bad-mode") {
            faults.measFields[7] = "X";
        } else if (arg == "--garbage") {
            faults.measFields[1] = "1.2.3#";
        } else if (arg == "--dmm-value") {
            if (!value(v)) return Fail("--dmm-value needs a text");
            faults.dmmValueText = std::string(v);
        } else if (arg == "--partial") {
            faults.partialReplies = true;
        } else if (arg == "--split-eol") {
            if (!value(v) || !ToInt(v, faults.splitEolMs)) return Fail("--split-eol needs milliseconds");
        } else if (arg == "--endless") {
            faults.endlessReplies = true;
        } else if (arg == "--unsolicited") {
            if (!value(v)) return Fail("--unsolicited needs a text");
            // Sets a 1000 ms interval only when none is set yet. An --unsolicited-every given
            // before this option is therefore kept, and one given after it replaces the default.
            faults.unsolicitedText = Unescape(v);
            if (faults.unsolicitedEveryMs <= 0) faults.unsolicitedEveryMs = 1000;
        } else if (arg == "--unsolicited-every") {
            if (!value(v) || !ToInt(v, faults.unsolicitedEveryMs)) return Fail("--unsolicited-every needs ms");
        } else if (arg == "--hangup-after-polls") {
            if (!value(v) || !ToInt(v, faults.hangUpAfterPolls)) return Fail("--hangup-after-polls needs a count");
        } else if (arg == "--number") {
            faults.numberReplies = true;
        } else if (arg == "--stall") {
            // If --stall-after was not given with a non-negative count, the stall is armed for the
            // first poll. A later --stall-after still overrides this.
            if (!value(v) || !ToInt(v, faults.stallMs) || faults.stallMs < 0) return Fail("--stall needs milliseconds");
            if (faults.stallAfterPolls < 0) faults.stallAfterPolls = 0;
        } else if (arg == "--stall-after") {
            if (!value(v) || !ToInt(v, faults.stallAfterPolls) || faults.stallAfterPolls < 0)
                return Fail("--stall-after needs a count");
        } else if (arg == "--late" || arg == "--long-lines") {
            int count = 0, amount = 0;
            // When the value is missing, colon stays npos and the option fails the same way as a
            // value with no colon.
            const size_t colon = value(v) ? v.find(':') : std::string_view::npos;
            if (colon == std::string_view::npos || !ToInt(v.substr(0, colon), count) ||
                !ToInt(v.substr(colon + 1), amount) || count < 0 || amount < 0)
                return Fail(std::string(arg) + " needs N:AMOUNT");
            if (arg == "--late") {
                faults.lateReplies = count;
                faults.lateReplyMs = amount;
            } else {
                faults.longLinePolls = count;
                // amount was checked to be non-negative, so the conversion to size_t keeps its
                // value.
                faults.longLineBytes = static_cast<size_t>(amount);
            }
        } else {
            return Fail("unknown option " + std::string(arg));
        }
    }

    // Block the stop signals before the serving thread starts, so only the
    // sigtimedwait below receives them.
    sigset_t stopSignals;
    // The serving thread inherits this mask. Blocking the signals before Start means none is
    // delivered to it, and none kills the process, before sigtimedwait can collect it.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    psusim::Simulator sim(options);
    // Start reports its failure text through StartError; exit status 1 marks a runtime failure
    // rather than a usage error.
    if (!sim.Start()) {
        std::fprintf(stderr, "psusim: %s\n", sim.StartError().c_str());
        return 1;
    }
    // The path goes out first and is flushed at once, so a parent reading through a pipe gets it
    // without waiting for buffered output.
    std::printf("%s\n", sim.SlavePath().c_str());
    std::fflush(stdout);

    // Counts the received lines already echoed. This relies on the simulator's list only growing,
    // since nothing here clears it.
    size_t shown = 0;
    for (;;) {
        // A 200 ms wait bounds both the delay before a logged line appears and the reaction time
        // to a stop signal.
        const timespec wait{0, 200 * 1000 * 1000};
        // Returns the signal number when a stop signal is pending, and -1 on timeout or
        // interruption; only a positive result ends the loop.
        const int sig = sigtimedwait(&stopSignals, nullptr, &wait);
        if (log) {
            const auto lines = sim.ReceivedLines();
            // Runs before the break, so lines that arrived just before the stop signal are still
            // echoed.
            for (; shown < lines.size(); ++shown) std::fprintf(stderr, "psusim< %s\n", lines[shown].text.c_str());
        }
        if (sig > 0) break;
    }
    // Joins the serving thread and closes the pseudo-terminal and the wake pipe before the process
    // exits.
    sim.Stop();
    return 0;
}
