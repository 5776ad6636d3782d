#include "app/cmdline.h"

#include <gtest/gtest.h>

TEST(CommandLine, Placeholder) { EXPECT_TRUE(true); }
