#pragma once
// State of the windows that only the GUI thread touches: appearance settings,
// titles and the hooks the windows use to ask each other. The link thread
// never reads these, so they are plain values.

#include <QColor>

#include <cstdint>
#include <functional>
#include <string>

inline std::string MonospaceFont;
inline bool WideMode = false;

inline std::string TitleOption;
// The application title (our own: Qt would append its display name to every window title).
inline std::string ApplicationTitle;
inline std::string WarningText;
inline bool DarkTheme = false;
inline bool ShiftDown = false;
inline bool FirstShowDone = false;

// Colours as $00BBGGRR.
inline std::uint32_t ColorVoltage = 0x00804000;
inline std::uint32_t ColorCurrent = 0x00000040;
inline std::uint32_t ColorPower = 0x00FF0080;
inline std::uint32_t ColorResistance = 0x000080FF;
inline std::uint32_t ColorDmm = 0x00A0A000;
inline std::uint32_t ColorEnergy = 0x00436343;
inline std::uint32_t ColorBars = 0x00FF0080;
inline std::uint32_t ColorSpanLabel = 0x00009080;
inline std::uint32_t HighlightColor = 0x00002080;

// Set by the main window: what the communication window asks of it without
// the link depending on the front panel.
inline std::function<void()> SaveConfigurationHook;
inline std::function<void(const std::string&)> SetMainCaptionHook;

// $00BBGGRR to a Qt colour (red is the low byte).
QColor ToQColor(std::uint32_t bgr);
