// Dump files take the place of the old file only when complete: a dropped dump leaves the
// old one whole, and no temporary file stays behind either way.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/event_log.h"
#include "nc/dump_file.h"
#include "nc/parallel_pieces.h"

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

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : TLog::SysLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    fs::path dir_;
};

// Piece k of a dump written in pieces: its own bytes, of a length that differs from piece to
// piece.
std::string Piece(size_t k)
{
    std::string text = "piece " + std::to_string(k) + ":";
    text.append(100000 + k * 7919 % 300000, static_cast<char>('a' + k % 26));
    return text + "\n";
}

// Writes pieces 0 .. count - 1 after a heading as WriteInPieces does, stop(k) called as piece k
// is formatted; returns the pieces that were formatted without the dump.
size_t WritePieces(DumpFile& dump, size_t count, int32_t threads, const std::function<void(size_t)>& stop = {})
{
    dump << "heading\n";
    std::atomic<size_t> without{0};
    WriteInPieces(dump, count, threads, [&](size_t k, DumpText* text) {
        if (stop)
            stop(k);
        if (text)
            *text << Piece(k);
        else
            ++without;
    });
    return without;
}

// Whether text is the heading and then pieces 0, 1, ... whole; their count in pieces.
bool WholePieces(const std::string& text, size_t& pieces)
{
    std::string expected = "heading\n";
    for (pieces = 0; expected.size() < text.size(); ++pieces)
        expected += Piece(pieces);
    return expected == text;
}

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
    EXPECT_TRUE(Logged("Err:Dump file stopped, program refused"));
}

TEST_F(DumpFileTest, PiecesWrittenSideBySideAreTheDumpInOrder)
{
    // Formatted by a few threads and by more than the pieces in flight at a time.
    constexpr size_t kPieces = 160;  // about 40 MB
    for (const int32_t threads : {2, 8}) {
        SCOPED_TRACE(threads);
        std::ofstream(dir_ / "Dump.txt", std::ios::binary) << "old";
        {
            DumpFile dump({true, dir_.string()}, "Dump.txt");
            EXPECT_EQ(WritePieces(dump, kPieces, threads), 0u);
            dump << "end\n";
        }
        const std::string text = Read("Dump.txt");
        size_t pieces = 0;
        ASSERT_GT(text.size(), 4u);
        EXPECT_EQ(text.substr(text.size() - 4), "end\n");
        EXPECT_TRUE(WholePieces(text.substr(0, text.size() - 4), pieces));
        EXPECT_EQ(pieces, kPieces);
        EXPECT_EQ(Files(), 1u);
    }
}

TEST_F(DumpFileTest, ADumpStoppedOnTheWayKeepsWholePieces)
{
    constexpr size_t kPieces = 400;  // about 100 MB
    struct Case {
        const char* Why;
        bool Refused;  // or the disk's reserve reached
    };
    for (const Case& c : {Case{"program refused", true}, Case{"disk nearly full", false}}) {
        SCOPED_TRACE(c.Why);
        std::atomic<bool> refused{false};
        DumpTarget target{true, dir_.string()};
        target.Abandon = &refused;
        for (const int32_t threads : {2, 8}) {
            SCOPED_TRACE(threads);
            TLog::Reset();  // the log line of this run alone
            refused = false;
            fs::remove(dir_ / "Dump.txt");  // the last run's dump would take the room
            if (!c.Refused) {
                // The reserve leaves room for about half the dump.
                struct statvfs disk {};
                ASSERT_EQ(statvfs(dir_.c_str(), &disk), 0);
                const uint64_t free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
                ASSERT_GT(free, uint64_t{512} << 20);
                target.KeepFree = free - (uint64_t{48} << 20);
            }
            size_t without = 0;
            bool stopped = false;
            {
                DumpFile dump(target, "Dump.txt");
                without = WritePieces(dump, kPieces, threads, [&](size_t k) {
                    if (c.Refused && k == kPieces / 3)
                        refused = true;
                });
                stopped = !dump.On();
            }
            // Tests beside this one take room on the same disk and give it back: the reserve
            // may be reached at once, or not at all. A refusal stops the dump where it comes.
            EXPECT_TRUE(stopped || !c.Refused);
            EXPECT_EQ(Logged(std::string("Err:Dump file stopped, ") + c.Why), stopped);
            size_t pieces = 0;
            const std::string text = Read("Dump.txt");
            EXPECT_TRUE(WholePieces(text, pieces) || (!c.Refused && text.empty()));
            EXPECT_TRUE(pieces > 0 || !c.Refused);
            EXPECT_EQ(pieces < kPieces, stopped);
            // The pieces after the stop are still made, without the dump.
            EXPECT_LE(without, kPieces - pieces);
            EXPECT_TRUE(stopped || without == 0);
            EXPECT_TRUE(without > 0 || !c.Refused);
            EXPECT_EQ(Files(), 1u);
        }
    }
}

// Formatted by a few threads or by many: no hole in the dump.
TEST_F(DumpFileTest, APieceOutOfMemoryEndsTheDumpBeforeIt)
{
    constexpr size_t kFailing = 50;
    for (const int32_t threads : {2, 8}) {
        SCOPED_TRACE(threads);
        {
            DumpFile dump({true, dir_.string()}, "Dump.txt");
            EXPECT_THROW(WritePieces(dump, 200, threads,
                                     [](size_t k) {
                                         if (k == kFailing)
                                             throw std::bad_alloc();
                                     }),
                         std::bad_alloc);
        }
        size_t pieces = 0;
        EXPECT_TRUE(WholePieces(Read("Dump.txt"), pieces));
        EXPECT_GT(pieces, 0u);
        EXPECT_LE(pieces, kFailing);
        EXPECT_EQ(Files(), 1u);
    }
}

TEST_F(DumpFileTest, ADiscardedDumpOfPiecesLeavesTheOldFile)
{
    std::ofstream(dir_ / "Dump.txt", std::ios::binary) << "old";
    for (const int32_t threads : {2, 8}) {
        DumpFile dump({true, dir_.string()}, "Dump.txt");
        WritePieces(dump, 200, threads);
        dump.Discard();
    }
    EXPECT_EQ(Read("Dump.txt"), "old");
    EXPECT_EQ(Files(), 1u);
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

// Temporary dumps of a station that ended in the middle of a load go at the next load;
// those of a running station, files that only look alike and fresh ones stay.
TEST_F(DumpFileTest, StaleTemporaryDumpsAreRemoved)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getppid());
    const auto make = [&](const std::string& name, bool old) {
        std::ofstream(dir_ / name) << "x";
        if (old)
            fs::last_write_time(dir_ / name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    };
    make("DumpView.txt." + dead + "-3.tmp", true);
    make("DumpNC.txt." + dead + "-0.tmp", true);
    make("DumpGCL.txt." + dead + "-1.tmp", false);
    make("DumpCalc.txt." + alive + "-2.tmp", true);
    make("DumpView.txt." + dead + "-x.tmp", true);
    make("Part.txt." + dead + "-1.tmp", true);
    make("DumpView.txt", true);

    RemoveStaleDumps(dir_.string());
    EXPECT_FALSE(fs::exists(dir_ / ("DumpView.txt." + dead + "-3.tmp")));
    EXPECT_FALSE(fs::exists(dir_ / ("DumpNC.txt." + dead + "-0.tmp")));
    EXPECT_EQ(Files(), 5u);
    EXPECT_TRUE(Logged("Sys:Stale dump file removed DumpView.txt." + dead + "-3.tmp"));
}

}  // namespace
}  // namespace mivora
