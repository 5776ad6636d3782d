// The simulated supply's dialogue, line by line, without a terminal.
#include "tools/psusim/device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using psusim::Device;
using psusim::DeviceOptions;
using Lines = std::vector<std::string>;

// Builds a Device from DeviceOptions, changing only the model and the load resistance in ohms; the
// other options keep their defaults, and the defaults here are an SPM3103 with a 10 ohm load.
Device MakeDevice(const char* model = "SPM3103", double load = 10.0) {
    DeviceOptions o;
    o.model = model;
    o.loadOhms = load;
    return Device(o);
}

// The model table holds 19 rows from DSP3005 to SPM6103, and exactly four of them have the
// multimeter. FindModel matches case-sensitively, so the lowercase name returns nullptr.
TEST(PsuSimDevice, ModelTable) {
    const auto& table = psusim::ModelTable();
    ASSERT_EQ(table.size(), 19u);
    EXPECT_STREQ(table.front().name, "DSP3005");
    EXPECT_STREQ(table.back().name, "SPM6103");
    const psusim::ModelInfo* spe = psusim::FindModel("SPE3102");
    ASSERT_NE(spe, nullptr);
    EXPECT_EQ(spe->maxVoltage, 30);
    EXPECT_EQ(spe->maxCurrent, 10);
    EXPECT_EQ(spe->maxPower, 200);
    EXPECT_FALSE(spe->hasDmm);
    int withDmm = 0;
    for (const auto& m : table) withDmm += m.hasDmm ? 1 : 0;
    EXPECT_EQ(withDmm, 4);
    EXPECT_EQ(psusim::FindModel("spe3102"), nullptr);
}

TEST(PsuSimDevice, IdentificationNamesMakerAndModel) {
    // The reply reads maker, model, serial and firmware. The maker depends on the model, and the
    // command is accepted in lowercase.
    EXPECT_EQ(MakeDevice("SPM3103").HandleLine("*IDN?"), Lines{"OWON,SPM3103,2305117,FV:V3.1.2"});
    EXPECT_EQ(MakeDevice("DSP3005").HandleLine("*idn?")[0].substr(0, 18), "VOLTCRAFT,DSP3005,");
    // Unknown models still answer; they get a modest default table row.
    Device odd = MakeDevice("XYZ1");
    // An unknown model still answers with the OWON maker.
    EXPECT_EQ(odd.HandleLine("*IDN?")[0].substr(0, 10), "OWON,XYZ1,");
    // Two queries joined by a semicolon give two reply lines in the same order. The fallback row
    // caps both voltage and current at 10.
    EXPECT_EQ(odd.HandleLine("VOLT:LIM?;CURR:LIM?"), (Lines{"10.000", "10.000"}));
}

TEST(PsuSimDevice, LongAndShortFormsInAnyCase) {
    Device d = MakeDevice();
    // Each spelling is tried after SYST:LOC has cleared remote, so each pass proves that this
    // exact spelling set it; a leading colon is accepted as well.
    for (const char* remote : {"SYSTem:REMote", "SYST:REM", "syst:rem", "system:remote", ":SYST:REM"}) {
        d.HandleLine("SYST:LOC");
        EXPECT_FALSE(d.State().remote);
        d.HandleLine(remote);
        EXPECT_TRUE(d.State().remote) << remote;
    }
    for (const char* query : {"VOLT:LIM?", "voltage:limit?", "VOLTage:LIMit?"}) {
        EXPECT_EQ(d.HandleLine(query), Lines{"30.000"}) << query;
    }
    // After valid commands the error queue reads empty.
    EXPECT_EQ(d.HandleLine("SYST:ERR?"), Lines{"0,\"No error\""});
    // Neither the short nor the long form: not understood.
    EXPECT_TRUE(d.HandleLine("SYSTE:REM").empty());
    EXPECT_EQ(d.HandleLine("SYST:ERR?"), Lines{"-113,\"Undefined header\""});
    // CanonicalHeader trims blanks, uppercases, shortens each part to its short form, keeps the
    // question mark and drops the parameter text.
    EXPECT_EQ(psusim::CanonicalHeader(" measure:all:info? "), "MEAS:ALL:INFO?");
    EXPECT_EQ(psusim::CanonicalHeader("volt 12.000"), "VOLT");
}

