#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/machine_state.h"
#include "machine/machine_supervisor.h"
#include "machine/referencing_dialog_model.h"
#include "machine/referencing_state.h"
#include "setup_sim.h"

namespace mivora::test {
namespace {

class ReferencingTest : public SetupSimTest {
protected:
    // Opens the dialog and ticks its timer until the referencing thread has ended.
    void RunToEnd(TRefMachDialog& dialog)
    {
        dialog.FormShow();
        ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return !dialog.Running() && RefIdle.load(); }));
        dialog.TimerTick();
        dialog.TimerTick();
    }

    // The axes in the order their switches were armed (for the search, then again for
    // the back-off).
    std::vector<std::string> SearchOrder() const
    {
        std::vector<std::string> order;
        for (const std::string& c : Executed()) {
            const std::string axis = c == "0SW0,04" ? "Z" : c == "0SW0,02" ? "Y" : c == "0SW0,01" ? "X" : "";
            if (!axis.empty() && (order.empty() || order.back() != axis))
                order.push_back(axis);
        }
        return order;
    }
};

// What a row shows for each progress code once the timer has seen it.
TEST_F(ReferencingTest, DialogDrawsEveryProgressCode)
{
    struct Case {
        int32_t code;
        std::string status;
        uint32_t colour;
        int32_t glyph;
        BusyAnim busy;
        std::string state;
        uint8_t refStatus;
    };
    const std::string running = "- probíhají reference stroje -";
    const Case cases[] = {
        {kRefOk, "OK!", kArgbGreen, 0, BusyAnim::Hidden, running, 1},
        {kRefNotLeft, "chyba:neodjeto", kArgbRed, 1, BusyAnim::Hidden, "- došlo k chybě -", 0},
        {kRefNotFound, "chyba:nenalezen", kArgbRed, 1, BusyAnim::Hidden, "- došlo k chybě -", 0},
        {kRefStopped, "zastaveno", kArgbRed, 3, BusyAnim::Hidden, "- zastaveno uživatelem -", 0},
        {kRefRetracting, "odjezd", kArgbYellow, -1, BusyAnim::Running, running, 1},
        {kRefFound, "nalezen, referuji", kArgbYellow, -1, BusyAnim::Running, running, 1},
        {kRefSearching, "hledám ref. sp.", kArgbYellow, -1, BusyAnim::Running, running, 1},
        {kRefWaiting, "čeká", kArgbYellow, -1, BusyAnim::Stopped, running, 1},
        {kRefCommError, "chyba:komunikace", kArgbRed, -1, BusyAnim::Hidden, "- došlo k chybě -", 0},
    };
    RGlob.UseRefer = {true, true, true};
    for (const Case& c : cases) {
        TRefMachDialog dialog(bridge_);
        dialog.Prepare();
        EXPECT_EQ(RStatus.RefStatus, 1);
        RefIdle = false;  // a referencing is under way
        RefDistance[0] = -35.0f;
        RefAxisStatus[0] = c.code;
        dialog.TimerTick();
        const RefAxisView& row = dialog.View().Axis[0];
        EXPECT_EQ(row.Status, c.status) << c.code;
        EXPECT_EQ(row.Colour, c.colour) << c.code;
        EXPECT_EQ(row.Glyph, c.glyph) << c.code;
        EXPECT_EQ(row.Busy, c.busy) << c.code;
        EXPECT_EQ(row.Pos, c.code == kRefOk ? "-35.000" : "---.---") << c.code;
        EXPECT_EQ(dialog.View().State, c.state) << c.code;
        EXPECT_EQ(RStatus.RefStatus, c.refStatus) << c.code;
    }
    RefIdle = true;
}

TEST_F(ReferencingTest, DialogAnnouncesTheEndAndClosesByItself)
{
    RGlob.UseRefer = {false, true, true};
    RGlob.AutoClose = true;
    RGlob.AutoCloseDelay = 0.02;  // 4 ticks of 5 ms
    TRefMachDialog dialog(bridge_);
    dialog.Prepare();
    EXPECT_EQ(dialog.View().Axis[0].Status, "nebude referováno");
    EXPECT_EQ(dialog.View().Axis[0].Colour, kArgbGrey);
    EXPECT_EQ(dialog.View().Axis[1].Status, "čeká");
    RefAxisStatus[0] = kRefNotUsed;
    RefAxisStatus[1] = kRefOk;
    RefAxisStatus[2] = kRefOk;
    ParkPlanned = false;
    int ticks = 0;
    for (; ticks < 10 && !LogLines("Sys:RefDg Close (auto)").size(); ++ticks)
        dialog.TimerTick();
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(dialog.View().State, "- reference dokončeny -");
    EXPECT_EQ(dialog.View().StateColour, kArgbGreen);
    EXPECT_FALSE(dialog.View().Open);
}

