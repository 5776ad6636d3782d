#pragma once
// Texts describing the machine the program runs on.

#include <string>

// Prefix for the system files read here ("" = the real root). Tests point it
// at a folder of their own.
void SetSystemRoot(const std::string& root);

// First line of a text file without NUL characters; "" when unreadable.
std::string ReadFirstLine(const std::string& path);

// Refreshes ArchitectureLabel() (at most 12 bytes) and BoardModel() (at most 48).
void ReadBoardModel();
std::string ArchitectureLabel();
std::string BoardModel();

std::string ReadOSName();
std::string DesktopName();
std::string SessionType();
std::string LibcVersion();
