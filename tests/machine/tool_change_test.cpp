#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "cycle_sim.h"
#include "machine/interruption.h"
#include "machine/measurement_dialog_model.h"
#include "machine/measurement_state.h"
#include "support/tool_change_settings.h"

namespace mivora::test {
namespace {

class ToolChangeTest : public CycleSimTest {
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
        sensor_ = std::make_unique<TSenzorDialog>(bridge_);
        // The window shows the sensor dialog, which measures at once.
        bridge_.AnswerTo("ShowSensorDialog", [this](const UiCall& call) {
            sensor_->SenzorSelect(std::stoi(call.Args.at(0)));
            sensor_->FormShow();
            return 0;
        });
        // The tool tip's lowest point while a dwell waits at the bottom of a cut.
        bridge_.AnswerTo("HideDwell", [this](const UiCall&) {
            inDwell_ = false;
            return 0;
        });
        bridge_.AnswerTo("ShowDwell", [this](const UiCall&) {
            if (inDwell_.exchange(true))
                return 0;  // the countdown of the same dwell
            TickUntil(
                {}, [this] { return unit_->State().queued == 0; }, std::chrono::seconds(2));
            std::lock_guard lock(mutex_);
            tips_.push_back(unit_->Position()[2] - toolLength_);
            return 0;
        });
    }
    void TearDown() override
    {
        CycleSimTest::TearDown();
        sensor_.reset();
    }

    // Each panel: the operator puts in the next tool (`lengths`, in the order of the
    // changes) and answers with `choice` (1 continue, 2 end, 4 measure).
    void Operator(std::vector<double> lengths, std::vector<int> choices)
    {
        bridge_.AnswerTo("VymenaMidStart", [this, lengths, choices](const UiCall&) {
            const size_t n = panels_++;
            if (n < lengths.size()) {
                toolLength_ = lengths[n];
                unit_->SetToolLength(lengths[n]);
            }
            const int choice = n < choices.size() ? choices[n] : 1;
            if (choice == 1)
                SbtnContClick();
            if (choice == 2)
                SbtnEndClick();
            if (choice == 4)
                SbtnPevSenzClick();
            return 0;
        });
    }

    std::vector<double> Tips()
    {
        std::lock_guard lock(mutex_);
        return tips_;
    }

