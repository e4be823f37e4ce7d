/*
 * Checks the global machine model: that a reset brings its different kinds of storage back to zero
 * or empty, that its arrays keep their index ranges, and that the derived motion limits follow
 * from the axis settings. The state is shared by the whole process, so the fixture resets it
 * around these tests. A separate test, which needs no global state, runs a writer and a reader
 * thread on snapshots and looks for mixed or out-of-order values.
 */
#include "core/machine_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace mivora {
namespace {

// Resetting before a test removes what others in the same process left behind, and resetting after
// it keeps these changes from reaching later tests.
class MachineStateTest : public ::testing::Test {
protected:
    void SetUp() override { ResetMachineState(); }
    void TearDown() override { ResetMachineState(); }
};

// One entry per kind of storage in the model: scalars, texts, nested records, the far
// ends of the index ranges, atomics and snapshots.
struct FieldProbe {
    // The name appears in failure messages, mutate gives the field a non-zero value and isZero
    // tells whether it is back at its zero value. The two must refer to the same storage.
    const char* name;
    std::function<void()> mutate;
    std::function<bool()> isZero;
};

TEST_F(MachineStateTest, ResetReturnsEveryKindOfFieldToTheZeroFill)
{
    // When a field of a new kind is added to the model, a probe here shows whether the reset
    // reaches it. The array probes use high indexes such as 64, which a loop ending one step early
    // would miss.
    const FieldProbe probes[] = {
        {"RGlob.ProgramDir", [] { RGlob.ProgramDir = "/opt/mivora"; }, [] { return RGlob.ProgramDir.empty(); }},
        {"RGlob.RefBodGlob",
         [] {
             RGlob.RefBodGlob = {1.5f, 2.5f, -3.5f};
         },
         [] { return RGlob.RefBodGlob == Osy{}; }},
        {"RGlob.Time[64]", [] { RGlob.Time[64] = 12.5; }, [] { return RGlob.Time[64] == 0.0; }},
        {"RGlob.Vymena.PosTool[64]",
         [] {
             RGlob.Vymena.PosTool[64] = {1, 2, -3};
         },
         [] { return RGlob.Vymena.PosTool[64] == Osy{}; }},
        {"RGlob.Vymena.PrvniNastroj", [] { RGlob.Vymena.PrvniNastroj = true; },
         [] { return !RGlob.Vymena.PrvniNastroj; }},
        {"RGlob.TabLayer[0]",
         [] {
             RGlob.TabLayer[0] = {"T0", true, 0x0000FF, true, true};
         },
         [] {
             const TLayer& l = RGlob.TabLayer[0];
             return l.Name.empty() && !l.Show && l.Color == 0 && !l.Use && !l.Data;
         }},
        {"RGlob.TabLayer[64].Color", [] { RGlob.TabLayer[64].Color = 0xD3D3D3; },
         [] { return RGlob.TabLayer[64].Color == 0; }},
        {"RGlob.Tool[64]",
         [] {
             RGlob.Tool[64].JmNastroje = "Fréza 3 mm";
             // An enumeration has its own zero value, Zadne, so the reset has to restore that as
             // well as empty the text and the byte array.
             RGlob.Tool[64].Chlaz = TChlaz::Proud;
             RGlob.Tool[64].Pruchod[8159] = 0xAA;
         },
         [] {
             const RTool& t = RGlob.Tool[64];
             return t.JmNastroje.empty() && t.Chlaz == TChlaz::Zadne && t.Pruchod[8159] == 0;
         }},
        {"RGlob.PevnySens",
         [] {
             RGlob.PevnySens.AutoMea = true;
             RGlob.PevnySens.Thick = 18;
         },
         [] { return !RGlob.PevnySens.AutoMea && RGlob.PevnySens.Thick == 0.0; }},
        {"RGlob.AutoSaveCFGprogEnd", [] { RGlob.AutoSaveCFGprogEnd = true; }, [] { return !RGlob.AutoSaveCFGprogEnd; }},
        {"FrekvAdr", [] { FrekvAdr = '7'; }, [] { return FrekvAdr == '\0'; }},
        {"Vreteno", [] { Vreteno.MaxOtacky = 24000; }, [] { return Vreteno.MaxOtacky == 0; }},
        {"Laser.OnTime", [] { Laser.OnTime = 45000.5; }, [] { return Laser.OnTime == 0.0; }},
        {"KrNaMm",
         [] {
             KrNaMm = {200, 200, 200};
         },
         [] { return KrNaMm == Osy{}; }},
        {"Vmin", [] { Vmin = 3.0; }, [] { return Vmin == 0.0; }},
        {"IntrName[15]", [] { IntrName[15] = "Intr15"; }, [] { return IntrName[15].empty(); }},
        {"LastAbs",
         [] {
             LastAbs = {100, 200, -300};
         },
         [] { return LastAbs == OsyInt{}; }},
        {"MulPosuv", [] { MulPosuv = 1.0; }, [] { return MulPosuv == 0.0; }},
        {"Port0", [] { Port0 = 255; }, [] { return Port0 == 0; }},
        {"stop request", [] { PostStop(); }, [] { return !StopPending(); }},
        {"spindle override down", [] { Requests().Post(OperatorRequest::SpindleDown); },
         [] { return !Requests().Pending(OperatorRequest::SpindleDown); }},
        {"IntrLevel", [] { IntrLevel = 2; }, [] { return IntrLevel == 0; }},
        {"LastReply", [] { LastReply.Store("0P4=1,2,3,"); }, [] { return LastReply.Load().empty(); }},
        {"ExchangeBusy", [] { ExchangeBusy = true; }, [] { return !ExchangeBusy; }},
        {"IntrDecision", [] { IntrDecision = 4; }, [] { return IntrDecision == 0; }},
        {"IntrInputs", [] { IntrInputs = 0x8001; }, [] { return IntrInputs == 0; }},
        {"RStatus",
         [] {
             RStatus.IntrStatusShown = 3;
             RStatus.AirBlowActive = true;
         },
         [] { return RStatus.IntrStatusShown == 0 && !RStatus.AirBlowActive; }},
        {"LiveFyzickaPoloha",
         [] {
             LiveFyzickaPoloha.Store({1, 2, -3});
         },
         [] { return LiveFyzickaPoloha.Load() == Osy{}; }},
    };
    // The changes are all made before the first check, so a probe that undid another would be
    // noticed too.
    for (const FieldProbe& p : probes)
        p.mutate();
    // Without this pass a mutate that did nothing would make the check after the reset succeed for
    // no reason.
    for (const FieldProbe& p : probes)
        EXPECT_FALSE(p.isZero()) << p.name << " was not changed";
    ResetMachineState();
    for (const FieldProbe& p : probes)
        EXPECT_TRUE(p.isZero()) << p.name;
}

TEST_F(MachineStateTest, ArraysKeepTheMachineNumbering)
{
    // The layer table has 65 entries because its numbering starts at 0, while the tool table has
    // 64 and starts at 1. Checking this at compile time stops a changed range before it can shift
    // the numbering.
    static_assert(decltype(RGlob.TabLayer)::size() == 65);
    static_assert(decltype(RGlob.Tool)::size() == 64);
    // Index 1 is the first stored element, so iterating over the tools does not meet an unused
    // slot 0.
    EXPECT_EQ(&RGlob.Tool[1], &*RGlob.Tool.begin());
    EXPECT_EQ(&RGlob.TabLayer[0], &*RGlob.TabLayer.begin());
    EXPECT_EQ(&RGlob.TabLayer[64] + 1, &*RGlob.TabLayer.end());
    // Contains is the range test for a number from outside: times begin at 1 and end no earlier
    // than 64, and inputs end before 16.
    EXPECT_FALSE(RTime::Contains(0));
    EXPECT_TRUE(RTime::Contains(64));
    EXPECT_FALSE(TInputArray::Contains(16));
}

// The first two fields are inputs, the last two the expected outputs: the smallest steps per mm of
// the three axes, and MinPulsu divided by it.
struct DerivedCase {
    Osy krNaMm;
    int32_t minPulsu;
    double minKrNaMm;
    double vmin;
};

TEST_F(MachineStateTest, UpdateDerivedMotionTakesTheSmallestAxisAndNeverDividesByZero)
{
    // As a float, 0.1 widens to about 0.10000000149, so the expected speed is slightly below 10.
    // Going through the decimal 0.1 would give exactly 10 and fail.
    const float tenth = 0.1f;
    // For 200, 160 and 400 steps per mm with MinPulsu 1000, the smallest axis is 160 and the
    // lowest speed is 1000 / 160 = 6.25. A single axis at zero makes both results zero.
    const DerivedCase cases[] = {
        {{200, 200, 200}, 0, 200.0, 0.0},
        {{200, 160, 400}, 1000, 160.0, 6.25},
        {{400, 800, 250}, 500, 250.0, 2.0},
        // Single values are widened before dividing, not rounded to decimal first.
        {{tenth, 1, 1}, 1, static_cast<double>(tenth), 1.0 / static_cast<double>(tenth)},
        // An axis with 0 steps per mm: the program keeps running with no lowest speed.
        {{0, 200, 200}, 1000, 0.0, 0.0},
        {{200, 200, 0}, 0, 0.0, 0.0},
        {{0, 0, 0}, 1000, 0.0, 0.0},
    };
    for (const DerivedCase& c : cases) {
        // The inputs are globals and must be set before the call. The results are globals as well
        // and are not cleared between cases, so the zero cases also show that an earlier speed,
        // about 10 from the row before, is overwritten.
        KrNaMm = c.krNaMm;
        MinPulsu = c.minPulsu;
        UpdateDerivedMotion();
        SCOPED_TRACE(testing::Message() << c.krNaMm.x << "," << c.krNaMm.y << "," << c.krNaMm.z
                                        << " MinPulsu=" << c.minPulsu);
        EXPECT_EQ(MinKrNaMm, c.minKrNaMm);
        EXPECT_DOUBLE_EQ(Vmin, c.vmin);
        // Division by a zero axis would give infinity or NaN, which this catches by itself.
        EXPECT_TRUE(std::isfinite(Vmin));
    }
}

// A machine thread publishes positions while a window timer draws them: every value
// the reader sees must be one the writer stored, whole and in order.
TEST(SnapshotTest, ReaderSeesOnlyWholeValuesInOrder)
{
    // Up to 40000 the floats hold whole numbers exactly, so the relations between x, y and z can
    // be tested with == and no rounding can pass for a torn value.
    constexpr int kWrites = 20000;
    Snapshot<Osy> position;
    Snapshot<std::string> listing;
    std::atomic<bool> done{false};

    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i) {
            const float f = static_cast<float>(i);
            // The three components depend on one counter, so parts of two different stores cannot
            // satisfy both relations.
            position.Store({f, 2 * f, -f});
            // A text repeats one character, and both length and character change with the counter.
            // A mix of two texts would therefore show up as differing characters, and the varying
            // length makes the string change its storage while it is being read.
            listing.Store(std::string(static_cast<size_t>(i % 97 + 1), static_cast<char>('a' + i % 26)));
        }
        // Set after the last store, so the reader keeps loading as long as values are being
        // published.
        done = true;
    });

    float lastX = 0;
    int torn = 0;
    int backwards = 0;
    while (!done) {
        const Osy p = position.Load();
        // Before the first store the default position of zeros is loaded, and it satisfies both
        // relations.
        if (p.y != 2 * p.x || p.z != -p.x)
            ++torn;
        // Loading the same value twice is normal when the reader is faster, so only a smaller x
        // counts as going backwards.
        if (p.x < lastX)
            ++backwards;
        lastX = p.x;
        const std::string s = listing.Load();
        // An empty text is what the reader gets before the first store and is no error.
        if (!s.empty() && s.find_first_not_of(s.front()) != std::string::npos)
            ++torn;
    }
    // The writer uses these locals by reference, so it must have ended before they go out of
    // scope.
    writer.join();

    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    // The loop may stop before it sees the final store, so the last value is read once more here.
    EXPECT_EQ(position.Load(), (Osy{kWrites, 2 * kWrites, -kWrites}));
}

}  // namespace
}  // namespace mivora
