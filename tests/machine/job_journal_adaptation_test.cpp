// The journal of a program run from an adapted text keeps how it was adapted, so that a
// resume adapts it again alike; a program run as written leaves no trace of adaptation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../core/temp_dir.h"
#include "core/machine_state.h"
#include "machine/job_journal.h"
#include "machine/resume_offer.h"
#include "nc/program_store.h"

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

// A resume runs on from a record of the program that ran: loaded otherwise adapted (or
// adapted where it ran as written, or the other way round), its records are others.
TEST(JobJournalAdaptation, AResumeRefusesAProgramLoadedWithAnotherAdaptation)
{
    const auto refusedFor = [](const std::string& ran, uint64_t ranHash, const std::string& loadedKeys,
                               uint64_t loadedHash) {
        JobState journal;
        journal.Program = "/data/fusion.nc";
        journal.Adaptation = ran;
        journal.AdaptedHash = ranHash;
        auto program = std::make_shared<NcProgram>();
        program->FileName = journal.Program;
        program->Adapted = {loadedKeys, loadedHash, 1};
        SetLoadedProgram(program);
        RStatus.DataStatus = 2;
        bool refused = false;
        for (const std::string& r : LoadedResumeRefusals(journal))
            refused = refused || r.find("jinak přizpůsobený") != std::string::npos;
        SetLoadedProgram(std::make_shared<NcProgram>());
        RStatus.DataStatus = 0;
        return refused;
    };
    EXPECT_FALSE(refusedFor("tool,feed_mm_min", 42, "tool,feed_mm_min", 42));
    EXPECT_FALSE(refusedFor("", 0, "", 0));
    EXPECT_TRUE(refusedFor("tool,feed_mm_min", 42, "tool,feed_mm_min", 43));  // the adapted text changed
    EXPECT_TRUE(refusedFor("tool,feed_mm_min", 42, "tool", 42));
    EXPECT_TRUE(refusedFor("", 0, "feed_mm_min", 42));
    EXPECT_TRUE(refusedFor("feed_mm_min", 42, "", 0));
}

}  // namespace
}  // namespace mivora::test
