#pragma once
// Colours of controls given as $00BBGGRR; kDefaultColour puts the palette's
// own colour back.

#include <cstdint>

class QWidget;

constexpr std::uint32_t kDefaultColour = 0x20000000;

// Background of a panel or label.
void SetWidgetColour(QWidget* w, std::uint32_t bgr);
// Text colour of a label or edit.
void SetFontColour(QWidget* w, std::uint32_t bgr);
// Background of an edit (its Base role).
void SetEditColour(QWidget* w, std::uint32_t bgr);
