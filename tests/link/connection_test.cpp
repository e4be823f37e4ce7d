// Connecting to the unit: identification, module texts and lamps, hints, the event
// log's reload, and the start-up and port-update decisions.
#include <gtest/gtest.h>

#include <fstream>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "link_test_support.h"
#include "message_recorder.h"

namespace mivora {
namespace {

using test::LinkTest;
using Lines = std::vector<std::string>;

bool Contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(LinkTest, ConnectIdentifiesTheUnitAndReadsEveryModule)
{
    std::filesystem::create_directories(dir_ / "Logs");
    // The log file is named by the unit's ID, so this history can be found only once the unit has
    // been identified.
    std::ofstream(dir_ / "Logs" / "Mivora-A1B2C3D4.log") << "[10:00:00.000] Sys:earlier run\r\n";
    CheckSum = true;
    CntAdr = '1';
    sim::UnitOptions options = test::InstantUnit();
    options.cntAdr = '1';
    sim::Unit& unit = ServeSim(options);
    ASSERT_TRUE(KpxConnect(true));

    EXPECT_TRUE(LinkReady);
    EXPECT_EQ(RStatus.PortStatus, 2);
    EXPECT_EQ(RStatus.KpxStatus, 2);
    EXPECT_EQ(RStatus.RefStatus, 1);
    EXPECT_EQ(RStatus.IntrStatus, 0);
    EXPECT_TRUE(unit.State().checksumIp);  // the unit follows the configured checksum mode
    EXPECT_TRUE(unit.State().checksumCnt);
    EXPECT_EQ(RGlob.IpIdKpx, "A1B2C3D4");
    EXPECT_EQ(MaxPulsu, 100000);

    const KpxInfo info = KpxInfoView.Load();
    EXPECT_EQ(info.interp.version, "KPX-IP v2.04/100 kSt/s");
    EXPECT_EQ(info.interp.lamp, kLampGreen);
    EXPECT_FALSE(info.interp.glow);
    EXPECT_EQ(info.poscnt.version, "KPX-PC v1.12");
    EXPECT_EQ(info.freq.version, "KPX-FM VFD IP20 v1.03");
    EXPECT_EQ(info.id, "A1B2C3D4");

    const LinkHints hints = LinkHintTexts.Load();
    EXPECT_EQ(hints.port, "Port=COM1\r\nBaud=115200");
    EXPECT_EQ(hints.kpx, "KPX=KPX-IP v2.04/100 kSt/s\r\nID=A1B2C3D4");

    const Lines sys = test::LogLines("Sys:");
    for (const char* line :
         {"Sys:Connect KPX Start", "Sys:Get KPX info", "Sys:KPX interp adr=0 OK", "Sys:KPX ID=A1B2C3D4",
          "Sys:KPX counter adr=1 OK", "Sys:KPX freq adr=7 OK", "Sys:Connect KPX End"})
        EXPECT_TRUE(Contains(sys, line)) << line;
    EXPECT_EQ(TLog::SysCapacity(), 9999);
    // Lines of this connection were logged before the ID was known; the reload still puts the
    // older history ahead of them.
    EXPECT_EQ(TLog::SysLines().front(), "[10:00:00.000] Sys:earlier run");  // the unit's history first
}

// Without checksums a damaged reply can read as another valid one: the log says so at connect.
TEST_F(LinkTest, ConnectNotesInTheLogThatChecksumsAreOff)
{
    for (bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        TLog::Reset();
        CheckSum = checksum;
        ServeSim(test::InstantUnit());
        ASSERT_TRUE(KpxConnect(false));
        EXPECT_EQ(test::LogLines("Sys:Checksums off").size(), checksum ? 0u : 1u);
        // An open port would be reused by the next KpxConnect, so port, ready flag and server are
        // all reset before the next pass serves a new unit.
        ComClose();
        LinkReady = false;
        server_->Stop();
    }
}

// Without checksums a damaged "?" reply can read as another valid version text, and its
// step rate bounds every speed value sent: it is taken only from two agreeing replies, and
// only within the rates a unit can have.
TEST_F(LinkTest, TheStepRateIsTakenOnlyFromAgreeingRepliesWithinRange)
{
    struct Case {
        std::vector<std::string> versions;  // the "?" replies in turn, the last one repeated
        int32_t expected;
    };
    // In the second case 900 comes once and 100 twice, so 100 wins. In the third the replies agree
    // on 0, but agreement does not help a rate out of range. The last case needs at least as many
    // different texts as GetKpxInfo asks for: from the eighth question on, the last text would
    // repeat and agree with itself.
    const Case cases[] = {
        {{"KPX-IP v2.04/100 kSt/s"}, 100000},
        {{"KPX-IP v2.04/900 kSt/s", "KPX-IP v2.04/100 kSt/s"}, 100000},
        {{"KPX-IP v2.04/0 kSt/s"}, 50000},  // out of range: the last good rate stays
        {{"KPX-IP v2.04/1 kSt/s", "KPX-IP v2.04/7 kSt/s", "KPX-IP v2.04/9 kSt/s", "KPX-IP v2.04/3 kSt/s",
          "KPX-IP v2.04/5 kSt/s", "KPX-IP v2.04/6 kSt/s", "KPX-IP v2.04/2 kSt/s"},
         50000},  // never two alike
    };
    CheckSum = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versions.front());
        // A starting rate that no reply contains shows whether the old value was kept or a new one
        // taken.
        MaxPulsu = 50000;
        std::size_t asked = 0;
        ServeScript([&](const std::string& line) -> std::string {
            // The status digit 0 stands directly before the text. versions must not be empty:
            // size() - 1 would wrap around and the index would run past the end.
            if (line == "!0?")
                return "0" + c.versions[std::min(asked++, c.versions.size() - 1)];
            return line == "!0Q" ? "0A1B2C3D4" : "0";
        });
        OpenLink();
        GetKpxInfo();
        EXPECT_EQ(MaxPulsu, c.expected);
        ComClose();
        LinkReady = false;
        peer_.reset();
    }
}

