// Golden dump files: representative programs are loaded as the station loads them and
// all five dump files are compared with the reviewed ones in data/golden/<program>/.
// MIVORA_UPDATE_GOLDEN=1 rewrites the golden files instead (review the diff!).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/message_texts.h"
#include "nc/loader.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Settings that exercise the merge filter, the approach distance, a work origin away from
// machine zero and segments that fill up.
LoaderSettings GoldenSettings(const fs::path& dumpDir)
{
    if (CycleName[1].empty())
        InitCzech();
    LoaderSettings s;
    s.Parser.RefBodGlob = {10, 5, -2};
    s.Parser.InputFiltr = 0.01;
    s.Parser.AproachDist = 0.5;
    s.Parser.CycleName = CycleName;
    for (int t = 0; t <= 64; ++t)
        s.Analysis.Show[t] = true;
    s.Toolpath.RefBodGlob = s.Parser.RefBodGlob;
    s.Toolpath.ViewOsOut = 0.05;
    s.Toolpath.ViewSegmentLength = 16;
    s.Dumps = {true, dumpDir.string()};
    return s;
}

class GoldenDumps : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenDumps, MatchTheReviewedFiles)
{
    ResetMsgPort();
    const std::string name = GetParam();
    const fs::path data = MIVORA_TEST_DATA;
    const fs::path out = fs::temp_directory_path() / ("mivora-golden-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(out);
    fs::create_directories(out);
    TLoadData loader;
    ASSERT_TRUE(loader.Start((data / (name + ".nc")).string(), GoldenSettings(out)));
    loader.Wait();
    loader.OnTimer();
    EXPECT_EQ(loader.ErrCode(), kLoadOk);
    const fs::path golden = data / "golden" / name;
    const bool update = std::getenv("MIVORA_UPDATE_GOLDEN") != nullptr;
    for (const char* dump : {"DumpNC.txt", "DumpGCL.txt", "DumpCalc.txt", "DumpSegments.txt", "DumpView.txt"}) {
        if (update) {
            fs::create_directories(golden);
            fs::copy_file(out / dump, golden / dump, fs::copy_options::overwrite_existing);
        }
        EXPECT_EQ(ReadFile(out / dump), ReadFile(golden / dump)) << name << "/" << dump;
    }
    fs::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(Programs, GoldenDumps, ::testing::Values("golden_mill", "golden_cycles", "golden_merge"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace mivora