TEST(PsuSimDevice, SetPointLineAndRegulation) {
    struct Case {
        double load;
        const char* setLine;
        const char* reply;
    };
    // Worked numbers: 12 V into 10 ohm asks for 1.2 A, which is under the 2 A limit, so mode 1 and
    // 14.4 W. With a 0.5 A limit the current holds at 0.5 A, the voltage becomes 0.5*10=5 V and
    // the mode is 2. A load of 0 is treated like an open circuit, not a short. The fields are
    // voltage, current, power, three flags and the mode.
    const Case cases[] = {
        {10, "volt 12.000;curr 2.000;output 1", "12.000,1.200,14.400,OFF,OFF,OFF,1"},  // constant voltage
        {10, "volt 12.000;curr 0.500;output 1", "5.000,0.500,2.500,OFF,OFF,OFF,2"},    // constant current
        {10, "volt 12.000;curr 2.000;output 0", "0.000,0.000,0.000,OFF,OFF,OFF,0"},    // output off
        {0, "volt 5.000;curr 1.000;output 1", "5.000,0.000,0.000,OFF,OFF,OFF,1"},      // nothing connected
        {std::numeric_limits<double>::infinity(), "VOLT 3;CURR 1;OUTP ON", "3.000,0.000,0.000,OFF,OFF,OFF,1"},
    };
    for (const Case& c : cases) {
        Device d = MakeDevice("SPE3102", c.load);
        // Set commands, even several joined by semicolons, send back no reply line.
        EXPECT_TRUE(d.HandleLine(c.setLine).empty()) << c.setLine;
        EXPECT_EQ(d.HandleLine("MEAS:ALL:INFO?"), Lines{c.reply}) << c.setLine;
    }
    Device d = MakeDevice("SPE3102", 10);
    d.HandleLine("volt 12.000;curr 1.500;output 1");
    const auto s = d.State();
    EXPECT_DOUBLE_EQ(s.setVoltage, 12.0);
    EXPECT_DOUBLE_EQ(s.setCurrent, 1.5);
    EXPECT_TRUE(s.output);
    // OUTP? answers with the word ON, not the 1 that was sent.
    EXPECT_EQ(d.HandleLine("VOLT?;CURR?;OUTP?"), (Lines{"12.000", "1.500", "ON"}));
    // MEAS:ALL? is the first three fields of the info line joined by commas.
    EXPECT_EQ(d.HandleLine("MEAS:VOLT?;MEAS:CURR?;MEAS:POW?;MEAS:ALL?"),
              (Lines{"12.000", "1.200", "14.400", "12.000,1.200,14.400"}));
}

TEST(PsuSimDevice, ProtectionFlagsAndResetAndLimits) {
    Device d = MakeDevice("SPE3102", 10);
    d.HandleLine("volt 10;curr 2;output 1");
    // The three booleans appear as fields four to six, ON,OFF,ON. Here 10 V into 10 ohm gives 1 A
    // and 10 W in mode 1.
    d.SetProtectionFlags(true, false, true);
    EXPECT_EQ(d.HandleLine("MEAS:ALL:INFO?"), Lines{"10.000,1.000,10.000,ON,OFF,ON,1"});
    // Set-points beyond the limit are held at it and reported as an error.
    d.HandleLine("VOLT:LIM 20");
    d.HandleLine("VOLT 25");
    EXPECT_EQ(d.HandleLine("VOLT?;VOLT:LIM?"), (Lines{"20.000", "20.000"}));
    EXPECT_EQ(d.HandleLine("SYST:ERR?"), Lines{"-222,\"Data out of range\""});
    // A parameter that is not a number queues -224.
    d.HandleLine("VOLT abc");
    EXPECT_EQ(d.HandleLine("SYST:ERR?"), Lines{"-224,\"Illegal parameter value\""});
    // A lowercase *rst turns the output off, adds one to resetCount and puts the limit back to the
    // model's maximum of 30.
    d.HandleLine("*rst");
    EXPECT_FALSE(d.State().output);
    EXPECT_EQ(d.State().resetCount, 1);
    EXPECT_EQ(d.HandleLine("VOLT:LIM?"), Lines{"30.000"});
}

