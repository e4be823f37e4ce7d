#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "cycle_sim.h"
#include "machine/interruption.h"
#include "machine/measurement_dialog.h"
#include "machine/tool_sections.h"
#include "support/tool_change_settings.h"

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

struct RecordedMessages : MsgPresenter {
    std::mutex mutex;
    std::vector<std::string> texts;
    uint8_t ShowMsg(const MsgRequest& r) override
    {
        std::lock_guard lock(mutex);
        texts.push_back(r.Text);
        return kMsgOk;
    }
    void ShowPlain(const std::string&) override {}
    std::vector<std::string> Texts()
    {
        std::lock_guard lock(mutex);
        return texts;
    }
};

class ToolChangeTravelTest : public CycleSimTest {
protected:
    void SetUp() override
    {
        CycleSimTest::SetUp();
        UseFixedSensorAndToolPlaces(true);
        RGlob.RefBodGlob = {10.0f, 10.0f, -10.0f};
        Connect([](sim::UnitOptions& o) {
            o.counterAtPosition = true;
            o.start = {60.0, 60.0, -5.0};
        });
        messages_ = std::make_shared<RecordedMessages>();
        SetMsgPresenter(messages_);
        sensor_ = std::make_unique<TSenzorDialog>(bridge_);
        bridge_.AnswerTo("ShowSensorDialog", [this](const UiCall& call) {
            sensor_->SenzorSelect(std::stoi(call.Args.at(0)));
            sensor_->FormShow();
            return 0;
        });
    }
    void TearDown() override
    {
        CycleSimTest::TearDown();
        SetMsgPresenter(nullptr);
        sensor_.reset();
    }

    // Each panel: the tool in the spindle from then on (`lengths`, by panel) and the answer.
    void Operator(std::vector<double> lengths, std::vector<int> choices)
    {
        bridge_.AnswerTo("VymenaMidStart", [this, lengths, choices](const UiCall&) {
            const size_t n = panels_++;
            if (n < lengths.size())
                unit_->SetToolLength(lengths[n]);
            const int choice = n < choices.size() ? choices[n] : 2;
            if (choice == 1)
                SbtnContClick();
            if (choice == 2)
                SbtnEndClick();
            if (choice == 4)
                SbtnPevSenzClick();
            return 0;
        });
    }

    std::shared_ptr<RecordedMessages> messages_;
    std::unique_ptr<TSenzorDialog> sensor_;
    std::atomic<size_t> panels_{0};
};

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
        Connect([](sim::UnitOptions& o) { o.start = {60.0, 60.0, -5.0}; });
        TLog::Reset();
        bridge_.Clear();
        messages_->texts.clear();
        panels_ = 0;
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

// A tool that keeps the rest within travel is taken as before: with an origin above the top
// it is still only reported.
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
