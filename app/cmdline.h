#pragma once
// Command-line option lookup: a short option is "-x" with its value in the
// next argument, a long option "--name" or "--name=value". The short form is
// tried first, then the long one.

#include <optional>
#include <string>
#include <vector>

class CommandLine {
public:
    // args without the program name.
    explicit CommandLine(std::vector<std::string> args) : args_(std::move(args)) {}

    bool HasOption(char shortName, const std::string& longName) const;
    // The option's value; nullopt when the option is absent or has no value.
    std::optional<std::string> OptionValue(char shortName, const std::string& longName) const;
    // An integer value; 10 when present but not a whole number.
    std::optional<int> IntOptionValue(char shortName, const std::string& longName) const;

    const std::vector<std::string>& Args() const { return args_; }

private:
    std::vector<std::string> args_;
};

extern const char* const CommandLineHelp;
extern const char* const ConnectHelp;

// What the program prints for the informational first arguments ("?"
// anywhere in it, or "-v"); nullopt when the program starts normally.
std::optional<std::string> InformationalOutput(const std::vector<std::string>& args);
