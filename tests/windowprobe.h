#pragma once
// Tests drive and read a window's widgets directly; the windows let this one
// helper in, no other code.

struct WindowProbe {
    template <class Window>
    static auto* Widgets(Window& w) {
        return w.ui.get();
    }
};

// The generated widget struct of a window (include its ui_*.h to use it).
template <class Window>
auto* UiOf(Window& w) {
    return WindowProbe::Widgets(w);
}
