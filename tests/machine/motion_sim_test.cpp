// The motion layer's operations on the test's own thread, against the simulated unit:
// outputs and spindle, dwells, position reads, arcs and the stand-alone moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/machine_state.h"
#include "cycle_sim.h"
#include "link/transport.h"
#include "machine/machine_supervisor.h"
#include "machine/motion_layer.h"
#include "machine/outputs.h"
#include "machine/spindle_thread.h"

namespace mivora::test {
namespace {

// These tests call the motion layer directly on the test's thread and judge it by what the
// simulated unit received, where its axes stand, which lines were logged and which calls reached
// the UI bridge. SetUp connects a unit standing at 50, 50, -10, builds the layer on its own copy
// of the settings and then clears the unit's log. A test can therefore compare the whole command
// list with what its own calls should have sent. The layer keeps working values of its own, while
// status flags such as RStatus are global and are checked beside them.
class MotionSimTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        Connect([](sim::UnitOptions& o) { o.start = {50, 50, -10}; });
        settings_ = std::make_shared<MotionSettings>(*TakeMotionSettings());
        m_ = std::make_unique<MotionLayer>(bridge_, settings_);
        m_->CopyFromGlobals();
        // Set after CopyFromGlobals, so the 10000 rpm and the factor of 1 hold whatever the
        // globals contained.
        m_->outputs.TH_OrigOtacky = 10000;
        m_->outputs.TH_MulOtacky = 1;
        unit_->ClearLog();
    }
    std::vector<std::string> Sent() const { return Executed(); }
    // The layer holds this same object, so a test can change a setting after SetUp and the next
    // call works with it.
    std::shared_ptr<MotionSettings> settings_;
    std::unique_ptr<MotionLayer> m_;
};

TEST_F(MotionSimTest, CoolantSwitchedOnTwiceSendsOnce)
{
    EXPECT_TRUE(m_->outputs.ChlazeniOn(false));
    EXPECT_FALSE(m_->outputs.ChlazeniOn(false));
    // An output is on when its bit is 0: FF without bit 2 gives FB. The second call finds the
    // coolant on already, returns false and sends nothing.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0O0,FB"}));
    EXPECT_TRUE(RStatus.CoolantActive);
    EXPECT_TRUE(m_->outputs.ChlazeniOff());
    EXPECT_FALSE(m_->outputs.ChlazeniOff());
    EXPECT_EQ(unit_->State().outputs, 0xFF);
    EXPECT_EQ(LogLines("Sys:Output=Coolant"),
              (std::vector<std::string>{"Sys:Output=Coolant ON Start", "Sys:Output=Coolant ON End",
                                        "Sys:Output=Coolant OFF Start", "Sys:Output=Coolant OFF End"}));
}

TEST_F(MotionSimTest, ConfigurationTestSwitchesWorkOnTheGlobalOutputByte)
{
    EXPECT_TRUE(TestOutputSwitch(kLaserOut, true));
    EXPECT_FALSE(TestOutputSwitch(kLaserOut, true));
    EXPECT_EQ(Port0, 0xFD);
    EXPECT_GT(Laser.OnTime, 0);
    EXPECT_TRUE(TestOutputSwitch(kLaserOut, false));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0O0,FD", "0O0,FF"}));
    EXPECT_EQ(LogLines("Sys:Output=Laser"),
              (std::vector<std::string>{"Sys:Output=Laser ON Start", "Sys:Output=Laser ON End",
                                        "Sys:Output=Laser Off Start", "Sys:Output=Laser Off End"}));
}

