/*
 * Checks that a packed colour keeps red in the low byte, then green, then blue.
 */
#include "gui/guistate.h"

#include <gtest/gtest.h>

namespace {
TEST(Colours, LowByteIsRed) {
    QColor c = ToQColor(0x00804000);
    EXPECT_EQ(c.red(), 0x00);
    EXPECT_EQ(c.green(), 0x40);
    EXPECT_EQ(c.blue(), 0x80);
}
}  // namespace
