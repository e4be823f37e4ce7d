/*
 * Runs the station's settings load and work-space check against the global machine state. The
 * fixture resets that state and the log, then points the program folder at a temporary one before
 * StationCreate.
 */
#include "machine/station.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/event_log.h"
#include "core/machine_state.h"

namespace mivora {
namespace {

class StationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        TLog::Reset();
        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("mivora-station-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        SetProgramDir(folder_.string());
        StationCreate();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(StationTest, WithoutAParameterFileFeedsStillGetASpeed)
{
    const StationSettings loaded = StationLoadSettings();
    EXPECT_EQ(loaded.params, ParamLoadResult::Missing);
    EXPECT_GT(MinKrNaMm, 0.0);
    EXPECT_EQ(Vreteno.LastDir, 5);
}

TEST_F(StationTest, WorkSpaceCheckMovesTheProgramByTheOrigin)
{
    // Each origin shifts the box set below: {20, 20, -20} turns X -5 to 50 into 15 to 70 and Z -10
    // to 5 into -30 to -15, inside; a Z origin of -2 puts the top at 3, above the upper end at 0.
    struct Case {
        Osy origin;
        bool inside;
        const char* failedLimit;
    } cases[] = {
        {{20, 20, -20}, true, nullptr},
        {{0, 20, -20}, false, "Err:Lim.MinX exceeded"},
        {{20, 20, -2}, false, "Err:Lim.MaxZ exceeded"},
        {{20, Limity.y, -20}, false, "Err:Lim.MaxY exceeded"},
    };
    RStatus.DataStatus = 2;
    RGlob.MinWCS = {-5, 0, -10};
    RGlob.MaxWCS = {50, 40, 5};
    for (const Case& c : cases) {
        TLog::Reset();
        RGlob.RefBodGlob = c.origin;
        const std::string hint = WorkSpaceCheck();
        EXPECT_EQ(RStatus.MinMaxStatus, c.inside ? 2 : 0) << c.origin.x << "," << c.origin.y << "," << c.origin.z;
        // The hint shows the program's own extents, the same for each origin.
        EXPECT_TRUE(hint.starts_with("WCS:\r\nX=  -5.000 -   50.000\r\n")) << hint;
        if (c.failedLimit) {
            bool logged = false;
            for (const std::string& line : TLog::SysLines())
                logged = logged || line.ends_with(c.failedLimit);
            EXPECT_TRUE(logged) << c.failedLimit;
        }
    }
}

}  // namespace
}  // namespace mivora
