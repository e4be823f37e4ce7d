#include "machine/input_poll.h"

#include <gtest/gtest.h>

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
