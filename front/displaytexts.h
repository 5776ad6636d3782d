#pragma once
// The display's texts kept with what they were made from: a reading that
// leaves a text's inputs as they were formats nothing.

#include "app/psucommon.h"
#include "front/widgetcolour.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <string>
#include <tuple>

namespace displaylogic {

// A double compared bit for bit: -0 and 0 are shown differently, and a NaN
// is the same NaN again.
struct SameDouble {
    double value = 0;
    friend bool operator==(SameDouble a, SameDouble b) {
        return std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
    }
};

// One text and the inputs it was made from.
template <class Text, class... Inputs>
class MadeText {
public:
    // The text for these inputs; make() runs only when they differ from the last ones.
    template <class Make, class... Args>
    const Text& For(Make&& make, const Args&... inputs) {
        if (!made_ || !(std::tie(inputs...) == inputs_)) {
            text_ = make();
            inputs_ = std::tie(inputs...);
            made_ = true;
        }
        return text_;
    }

private:
    std::tuple<Inputs...> inputs_{};
    Text text_{};
    bool made_ = false;
};

// The texts the main window makes for a reading.
struct DisplayTexts {
    MadeText<QString, SameDouble> voltage, current, power, resistance;
    MadeText<QString, SameDouble, SameDouble> resistanceHint;
    MadeText<QString, std::string, SameDouble> dmmConf;
    MadeText<QString, SameDouble, bool, std::int32_t, std::string> dmmValue;
    MadeText<QString, std::uint32_t, std::int32_t, SameDouble> statusLine;
    MadeText<std::string, SameDouble, SameDouble, SameDouble> title;
    MadeText<QString, std::int32_t> runTime;  // the main timer's
};

// The colours the main window gives again at every reading or tick.
struct DisplayColours {
    KeptColour voltage{SetFontColour}, current{SetFontColour}, power{SetFontColour}, resistance{SetFontColour};
    KeptColour voltageEdit{SetEditColour}, currentEdit{SetEditColour};
    KeptColour runPanel{SetWidgetColour};  // the main timer's
};

// What the main window's display keeps from one reading to the next.
struct DisplayMemory {
    PublishedReadings reading;  // the snapshot, copied into the same buffers each time
    DisplayTexts texts;
    DisplayColours colours;
};

}  // namespace displaylogic
