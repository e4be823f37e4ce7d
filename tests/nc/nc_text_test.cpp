// NC file text: line ends and the encodings files arrive in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nc/nc_text.h"

namespace mivora {
namespace {

std::vector<std::string> Lines(const NcText& text)
{
    std::vector<std::string> lines;
    NcText::Reader reader(text);
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    EXPECT_EQ(lines.size(), text.LineCount());
    return lines;
}

TEST(NcText, CrLfAndLoneCrOrLfEachEndALine)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(Lines(NcText("")), L{});
    EXPECT_EQ(Lines(NcText("\n")), L{""});
    EXPECT_EQ(Lines(NcText("a\nb")), (L{"a", "b"}));
    EXPECT_EQ(Lines(NcText("a\r\nb\r\n")), (L{"a", "b"}));
    EXPECT_EQ(Lines(NcText("a\rb\r")), (L{"a", "b"}));
    EXPECT_EQ(Lines(NcText("a\r\r\nb\n\nc")), (L{"a", "", "b", "", "c"}));
}

class ReadNcFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ =
            std::filesystem::temp_directory_path() / ("mivora-nc-text-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& bytes)
    {
        const std::string path = (dir_ / "program.nc").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::vector<std::string> Read(const std::string& bytes, int32_t threads = 1)
    {
        NcText text;
        std::string error;
        EXPECT_EQ(ReadNcFile(Write(bytes), text, error, threads), NcFileRead::Ok) << error;
        return Lines(text);
    }

    std::filesystem::path dir_;
};

TEST_F(ReadNcFileTest, ReadsUtf8Windows1250AndUtf16)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(Read("\xEF\xBB\xBFT1 (fr\xC3\xA9za)\r\nM3"), (L{"T1 (fr\xC3\xA9za)", "M3"}));
    EXPECT_EQ(Read("T1 (\x9A\xE8\xF8)\n"), (L{"T1 (\xC5\xA1\xC4\x8D\xC5\x99)"}));  // ščř
    EXPECT_EQ(Read(std::string("\xFF\xFEM\0003\0\n\0", 8)), (L{"M3"}));
}

// A large file is read and checked in pieces on several threads: a character or a line end cut by
// a piece's end, or a byte far into the file, still counts as in a file read at once.
TEST_F(ReadNcFileTest, LargeFilesAreCheckedWhole)
{
    const std::string line = "T1 (\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD)\r";  // žluťoučký, UTF-8
    std::string text;
    while (text.size() < (9u << 20))
        text += line + "\n";
    const size_t lines = text.size() / (line.size() + 1);
    for (const int32_t threads : {1, 4}) {
        const std::vector<std::string> utf8 = Read(text, threads);
        ASSERT_EQ(utf8.size(), lines);
        EXPECT_EQ(utf8.back(), line.substr(0, line.size() - 1));
        // One byte that no UTF-8 text has, near the end: all of it is Windows-1250.
        const std::vector<std::string> cp1250 = Read(text + "(\xE9)\r", threads);
        ASSERT_EQ(cp1250.size(), lines + 1);
        EXPECT_EQ(cp1250.back(), "(\xC3\xA9)");
        EXPECT_NE(cp1250.front(), utf8.front());
    }
}

TEST_F(ReadNcFileTest, MissingFileOrFolderCannotBeRead)
{
    NcText text;
    std::string error;
    EXPECT_EQ(ReadNcFile((dir_ / "none.nc").string(), text, error), NcFileRead::Unreadable);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadNcFile(dir_.string(), text, error), NcFileRead::Unreadable);
}

}  // namespace
}  // namespace mivora
