// The search for the unit over ports, rates and addresses.
#include <gtest/gtest.h>

#include <mutex>
#include <tuple>

#include "core/machine_state.h"
#include "link/auto_detect.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link_test_support.h"

namespace mivora {
namespace {

using test::LinkTest;
using Try = std::tuple<char, int, int>;  // address, port, baud index

// Serves a simulated unit at one of ten otherwise dead ports, runs the search and compares what it
// tried, reported and stored. Each test starts search_, waits for it and only then reads the state
// and calls ApplyResult. Unless a test replaces it, the onTry callback keeps address, port and
// baud index in order, so the order and number of attempts can be checked too.
class AutoDetectTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Ports without a device: fail at once, never reach a real adapter.
        for (int com = 1; com <= 10; ++com)
            LinkToNothing(com);
        RGlob.MaxPortNum = 10;
        search_.onTry = [this](const DetectState& s) {
            std::lock_guard lock(mutex_);
            tries_.emplace_back(s.targetAdr, s.targetPort, s.targetBaud);
        };
    }
    void TearDown() override
    {
        // The search must have ended before the fixture goes: its callback uses mutex_ and tries_,
        // which are destroyed before search_ because they are declared after it. Stop only asks
        // for the end, so Wait follows.
        search_.Stop();
        search_.Wait();
        LinkTest::TearDown();
    }
    void PlaceUnit(int com, sim::UnitOptions options, int baud)
    {
        std::filesystem::remove(ComLink(com));
        ServeSim(std::move(options), com, baud);
    }
    std::vector<Try> Tries()
    {
        std::lock_guard lock(mutex_);
        return tries_;
    }

    AutoDetectSearch search_;
    std::mutex mutex_;
    std::vector<Try> tries_;
};

TEST_F(AutoDetectTest, FindsTheUnitAtCom4AfterTryingPorts1To3)
{
    PlaceUnit(4, test::InstantUnit(), 115200);
    ComPort = 1;
    Baud = 0;
    IpAdr = CntAdr = '5';
    FrekvAdr = 'N';
    ComType = 2;
    search_.Start();
    search_.Wait();
    // The settings above differ from the unit's, yet the search begins at address 0 and index 4
    // (115200) and steps through the ports first, so COM4 is the fourth try.
    EXPECT_EQ(Tries(), (std::vector<Try>{{'0', 1, 4}, {'0', 2, 4}, {'0', 3, 4}, {'0', 4, 4}}));
    const DetectState s = search_.State();
    EXPECT_FALSE(s.running);
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.progress, 100);
    EXPECT_EQ(s.ipStatus, kDetectFound);
    EXPECT_EQ(s.cntStatus, kDetectFound);
    EXPECT_EQ(s.freqStatus, kDetectFound);
    EXPECT_EQ(s.ipInfo, "KPX-IP v2.04/100 kSt/s");
    EXPECT_EQ(DetectTargetText(s), "Prohledávám:Adr:0 COM4  Baud:115200");
    EXPECT_EQ(DetectInfoText(s), "- detekce dokončena -");

    ASSERT_TRUE(search_.ApplyResult());
    EXPECT_TRUE(AutoDetectResult.Found);
    EXPECT_EQ(ComPort, 4);
    EXPECT_EQ(Baud, 4);
    EXPECT_EQ(IpAdr, '0');
    EXPECT_EQ(CntAdr, '0');
    EXPECT_EQ(FrekvAdr, '7');
    EXPECT_EQ(ComType, 0);
    EXPECT_TRUE(PortOpen);  // left open for the connection that follows
    EXPECT_TRUE(KpxConnect(false));
}

TEST_F(AutoDetectTest, FindsTheRateTheUnitListensAt)
{
    PlaceUnit(2, test::InstantUnit(), 57600);
    RGlob.MaxPortNum = 2;
    search_.Start();
    search_.Wait();
    ASSERT_TRUE(search_.ApplyResult());
    EXPECT_EQ(Baud, 3);  // 115200 and 230400 were tried first
    EXPECT_EQ(ComPort, 2);
    // Ports change fastest, then addresses, then rates: two rates without an answer cost 8
    // addresses times 2 ports each, 32 tries, and at 57600 address 0 answers on the second port,
    // which makes 34.
    EXPECT_EQ(Tries().size(), 2u * 8 * 2 + 2);
}

TEST_F(AutoDetectTest, ConverterWithoutIpInItsTextIsNotFound)
{
    sim::UnitOptions options = test::InstantUnit();
    options.frekvVersion = "KPX-FM VFD v1.03";
    PlaceUnit(1, options, 0);
    search_.Start();
    search_.Wait();
    EXPECT_EQ(search_.State().freqStatus, kDetectNotFound);
    // Finding the interpolator is enough for a result; the missing converter is stored as N.
    ASSERT_TRUE(search_.ApplyResult());
    EXPECT_EQ(FrekvAdr, 'N');
}

TEST_F(AutoDetectTest, StopEndsTheSearchForEveryModule)
{
    ComPort = 9;
    // Stop is called from inside the search's own callback, so it must not wait there for the
    // search to end: it would wait for itself.
    search_.onTry = [this](const DetectState&) { search_.Stop(); };
    search_.Start();
    search_.Wait();
    const DetectState s = search_.State();
    EXPECT_EQ(s.ipStatus, kDetectStopped);
    EXPECT_EQ(s.cntStatus, kDetectStopped);
    EXPECT_EQ(s.freqStatus, kDetectStopped);
    EXPECT_EQ(DetectInfoText(s), "- zastaveno uživatelem -");
    EXPECT_STREQ(DetectStateText(s.ipStatus), "- zastaveno -");
    EXPECT_FALSE(search_.ApplyResult());
    EXPECT_EQ(ComPort, 9);  // nothing found leaves the settings alone
    EXPECT_FALSE(PortOpen);
}

TEST_F(AutoDetectTest, NothingFoundAnywhere)
{
    RGlob.MaxPortNum = 2;
    search_.Start();
    search_.Wait();
    const DetectState s = search_.State();
    // 8 rates times 8 addresses times 2 ports: 128 tries before the search gives up.
    EXPECT_EQ(Tries().size(), 8u * 8 * 2);
    EXPECT_EQ(s.progress, 100);
    EXPECT_EQ(s.ipStatus, kDetectNotFound);
    EXPECT_EQ(DetectInfoText(s), "- jednotka nebyla nalezena -");
    EXPECT_FALSE(search_.ApplyResult());
    EXPECT_FALSE(AutoDetectResult.Found);
}

}  // namespace
}  // namespace mivora
