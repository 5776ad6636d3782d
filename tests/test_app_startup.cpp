/*
 * Checks command-line parsing and the help and version output. A CommandLine is built from the
 * argument list and queried by a short letter plus a long name, for flags, text values and integer
 * values. InformationalOutput looks at the raw arguments and returns either the text to print in
 * place of starting, or nullopt.
 */
#include "app/cmdline.h"
#include "app/versioninfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {
using Args = std::vector<std::string>;

// A nullopt in address or left means the option counts as absent.
struct ValueCase {
    Args args;
    std::optional<std::string> address;
    std::optional<int> left;
};

TEST(CommandLine, OptionValues) {
    const std::vector<ValueCase> cases = {
        {{"-a", "/dev/ttyUSB1"}, "/dev/ttyUSB1", std::nullopt},
        {{"--address=/dev/ttyACM0"}, "/dev/ttyACM0", std::nullopt},
        // Short form wins over the long form.
        {{"--address=/dev/long", "-a", "/dev/short"}, "/dev/short", std::nullopt},
        // Without a value nothing changes.
        {{"-a"}, std::nullopt, std::nullopt},
        {{"--address"}, std::nullopt, std::nullopt},
        {{"-l", "250"}, std::nullopt, 250},
        {{"--left=-40"}, std::nullopt, -40},
        // Present but not a number counts as 10.
        {{"-l", "abc"}, std::nullopt, 10},
        {{"-l", "12px"}, std::nullopt, 10},
        {{"--left="}, std::nullopt, 10},
        // Unknown options are ignored.
        {{"--bogus", "-z", "-l", "5"}, std::nullopt, 5},
    };
    for (const ValueCase& c : cases) {
        CommandLine cmd(c.args);
        // Every case has at least one argument, so front() names the failing case.
        EXPECT_EQ(cmd.OptionValue('a', "address"), c.address) << c.args.front();
        EXPECT_EQ(cmd.IntOptionValue('l', "left"), c.left) << c.args.front();
    }
}

TEST(CommandLine, Flags) {
    EXPECT_TRUE(CommandLine({"-c"}).HasOption('c', "connect"));
    EXPECT_TRUE(CommandLine({"--connect"}).HasOption('c', "connect"));
    // A single dash in front of the long name is not the long form.
    EXPECT_FALSE(CommandLine({"-connect"}).HasOption('c', "connect"));
    EXPECT_FALSE(CommandLine({"-a", "/dev/x"}).HasOption('c', "connect"));
    CommandLine both({"-c", "-n"});
    EXPECT_TRUE(both.HasOption('c', "connect"));
    EXPECT_TRUE(both.HasOption('n', "noconnect"));
}

// Help is the description, a blank, the version, a newline, the help text and a newline. Arguments
// such as -?, /? or x?y bring it. -v brings the version only when it comes first, and -h or an
// empty list bring nothing.
TEST(CommandLine, InformationalArguments) {
    const std::string help = std::string(CommandLineHelp);
    const std::string expectedHelp = DescriptionText() + " " + FileVersionText() + "\n" + help + "\n";
    EXPECT_EQ(InformationalOutput({"-?"}), expectedHelp);
    EXPECT_EQ(InformationalOutput({"/?"}), expectedHelp);
    EXPECT_EQ(InformationalOutput({"x?y", "-v"}), expectedHelp);
    EXPECT_EQ(InformationalOutput({"-v"}), FileVersionText() + "\n");
    EXPECT_EQ(InformationalOutput({"-v", "extra"}), FileVersionText() + "\n");
    EXPECT_EQ(InformationalOutput({"extra", "-v"}), std::nullopt);
    EXPECT_EQ(InformationalOutput({"-h"}), std::nullopt);
    EXPECT_EQ(InformationalOutput({}), std::nullopt);
}

// Ten newlines make eleven lines, and the last line is the usage example with no newline after it.
TEST(CommandLine, HelpTextHasElevenLines) {
    const std::string help = CommandLineHelp;
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 10);
    EXPECT_EQ(help.substr(0, 22), "Command line options: ");
    EXPECT_NE(help.find(" -t  application \"title\"\n"), std::string::npos);
    EXPECT_EQ(help.substr(help.rfind('\n') + 1), "quelvapsu -a /dev/ttyUSB0");
}

TEST(VersionInfo, FourNumbers) {
    const std::string v = FileVersionText();
    // Three dots mean four version numbers; an unknown key gives empty text.
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3) << v;
    EXPECT_EQ(VersionStringField("NoSuchKey"), "");
    EXPECT_FALSE(DescriptionText().empty());
}
}  // namespace
