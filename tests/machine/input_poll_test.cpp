#include "machine/input_poll.h"

#include <gtest/gtest.h>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "machine/motion_layer.h"
#include "setup_sim.h"

namespace mivora {
namespace {

struct IntrCase {
    const char* name;
    uint16_t inputs;
    uint16_t enable;
    uint16_t polarity;
    uint8_t status;
};

class IntrStatusTest : public ::testing::TestWithParam<IntrCase> {};

// An enabled input whose level equals its polarity bit is active; disabled inputs never count.
TEST_P(IntrStatusTest, FromInputsEnableAndPolarity)
{
    const IntrCase& c = GetParam();
    EXPECT_EQ(IntrStatusOf(c.inputs, c.enable, c.polarity), c.status);
}

INSTANTIATE_TEST_SUITE_P(Inputs, IntrStatusTest,
                         ::testing::Values(IntrCase{"NothingEnabled", 0x0000, 0x0000, 0x0000, 2},
                                           IntrCase{"ReleasedButton", 0xFFFF, 0x0080, 0x0000, 2},
                                           IntrCase{"PressedButton", 0x0000, 0x0080, 0x0000, 0},
                                           IntrCase{"ClosedContactNormallyClosed", 0x8000, 0x8000, 0x8000, 0},
                                           IntrCase{"OpenContactNormallyClosed", 0x0000, 0x8000, 0x8000, 2},
                                           IntrCase{"PressedAmongReleased", 0xFF7F, 0x0080, 0x0000, 0},
                                           IntrCase{"LowInputsNotEnabled", 0x0080, 0x0080, 0x0000, 2}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mivora

namespace mivora::test {
namespace {

// A read of the inputs that fails (here: another thread holds the line, as the jog
// dialog's spindle thread does while it switches) knows nothing about the inputs. With
// the default wiring (every input active low) a failed read taken for the word 0 would be
// every input pressed: a phantom Start, or a dwell cut short by a Stop nobody pressed.
class FailedInputReadTest : public SetupSimTest {
protected:
    void SetUp() override
    {
        SetupSimTest::SetUp();
        Connect();
        RGlob.InputStart = true;
        RGlob.InStartNum = sim::UnitOptions{}.startInput;
        IntrEnable = 1 << sim::UnitOptions{}.stopInput;
        IntrPolarita = 0;
    }
    void TearDown() override
    {
        ExchangeBusy = false;
        SetupSimTest::TearDown();
    }
};

TEST_F(FailedInputReadTest, IsNoStartPress)
{
    TInputPoll poll;
    ASSERT_EQ(RStatus.KpxStatus, 2);
    EXPECT_FALSE(poll.Tick().startCycle);
    ExchangeBusy = true;
    EXPECT_FALSE(poll.Tick().startCycle);
    EXPECT_FALSE(poll.WaitingForRelease());
    ExchangeBusy = false;
    EXPECT_FALSE(poll.Tick().startCycle);
    EXPECT_EQ(LogLines("Err:Input read failed").size(), 1u);

    // A real press and release still starts.
    unit_->Press(sim::UnitOptions{}.startInput);
    EXPECT_FALSE(poll.Tick().startCycle);
    EXPECT_TRUE(poll.WaitingForRelease());
    unit_->Release(sim::UnitOptions{}.startInput);
    EXPECT_TRUE(poll.Tick().startCycle);
}

TEST_F(FailedInputReadTest, DoesNotCutADwellShort)
{
    MotionLayer m{bridge_};
    m.CopyFromGlobals();
    EXPECT_EQ(m.outputs.CtiVstupy(), 0x7FFF);  // read as they are: nothing pressed
    ExchangeBusy = true;
    EXPECT_TRUE(m.outputs.CekejProdlevu(30, true));
    ExchangeBusy = false;
    EXPECT_TRUE(LogLines("Usr:Dwell interupt").empty());
    EXPECT_EQ(LogLines("Err:Input read failed").size(), 1u);

    // The Stop button still cuts it short.
    unit_->Press(sim::UnitOptions{}.stopInput);
    EXPECT_FALSE(m.outputs.CekejProdlevu(1000, true));
    unit_->Release(sim::UnitOptions{}.stopInput);
}

}  // namespace
}  // namespace mivora::test
