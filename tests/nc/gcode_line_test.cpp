// Records as the NC listing and DumpNC.txt write them, their comments, and the listing
// exchange.
#include <gtest/gtest.h>

#include <thread>

#include "nc/gcode_line.h"
#include "nc_test_util.h"

namespace mivora {
namespace {

using test::Record;

// Each row pairs a record with its exact listing text. A number of -1 leaves out the N word, and a
// record with no code still keeps the space after N5, hence the two spaces before the semicolon.
TEST(GcodeLineToText, EveryKindOfRecord)
{
    RGcodeLine feed = Record(kCtG, 1);
    // Three decimals turn -0.0004 into zero, which must print as Y0.000 without a minus sign. Z
    // holds kNotGiven, so its word is left out.
    feed.XYZ = {10, -0.0004f, float(kNotGiven)};
    feed.F = 250;
    RGcodeLine arc = Record(kCtG, 3);
    arc.XYZ = {1, 2, 3};
    arc.IJK = {4, 5.0004f, 6};
    RGcodeLine dwell = Record(kCtG, 4);
    dwell.XYZ.x = 1.5f;
    RGcodeLine spindle = Record(kCtSpindle, -1);
    // The speed is cut, not rounded: 12000.9 prints as S12000.
    spindle.XYZ.x = 12000.9f;
    RGcodeLine feedWord;
    feedWord.F = 1200;
    struct Case {
        RGcodeLine record;
        const char* comment;
        int number;
        const char* text;
    } cases[] = {
        {feed, "", -1, "G1 X10.000 Y0.000 F250.000"},
        {Record(kCtG, 0), "", 7, "N7 G0"},
        {arc, "arc", 3, "N3 G3 X1.000 Y2.000 Z3.000 I4.000 J5.000 K6.000 ;arc"},
        {dwell, "", -1, "G4 X1.500"},
        {Record(kCtG, 18), "", -1, "G18"},
        {Record(kCtG, 91), "", -1, "G91"},
        {Record(kCtM, 30), "", -1, "M30"},
        {Record(kCtM, 8), "", -1, "M"},
        {Record(kCtM, 70), "laser", -1, "M ;laser"},
        {Record(kCtTool, 12), "ball 3", 1, "N1 T12 ;ball 3"},
        {spindle, "", -1, "S12000"},
        {feedWord, "", -1, "F1200.000"},
        {RGcodeLine{}, "only a note", 5, "N5  ;only a note"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GcodeLineToText(c.record, c.comment, c.number), c.text) << c.text;
}

TEST(TGcodeData, KeepsCommentsApartAndNoMoreThanAllocated)
{
    TGcodeData data;
    // Room for three records is the limit: the fourth Append below is dropped, so size stays 3.
    data.Allocate(3);
    data.Append(Record(kCtTool, 1), "endmill");
    data.Append(Record(kCtM, 3), "");
    data.Append(Record(kCtM, 5), "stop");
    data.Append(Record(kCtM, 30), "beyond");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data.Comment(data[0]), "endmill");
    // Index 0 marks a record without a comment.
    EXPECT_EQ(data[1].Comment, 0u);
    EXPECT_EQ(data.Comment(data[2]), "stop");
    EXPECT_EQ(GcodeLineToText(data, 2, 3), "N3 M5 ;stop");
    EXPECT_EQ(sizeof(RGcodeLine), 48u);
}

TEST(Listout, CarriesRecordsWithTheirCommentsAcrossThreads)
{
    TGcodeData data;
    data.Allocate(2);
    data.Append(Record(kCtTool, 2), "drill");
    data.Append(Record(kCtM, 3), "");
    // Index -1 lies before the first record and gives an empty record, as index 2 does past the
    // end. The join makes sure Store has finished before Load reads.
    std::thread cycle([&] { GcodeListout.Store({ListoutLine(data, -1), ListoutLine(data, 0), ListoutLine(data, 1)}); });
    cycle.join();
    const RListout shown = GcodeListout.Load();
    EXPECT_TRUE(IsEmptyRecord(shown[0].Line));
    EXPECT_EQ(GcodeLineToText(shown[1].Line, shown[1].Comment, -1), "T2 ;drill");
    EXPECT_EQ(GcodeLineToText(shown[2].Line, shown[2].Comment, -1), "M3");
    EXPECT_TRUE(IsEmptyRecord(ListoutLine(data, 2).Line));
}

}  // namespace
}  // namespace mivora
