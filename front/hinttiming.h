#pragma once
// The application's hint timing: a hint appears 200 ms after the pointer
// rests on a control and stays 3210 ms.

#include <QProxyStyle>

class QWidget;

class HintTimingStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kHintPauseMs = 200;
    static constexpr int kHintHidePauseMs = 3210;

    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

// Installs the style for the whole application once, and gives every
// control under root the hint duration.
void ApplyHintTiming(QWidget* root);
