/*
 * Looks options up in the argument list held by CommandLine and builds the text printed for help
 * and version requests. HasOption, OptionValue and IntOptionValue each scan every argument for the
 * short form before looking at any long form. IntOptionValue parses whatever OptionValue returns.
 * InformationalOutput looks only at the first argument.
 */
#include "app/cmdline.h"

#include "app/versioninfo.h"

#include <charconv>

// Printed by InformationalOutput after the description and version text.
const char* const CommandLineHelp =
    "Command line options: \n"
    " -t  application \"title\"\n"
    " -a  serial port\n"
    " -p  port speed\n"
    " -c  connect on startup\n"
    " -n  do not autoconnect on startup\n"
    " -l  left position of window\n"
    " -u  upper position of window\n"
    " -v  show version\n"
    "\n"
    "quelvapsu -a /dev/ttyUSB0";

const char* const ConnectHelp =
    "Connect to an PSU first.\n"
    "Click on [Communication] in menu [Settings] and set Serial port\n"
    "and speed (115200 is default) of your Power Supply.\n"
    "On Windows it is usualy like COM10.\n"
    "\n"
    "Linux serial ports are like /dev/ttyUSB0\n"
    "If you get connection error 13, you may need to add user to\n"
    "dialout group by running command:\n"
    " sudo usermod -a -G dialout $USER\n"
    "On some systems group name may be different so try run:\n"
    " sudo usermod -a -G $(stat -c \"%G\" <device path>) <username> \n"
    "LogOut ang LogIn again or Restart your computer to apply changes!\n"
    "\n"
    "To save program configuration and Serial port name, click on menu\n"
    "[Save Program Configuration] in [Tools] on Communication screen.\n";

namespace {
// Only the exact two-character form matches, so "-ac" is neither -a nor -c.
bool IsShort(const std::string& arg, char name) { return arg.size() == 2 && arg[0] == '-' && arg[1] == name; }
bool IsLong(const std::string& arg, const std::string& name) { return arg == "--" + name; }
// rfind at position 0 is a prefix test, so "--port=" matches with an empty value.
bool IsLongWithValue(const std::string& arg, const std::string& name) { return arg.rfind("--" + name + "=", 0) == 0; }
}  // namespace

// A long option counts as present with or without "=value".
bool CommandLine::HasOption(char shortName, const std::string& longName) const {
    for (const std::string& a : args_)
        if (IsShort(a, shortName)) return true;
    for (const std::string& a : args_)
        if (IsLong(a, longName) || IsLongWithValue(a, longName)) return true;
    return false;
}

// The first short match wins, and its value is whatever argument follows it, even one starting
// with "-": "-a -c" gives "-c" for 'a'.
std::optional<std::string> CommandLine::OptionValue(char shortName, const std::string& longName) const {
    for (std::size_t i = 0; i < args_.size(); ++i) {
        if (!IsShort(args_[i], shortName)) continue;
        if (i + 1 < args_.size()) return args_[i + 1];
        return std::nullopt;
    }
    for (const std::string& a : args_)
        if (IsLongWithValue(a, longName)) return a.substr(longName.size() + 3);
    return std::nullopt;
}

std::optional<int> CommandLine::IntOptionValue(char shortName, const std::string& longName) const {
    std::optional<std::string> v = OptionValue(shortName, longName);
    if (!v) return std::nullopt;
    const std::string& s = *v;
    int result = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars takes no leading '+', so it is stepped over; "+" alone leaves first equal to last
    // and gives 10.
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, result);
    // Trailing text ("12abc"), overflow and an empty value all give 10.
    if (ec != std::errc() || ptr != last || first == last) return 10;
    return result;
}

std::optional<std::string> InformationalOutput(const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    // Any '?' in the first argument counts, so "-?" and "/?" both show help.
    if (args[0].find('?') != std::string::npos)
        return DescriptionText() + " " + FileVersionText() + "\n" + CommandLineHelp + "\n";
    if (args[0] == "-v") return FileVersionText() + "\n";
    return std::nullopt;
}
