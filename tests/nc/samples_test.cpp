// The sample programs shipped in data/samples load cleanly with the shipped dialect.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/message_port.h"
#include "core/message_texts.h"
#include "nc/loader.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;

// A program file, the tools in the order they first get a toolpath, and one tool whose name is
// checked.
struct Sample {
    const char* file;
    std::vector<uint8_t> toolOrder;
    int namedTool;
    const char* name;
};

TEST(Samples, LoadWithoutErrors)
{
    ResetMsgPort();
    // The cycle names are passed to the parser below, so the texts must be filled in first if no
    // other test has done so.
    if (CycleName[1].empty())
        InitCzech();
    const Sample samples[] = {
        {"kapsa.nc", {1}, 1, "Freza 6 mm, 2 brity)"},
        {"vrtani.nc", {2, 3}, 3, "Vrták 5 mm HSS)"},  // a Windows-1250 file
        {"gravirovani.nc", {4}, 4, "V-frezka 30 st. 0,2 mm)"},
        {"obrys.nc", {1, 5}, 5, "Fréza 3 mm dokončovací)"},
    };
    const fs::path folder = fs::path(MIVORA_SOURCE_DIR) / "data" / "samples";
    size_t files = 0;
    // Adds one for each .nc file. Comparing the total with the table makes a new sample fail until
    // it is listed.
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.path().extension() == ".nc";
    EXPECT_EQ(files, std::size(samples)) << "every sample is listed here";
    for (const Sample& sample : samples) {
        LoaderSettings settings;
        settings.Parser.CycleName = CycleName;
        // Shows every layer, so that no tool's moves are left out of the extents checked below.
        for (int t = 0; t <= 64; ++t)
            settings.Analysis.Show[t] = true;
        TLoadData loader;
        ASSERT_TRUE(loader.Start((folder / sample.file).string(), settings));
        // The outcome is read only after the load has finished.
        loader.Wait();
        EXPECT_EQ(loader.ErrCode(), kLoadOk) << sample.file;
        const auto program = loader.Result();
        ASSERT_TRUE(program) << sample.file;
        EXPECT_EQ(program->Toolpath.ToolOrder, sample.toolOrder) << sample.file;
        EXPECT_EQ(program->Tools.Name[sample.namedTool], sample.name) << sample.file;
        EXPECT_TRUE(program->Extents.MinMaxValid) << sample.file;
        // Each tool must have cut something; a tool word alone would leave its work length at 0.
        for (const uint8_t tool : sample.toolOrder)
            EXPECT_GT(program->Extents.ToolWorkLength[tool], 0) << sample.file << " T" << int(tool);
    }
}

}  // namespace
}  // namespace mivora
