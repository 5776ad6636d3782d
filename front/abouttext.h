#pragma once
// The About box's text, built from what it describes so that it can be
// checked without a window or a particular machine.

#include <string>

struct AboutFacts {
    // The program's version record and build.
    std::string description;
    std::string fileVersion;
    std::string buildDate;
    std::string company;
    std::string copyright;
    std::string trademarks;
    std::string guiLibrary;
    std::string compiler;
    std::string target;
    std::string widgetSet;
    std::string buildLibc;  // the C library the program was built against
    std::string buildOptions;
    // The machine it runs on.
    std::string systemName;  // uname
    std::string machine;
    std::string kernelRelease;
    std::string architecture;
    std::string boardModel;
    std::string osName;
    std::string libc;  // the C library it runs with
    std::string desktop;
    std::string session;
    std::string help;
};

// Gathers every fact afresh (the board model, the kernel, the environment).
AboutFacts CurrentAboutFacts();

std::string AboutText(const AboutFacts& facts);
