// The idle line check of the main window against the simulated unit: a unit that vanishes
// (its end of the line hangs up) or falls silent while nothing runs is shown at once as a
// lost link (state, indicators, a message, "Připojit"), the check costs one short exchange
// per interval and never talks while a machine job holds the link. The check's interval is
// shortened here; the window's own is a second.
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/machine_state.h"
#include "machine/machine_supervisor.h"
#include "main_window_fixture.h"
#include "ui/status_indicator.h"

namespace mivora::test {
namespace {

constexpr int kCheckMs = 20;

class MainWindowLineTest : public MainWindowTest {
protected:
    void StartConnected()
    {
        ServeUnit();
        Start();
        ASSERT_TRUE(LinkReady);
        ASSERT_EQ(Supervisor().State(), MachineState::Idle);
        QTimer* check = Timer("LineCheckTimer");
        ASSERT_NE(check, nullptr);
        EXPECT_LE(check->interval(), 1000);
        EXPECT_TRUE(check->isActive());
        check->setInterval(kCheckMs);
    }

    bool WaitDisconnected()
    {
        return QTest::qWaitFor([] { return Supervisor().State() == MachineState::Disconnected; }, 5000);
    }

    size_t LinkLostMessages() const
    {
        size_t n = 0;
        for (const MsgRequest& m : presenter_->Messages())
            n += m.Text.find("Spojení s jednotkou KPX bylo přerušeno") != std::string::npos;
        return n;
    }
};

struct LineLoss {
    const char* name;
    std::function<void(MainWindowLineTest&, sim::Unit&, sim::PtyServer&)> cut;
    bool portGone;  // the port itself hung up
};
void PrintTo(const LineLoss& c, std::ostream* os)
{
    *os << c.name;
}

class LineLossTest : public MainWindowLineTest, public ::testing::WithParamInterface<LineLoss> {};

TEST_P(LineLossTest, IdleWindowShowsTheLinkGone)
{
    StartConnected();
    // The input poll would notice too; the check alone must.
    Timer("IntTimer")->stop();
    GetParam().cut(*this, *unit_, *server_);

    ASSERT_TRUE(WaitDisconnected()) << "the window never noticed";
    EXPECT_FALSE(LinkReady);
    EXPECT_EQ(LogLines("Err:KPX link lost").size(), 1u);
    EXPECT_EQ(LinkLostMessages(), 1u);
    QTest::qWait(10);  // the indicators are redrawn after the message
    EXPECT_EQ(RStatus.KpxStatus, 0);
    EXPECT_NE(Indicator("RecKpxStatus")->Fill(), ui::indicator_color::kGoodFill);
    EXPECT_EQ(Indicator("RecKpxStatus")->toolTip(), "Spojení s jednotkou KPX přerušeno");
    if (GetParam().portGone)
        EXPECT_NE(Indicator("RecPortStatus")->Fill(), ui::indicator_color::kGoodFill);
    EXPECT_TRUE(Button("SbtnConnect")->isEnabled());
    EXPECT_FALSE(Button("SbtnRun")->isEnabled());
    EXPECT_FALSE(Button("SbtnMachRef")->isEnabled());
    // Said once, however long the line stays gone.
    QTest::qWait(10 * kCheckMs);
    EXPECT_EQ(LinkLostMessages(), 1u);
    EXPECT_EQ(LogLines("Err:KPX link lost").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LineLossTest,
    ::testing::Values(LineLoss{"UnitVanishes", [](auto&, sim::Unit&, sim::PtyServer& server) { server.Stop(); }, true},
                      LineLoss{"UnitFallsSilent",
                               [](auto&, sim::Unit& unit, sim::PtyServer&) {
                                   sim::FaultOptions silent;
                                   silent.silent = true;
                                   unit.SetFaults(silent);
                               },
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The input poll exchanges every few tens of milliseconds: the first of its reads that goes
// unanswered shows the link gone, without waiting for the line check.
TEST_F(MainWindowLineTest, AnUnansweredInputReadShowsTheLinkGone)
{
    StartConnected();
    Timer("LineCheckTimer")->stop();
    sim::FaultOptions silent;
    silent.silent = true;
    unit_->SetFaults(silent);
    ASSERT_TRUE(WaitDisconnected()) << "the input poll never told";
    EXPECT_EQ(LogLines("Err:KPX link lost (no reply)").size(), 1u);
    EXPECT_EQ(LinkLostMessages(), 1u);
    EXPECT_FALSE(Timer("IntTimer")->isActive());
}

// Idle, the check is one short exchange per interval; while a job holds the machine it
// says nothing on the line and leaves a failure to the job: the window shows the lost link
// only once the job has given the machine back.
TEST_F(MainWindowLineTest, CheckCostsOneExchangePerIntervalAndWaitsForTheJob)
{
    StartConnected();
    Timer("IntTimer")->stop();
    unit_->ClearLog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ExecutedCommands(*unit_).empty(); }, 2000)) << "no check";
    unit_->ClearLog();
    QTest::qWait(10 * kCheckMs);
    EXPECT_LE(ExecutedCommands(*unit_).size(), 11u);

    MachineLease lease = Supervisor().Acquire(MachineJob::Jog);
    ASSERT_TRUE(lease);
    QTest::qWait(2 * kCheckMs);  // a check under way ends
    unit_->ClearLog();
    QTest::qWait(10 * kCheckMs);
    EXPECT_TRUE(ExecutedCommands(*unit_).empty());

    server_->Stop();
    QTest::qWait(10 * kCheckMs);
    EXPECT_TRUE(LinkReady) << "a job's link failure is the job's";
    EXPECT_TRUE(LogLines("Err:KPX link lost").empty());
    lease.Release();
    EXPECT_TRUE(WaitDisconnected());
    EXPECT_EQ(LinkLostMessages(), 1u);
}

}  // namespace
}  // namespace mivora::test
