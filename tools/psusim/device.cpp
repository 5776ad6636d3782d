/*
 * Simulates a bench supply, with a multimeter on some models, as an SCPI dialogue. HandleLine
 * splits a received line at semicolons. Execute reduces each command's header to its short
 * upper-case form through the parsed pattern table and dispatches it, handing multimeter headers
 * to ExecuteDmm on models whose table entry has a meter. Setpoints, limits and flags live in
 * state_, while per-function range and auto settings, the null offset and an error queue of at
 * most 16 entries live in separate members that Reset restores. Output readings are computed on
 * demand from the setpoints and the resistive load, and multimeter readings follow the output
 * unless a test overrides the input or the value text.
 */
#include "tools/psusim/device.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace psusim {

namespace {

// Columns are name, maximum volts, amps and watts, and whether a multimeter is built in; only the
// SPM rows have one, so only they accept the FUNC, CONF and range commands.
const std::vector<ModelInfo> kModels = {
    {"DSP3005", 30, 5, 150, false},  {"DSP3010", 30, 10, 300, false}, {"DSP6010", 60, 10, 300, false},
    {"SPE3051", 30, 5, 150, false},  {"SPE3102", 30, 10, 200, false}, {"SPE6102", 60, 10, 200, false},
    {"SPE6053", 60, 5, 300, false},  {"SPE3103", 30, 10, 300, false}, {"SPE6103", 60, 10, 300, false},
    {"SP3051", 30, 5, 150, false},   {"SP3101", 30, 10, 150, false},  {"SP6101", 60, 10, 150, false},
    {"SP6053", 60, 5, 300, false},   {"SP3103", 30, 10, 300, false},  {"SP6103", 60, 10, 300, false},
    {"SPM3051", 30, 5, 150, true},   {"SPM3103", 30, 10, 300, true},  {"SPM6053", 60, 5, 300, true},
    {"SPM6103", 60, 10, 300, true},
};

// Every header the device answers to, in SCPI notation: the upper-case part
// is the short form, the whole node the long form.
const std::array kPatterns = {
    "*IDN?", "*RST", "*CLS",
    "SYSTem:REMote", "SYSTem:LOCal", "SYSTem:ERRor?",
    "VOLTage", "VOLTage?", "VOLTage:LIMit", "VOLTage:LIMit?",
    "CURRent", "CURRent?", "CURRent:LIMit", "CURRent:LIMit?",
    "OUTPut", "OUTPut?",
    "MEASure:VOLTage?", "MEASure:CURRent?", "MEASure:POWer?", "MEASure:ALL?", "MEASure:ALL:INFO?",
    "FUNCtion:VOLTage:DC", "FUNCtion:VOLTage:AC", "FUNCtion:CURRent:DC", "FUNCtion:CURRent:AC",
    "FUNCtion:RESistance", "FUNCtion:CAPacitance", "FUNCtion:DIODe", "FUNCtion:CONTinuity", "FUNCtion?",
    "CONFigure:ALL?", "CONFigure?",
    "VOLTage:DC:RANGe", "VOLTage:DC:RANGe?", "VOLTage:DC:RANGe:AUTO", "VOLTage:DC:RANGe:NULL",
    "VOLTage:DC:RANGe:NULL?",
    "VOLTage:AC:RANGe", "VOLTage:AC:RANGe?", "VOLTage:AC:RANGe:AUTO",
    "CURRent:DC:RANGe", "CURRent:DC:RANGe?", "CURRent:DC:RANGe:AUTO",
    "CURRent:AC:RANGe", "CURRent:AC:RANGe?", "CURRent:AC:RANGe:AUTO",
    "RESistance:RANGe", "RESistance:RANGe?", "RESistance:RANGe:AUTO",
    "CAPacitance:RANGe", "CAPacitance:RANGe?", "CAPacitance:RANGe:AUTO",
};

// One multimeter range; for example 200mV has value 0.2 and scale 1e3, so a 0.12345 V input prints
// as 123.45mV.
struct Range {
    double value;      // full scale in base units
    const char* text;  // as the configuration reply names it
    double scale;      // base units to display units
    const char* unit;  // display unit of the value field
};

struct FunctionInfo {
    const char* name;  // as the configuration reply names it
    std::vector<Range> ranges;
    bool canAuto;
};

// Indexed by the numeric value of DmmFunction, so the order must follow that enum and kFuncHeaders
// in ExecuteDmm. Each range list ascends, which the first-fit searches in DmmRangeIndex and the
// range command rely on to pick the smallest range holding a value. Diode and continuity have one
// range and no auto mode.
const std::array<FunctionInfo, 8> kFunctions = {{
    {"VOLT:DC",
     {{0.2, "200mV", 1e3, "mV"}, {2, "2V", 1, "V"}, {20, "20V", 1, "V"}, {200, "200V", 1, "V"},
      {1000, "1000V", 1, "V"}},
     true},
    {"VOLT:AC",
     {{0.2, "200mV", 1e3, "mV"}, {2, "2V", 1, "V"}, {20, "20V", 1, "V"}, {200, "200V", 1, "V"},
      {750, "750V", 1, "V"}},
     true},
    {"CURR:DC", {{0.2, "200mA", 1e3, "mA"}, {10, "10A", 1, "A"}}, true},
    {"CURR:AC", {{0.2, "200mA", 1e3, "mA"}, {10, "10A", 1, "A"}}, true},
    // The multiplier of a resistance value is an upper-case K; the range
    // names keep the lower-case k, and 200 ohm is written with a blank.
    {"RES",
     {{200, "200 Ohm", 1, "Ohm"}, {2e3, "2kOhm", 1e-3, "KOhm"}, {2e4, "20kOhm", 1e-3, "KOhm"},
      {2e5, "200kOhm", 1e-3, "KOhm"}, {2e6, "2MOhm", 1e-6, "MOhm"}, {2e7, "20MOhm", 1e-6, "MOhm"},
      {1e8, "100MOhm", 1e-6, "MOhm"}},
     true},
    {"CAP",
     {{2e-9, "2nF", 1e9, "nF"}, {2e-8, "20nF", 1e9, "nF"}, {2e-7, "200nF", 1e9, "nF"},
      {2e-6, "2uF", 1e6, "uF"}, {2e-5, "20uF", 1e6, "uF"}, {2e-4, "200uF", 1e6, "uF"},
      {2e-3, "2mF", 1e3, "mF"}, {1e-2, "10mF", 1e3, "mF"}},
     true},
    {"DIOD", {{2, "2V", 1, "V"}}, false},
    {"CONT", {{200, "200 Ohm", 1, "Ohm"}}, false},
}};

// ASCII-only upper-casing; bytes outside a to z pass through unchanged.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Strips only blank, tab, carriage return and line feed from both ends; an all-space input becomes
// empty.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Keeps empty parts: "a;;b" gives "a", "", "b", and empty text gives one empty part. The views
// point into text, so text must outlive the result.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// One known header, split into its nodes once.
struct ParsedPattern {
    // Node i of a header must equal shortNodes[i] or longNodes[i]; for "SYSTem:ERRor?" these are
    // SYST, ERR and SYSTEM, ERROR, with query set and the "?" kept only in shortForm.
    std::vector<std::string> shortNodes, longNodes;
    bool query = false;
    std::string shortForm;
};

// Declared ahead because ParsedPatterns below calls it.
std::string ShortForm(std::string_view pattern);

// Built once, on the first call, as a function-local static; later calls share the same vector.
const std::vector<ParsedPattern>& ParsedPatterns() {
    static const std::vector<ParsedPattern> parsed = [] {
        std::vector<ParsedPattern> out;
        for (std::string_view pattern : kPatterns) {
            ParsedPattern p;
            p.shortForm = ShortForm(pattern);
            p.query = pattern.back() == '?';
            if (p.query) pattern.remove_suffix(1);
            for (std::string_view node : Split(pattern, ':')) {
                std::string shortNode;
                for (char c : node) {
                    // The short node is the prefix before the first lower-case letter, so
                    // "MEASure" gives "MEAS" and "*IDN" stays whole.
                    if (c >= 'a' && c <= 'z') break;
                    shortNode += c;
                }
                p.shortNodes.push_back(shortNode);
                p.longNodes.push_back(Upper(node));
            }
            out.push_back(std::move(p));
        }
        return out;
    }();
    return parsed;
}

// headerUpper is the received header, upper-cased.
bool MatchPattern(const ParsedPattern& pattern, std::string_view headerUpper) {
    // A leading colon is accepted and ignored.
    if (!headerUpper.empty() && headerUpper.front() == ':') headerUpper.remove_prefix(1);
    const bool headerQuery = !headerUpper.empty() && headerUpper.back() == '?';
    // The query mark must agree, so "VOLT" and "VOLT?" match different patterns.
    if (pattern.query != headerQuery) return false;
    if (headerQuery) headerUpper.remove_suffix(1);
    size_t node = 0;
    size_t start = 0;
    for (;;) {
        const size_t at = headerUpper.find(':', start);
        const std::string_view part = headerUpper.substr(start, at == std::string_view::npos ? at : at - start);
        // A header with more nodes than the pattern fails here and one with fewer fails the final
        // count check, so "MEAS:ALL?" never matches "MEASure:ALL:INFO?".
        if (node >= pattern.shortNodes.size()) return false;
        // Only the exact short or long node matches; an in-between length such as "MEASU" matches
        // nothing.
        if (part != pattern.shortNodes[node] && part != pattern.longNodes[node]) return false;
        ++node;
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return node == pattern.shortNodes.size();
}

// Keeps every character that is not lower-case until a lower-case run starts within a node; the
// next ':' or '?' ends the run. "VOLTage:DC:RANGe?" gives "VOLT:DC:RANG?".
std::string ShortForm(std::string_view pattern) {
    std::string out;
    bool inLower = false;
    for (char c : pattern) {
        if (c == ':' || c == '?') {
            inLower = false;
            out += c;
        } else if (c >= 'a' && c <= 'z') {
            inLower = true;
        } else if (!inLower) {
            out += c;
        }
    }
    return out;
}

// from_chars takes no leading '+', hence the strip. Trailing text such as "5V" fails the end
// check, and "inf" or "nan" parse but are refused by the isfinite test.
std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Accepts 1, 0, ON and OFF in any case, with surrounding blanks; anything else gives nullopt.
std::optional<bool> ParseBool(std::string_view text) {
    const std::string up = Upper(Trim(text));
    if (up == "1" || up == "ON") return true;
    if (up == "0" || up == "OFF") return false;
    return std::nullopt;
}

// Zero, negative, NaN and infinite resistances all count as no load; the negated comparison is
// what catches NaN.
bool IsOpen(double ohms) { return !(ohms > 0) || !std::isfinite(ohms); }

// Counts the digits before the point, at least one: 200 gives 3, and anything below 10 (zero and
// negatives too) gives 1.
int IntegerDigits(double value) {
    int digits = 1;
    while (value >= 10.0) {
        value /= 10.0;
        ++digits;
    }
    return digits;
}

}  // namespace

const std::vector<ModelInfo>& ModelTable() { return kModels; }

// Linear search with exact, case-sensitive comparison; the returned pointer points into the static
// table.
const ModelInfo* FindModel(std::string_view name) {
    for (const auto& m : kModels) {
        if (name == m.name) return &m;
    }
    return nullptr;
}

// Only the text before the first blank or tab is the header, so "volt 5" looks up "VOLT". The
// first matching pattern wins; an unknown header comes back upper-cased, and Execute then reports
// it as undefined.
std::string CanonicalHeader(std::string_view command) {
    command = Trim(command);
    const std::string header = Upper(command.substr(0, command.find_first_of(" \t")));
    for (const ParsedPattern& pattern : ParsedPatterns()) {
        if (MatchPattern(pattern, header)) return pattern.shortForm;
    }
    return header;
}

// With 3 decimals, anything under 0.0005 in magnitude becomes 0.0, so -0.0001 prints "0.000".
// to_chars uses no locale, so the point is always ".".
std::string FixedText(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // No "-0.000" for values that round to zero.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

// An unknown model gets 10 V, 10 A, 100 W and no multimeter. Reset must come after model_ is
// filled, since it clamps against it. Output is set from the options afterwards because Reset
// turns it off, and resetCount is zeroed so the construction reset is not counted.
Device::Device(DeviceOptions options) : options_(std::move(options)) {
    if (const ModelInfo* known = FindModel(options_.model)) {
        model_ = *known;
    } else {
        model_ = ModelInfo{nullptr, 10, 10, 100, false};
    }
    state_.model = options_.model;
    state_.maxVoltage = model_.maxVoltage;
    state_.maxCurrent = model_.maxCurrent;
    state_.maxPower = model_.maxPower;
    state_.hasDmm = model_.hasDmm;
    state_.loadOhms = options_.loadOhms;
    Reset();
    state_.output = options_.outputOn;
    state_.resetCount = 0;
}

// Restores the setpoints from the options, clamped to the model maximum. Limits go back to that
// maximum, the function to DC volts, each function to auto where allowed, and each manual index to
// the top range. Remote state, load and protection flags are kept.
void Device::Reset() {
    state_.output = false;
    state_.setVoltage = std::clamp(options_.setVoltage, 0.0, model_.maxVoltage);
    state_.setCurrent = std::clamp(options_.setCurrent, 0.0, model_.maxCurrent);
    state_.limitVoltage = model_.maxVoltage;
    state_.limitCurrent = model_.maxCurrent;
    state_.dmmFunction = DmmFunction::VoltDc;
    for (size_t f = 0; f < kFunctions.size(); ++f) {
        dmmAutoPer_[f] = kFunctions[f].canAuto;
        dmmRangeIndex_[f] = static_cast<int>(kFunctions[f].ranges.size()) - 1;
    }
    dmmNull_ = 0;
    errors_.clear();
    ++state_.resetCount;
}

void Device::PushError(int code, const char* text) {
    // Once 16 errors are queued, further ones are dropped. Entries read like -113,"Undefined
    // header".
    if (errors_.size() >= 16) return;
    errors_.push_back(std::to_string(code) + ",\"" + text + "\"");
}

// With output off every field stays zero and the mode is 0.
OutputReading Device::Measure() const {
    OutputReading r;
    if (!state_.output) return r;
    const double setV = state_.setVoltage;
    const double setI = state_.setCurrent;
    // Open load: full set voltage and zero current.
    if (IsOpen(state_.loadOhms)) {
        r.voltage = setV;
        r.mode = 1;
    } else if (setV / state_.loadOhms <= setI) {
        r.voltage = setV;
        r.current = setV / state_.loadOhms;
        r.mode = 1;
    } else {
        r.current = setI;
        r.voltage = setI * state_.loadOhms;
        r.mode = 2;
    }
    // noiseState_ is mutable, so this const method can advance it. It takes two steps per call, so
    // successive readings differ yet repeat from run to run. Each factor lies within plus or minus
    // noise, and power is computed afterwards from the noisy values.
    if (options_.noise > 0) {
        // A linear congruential step is enough to make the last digits move.
        const auto deviation = [this] {
            noiseState_ = noiseState_ * 1103515245u + 12345u;
            return ((noiseState_ >> 8) % 20001 / 10000.0 - 1.0) * options_.noise;
        };
        r.voltage *= 1.0 + deviation();
        r.current *= 1.0 + deviation();
    }
    r.power = r.voltage * r.current;
    return r;
}

std::string Device::IdnReply() const {
    std::string maker = options_.maker;
    // A starts-with test: models beginning with DSP default to VOLTCRAFT.
    if (maker.empty()) maker = options_.model.rfind("DSP", 0) == 0 ? "VOLTCRAFT" : "OWON";
    return maker + "," + options_.model + "," + options_.serialNumber + "," + options_.firmware;
}

// For example, 5 V into 10 ohm with all flags clear gives "5.000,0.500,2.500,OFF,OFF,OFF,1".
std::string Device::MeasAllInfoReply() const {
    const OutputReading r = Measure();
    const auto flag = [](bool on) { return on ? ",ON" : ",OFF"; };
    return FixedText(r.voltage, 3) + "," + FixedText(r.current, 3) + "," + FixedText(r.power, 3) +
           flag(state_.ovp) + flag(state_.ocp) + flag(state_.otp) + "," + std::to_string(r.mode);
}

// A test override wins for every function. Otherwise resistance and continuity read the load, with
// an open load as infinity so the reply shows OL. Capacitance and diode give fixed readings, and
// the AC functions read 0.
double Device::DmmInputValue() const {
    if (dmmInput_) return *dmmInput_;
    const double inf = std::numeric_limits<double>::infinity();
    switch (state_.dmmFunction) {
    case DmmFunction::VoltDc: return Measure().voltage;
    case DmmFunction::CurrDc: return Measure().current;
    case DmmFunction::Res:
    case DmmFunction::Cont: return IsOpen(state_.loadOhms) ? inf : state_.loadOhms;
    case DmmFunction::Cap: return 1e-7;
    case DmmFunction::Diode: return 0.6123;
    case DmmFunction::VoltAc:
    case DmmFunction::CurrAc: break;
    }
    return 0.0;
}

// Manual mode returns the stored index. Auto mode returns the first range whose full scale holds
// the input minus the null offset, e.g. 5 V on DC volts picks 20V; an input beyond every range, or
// NaN, gets the top one.
int Device::DmmRangeIndex() const {
    const auto f = static_cast<size_t>(state_.dmmFunction);
    const auto& ranges = kFunctions[f].ranges;
    if (!dmmAutoPer_[f]) return dmmRangeIndex_[f];
    const double v = std::fabs(DmmInputValue() - dmmNull_);
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (v <= ranges[i].value) return static_cast<int>(i);
    }
    return static_cast<int>(ranges.size()) - 1;
}

// The override text replaces only the value field; range and mode still come from the input.
std::string Device::DmmConfReply() const {
    const auto f = static_cast<size_t>(state_.dmmFunction);
    const FunctionInfo& info = kFunctions[f];
    const Range& range = info.ranges[static_cast<size_t>(DmmRangeIndex())];
    std::string value;
    if (dmmValueText_) {
        value = *dmmValueText_;
    } else {
        const double v = DmmInputValue() - dmmNull_;
        if (!std::isfinite(v) || std::fabs(v) > range.value) {
            value = "OL";
        } else {
            // Five digits in all: the 2V range has one integer digit, so 4 decimals ("1.2345V");
            // 200mV has three, so 2 ("123.45mV"); 1000V gets 1.
            const int decimals = std::max(0, 5 - IntegerDigits(range.value * range.scale));
            value = FixedText(v * range.scale, decimals) + range.unit;
        }
    }
    // For example, 1.2345 V in auto gives "VOLT:DC,1.2345V,2V,AUTO".
    return std::string(info.name) + "," + value + "," + range.text + "," + (dmmAutoPer_[f] ? "AUTO" : "MANU");
}

// dmmAuto and dmmRange are filled in for the selected function only, and the range is the one auto
// would pick right now.
DeviceState Device::State() const {
    DeviceState s = state_;
    s.dmmAuto = dmmAutoPer_[static_cast<size_t>(state_.dmmFunction)];
    s.dmmRange = kFunctions[static_cast<size_t>(state_.dmmFunction)].ranges[static_cast<size_t>(DmmRangeIndex())].value;
    return s;
}

void Device::SetLoad(double ohms) { state_.loadOhms = ohms; }
void Device::SetOutput(bool on) { state_.output = on; }
// Unlike the VOLT and CURR commands, this applies no clamp to the limits or the model maximum.
void Device::SetSetpoints(double volts, double amps) {
    state_.setVoltage = volts;
    state_.setCurrent = amps;
}
void Device::SetProtectionFlags(bool ovp, bool ocp, bool otp) {
    state_.ovp = ovp;
    state_.ocp = ocp;
    state_.otp = otp;
}
// The override holds until replaced; nullopt goes back to following the output.
void Device::SetDmmInput(std::optional<double> value) { dmmInput_ = value; }
void Device::SetDmmValueText(std::optional<std::string> text) { dmmValueText_ = std::move(text); }

// Empty commands, such as those from "VOLT 5;;OUTP 1" or a trailing semicolon, are skipped.
// Replies come in command order, one per query that answers.
std::vector<std::string> Device::HandleLine(std::string_view line) {
    std::vector<std::string> replies;
    for (std::string_view command : Split(line, ';')) {
        command = Trim(command);
        if (!command.empty()) Execute(command, replies);
    }
    return replies;
}

// The argument is everything after the first blank or tab, trimmed. Without one it is empty, which
// every number or bool parser rejects with -224.
void Device::Execute(std::string_view command, std::vector<std::string>& replies) {
    const size_t gap = command.find_first_of(" \t");
    const std::string header = CanonicalHeader(command);
    const std::string_view arg = gap == std::string_view::npos ? std::string_view() : Trim(command.substr(gap));

    // A parse failure leaves target unchanged. An out-of-range number is still applied, clamped:
    // VOLT 40 under a 30 V limit queues -222 and sets 30.
    const auto setLimited = [&](double& target, double max) {
        const auto v = ParseNumber(arg);
        if (!v) return PushError(-224, "Illegal parameter value");
        if (*v < 0 || *v > max) PushError(-222, "Data out of range");
        target = std::clamp(*v, 0.0, max);
    };

    if (header == "*IDN?") {
        replies.push_back(IdnReply());
    } else if (header == "*RST") {
        Reset();
    } else if (header == "*CLS") {
        errors_.clear();
    } else if (header == "SYST:REM") {
        state_.remote = true;
    } else if (header == "SYST:LOC") {
        state_.remote = false;
    } else if (header == "SYST:ERR?") {
        // Errors come out oldest first, one per query.
        if (errors_.empty()) {
            replies.push_back("0,\"No error\"");
        } else {
            replies.push_back(errors_.front());
            errors_.erase(errors_.begin());
        }
    } else if (header == "VOLT") {
        setLimited(state_.setVoltage, state_.limitVoltage);
    } else if (header == "VOLT?") {
        replies.push_back(FixedText(state_.setVoltage, 3));
    } else if (header == "VOLT:LIM") {
        setLimited(state_.limitVoltage, model_.maxVoltage);
        // Lowering a limit pulls the setpoint down with it: with setpoint 12, VOLT:LIM 5 leaves
        // the setpoint at 5.
        state_.setVoltage = std::min(state_.setVoltage, state_.limitVoltage);
    } else if (header == "VOLT:LIM?") {
        replies.push_back(FixedText(state_.limitVoltage, 3));
    } else if (header == "CURR") {
        setLimited(state_.setCurrent, state_.limitCurrent);
    } else if (header == "CURR?") {
        replies.push_back(FixedText(state_.setCurrent, 3));
    } else if (header == "CURR:LIM") {
        setLimited(state_.limitCurrent, model_.maxCurrent);
        state_.setCurrent = std::min(state_.setCurrent, state_.limitCurrent);
    } else if (header == "CURR:LIM?") {
        replies.push_back(FixedText(state_.limitCurrent, 3));
    } else if (header == "OUTP") {
        if (const auto on = ParseBool(arg)) {
            state_.output = *on;
        } else {
            PushError(-224, "Illegal parameter value");
        }
    } else if (header == "OUTP?") {
        replies.push_back(state_.output ? "ON" : "OFF");
    } else if (header == "MEAS:VOLT?") {
        replies.push_back(FixedText(Measure().voltage, 3));
    } else if (header == "MEAS:CURR?") {
        replies.push_back(FixedText(Measure().current, 3));
    } else if (header == "MEAS:POW?") {
        replies.push_back(FixedText(Measure().power, 3));
    } else if (header == "MEAS:ALL?") {
        const OutputReading r = Measure();
        replies.push_back(FixedText(r.voltage, 3) + "," + FixedText(r.current, 3) + "," + FixedText(r.power, 3));
    } else if (header == "MEAS:ALL:INFO?") {
        replies.push_back(MeasAllInfoReply());
    } else if (!(model_.hasDmm && ExecuteDmm(header, arg, replies))) {
        PushError(-113, "Undefined header");
    }
}

// Returns true when the header is a multimeter command, even if its argument was refused; false
// lets Execute report an undefined header.
bool Device::ExecuteDmm(const std::string& header, std::string_view arg, std::vector<std::string>& replies) {
    // Index f is the DmmFunction value, matching the order of kFunctions.
    static const std::array<const char*, 8> kFuncHeaders = {"FUNC:VOLT:DC", "FUNC:VOLT:AC", "FUNC:CURR:DC",
                                                            "FUNC:CURR:AC", "FUNC:RES",     "FUNC:CAP",
                                                            "FUNC:DIOD",    "FUNC:CONT"};
    for (size_t f = 0; f < kFuncHeaders.size(); ++f) {
        if (header == kFuncHeaders[f]) {
            state_.dmmFunction = static_cast<DmmFunction>(f);
            return true;
        }
    }
    if (header == "FUNC?") {
        replies.push_back(kFunctions[static_cast<size_t>(state_.dmmFunction)].name);
        return true;
    }
    if (header == "CONF:ALL?" || header == "CONF?") {
        replies.push_back(DmmConfReply());
        return true;
    }
    // This must be tested before the range loop, where the ":NULL" remainder would not be claimed.
    // Any finite number becomes the offset, which DmmRangeIndex and DmmConfReply subtract from the
    // input.
    if (header == "VOLT:DC:RANG:NULL") {
        const auto v = ParseNumber(arg);
        if (!v) {
            PushError(-224, "Illegal parameter value");
        } else {
            dmmNull_ = *v;
        }
        return true;
    }
    if (header == "VOLT:DC:RANG:NULL?") {
        replies.push_back(FixedText(dmmNull_, 4));
        return true;
    }

    // Range commands: "<function>:RANG", "<function>:RANG?", "<function>:RANG:AUTO".
    static const std::array<std::pair<const char*, DmmFunction>, 6> kRangePrefixes = {{
        {"VOLT:DC:RANG", DmmFunction::VoltDc},
        {"VOLT:AC:RANG", DmmFunction::VoltAc},
        {"CURR:DC:RANG", DmmFunction::CurrDc},
        {"CURR:AC:RANG", DmmFunction::CurrAc},
        {"RES:RANG", DmmFunction::Res},
        {"CAP:RANG", DmmFunction::Cap},
    }};
    for (const auto& [prefix, func] : kRangePrefixes) {
        const std::string p = prefix;
        if (header.rfind(p, 0) != 0) continue;
        const std::string rest = header.substr(p.size());
        const auto f = static_cast<size_t>(func);
        const auto& ranges = kFunctions[f].ranges;
        // A bare range command sets a manual range and turns auto off for that function, whether
        // or not it is selected.
        if (rest.empty()) {
            const std::string up = Upper(Trim(arg));
            if (up == "MIN") {
                dmmRangeIndex_[f] = 0;
            } else if (up == "MAX") {
                dmmRangeIndex_[f] = static_cast<int>(ranges.size()) - 1;
            } else {
                const auto v = ParseNumber(arg);
                if (!v) {
                    PushError(-224, "Illegal parameter value");
                    return true;
                }
                // Picks the first range whose full scale, with 1e-9 relative slack, holds the
                // value: "RANG 5" picks 20V, while "RANG 2000" on DC volts is out of range and
                // changes nothing.
                auto it = std::find_if(ranges.begin(), ranges.end(),
                                       [&](const Range& r) { return std::fabs(*v) <= r.value * (1 + 1e-9); });
                if (it == ranges.end()) {
                    PushError(-222, "Data out of range");
                    return true;
                }
                dmmRangeIndex_[f] = static_cast<int>(it - ranges.begin());
            }
            dmmAutoPer_[f] = false;
        } else if (rest == "?") {
            // For the selected function this reports the range in use, auto or not; for any other
            // function it reports that function's stored manual index.
            const int index = func == state_.dmmFunction ? DmmRangeIndex() : dmmRangeIndex_[f];
            replies.push_back(ranges[static_cast<size_t>(index)].text);
        } else if (rest == ":AUTO") {
            const auto on = ParseBool(arg);
            if (!on) {
                PushError(-224, "Illegal parameter value");
            } else {
                // Switching auto off on the selected function freezes the range auto had picked,
                // so the reading keeps its range.
                if (!*on && dmmAutoPer_[f] && func == state_.dmmFunction) dmmRangeIndex_[f] = DmmRangeIndex();
                dmmAutoPer_[f] = *on;
            }
        } else {
            // Any other suffix under a known prefix is not claimed.
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace psusim
