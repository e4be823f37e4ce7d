// Callers from several threads take the exchange in turn: none is dropped, and one that
// cannot get its turn hears of it as a failure, never as a command done.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/machine_state.h"
#include "link/transport.h"
#include "link_test_support.h"

namespace mivora {
namespace {

using test::LinkTest;

// The cycle's vectors, another thread's settings and the window's position reads at the
// same time: every one goes out whole and gets its own reply.
TEST_F(LinkTest, CallersFromSeveralThreadsAreAllServedInTurn)
{
    ServeSim(test::InstantUnit());
    OpenLink();
    constexpr int kEach = 100;
    std::atomic<int> failed{0};
    auto sender = [&](const std::string& cmd, bool queued) {
        for (int i = 0; i < kEach; ++i)
            if ((queued ? SendQueued(cmd) : SendCmd(cmd)) != kCmdDone)
                ++failed;
    };
    auto reader = [&] {
        for (int i = 0; i < kEach; ++i) {
            OsyInt counts;
            if (!ReadMachinePosition(counts))
                ++failed;
        }
    };
    std::thread a(sender, "0B100", true);
    std::thread b(sender, "0XM100", false);
    std::thread c(reader);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(unit_->Stats().refused, 0u);  // no frame was damaged by another's bytes
    EXPECT_EQ(unit_->ExecutedCount("0B100"), size_t(kEach));
    EXPECT_EQ(unit_->ExecutedCount("0XM100"), size_t(kEach));
    EXPECT_EQ(unit_->ExecutedCount("0P4"), size_t(kEach));
}

}  // namespace
}  // namespace mivora
