// Where a stopped job resumes and in which state: replayed from the program itself.
#include <gtest/gtest.h>

#include <fstream>

#include "../core/temp_dir.h"
#include "core/event_log.h"
#include "cycle_sim.h"
#include "machine/resume_offer.h"
#include "machine/resume_plan.h"

namespace mivora::test {
namespace {

IndexedArray<TLayer, 0, 64> AllLayers()
{
    IndexedArray<TLayer, 0, 64> layers;
    for (int i = 0; i <= 64; ++i)
        layers[i].Use = true;
    return layers;
}

TEST(ResumePlanTest, StateBeforeARecordIsWhatTheCycleHadSetUp)
{
    const TGcodeData p = Program({T(1), G0(0, 0, 0), S(12000), M(3), M(8), F(5), Plane(18), G1(10, 0, -1),
                                  G1(10, 10, -1), T(2), G0(50, 50, 0), M(3), G1Z(-2), G1(60, 50, -2)});
    RConfig config;
    const auto layers = AllLayers();

    ResumeModal m = ModalStateBefore(p, config, layers, 8);  // before G1 X10 Y10
    EXPECT_TRUE(m.StartKnown);
    EXPECT_EQ(m.Start, (Osy{10, 0, -1}));
    EXPECT_EQ(m.Plane, 18);
    EXPECT_DOUBLE_EQ(m.Feed, 5.0);
    EXPECT_EQ(m.Spindle, 12000);
    EXPECT_EQ(m.SpindleDir, 3);
    EXPECT_TRUE(m.Coolant);
    EXPECT_EQ(m.Tool, 1);

    m = ModalStateBefore(p, config, layers, 13);  // the second tool's last cut
    EXPECT_EQ(m.Tool, 2);
    EXPECT_EQ(m.Start, (Osy{50, 50, -2}));
    EXPECT_EQ(m.SpindleDir, 3) << "M3 after the change";
    EXPECT_FALSE(m.Coolant) << "the tool change switched it off";

    auto hidden = layers;
    hidden[2].Use = false;
    m = ModalStateBefore(p, config, hidden, 13);
    EXPECT_EQ(m.Tool, 1) << "a tool whose layer is off changes nothing";
    EXPECT_EQ(m.Start, (Osy{10, 10, -1}));
}

TEST(ResumePlanTest, ResumeRecordStaysInsideAKnownPosition)
{
    const TGcodeData p =
        Program({T(1), G0(0, 0, 0), G1(10, 0, -1), G1(10, 10, -1), T(2), G0(50, 50, 0), G1Z(-2), G1(60, 50, -2)});
    struct Case {
        std::size_t done, back, expected;
    };
    const Case cases[] = {
        {3, 0, 3},             // inside the first tool's cuts
        {3, 1, 2}, {3, 5, 0},  // back past the start
        {6, 0, 6},             // the second tool's first cut
        {5, 0, 4},             // at the second tool's first rapid: its change again
        {7, 3, 4},             // stepping back reaches the tool change
        {7, 4, 4}, {6, 6, 4},  // and stops there: the journal's origin is the second tool's
        {8, 0, 8},             // everything done
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResumeRecord(p, c.done, c.back), c.expected) << c.done << " back " << c.back;
}

// The tool a resume point cuts with, which must be the journal's.
TEST(ResumePlanTest, ResumeToolIsTheToolOfTheResumePointsSection)
{
    const TGcodeData p =
        Program({G0(0, 0, 0), T(1), G0(0, 0, 0), G1(10, 0, -1), T(2), G0(50, 50, 0), G1Z(-2), T(3), G0(0, 0, 0)});
    auto layers = AllLayers();
    struct Case {
        std::size_t from;
        int32_t tool;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{6, 2}, Case{7, 3}, Case{9, 3}})
        EXPECT_EQ(ResumeTool(p, layers, c.from), c.tool) << "from " << c.from;
    layers[2].Use = false;  // the cycle passes over T2's section
    for (const Case& c : {Case{4, 1}, Case{6, 1}, Case{7, 3}})
        EXPECT_EQ(ResumeTool(p, layers, c.from), c.tool) << "from " << c.from << ", T2's layer off";
}

}  // namespace
}  // namespace mivora::test

namespace mivora::test {
namespace {

TEST(ResumeOfferTest, OffersAWholeJournalAndNeverADamagedOne)
{
    TempDir dir;
    SetProgramDir(dir.String());
    EXPECT_FALSE(FindResumeOffer().Available);

    JobState job;
    job.Program = (dir.Path() / "díl.nc").string();
    job.RecordSent = 120;
    job.Tool = 2;
    job.Updated = "2026-12-17 13:40:00";
    job.Cause = "selhala komunikace";
    ASSERT_TRUE(WriteJournal(JournalPath(dir.Path()), job));
    const ResumeOffer offer = FindResumeOffer();
    ASSERT_TRUE(offer.Available);
    EXPECT_EQ(offer.Question,
              "Program díl.nc se zastavil na záznamu 120, nástroj T2, 2026-12-17 13:40:00 (selhala komunikace).\r\n\r\n"
              "Navázat na přerušenou práci?");
    EXPECT_FALSE(LoadedResumeRefusals(offer.Journal).empty()) << "the file is missing and nothing is loaded";

    std::ofstream(JournalPath(dir.Path()), std::ios::app) << "x";
    EXPECT_FALSE(FindResumeOffer().Available);
    EXPECT_TRUE(FindResumeOffer().Damaged);
    DiscardJournal();
    EXPECT_FALSE(FindResumeOffer().Damaged);
    SetProgramDir({});
}

// The window offers the journal at start-up: a folder in its place is a journal it cannot
// read, never a crash.
TEST(ResumeOfferTest, AFolderInPlaceOfTheJournalIsNotOffered)
{
    TempDir dir;
    SetProgramDir(dir.String());
    std::filesystem::create_directories(JournalPath(dir.Path()));
    const ResumeOffer offer = FindResumeOffer();
    EXPECT_FALSE(offer.Available);
    EXPECT_TRUE(offer.Damaged);
    SetProgramDir({});
}

}  // namespace
}  // namespace mivora::test