// One module setting and how it must be shown. The member pointer selects which module of KpxInfo
// is compared, so one test body serves both the counter and the converter.
struct ModuleCase {
    const char* name;
    char cntAdr;
    char frekvAdr;
    ModuleView KpxInfo::*module;
    ModuleView view;
    const char* log;
};
// Names the case in test listings instead of a byte dump of the struct.
void PrintTo(const ModuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ModuleViewTest : public LinkTest, public ::testing::WithParamInterface<ModuleCase> {};

// A module that is not fitted is not asked; one that does not answer is shown missing;
// either way the unit counts as connected.
TEST_P(ModuleViewTest, ShowsTheModuleAndConnectsAnyway)
{
    const ModuleCase& c = GetParam();
    CntAdr = c.cntAdr;
    FrekvAdr = c.frekvAdr;
    sim::Unit& unit = ServeSim(test::InstantUnit());
    ASSERT_TRUE(KpxConnect(false));
    const ModuleView view = KpxInfoView.Load().*c.module;
    EXPECT_EQ(view.version, c.view.version);
    EXPECT_EQ(view.lamp, c.view.lamp);
    EXPECT_EQ(view.glow, c.view.glow);
    EXPECT_EQ(test::LogLines(c.log).size(), 1u);
    // With address N the converter gets no question at all. In the other case it is asked once as
    // usual, although the counter before it stayed silent.
    EXPECT_EQ(unit.ExecutedCount("7?"), c.frekvAdr == '7' ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleViewTest,
    ::testing::Values(ModuleCase{"ConverterNotFitted", '0', 'N', &KpxInfo::freq,
                                 ModuleView{"Nepoužito", kLampGrey, false}, "Err:KPX freq adr not used"},
                      ModuleCase{"CounterSilent", '2', '7', &KpxInfo::poscnt, ModuleView{"Nenalezeno", kLampRed, true},
                                 "Err:KPX counter adr=2 not responding"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, IdentificationAcceptsAReplyWithoutChecksum)
{
    CheckSum = true;
    // BC is the checksum of the request: the character codes of !, 0, ? and the comma, 21 + 30 +
    // 3F + 2C in hex. The reply carries none and is still accepted at the first attempt, so no
    // second request follows.
    test::ScriptedPeer& peer =
        ServeScript([](const std::string& line) { return std::string(line == "!0?,BC" ? "0 KPX-IP v1/50" : ""); });
    ASSERT_TRUE(ComOpen(1, 4, 'n', 8, 1, false));
    RefreshLinkSettings();
    EXPECT_EQ(KpxIdentify(false), 2);
    EXPECT_EQ(peer.Lines(), Lines{"!0?,BC"});
}

TEST_F(LinkTest, NoInterpolatorLeavesThePortOpenAndSaysSo)
{
    auto messages = test::MessageRecorder::Install();
    // The peer answers every command with success, but its text has no IP in it. A reply alone is
    // therefore not enough to count as connected.
    ServeScript([](const std::string&) { return std::string("0 KPX-PC"); });
    EXPECT_FALSE(KpxConnect(true));
    EXPECT_FALSE(LinkReady);
    EXPECT_EQ(RStatus.KpxStatus, 0);
    EXPECT_TRUE(PortOpen);
    ASSERT_EQ(messages->Shown().size(), 1u);
    EXPECT_EQ(messages->Shown()[0].Text, "KPX jednotka není k portu COM1 připojena nebo neodpovídá");
    EXPECT_EQ(messages->Shown()[0].HelpIndex, 11);
}

TEST_F(LinkTest, StartupWithSearchOpensTheSearchQuietly)
{
    auto messages = test::MessageRecorder::Install();
    LinkToNothing(1);
    // No message is shown for the dead port here, because the caller is told to open the search
    // instead.
    EXPECT_EQ(StartupConnect(), StartupLink::kOpenAutoDetect);
    EXPECT_TRUE(messages->Shown().empty());
    EXPECT_EQ(RStatus.PortStatus, 0);
}

TEST_F(LinkTest, StartupWithoutSearchSaysItOnceThenRetriesQuietly)
{
    auto messages = test::MessageRecorder::Install();
    AutoSearch = false;
    LinkToNothing(1);
    EXPECT_EQ(StartupConnect(), StartupLink::kStartPortUpdates);
    EXPECT_EQ(messages->Shown().size(), 1u);

    // A failed tick asks for the timer again and keeps the connect button usable, but adds no
    // second message; otherwise the operator would get one at every tick while the unit is
    // unplugged.
    PortUpdateStep step = PortUpdateTick();
    EXPECT_FALSE(step.connected);
    EXPECT_TRUE(step.restartTimer);
    EXPECT_TRUE(step.setConnectButton);
    EXPECT_TRUE(step.connectButtonEnabled);
    EXPECT_EQ(messages->Shown().size(), 1u);

    ServeSim(test::InstantUnit());  // the unit is plugged in
    // The same call now succeeds: the timer is not restarted, which ends the retries, and the
    // connect button is disabled.
    step = PortUpdateTick();
    EXPECT_TRUE(step.connected);
    EXPECT_FALSE(step.restartTimer);
    EXPECT_FALSE(step.connectButtonEnabled);
    EXPECT_TRUE(LinkReady);
}

TEST_F(LinkTest, WithoutAutoConnectTheTimerOnlyWaits)
{
    AutoConnect = false;
    test::ScriptedPeer& peer = ServeScript([](const std::string&) { return std::string("0 IP"); });
    EXPECT_EQ(StartupConnect(), StartupLink::kStartPortUpdates);
    const PortUpdateStep step = PortUpdateTick();
    EXPECT_FALSE(step.connected);
    EXPECT_TRUE(step.restartTimer);
    // The tick leaves the button as it is, and the peer receives not a single byte: without
    // AutoConnect neither start-up nor the timer talks to the unit.
    EXPECT_FALSE(step.setConnectButton);
    EXPECT_TRUE(peer.Raw().empty());
}

TEST_F(LinkTest, ConnectingAgainReusesTheOpenPort)
{
    sim::Unit& unit = ServeSim(test::InstantUnit());
    ASSERT_TRUE(KpxConnect(false));
    ASSERT_TRUE(KpxConnect(false));
    // Reusing the port does not skip the identification: the ID is asked for once in each connect,
    // and both questions reach the same simulated unit.
    EXPECT_EQ(unit.ExecutedCount("0Q"), 2u);
}

}  // namespace
}  // namespace mivora