TEST_F(ReferencingTest, KeysStopWhileMovingAndCloseOtherwise)
{
    TRefMachDialog dialog(bridge_);
    Supervisor().SetMoving(true);
    dialog.KeyDown(DialogKey::Esc);
    EXPECT_TRUE(StopPending());
    EXPECT_TRUE(LogLines("Usr:Cancel").empty());
    Supervisor().SetMoving(false);
    WithdrawStop();
    dialog.KeyDown(DialogKey::Esc);
    EXPECT_FALSE(StopPending());
    EXPECT_EQ(LogLines("Usr:Cancel (btn)").size(), 1u);
    EXPECT_EQ(LogLines("Sys:RefDg Close").size(), 1u);
}

struct EndCase {
    const char* name;
    OsyBol refOrig;
    std::vector<std::string> presets;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReferencingEnds : public ReferencingTest, public ::testing::WithParamInterface<EndCase> {};

// From a machine whose counter knows nothing of where it stands, the switches are met
// Z first, then Y, then X, and the counter ends up telling the true position.
TEST_P(ReferencingEnds, CountersMatchTheTruePosition)
{
    RefOrig = GetParam().refOrig;
    RGlob.Vymena.ParkAfterRef = false;
    Connect();
    const sim::Axes start = unit_->Position();
    TRefMachDialog dialog(bridge_);
    RunToEnd(dialog);

    EXPECT_EQ(RStatus.RefStatus, 2);
    EXPECT_EQ(SearchOrder(), (std::vector<std::string>{"Z", "Y", "X"}));
    for (const std::string& preset : GetParam().presets) {
        EXPECT_NE(std::find(Executed().begin(), Executed().end(), preset), Executed().end()) << preset;
    }
    ExpectCountersMatchTruePosition();
    const sim::Axes truth = unit_->Position();
    const double end[3] = {RefOrig.x ? 0.0 : Limity.x, RefOrig.y ? 0.0 : Limity.y, RefOrig.z ? 0.0 : Limity.z};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(truth[a], end[a], 0.01) << a;
        // The counter read 0 at the start, so at the reference point it was off by -start.
        EXPECT_NEAR(RefDistance[a], -start[a], 0.01) << a;
        EXPECT_EQ(dialog.View().Axis[a].Status, "OK!");
    }
    EXPECT_EQ(dialog.View().State, "- reference dokončeny -");
    EXPECT_TRUE(dialog.View().OkEnabled);
    EXPECT_EQ(LogLines("Sys:Machine ref. End").size(), 1u);
    EXPECT_FALSE(Supervisor().Moving());
    EXPECT_EQ(FyzickaPoloha.x, LiveFyzickaPoloha.Load().x);
}

INSTANTIATE_TEST_SUITE_P(Ends, ReferencingEnds,
                         ::testing::Values(EndCase{"Origin", {true, true, true}, {"0NX0", "0NY0", "0NZ0"}},
                                           EndCase{"Limit", {false, true, false}, {"0NX42000", "0NY0", "0NZ10000"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReferencingTest, OnlyZReferencedLogsTheOthersAndPresetsZAlone)
{
    RGlob.UseRefer = {false, false, true};
    Connect();
    TRefMachDialog dialog(bridge_);
    RunToEnd(dialog);

    EXPECT_EQ(RStatus.RefStatus, 2);
    const std::vector<std::string> expected = {"Sys:Ref.Z search", "Sys:Ref.Z found, homing", "Sys:Ref.Z retract",
                                               "Sys:Ref.Z OK",     "Sys:Ref.Y search",        "Sys:Ref.Y not used",
                                               "Sys:Ref.X search", "Sys:Ref.X not used"};
    EXPECT_EQ(LogLines("Sys:Ref."), expected);
    std::vector<std::string> presets;
    for (const std::string& c : Executed())
        if (c.rfind("0N", 0) == 0)
            presets.push_back(c);
    EXPECT_EQ(presets, std::vector<std::string>{"0NZ0"});
    EXPECT_EQ(dialog.View().Axis[0].Status, "nebude referováno");
    EXPECT_EQ(dialog.View().Axis[2].Status, "OK!");
    EXPECT_NEAR(unit_->Position()[0], 35.0, 1e-6);  // X did not move
}

TEST_F(ReferencingTest, SpaceDuringTheSearchStops)
{
    Connect();
    const double startZ = unit_->Position()[2];  // where the counter reads 0
    TRefMachDialog dialog(bridge_);
    dialog.FormShow();
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [] { return RefAxisStatus[2] == kRefSearching; }));
    dialog.KeyDown(DialogKey::Space);
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return !dialog.Running() && RefIdle.load(); }));
    dialog.TimerTick();

    EXPECT_EQ(RefAxisStatus[2], kRefStopped);
    EXPECT_EQ(dialog.View().Axis[2].Status, "zastaveno");
    EXPECT_EQ(dialog.View().State, "- zastaveno uživatelem -");
    EXPECT_EQ(RStatus.RefStatus, 0);
    EXPECT_NE(std::find(Executed().begin(), Executed().end(), "0H"), Executed().end());
    EXPECT_EQ(LogLines("Err:RefMove search HALTED").size(), 1u);
    EXPECT_EQ(LogLines("Sys:Machine ref End (err)").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Logs" / "Refer-A1B2C3D4.log"));
    // Nothing of the stopped search is left in the unit for a later "G" to resume.
    EXPECT_FALSE(unit_->State().halted);
    EXPECT_EQ(unit_->State().queued, 0u);
    // The next thread starts from where the machine really stands.
    EXPECT_GE(unit_->Position()[2], startZ);
    EXPECT_NEAR(FyzickaPoloha.z, unit_->Position()[2] - startZ, 0.01);
}

