/*
 * Covers the way from the bytes of a text file to its lines, and the write that replaces a file.
 * DecodeText, IsValidUtf8 and SplitLines are tested on byte strings in memory, while
 * WriteFileReplacing, ReadDecodedLines and FileExists work on real files in a folder that
 * TextFileTest makes and removes around each test. The decoding cases show the order of choice: a
 * byte-order mark decides first, then valid UTF-8, and other bytes are read as Windows-1250.
 */
#include "config/file_io.h"
#include "config/text_encoding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace mivora {
namespace {

namespace fs = std::filesystem;

TEST(DecodeText, ReadsEveryEncodingOfCzechPcsAsUtf8)
{
    struct Case {
        const char* name;
        // A std::string, as UTF-16 text contains zero bytes. Those cases give their length: 8 is
        // the two-byte mark and three units.
        std::string bytes;
        std::string text;
    };
    // Literals are split after a hex escape because a following "e" or "a" would be read as
    // another hex digit. The surrogates D83D DE00 join to U+1F600; half a pair or half a unit
    // becomes U+FFFD and the text around it is kept.
    const Case cases[] = {
        {"ascii", "Intr3=1,1,START", "Intr3=1,1,START"},
        {"utf-8",
         "Intr3=1,1,Dve\xC5\x99"
         "e",
         "Intr3=1,1,Dve\xC5\x99"
         "e"},
        {"utf-8 with bom",
         "\xEF\xBB\xBF"
         "a=\xC5\x99",
         "a=\xC5\x99"},
        // "Přední dveře" as a Czech Windows PC stores it.
        {"windows-1250",
         "P\xF8"
         "edn\xED dve\xF8"
         "e",
         "P\xC5\x99"
         "edn\xC3\xAD dve\xC5\x99"
         "e"},
        {"windows-1250 letters", "\x8A\x9A\x8E\x9E\xC8\xE8\xD9\xF9\xCC\xEC\x80",
         "\xC5\xA0\xC5\xA1\xC5\xBD\xC5\xBE\xC4\x8C\xC4\x8D\xC5\xAE\xC5\xAF\xC4\x9A\xC4\x9B\xE2\x82\xAC"},
        {"utf-16le",
         std::string("\xFF\xFE"
                     "a\0=\0\x59\x01",
                     8),
         "a=\xC5\x99"},
        {"utf-16be", std::string("\xFE\xFF\0a\0=\x01\x59", 8), "a=\xC5\x99"},
        {"utf-16le surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"utf-16le lone surrogate",
         std::string("\xFF\xFE\x3D\xD8"
                     "a\0",
                     6),
         "\xEF\xBF\xBD"
         "a"},
        {"utf-16le odd byte",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         "a\xEF\xBF\xBD"},
        {"overlong utf-8 is not utf-8", "\xC0\xAF", "\xC5\x94\xC5\xBB"},
        {"truncated utf-8 is not utf-8", "ab\xC5", "ab\xC4\xB9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.text) << c.name;
}

TEST(IsValidUtf8, RefusesMalformedSequences)
{
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(IsValidUtf8("\xE0\x80\xAF"));      // overlong
    // A continuation byte without a lead byte.
    EXPECT_FALSE(IsValidUtf8("\x80"));
    // E2 announces three bytes and only two are there.
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));
}

// A line end closes a line and does not open a new one, so "a\r\nb\r\n" is two lines, not three.
// CR LF counts as one end, but LF CR as two, with an empty line between them.
TEST(SplitLines, EndsLinesAtCrLfLfAndCr)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(SplitLines(""), L{});
    EXPECT_EQ(SplitLines("a\r\nb\r\n"), (L{"a", "b"}));
    EXPECT_EQ(SplitLines("a\nb"), (L{"a", "b"}));
    EXPECT_EQ(SplitLines("a\rb\r"), (L{"a", "b"}));
    EXPECT_EQ(SplitLines("a\r\n\r\nb"), (L{"a", "", "b"}));
    EXPECT_EQ(SplitLines("\n"), (L{""}));
    EXPECT_EQ(SplitLines("a\n\rb"), (L{"a", "", "b"}));
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart. Tests of one process share the name, so the
        // folder is emptied before use.
        dir_ = fs::temp_directory_path() / ("mivora_text_file_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Slurp(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

TEST_F(TextFileTest, ReplacesTheFileAndLeavesNoTemporaryBehind)
{
    std::string path = (dir_ / "default.cfg").string();
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(path, "old\r\n", error)) << error;
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileReplacing(path, "new\r\n", error)) << error;
    EXPECT_EQ(Slurp(path), "new\r\n");
    // The mode 0640 was set between the two writes, so the new file must have taken it over from
    // the old one.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // One entry in the folder: the file itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    std::vector<std::string> lines;
    ASSERT_TRUE(ReadDecodedLines(path, lines, error)) << error;
    EXPECT_EQ(lines, std::vector<std::string>{"new"});
}

TEST_F(TextFileTest, AFolderThatCannotExistFailsWithAReason)
{
    // A regular file where a folder should be stops even a superuser.
    std::ofstream(dir_ / "plain") << "x";
    std::string path = (dir_ / "plain" / "default.cfg").string();
    std::string error;
    EXPECT_FALSE(WriteFileReplacing(path, "text", error));
    // The system's own text for the failure has to reach the caller through error.
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    EXPECT_FALSE(FileExists(path));
}

TEST_F(TextFileTest, FileExistsOnlyForRegularFiles)
{
    std::ofstream(dir_ / "f") << "x";
    EXPECT_TRUE(FileExists((dir_ / "f").string()));
    // A folder with the right name still counts as no file.
    EXPECT_FALSE(FileExists(dir_.string()));
    EXPECT_FALSE(FileExists((dir_ / "missing").string()));
}

}  // namespace
}  // namespace mivora