TEST_F(MotionSimTest, SpindleThreadOfTheJogDialogWritesItsStateBack)
{
    // The runner is given no motion layer, so its speed comes from this global. 6000 of the 24000
    // rpm top speed is 250 per mille, hence "7V250".
    OrigOtacky = 6000;
    SpindleRunner runner;
    runner.Start(bridge_, 3, false);
    // The state is written back by the runner's thread, so the globals are compared only after the
    // join.
    runner.Join();
    EXPECT_EQ(Vreteno.LastDir, 3);
    EXPECT_EQ(Port0, 0xFE);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0O0,FE", "7V250"}));
    EXPECT_EQ(bridge_.Count("ShowJogSpindle"), 1u);
    runner.Start(bridge_, 5, false);
    runner.Join();
    EXPECT_EQ(Vreteno.LastDir, 5);
    EXPECT_EQ(Port0, 0xFF);
    EXPECT_FALSE(RStatus.SpindleActive);
}

TEST_F(MotionSimTest, SpindleSpeedIsClampedAndSentInPerMille)
{
    struct Case {
        double rpm;
        char frekv;
        std::vector<std::string> sent;
    } cases[] = {
        {12000, '7', {"0O0,FE", "7V500"}},
        {30000, '7', {"0O0,FE", "7V1000"}},  // above the top speed
        {1000, '7', {"0O0,FE", "7V100"}},    // raised to the 2400 rpm minimum
        {12000, 'N', {"0O0,FE"}},            // no converter: only the output byte
        {0.4, '7', {}},                      // rounds to 0: nothing starts
    };
    for (const auto& c : cases) {
        settings_->FrekvAdr = c.frekv;
        m_->outputs.TH_OrigOtacky = c.rpm;
        unit_->ClearLog();
        EXPECT_TRUE(m_->outputs.VretenoSpeed(3, false));
        EXPECT_EQ(Sent(), c.sent) << c.rpm;
        // Direction 5 stops the spindle between cases, so each one starts from FF and its "0O0,FE"
        // is a real switching on. What the stop sends is dropped by the ClearLog of the next case.
        m_->outputs.TH_OrigOtacky = 12000;
        m_->outputs.VretenoSpeed(5, false);
        m_->outputs.TH_Vreteno.LastDir = 5;
    }
}

TEST_F(MotionSimTest, StopAfterSpeedZeroStillStopsTheSpindle)
{
    EXPECT_TRUE(m_->outputs.VretenoSpeed(3, false));
    m_->outputs.TH_OrigOtacky = 0;  // "S0"
    EXPECT_TRUE(m_->outputs.VretenoSpeed(m_->outputs.TH_Vreteno.LastDir, false));
    // The stop must set the spindle bit again although the stored speed is 0, a value at which a
    // start sends nothing.
    EXPECT_TRUE(m_->outputs.VretenoSpeed(5, false));
    EXPECT_EQ(unit_->State().outputs, 0xFF);
    EXPECT_FALSE(RStatus.SpindleActive);
}

TEST_F(MotionSimTest, DwellOfZeroReturnsAtOnce)
{
    EXPECT_TRUE(m_->outputs.CekejProdlevu(0, true));
    EXPECT_TRUE(LogLines("Sys:Dwell").empty());
    EXPECT_EQ(bridge_.Count("ShowDwell"), 0u);
    // The time is in milliseconds: 30 is logged as 0.030 s.
    EXPECT_TRUE(m_->outputs.CekejProdlevu(30, false));
    EXPECT_EQ(LogLines("Sys:Dwell (0.030)").size(), 1u);
    EXPECT_EQ(bridge_.Count("HideDwell"), 1u);
    EXPECT_FALSE(RStatus.DwellActive);
    PostStop();  // without inputs only the stop request at its end counts
    EXPECT_FALSE(m_->outputs.CekejProdlevu(30, false));
    // A dwell ended by a stop leaves its flag set, unlike the completed one above.
    EXPECT_TRUE(RStatus.DwellActive);
}

