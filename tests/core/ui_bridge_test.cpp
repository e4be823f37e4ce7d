/*
 * Tests the pieces that stand between machine threads and the user interface. The recording bridge
 * keeps each call by name with its arguments as text, and can return an answer from a callback so
 * that a test plays the operator. The call queue lets a worker hand a function to the owning
 * thread and block until it has run there or the queue is closed.
 */
#include "core/ui_bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/event.h"
#include "core/recording_bridge.h"
#include "core/sync_call.h"

namespace mivora {
namespace {

using namespace std::chrono_literals;

// Stands for the methods the machine threads will add to UiBridge.
class DemoBridge : public RecordingBridge {
public:
    void ShowPark(bool on) { Notify("ShowPark", on); }
    void ShowFeed(double feed, const std::string& text) { Notify("ShowFeed", feed, text); }
    int AskDecision(int cause, char address) { return Notify("AskDecision", cause, address); }
};

TEST(RecordingBridge, RecordsCallsWithTheirArgumentsAsText)
{
    DemoBridge bridge;
    bridge.ShowPark(true);
    bridge.ShowFeed(12.5, "100 %");
    EXPECT_EQ(bridge.AskDecision(3, '0'), 0) << "no answer set";
    const auto calls = bridge.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Args, std::vector<std::string>{"true"});
    EXPECT_EQ(calls[1].Args, (std::vector<std::string>{"12.5", "100 %"}));
    // The char '0' is recorded as that character, not as its numeric code.
    EXPECT_EQ(calls[2].Args, (std::vector<std::string>{"3", "0"}));
    EXPECT_EQ(bridge.Names(), (std::vector<std::string>{"ShowPark", "ShowFeed", "AskDecision"}));
    bridge.Clear();
    EXPECT_EQ(bridge.Count("ShowPark"), 0u);
}

TEST(RecordingBridge, AnswersLikeAnOperatorFromTheCallingThread)
{
    DemoBridge bridge;
    ManualResetEvent decided;
    int decision = 0;
    bridge.AnswerTo("AskDecision", [&](const UiCall& call) {
        decision = call.Args[0] == "3" ? 1 : 2;  // "continue"
        decided.Set();
        return 7;
    });
    int answer = 0;
    std::thread machine([&] { answer = bridge.AskDecision(3, 'A'); });
    ASSERT_TRUE(bridge.WaitForCount("AskDecision", 1, 5s));
    ASSERT_TRUE(decided.WaitFor(5s));
    // The asking thread writes answer only after the callback has returned, so seeing decided set
    // is not enough to read it; the join is.
    machine.join();
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(decision, 1);
    // Nothing calls ShowPark here, so the wait runs out its 1 ms and returns false.
    EXPECT_FALSE(bridge.WaitForCount("ShowPark", 1, 1ms));
}

TEST(UiBridge, HeadlessBridgeDoesNothing)
{
    UiBridge& headless = HeadlessUiBridge();
    // Both calls must return the same object, so callers share one headless bridge.
    EXPECT_EQ(&headless, &HeadlessUiBridge());
}

TEST(SyncCallQueue, WorkerWaitsUntilTheOwnerHasRunTheCall)
{
    SyncCallQueue queue;
    std::atomic<int> wakeUps{0};
    queue.SetWakeUp([&] { ++wakeUps; });
    const std::thread::id owner = std::this_thread::get_id();
    std::thread::id ranOn;
    std::optional<int> result;
    std::thread worker([&] {
        result = CallSync(queue, [&] {
            ranOn = std::this_thread::get_id();
            return 42;
        });
    });
    // The worker may not have queued its call yet, so the owner polls until one has run. Joining
    // first would deadlock, because the worker is itself waiting for this thread.
    while (queue.RunPending() == 0)
        std::this_thread::yield();
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, owner);
    EXPECT_EQ(wakeUps.load(), 1);

    // On the owner's own thread the call runs at once.
    bool ran = false;
    EXPECT_TRUE(queue.Call([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(SyncCallQueue, ClosingReleasesWaitingCallersWithoutRunningThem)
{
    SyncCallQueue queue;
    ManualResetEvent waiting;
    queue.SetWakeUp([&] { waiting.Set(); });
    bool ran = false;
    bool accepted = true;
    std::thread worker([&] { accepted = queue.Call([&] { ran = true; }); });
    // The wake-up tells that the worker's call has reached the queue. Closing before it would only
    // exercise the refusal of a new call, which the last check covers.
    ASSERT_TRUE(waiting.WaitFor(5s));
    queue.Close();
    worker.join();
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(queue.Call([] {}));
}

}  // namespace
}  // namespace mivora
