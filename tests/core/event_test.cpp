/*
 * Checks an event that stays set until Reset: Set lets waiting threads through, and later waits
 * return at once. It also checks the initial state of the shared events.
 */
#include "core/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace mivora {
namespace {

using namespace std::chrono_literals;

TEST(ManualResetEvent, SetReleasesEveryWaiterAndStaysSetUntilReset)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(1ms));

    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++released;
        });
    // Some threads may not have reached Wait yet. They still get through, because the event stays
    // set.
    event.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released.load(), 4);

    EXPECT_TRUE(event.WaitFor(0ms)) << "still set";
    event.Wait();
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitFor(1ms));
}

TEST(ManualResetEvent, TheSharedEventsStartReset)
{
    // These objects are shared by the whole program, so this holds only while no earlier test
    // leaves them set.
    EXPECT_FALSE(IntrDecisionEvent.IsSet());
    EXPECT_FALSE(MeasureEvent.IsSet());
    ManualResetEvent preset(true);
    EXPECT_TRUE(preset.IsSet());
}

}  // namespace
}  // namespace mivora
