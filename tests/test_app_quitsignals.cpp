// The stop signals reach the program as one call on its event loop.
#include "app/quitsignals.h"
#include "tests/eventwait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

TEST(QuitSignals, EachStopSignalEndsTheProgramOnceFromTheEventLoop) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        struct sigaction before {};
        ::sigaction(sig, nullptr, &before);
        std::vector<int> calls;
        {
            QuitSignals quit([&](int s) { calls.push_back(s); });
            ASSERT_TRUE(quit.Installed());
            ::raise(sig);
            EXPECT_TRUE(calls.empty());  // nothing runs inside the handler
            ASSERT_TRUE(WaitUntil([&] { return !calls.empty(); }, 2000));
            ::raise(sig);  // the end is already under way
            ::raise(sig == SIGTERM ? SIGINT : SIGTERM);
            ProcessFor(50);
            EXPECT_EQ(calls, std::vector<int>{sig});
        }
        struct sigaction after {};
        ::sigaction(sig, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);  // given back
    }
}

}  // namespace
