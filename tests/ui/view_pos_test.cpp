// The position texts TViewPos writes: machine and work lines with the axis letter, the jog
// dialog's lines relative to the origin being set (or machine coordinates), the sensor's Z.
#include <gtest/gtest.h>

#include "ui/view/view_pos.h"

namespace mivora {
namespace {

TEST(PositionTexts, MachineWorkJogAndSensorLines)
{
    const Osy pos{12.3456f, -0.0001f, -25.5f};
    const PositionTexts t = MakePositionTexts(pos, {10, 0, -20}, {2, 1, 0}, false);
    EXPECT_EQ(t.Mcs, (std::array<std::string, 3>{"X  12.346", "Y   0.000", "Z -25.500"}));
    EXPECT_EQ(t.Wcs, (std::array<std::string, 3>{"X   2.346", "Y   0.000", "Z  -5.500"}));
    EXPECT_EQ(t.Jog, (std::array<std::string, 3>{"  10.346", "  -1.000", " -25.500"}));
    EXPECT_EQ(t.SensorZ, " -25.500");

    const PositionTexts mcs = MakePositionTexts(pos, {10, 0, -20}, {2, 1, 0}, true);
    EXPECT_EQ(mcs.Jog, (std::array<std::string, 3>{"  12.346", "   0.000", " -25.500"}));
}

}  // namespace
}  // namespace mivora