TEST(PsuSimDevice, OutputOnAtPowerOnWithNoisyReadings) {
    // These options switch the output on at construction, so no command is needed. With noise 0.01
    // the readings stay within 1% of 5 V and 5/20=0.25 A, and mode 1 holds because 0.25 A is under
    // the 1 A limit.
    DeviceOptions o;
    o.model = "SPE3102";
    o.loadOhms = 20;
    o.setVoltage = 5;
    o.setCurrent = 1;
    o.outputOn = true;
    o.noise = 0.01;
    Device d(o);
    EXPECT_TRUE(d.State().output);
    bool moved = false;
    const psusim::OutputReading first = d.Measure();
    for (int i = 0; i < 20; ++i) {
        const psusim::OutputReading r = d.Measure();
        EXPECT_NEAR(r.voltage, 5.0, 0.05);
        EXPECT_NEAR(r.current, 0.25, 0.0025);
        EXPECT_EQ(r.mode, 1);
        // The noise must make at least one of the 20 later readings differ from the first one.
        moved = moved || r.voltage != first.voltage;
    }
    EXPECT_TRUE(moved);
    d.HandleLine("*rst");
    EXPECT_FALSE(d.State().output);
}

TEST(PsuSimDevice, PollWithMultimeterGivesTwoLines) {
    Device d = MakeDevice("SPM3103", 10);
    // On a multimeter model CONF:ALL? gives a second line with function, value, range and AUTO or
    // MANU. By default the meter reads the supply's 12 V in its 20V range.
    d.HandleLine("volt 12;curr 2;output 1");
    EXPECT_EQ(d.HandleLine("MEAS:ALL:INFO?;CONF:ALL?"),
              (Lines{"12.000,1.200,14.400,OFF,OFF,OFF,1", "VOLT:DC,12.000V,20V,AUTO"}));
    // A model without the multimeter does not know the multimeter commands.
    Device plain = MakeDevice("SPE3102", 10);
    // SPE3102 has no multimeter, so it returns only the info line and queues -113 for CONF:ALL?.
    EXPECT_EQ(plain.HandleLine("MEAS:ALL:INFO?;CONF:ALL?").size(), 1u);
    EXPECT_EQ(plain.HandleLine("SYST:ERR?"), Lines{"-113,\"Undefined header\""});
}