TEST_F(MotionSimTest, PositionReadWaitsUntilTheMachineStands)
{
    m_->position.CtiPolohu();
    m_->TH_Run.LastAbs = m_->TH_Run.CountPos;
    // 4000 steps at 200 steps per mm are 20 mm, so X goes from 50 to 70.
    m_->TH_Run.NewAbs = {m_->TH_Run.LastAbs.x + 4000, m_->TH_Run.LastAbs.y, m_->TH_Run.LastAbs.z};
    m_->unit.Ip("V8000");
    m_->PosliVektor(false);
    // Without this wait the read could begin before the axis moves and agree on the starting
    // position.
    ASSERT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > 55; }));  // under way
    m_->position.CtiPolohu();
    // Only the braking's last creep may still be under way when two reads agree: two counts
    // of 0.005 mm, and a float's rounding of the position they give (69.99 is 69.98999...).
    EXPECT_NEAR(m_->TH_Run.CountPos.x, m_->TH_Run.NewAbs.x, 2);
    EXPECT_NEAR(m_->TH_Run.FyzickaPoloha.x, 70, 0.01 + 1e-4);
}

TEST_F(MotionSimTest, TinyArcIsOneChord)
{
    m_->position.CtiPolohu();
    m_->TH_Run.LastAbs = m_->TH_Run.CountPos;
    m_->TH_RefBodGlob = {50, 50, -10};
    m_->TH_Posuv = 5;
    unit_->ClearLog();
    // A quarter circle of radius 0.003 mm. Its end lies 0.6 of a step away on X and on Y, which
    // rounds to one step each: "L-1,1".
    m_->Oblouk(1, {0, 0, 0}, {-0.003f, 0, 0}, {-0.003f, 0.003f, 0}, false, 0);
    EXPECT_EQ(MovingVectors(), (std::vector<std::string>{"L-1,1"}));
}

TEST_F(MotionSimTest, DecomposedMoveOpensAndClosesItsSequence)
{
    EXPECT_TRUE(m_->PojezdRozkladem({60, 40, -2}));
    ExpectAt({60, 40, -2});
    const auto sent = Sent();
    // An assertion that ends the test, because the first and last elements are read next.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], "0P4");
    EXPECT_EQ(sent.back(), "0P4");
    EXPECT_FALSE(Supervisor().Moving());
    EXPECT_EQ(LogLines("Com:=== Konec pojezdu rozkladem ===").size(), 1u);
}

TEST_F(MotionSimTest, InterruptedDecomposedMoveStillClosesWithMD)
{
    // The move blocks the test's thread until it ends, so the stop input has to be pressed from
    // another one.
    std::thread press([this] {
        WaitFor([](const sim::Axes& p) { return p[0] > 60; });
        unit_->Press(kStopInput);
    });
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that is not yet joined,
    // which terminates the program.
    EXPECT_FALSE(m_->PojezdRozkladem({150, 50, -10}));
    press.join();
    unit_->Release(kStopInput);
    EXPECT_EQ(LogLines("Com:=== Preruseno ====").size(), 1u);
    // Sent returns a new vector on each call, so one copy is kept for the iterators compared
    // below.
    const auto sent = Sent();
    const auto md = std::find(sent.begin(), sent.end(), "0MD");
    ASSERT_NE(md, sent.end());
    EXPECT_EQ(sent.back(), "0P4");  // a final position read after "MD"
    EXPECT_LT(unit_->Position()[0], 150);
    EXPECT_FALSE(Supervisor().Moving());
}

TEST_F(MotionSimTest, ParkingWithNoAxisStillRunsTheMove)
{
    settings_->UsePark = {false, false, false};
    m_->position.CtiPolohu();
    EXPECT_TRUE(m_->Zaparkuj());
    EXPECT_EQ(LogLines("Com:=== Pojezd rozkladem ===").size(), 1u);
    // With every axis excluded the target is the present position: the move is logged and
    // succeeds, but no vector is sent.
    EXPECT_TRUE(MovingVectors().empty());
    EXPECT_EQ(bridge_.Names(), (std::vector<std::string>{"ShowPark", "ShowPark"}));
}

}  // namespace
}  // namespace mivora::test
