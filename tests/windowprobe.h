#pragma once
// Tests drive and read a window's widgets directly; the windows let this one
// helper in, no other code.

struct WindowProbe {
    template <class Window>
    static auto* Widgets(Window& w) {
        return w.ui.get();
    }

    // Main window state the tests look at or set up.
    template <class Window>
    static auto& SliderSetByCode(Window& w) {
        return w.SliderSetByCode;
    }
    template <class Window>
    static auto& LastShownStatus(Window& w) {
        return w.LastShownStatus;
    }
    template <class Window>
    static auto& LastCommMs(Window& w) {
        return w.LastCommMs;
    }
    template <class Window>
    static auto& ConnectionState(Window& w) {
        return w.ConnectionState;
    }
    template <class Window>
    static auto& FirstTimerTick(Window& w) {
        return w.FirstTimerTick;
    }
    template <class Window>
    static auto& CurrentUsed(Window& w) {
        return w.CurrentUsed;
    }
    template <class Window>
    static auto& dmmZeroTBTag(Window& w) {
        return w.dmmZeroTBTag;
    }
    template <class Window>
    static auto& LastCountedSequence(Window& w) {
        return w.LastCountedSequence;
    }
    template <class Window>
    static auto& HlavnyCasovac(Window& w) {
        return w.HlavnyCasovac;
    }
    // The font the statistics grid draws its value cells in.
    template <class Window>
    static auto& StatisticsValueFont(Window& w) {
        return w.statisticsValueFont_;
    }
};

// The generated widget struct of a window (include its ui_*.h to use it).
template <class Window>
auto* UiOf(Window& w) {
    return WindowProbe::Widgets(w);
}
