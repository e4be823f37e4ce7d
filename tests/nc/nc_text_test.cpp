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

    std::vector<std::string> Read(const std::string& bytes)
    {
        NcText text;
        std::string error;
        EXPECT_EQ(ReadNcFile(Write(bytes), text, error), NcFileRead::Ok) << error;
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
