#pragma once
// The simulated supply itself: SCPI commands in, reply lines out. No I/O and
// no threads here, so the dialogue can be tested line by line; the Simulator
// (simulator.h) puts it on a pseudo-terminal and serialises access to it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace psusim {

struct ModelInfo {
    const char* name;
    double maxVoltage;  // V
    double maxCurrent;  // A
    double maxPower;    // W
    bool hasDmm;
};

// The nineteen known models, in table order.
const std::vector<ModelInfo>& ModelTable();
// nullptr for a model not in the table (names compare exactly, case included).
const ModelInfo* FindModel(std::string_view name);

// Multimeter functions, numbered as the controller numbers them.
enum class DmmFunction { VoltDc = 0, VoltAc, CurrDc, CurrAc, Res, Cap, Diode, Cont };

struct DeviceOptions {
    std::string model = "SPM3103";
    std::string maker;  // empty: "VOLTCRAFT" for DSP models, "OWON" otherwise
    std::string serialNumber = "2305117";
    std::string firmware = "FV:V3.1.2";
    double loadOhms = 10.0;  // resistive load; <= 0 or infinite means nothing connected
    double setVoltage = 0.0;
    double setCurrent = 0.0;
    bool outputOn = false;  // output on at power-on (a reset still turns it off)
    double noise = 0.0;     // relative noise on the measured voltage and current
};

// Everything a test may want to look at.
struct DeviceState {
    std::string model;
    double maxVoltage = 0, maxCurrent = 0, maxPower = 0;
    bool hasDmm = false;
    double setVoltage = 0, setCurrent = 0;
    double limitVoltage = 0, limitCurrent = 0;
    bool output = false;
    bool remote = false;
    double loadOhms = 0;
    bool ovp = false, ocp = false, otp = false;
    DmmFunction dmmFunction = DmmFunction::VoltDc;
    bool dmmAuto = true;
    double dmmRange = 0;  // range in use (the auto-selected one while auto)
    int resetCount = 0;
};

// What the output terminals show.
struct OutputReading {
    double voltage = 0, current = 0, power = 0;
    int mode = 0;  // 0 output off, 1 constant voltage, 2 constant current
};

class Device {
public:
    explicit Device(DeviceOptions options = {});

    // One received line without its line end; ";" separates commands.
    // Returns the reply lines (without line ends), one per query.
    std::vector<std::string> HandleLine(std::string_view line);

    OutputReading Measure() const;
    std::string IdnReply() const;
    std::string MeasAllInfoReply() const;  // "V,A,W,OVP,OCP,OTP,mode"
    std::string DmmConfReply() const;      // "FUNC,value,range,AUTO|MANU"

    DeviceState State() const;

    void SetLoad(double ohms);
    void SetOutput(bool on);
    void SetSetpoints(double volts, double amps);
    void SetProtectionFlags(bool ovp, bool ocp, bool otp);
    // The multimeter's input in base units (V, A, ohm, F) for whatever function
    // is selected; nullopt follows the supply's output (volts, amps, load).
    // NaN or a value beyond every range reads as overload.
    void SetDmmInput(std::optional<double> value);
    // Replaces the value field of the multimeter reply by this text.
    void SetDmmValueText(std::optional<std::string> text);

private:
    struct RangeSet;
    void Reset();
    void Execute(std::string_view command, std::vector<std::string>& replies);
    bool ExecuteDmm(const std::string& header, std::string_view arg, std::vector<std::string>& replies);
    void PushError(int code, const char* text);
    double DmmInputValue() const;
    int DmmRangeIndex() const;

    DeviceOptions options_;
    ModelInfo model_;
    DeviceState state_;
    std::optional<double> dmmInput_;
    std::optional<std::string> dmmValueText_;
    int dmmRangeIndex_[8] = {};
    bool dmmAutoPer_[8] = {};
    double dmmNull_ = 0;
    std::vector<std::string> errors_;
    mutable unsigned noiseState_ = 12345;  // fixed seed: runs repeat
};

// Short upper-case form of a command header when it is one the device knows
// ("meas:all:info?" and "MEASure:ALL:INFO?" both give "MEAS:ALL:INFO?"),
// otherwise the header upper-cased.
std::string CanonicalHeader(std::string_view command);

// Numbers as the device prints them: fixed, "." whatever the locale.
std::string FixedText(double value, int decimals);

}  // namespace psusim