TEST_F(ReferencingTest, ParksAfterwardsUnlessAlreadyThere)
{
    RGlob.Vymena.ParkAfterRef = true;
    RGlob.Vymena.UsePark = {true, true, false};
    RGlob.Vymena.Parkovani = {100.0f, 50.0f, 0.0f};
    Connect();
    TRefMachDialog dialog(bridge_);
    RunToEnd(dialog);
    EXPECT_EQ(RStatus.RefStatus, 2);
    EXPECT_FALSE(ParkPlanned);
    EXPECT_NEAR(unit_->Position()[0], 100.0, 0.01);
    EXPECT_NEAR(unit_->Position()[1], 50.0, 0.01);
    ExpectCountersMatchTruePosition();

    // Standing at the parking position, the next referencing... ends at the switches
    // again, so it parks again; a machine that is referenced away from it does not move
    // after the presets when the parking position is the reference point itself.
    RGlob.Vymena.Parkovani = {0.0f, 0.0f, 0.0f};
    unit_->ClearLog();
    RunToEnd(dialog);
    EXPECT_EQ(LogLines("Com:=== Pojezd rozkladem ===").size(), 1u);  // only the first run parked
}

}  // namespace
}  // namespace mivora::test

namespace mivora::test {
namespace {

// Replies damaged on the line (no checksums) are read again as the cycle's are: the
// referencing still ends with the counters telling the true position.
TEST_F(ReferencingTest, DamagedRepliesAreReadAgain)
{
    RGlob.Vymena.ParkAfterRef = false;
    Connect();
    for (const double rate : {0.01, 0.05})
        for (const uint32_t seed : {5700u, 5701u}) {
            SCOPED_TRACE(std::to_string(rate) + " seed " + std::to_string(seed));
            sim::FaultOptions faults;
            faults.seed = seed;
            faults.corruptReplyRate = rate;
            unit_->SetFaults(faults);
            TRefMachDialog dialog(bridge_);
            RunToEnd(dialog);
            unit_->SetFaults({});
            EXPECT_EQ(RStatus.RefStatus, 2);
            ExpectCountersMatchTruePosition();
        }
}

// A referencing that fails leaves nothing of its search to run on: here the line goes
// silent during the search and comes back while the station stops. The unit stands with
// its queue dropped, the outputs off and the inputs armed as before.
TEST_F(ReferencingTest, AFailedReferencingLeavesNothingRunning)
{
    RGlob.Vymena.ParkAfterRef = false;
    RGlob.ErrAtempts = 1;
    RGlob.TimeLimitCmd = 200;  // the stop is repeated for 2 s
    Connect();
    TRefMachDialog dialog(bridge_);
    dialog.FormShow();
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return unit_->State().queued > 0; }));
    sim::FaultOptions dead;
    dead.silent = true;
    unit_->SetFaults(dead);
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); },
                          [&] { return !LogLines("Sys:Make safe (referencing failed)").empty(); }));
    unit_->SetFaults({});
    ASSERT_TRUE(TickUntil([&] { dialog.TimerTick(); }, [&] { return !dialog.Running() && RefIdle.load(); }));
    EXPECT_NE(RStatus.RefStatus, 2);
    const sim::UnitState s = unit_->State();
    EXPECT_EQ(s.queued, 0u) << "the search is not left queued";
    EXPECT_EQ(s.sr6 & 0x40, 0);
    EXPECT_EQ(s.outputs, 0xFF);
    EXPECT_EQ(s.intrEnable, IntrEnable) << "the inputs are armed as before the referencing";
}

}  // namespace
}  // namespace mivora::test
