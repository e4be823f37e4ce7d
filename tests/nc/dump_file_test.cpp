// Dump files take the place of the old file only when complete: a dropped dump leaves the
// old one whole, and no temporary file stays behind either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/event_log.h"
#include "nc/dump_file.h"

namespace mivora {
namespace {

namespace fs = std::filesystem;

class DumpFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TLog::Reset();
        dir_ =
            fs::temp_directory_path() / ("mivora-dumpfile-" + std::to_string(::getpid()) + "-" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Read(const char* name) const
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t Files() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
};

TEST_F(DumpFileTest, ReplacesTheOldFileOnlyWhenComplete)
{
    // Old dumps small and large (the large one is let go on a thread of its own).
    for (const size_t oldSize : {size_t{10}, size_t{3} << 20}) {
        SCOPED_TRACE(oldSize);
        std::ofstream(dir_ / "Dump.txt", std::ios::binary) << std::string(oldSize, 'o');
        const DumpTarget target{true, dir_.string()};
        {
            DumpFile dump(target, "Dump.txt");
            dump << "new " << int64_t{42};
            dump.Coord(1.5).EndLine();
            EXPECT_EQ(Read("Dump.txt").size(), oldSize);  // still the old one while written
            EXPECT_EQ(Files(), 2u);
        }
        EXPECT_EQ(Read("Dump.txt"), "new 42   1.500\n");
        EXPECT_EQ(Files(), 1u);

        std::ofstream(dir_ / "Dump.txt", std::ios::binary) << std::string(oldSize, 'o');
        {
            DumpFile dump(target, "Dump.txt");
            dump << std::string(200000, 'x');
            dump.Discard();
            EXPECT_FALSE(dump.On());
            dump << "ignored";
        }
        EXPECT_EQ(Read("Dump.txt"), std::string(oldSize, 'o'));
        EXPECT_EQ(Files(), 1u);
    }
}

TEST_F(DumpFileTest, AStoppedDumpKeepsWhatItHas)
{
    std::atomic<bool> refused{false};
    DumpTarget target{true, dir_.string()};
    target.Abandon = &refused;
    std::ofstream(dir_ / "Dump.txt", std::ios::binary) << "old";
    {
        DumpFile dump(target, "Dump.txt");
        dump << std::string(100000, 'a');  // written through at once
        refused = true;
        dump << std::string(100000, 'b');
        EXPECT_FALSE(dump.On());
    }
    EXPECT_EQ(Read("Dump.txt"), std::string(100000, 'a'));
    EXPECT_EQ(Files(), 1u);
    bool logged = false;
    for (const std::string& line : TLog::SysLines())
        logged = logged || line.find("Err:Dump file stopped, program refused") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(DumpFileTest, AFolderThatCannotTakeTheDumpLeavesNothing)
{
    fs::create_directory(dir_ / "Dump.txt");  // a folder where the file would go
    {
        DumpFile dump({true, dir_.string()}, "Dump.txt");
        dump << "text";
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "Dump.txt"));
    EXPECT_EQ(Files(), 1u);
    {
        DumpFile dump({true, (dir_ / "missing").string()}, "Dump.txt");
        EXPECT_FALSE(dump.On());
    }
    EXPECT_EQ(Files(), 1u);
}

}  // namespace
}  // namespace mivora