    std::unique_ptr<TSenzorDialog> sensor_;
    std::atomic<size_t> panels_{0};
    std::atomic<bool> inDwell_{false};
    std::atomic<double> toolLength_{0.0};
    std::mutex mutex_;
    std::vector<double> tips_;
};

// Two tools, the second 2.5 mm longer: measured automatically after each change, the
// second shifts the cycle's origin so that both cut to the same depth.
TEST_F(ToolChangeTest, LongerSecondToolCutsTheSameDepth)
{
    Operator({0.0, 2.5}, {1, 1});
    Run(Program({T(1), F(20), G0(5, 5, 2), G1Z(-3), Dwell(0.2), G0(5, 5, 2), T(2), G0(15, 5, 2), G1Z(-3), Dwell(0.2),
                 G0(15, 5, 2)}));

    const std::vector<double> tips = Tips();
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_NEAR(tips[0], -13.0, 0.0051);
    EXPECT_NEAR(tips[1], tips[0], 1.0 / KrNaMm.z + 1e-6);
    EXPECT_EQ(panels_, 2u);  // continue measured and went on without the panel again
    EXPECT_EQ(bridge_.Count("ShowSensorDialog"), 2u);
    EXPECT_EQ(LogLines("Sys:Mea2 (auto)").size(), 2u);
    EXPECT_EQ(LogLines("Sys:Rucni vymena End").size(), 2u);
    EXPECT_FLOAT_EQ(RGlob.RefBodGlob.z, -10.0f);  // the global origin stays
}

// After a measured change the program goes on in the new origin: a rapid that gives no Z
// keeps the tool at the top of the travel, and the next cut is as deep as the first tool's.
TEST_F(ToolChangeTest, RapidWithoutZAfterAMeasuredChangeKeepsTheTop)
{
    Operator({0.0, 2.5}, {1, 1});
    const float noZ = float(kNotGiven);
    Run(Program({T(1), F(20), G0(5, 5, 2), G1Z(-3), Dwell(0.2), G0(5, 5, 2), T(2), G0(15, 5, noZ), Dwell(0.2), G1Z(-3),
                 Dwell(0.2), G0(15, 5, 2)}));

    const std::vector<double> tips = Tips();
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_NEAR(tips[1], 0.0 - 2.5, 1.0 / KrNaMm.z + 1e-6);  // the machine Z at the top, not beyond
    EXPECT_NEAR(tips[2], tips[0], 1.0 / KrNaMm.z + 1e-6);
}

// A failed automatic measurement (a stuck sensor, or a drive to the sensor stopped by the
// Stop button) shows the panel again; continue then measures again and goes on.
TEST_F(ToolChangeTest, FailedAutomaticMeasurementShowsThePanelAgain)
{
    for (const bool stuck : {true, false}) {
        SCOPED_TRACE(stuck ? "stuck sensor" : "stopped drive");
        Connect([](sim::UnitOptions& o) { o.start = {60.0, 60.0, -5.0}; });
        TLog::Reset();
        bridge_.Clear();
        panels_ = 0;
        Operator({0.0}, {1, 1});
        auto shown = std::make_shared<std::atomic<int>>(0);
        bridge_.AnswerTo("ShowSensorDialog", [this, stuck, shown](const UiCall&) {
            const bool first = (*shown)++ == 0;
            if (stuck && !first)
                unit_->Release(sim::kSensorContactInput);
            sensor_->SenzorSelect(2);
            sensor_->FormShow();
            if (!stuck && first) {
                EXPECT_TRUE(WaitFor([](const sim::Axes& p) { return p[0] > 100; }));
                unit_->Press(kStopInput);
                EXPECT_TRUE(TickUntil({}, [this] { return unit_->State().halted; }));
                unit_->Release(kStopInput);
            }
            return 0;
        });
        if (stuck)
            unit_->Press(sim::kSensorContactInput);
        Run(Program({T(1), G0(5, 5, 2)}));
        EXPECT_EQ(panels_, 2u);
        EXPECT_EQ(bridge_.Count("ShowSensorDialog"), 2u);
        EXPECT_EQ(LogLines("Sys:Mea2 OK").size(), 2u);  // the result, then the end
        ExpectAt({15.0f, 15.0f, -8.0f});
    }
}

TEST_F(ToolChangeTest, EndDuringAChangeParksAndEndsTheProgram)
{
    RGlob.Vymena.UsePark = {true, true, true};
    RGlob.Vymena.Parkovani = {180.0f, 150.0f, 0.0f};
    Operator({}, {2});
    Run(Program({T(1), G0(5, 5, 2), G1Z(-3)}));
    EXPECT_EQ(LogLines("Usr:End/park").size(), 1u);
    ExpectAt({180.0f, 150.0f, 0.0f});
    EXPECT_TRUE(ExecutedStartingWith("0L").size() > 0);
    EXPECT_EQ(bridge_.Count("ShowSensorDialog"), 0u);
}

// The tool's bracketed comment reaches the cycle panel and the change panel without the
// closing bracket the program keeps.
TEST_F(ToolChangeTest, ToolCommentIsShownWithoutTheKeptBracket)
{
    Operator({0.0}, {1});
    TGcodeData program;
    program.Allocate(2);
    program.Append(T(1), "End mill 6)");
    program.Append(G0(5, 5, 2), "");
    Run(program);

    std::vector<std::string> descs, infos;
    for (const UiCall& call : bridge_.Calls()) {
        if (call.Name == "ShowTool")
            descs.push_back(call.Args.at(1));
        if (call.Name == "VymenaMidStart")
            infos.push_back(call.Args.at(1));
    }
    EXPECT_EQ(descs, std::vector<std::string>{"End mill 6"});
    EXPECT_EQ(infos, std::vector<std::string>{"T1(End mill 6)"});
}

// A failed automatic measurement shows the panel again; a manual one of a tool that puts
// the origin above the top is reported, and the operator may still go on.
TEST_F(ToolChangeTest, FailedMeasurementAsksAgainAndTooLongToolIsReported)
{
    RGlob.PevnySens.AutoMea = false;
    RGlob.RefBodGlob.z = -3.0f;
    unit_->Press(sim::kSensorContactInput);
    Operator({0.0, 0.0, 0.0, 4.0, 4.0}, {4, 1, 4, 4, 1});
    bridge_.AnswerTo("VymenaEnd", [this](const UiCall&) {
        unit_->Release(sim::kSensorContactInput);
        return 0;
    });
    Run(Program({T(1), G0(5, 5, 2), T(2), G0(15, 5, -4)}));

    // T1: a stuck sensor fails (panel again), then continue. T2: the first good reading
    // is the reference, the 4 mm longer tool after it lifts the origin above the top.
    EXPECT_EQ(LogLines("Err:Sens2 stuck or not connected").size(), 1u);
    EXPECT_EQ(LogLines("Err:ToolTooLong").size(), 1u);
    EXPECT_EQ(panels_, 5u);
    ExpectAt({25.0f, 15.0f, -3.0f});  // the origin Z went up by 4 mm, to 1 above the top
}

}  // namespace
}  // namespace mivora::test
