// The operator's form of a comment: the closing bracket the program keeps is not shown.
#include <gtest/gtest.h>

#include "nc/comment_display.h"
#include "nc_test_util.h"

namespace mivora {
namespace {

TEST(CommentForOperator, DropsOnlyTheUnpairedClosingBracket)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"cut)", "cut"},
        {"cut)  ", "cut"},                  // blanks before a ";" after the bracket
        {"drill (6 mm))", "drill (6 mm)"},  // an inner pair stays
        {"feed (fast)", "feed (fast)"},     // a ";" comment whose brackets pair up
        {"a) b", "a) b"},                   // the bracket is not the end
        {"no brackets", "no brackets"},
        {")", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommentForOperator(c.stored), c.shown) << c.stored;
}

TEST(CommentForOperator, ShowsParsedCommentsAsWritten)
{
    const test::ParsedProgram p = test::ParseProgram("T1 (End mill 6)\nG0 X1 Y1 Z1 (up (safe))\nG0 X2 ;plain (note)\n");
    ASSERT_EQ(p.Data.size(), 3u);
    EXPECT_EQ(CommentForOperator(p.Data.Comment(p.Data[0])), "End mill 6");
    EXPECT_EQ(CommentForOperator(p.Data.Comment(p.Data[1])), "up (safe)");
    EXPECT_EQ(CommentForOperator(p.Data.Comment(p.Data[2])), "plain (note)");
}

}  // namespace
}  // namespace mivora
