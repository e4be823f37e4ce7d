// The journal of a program run from an adapted text keeps how it was adapted, so that a
// resume adapts it again alike; a program run as written leaves no trace of adaptation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../core/temp_dir.h"
#include "machine/job_journal.h"

namespace mivora::test {
namespace {

TEST(JobJournalAdaptation, TheAdaptationReadsBackAndIsAbsentForAProgramAsWritten)
{
    TempDir dir;
    const auto path = JournalPath(dir.Path());
    JobState adapted;
    adapted.Program = "/data/fusion.nc";
    adapted.Adaptation = "g54,tool,first_rapid,feed_mm_min";
    adapted.AdaptedHash = 0xfedcba9876543210ull;
    adapted.AdaptedTool = 7;
    ASSERT_TRUE(WriteJournal(path, adapted));
    JobState read;
    ASSERT_EQ(ReadJournal(path, read), JournalRead::Ok);
    EXPECT_EQ(read.Adaptation, adapted.Adaptation);
    EXPECT_EQ(read.AdaptedHash, adapted.AdaptedHash);
    EXPECT_EQ(read.AdaptedTool, 7);

    JobState plain;
    plain.Program = "/data/own.nc";
    ASSERT_TRUE(WriteJournal(path, plain));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("adapted"), std::string::npos) << text.str();
    ASSERT_EQ(ReadJournal(path, read), JournalRead::Ok);
    EXPECT_TRUE(read.Adaptation.empty());
}

}  // namespace
}  // namespace mivora::test
