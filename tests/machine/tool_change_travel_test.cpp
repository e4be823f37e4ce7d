#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine_state.h"
#include "machine/tool_sections.h"
#include "tool_change_sim.h"

// A measured tool moves the work origin Z: the rest of the program is held to the
// machine's travel in the new origin before the operator may go on with it.

namespace mivora::test {
namespace {

// --- The sections of a program and the travel check of its rest ---

IndexedArray<TLayer, 0, 64> AllUsed()
{
    IndexedArray<TLayer, 0, 64> layers;
    for (int t = 0; t <= 64; ++t)
        layers[t].Use = true;
    return layers;
}

TEST(ToolSectionsTravel, TheRestFromAToolChangeIsHeldToTravelInTheGivenOrigin)
{
    const Travel travel = MachineTravel({210, 190, -50});
    // Records: 0 T1, 1 G0, 2 G1 down, 3 G0 up, 4 T2, 5 G0 without Z, 6 G1 down, 7 arc in XY
    // whose bulge reaches X 25, 8 T3 (unused), 9 deep cut of the unused tool.
    const TGcodeData program = Program({T(1), G0(5, 5, 2), G1Z(-22), G0(5, 5, 2), T(2), G0(15, 5, float(kNotGiven)),
                                        G1Z(-22), Arc(false, {15, 25, -22}, {15, 15, 0}), T(3), G1Z(-80)});
    const std::vector<ToolSection> sections = ToolSections(program);
    ASSERT_EQ(sections.size(), 4u);  // before T1, T1, T2, T3
    IndexedArray<TLayer, 0, 64> layers = AllUsed();
    layers[3].Use = false;

    struct Case {
        const char* name;
        std::size_t from;
        Osy origin;
        TravelAxis axis;
        std::size_t record;
        float machine;
    } const cases[] = {
        {"as loaded", 4, {10, 10, -10}, TravelAxis::None, 0, 0},
        {"20 mm shorter tool", 4, {10, 10, -30}, TravelAxis::Z, 6, -52},
        // The rapid without Z keeps the height the change left, not the one before it.
        {"25 mm longer tool", 4, {10, 10, 15}, TravelAxis::None, 0, 0},
        {"the arc's bulge", 4, {190, 10, -10}, TravelAxis::X, 7, 215},
        {"earlier records do not count", 4, {-6, 10, -10}, TravelAxis::None, 0, 0},
        {"from the first change", 0, {-6, 10, -10}, TravelAxis::X, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TravelBreach breach = RestLeavesTravel(sections, c.from, c.origin, travel, layers);
        EXPECT_EQ(breach.axis, c.axis);
        if (c.axis == TravelAxis::None || breach.axis == TravelAxis::None)
            continue;
        EXPECT_EQ(breach.record, c.record);
        EXPECT_NEAR(breach.machine, c.machine, 1e-3);
    }
    // The unused tool's deep cut counts once its layer is machined.
    EXPECT_EQ(RestLeavesTravel(sections, 4, {10, 10, -10}, travel, AllUsed()).record, 9u);
}

// --- On the simulated machine ---

using ToolChangeTravelTest = ToolChangeSimTest;

// The second tool measured automatically would take the rest of the program out of the
// travel: the panel comes back with the reason, and the operator ends the job. Nothing of
// the rest has run.
TEST_F(ToolChangeTravelTest, ContinueIsRefusedWhileTheRestWouldLeaveTravel)
{
    struct Case {
        const char* name;
        double second;  // the second tool against the first, mm (longer is positive)
        const char* axisAndRecord;
    } const cases[] = {
        {"20 mm shorter", -20.0, "osa Z na řádku 10 "},
        {"25 mm longer", 25.0, "osa Z na řádku 7 "},
    };
    // 0 T1, 1 F, 2 G0, 3 G1, 4 G0 up, 5 T2, 6 G0 up, 7 G0 down, 8 G1 -8, 9 G1 -32 (machine -42), 10 G0 up
    const TGcodeData program = Program({T(1), F(20), G0(5, 5, 2), G1Z(-8), G0(5, 5, 2), T(2), G0(15, 5, 2),
                                        G0(15, 5, -5), G1Z(-8), G1Z(-32), G0(15, 5, 2)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit();
        messages_->Clear();
        Operator({0.0, c.second}, {1, 1, 2});
        Run(program);
        EXPECT_EQ(panels_, 3u);  // T1, T2 refused, T2 ended
        EXPECT_EQ(LogLines("Err:Tool out of travel Z").size(), 1u);
        const std::vector<std::string> texts = messages_->Texts();
        bool named = false;
        for (const std::string& t : texts)
            named = named || t.find(c.axisAndRecord) != std::string::npos;
        EXPECT_TRUE(named) << (texts.empty() ? std::string("no message") : texts.back());
        EXPECT_EQ(LogLines("Usr:End/park").size(), 1u);
        EXPECT_GE(unit_->Position()[2], -50.0);
        EXPECT_LE(unit_->Position()[2], 0.0);
    }
}

// A measured tool that keeps the rest within travel goes on as before.
TEST_F(ToolChangeTravelTest, ARestWithinTravelGoesOn)
{
    Operator({0.0, 4.0}, {1, 1});
    Run(Program({T(1), F(20), G0(5, 5, 2), T(2), G0(15, 5, -8), G1Z(-10)}));
    EXPECT_EQ(panels_, 2u);
    EXPECT_TRUE(LogLines("Err:Tool out of travel").empty());
    ExpectAt({25.0f, 15.0f, -10.0f - 10.0f + 4.0f});
}

}  // namespace
}  // namespace mivora::test
