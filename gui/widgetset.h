#pragma once

#include <string>

// The name of the windowing platform the program runs on ("xcb",
// "wayland", "offscreen"); empty before the application object exists.
std::string WidgetSetName();