TEST(PsuSimDevice, MultimeterFunctionsAndRanges) {
    struct Case {
        const char* commands;  // sent in this order, line by line
        double input;          // NaN: follow the supply
        double load;
        const char* conf;
    };
    // A NaN input means SetDmmInput is never called. The meter then follows the supply: voltage
    // functions read the 12 V output, while resistance and continuity read the load.
    const double follow = std::nan("");
    const double open = std::numeric_limits<double>::infinity();
    // Examples: 12 V on the manual 200 mV range shows OL. On the 1000 V range it shows one
    // decimal. Switching auto back on picks 200mV for 12.3 mV. AC volts read 0.00V from the DC
    // supply. A 10500 ohm load lands in the 20k range, an open load shows OL at the top 100MOhm
    // range, and the diode test always shows 0.6123V on the manual 2V range.
    const Case cases[] = {
        {"func:volt:dc", follow, 10, "VOLT:DC,12.000V,20V,AUTO"},
        {"func:volt:dc\nvolt:dc:rang 200e-3", follow, 10, "VOLT:DC,OL,200mV,MANU"},
        {"func:volt:dc\nvolt:dc:rang 1000", follow, 10, "VOLT:DC,12.0V,1000V,MANU"},
        {"func:volt:dc\nvolt:dc:rang 2\nvolt:dc:rang:auto on", 0.0123, 10, "VOLT:DC,12.30mV,200mV,AUTO"},
        {"func:volt:ac\nvolt:ac:rang 750", follow, 10, "VOLT:AC,0.00V,750V,MANU"},
        {"func:curr:dc", 0.0123, 10, "CURR:DC,12.30mA,200mA,AUTO"},
        {"func:curr:ac\ncurr:ac:rang max", 1.5, 10, "CURR:AC,1.500A,10A,MANU"},
        {"func:res", follow, 10500, "RES,10.500KOhm,20kOhm,AUTO"},
        {"func:res", follow, 1.5e6, "RES,1.5000MOhm,2MOhm,AUTO"},
        {"func:res\nres:rang 200", follow, 150, "RES,150.00Ohm,200 Ohm,MANU"},
        {"func:res\nres:rang 2e3", follow, 10500, "RES,OL,2kOhm,MANU"},
        {"func:res", follow, open, "RES,OL,100MOhm,AUTO"},
        {"func:cap", 4.7e-9, 10, "CAP,4.700nF,20nF,AUTO"},
        {"func:cap\ncap:rang 10e-3", 4.7e-6, 10, "CAP,0.005mF,10mF,MANU"},
        {"func:diod", follow, 10, "DIOD,0.6123V,2V,MANU"},
        {"func:cont", follow, 10, "CONT,10.00Ohm,200 Ohm,MANU"},
        {"FUNCtion:RESistance\nRESistance:RANGe:AUTO 1", follow, 200000, "RES,200.00KOhm,200kOhm,AUTO"},
    };
    for (const Case& c : cases) {
        Device d = MakeDevice("SPM3103", c.load);
        d.HandleLine("volt 12;curr 2;output 1");
        if (!std::isnan(c.input)) d.SetDmmInput(c.input);
        std::string commands = c.commands;
        size_t start = 0;
        // The loop splits the commands on newlines and sends each piece as its own line, including
        // the last piece, which has no newline after it; the break stops the loop once that piece
        // is sent.
        while (start <= commands.size()) {
            const size_t end = commands.find('\n', start);
            const std::string line = commands.substr(start, end == std::string::npos ? std::string::npos : end - start);
            EXPECT_TRUE(d.HandleLine(line).empty()) << line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        EXPECT_EQ(d.HandleLine("CONF:ALL?"), Lines{c.conf}) << c.commands;
        // None of these commands, long forms included, may queue an error.
        EXPECT_EQ(d.HandleLine("SYST:ERR?"), Lines{"0,\"No error\""}) << c.commands;
    }
}

TEST(PsuSimDevice, MultimeterRangeQueriesAndValueOverride) {
    Device d = MakeDevice("SPM3103", 10);
    d.HandleLine("func:res");
    d.HandleLine("res:rang 20e3");
    // A range query answers with the range label, and func? answers with the short function name.
    EXPECT_EQ(d.HandleLine("res:rang?;func?"), (Lines{"20kOhm", "RES"}));
    // 1e9 is beyond every resistance range, so error -222 is queued. The range stays 20k in manual
    // mode, as the next reply shows.
    d.HandleLine("res:rang 1e9");
    EXPECT_EQ(d.HandleLine("SYST:ERR?"), Lines{"-222,\"Data out of range\""});
    // The value text replaces the measured value word for word and is not checked as a number.
    d.SetDmmValueText("1.2.3x");
    EXPECT_EQ(d.HandleLine("conf:all?"), Lines{"RES,1.2.3x,20kOhm,MANU"});
}

}  // namespace
