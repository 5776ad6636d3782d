#pragma once
// Colours of controls given as $00BBGGRR; kDefaultColour puts the palette's
// own colour back.

#include <QtGlobal>

#include <cstdint>
#include <optional>

class QWidget;

constexpr std::uint32_t kDefaultColour = 0x20000000;

// Background of a panel or label.
void SetWidgetColour(QWidget* w, std::uint32_t bgr);
// Text colour of a label or edit.
void SetFontColour(QWidget* w, std::uint32_t bgr);
// Background of an edit (its Base role).
void SetEditColour(QWidget* w, std::uint32_t bgr);

// A colour of one widget that only this keeper sets, given again and again
// (at every reading or timer tick): the colour it set last is not looked up
// in the palette again. The desktop's own colour is, when the application's
// palette has changed since.
class KeptColour {
public:
    using Setter = void (*)(QWidget*, std::uint32_t);
    explicit KeptColour(Setter set) : set_(set) {}

    void Set(QWidget* w, std::uint32_t bgr);

private:
    Setter set_;
    std::optional<std::uint32_t> bgr_;  // none: nothing set yet
    qint64 appPalette_ = 0;              // the application palette the default came from
};
