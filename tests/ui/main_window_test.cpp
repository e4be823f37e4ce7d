// The main window's indicators, work-space limit check, keys, exit question and the
// reload of a changed NC file, driven through its widgets.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <thread>

#include "core/machine_state.h"
#include "core/message_port.h"
#include "dialog_test_support.h"
#include "machine/machine_supervisor.h"
#include "main_window_fixture.h"
#include "nc/program_store.h"
#include "ui/dialogs/load_dialog.h"
#include "ui/main_window.h"
#include "ui/station_dialogs.h"
#include "ui/station_start.h"
#include "ui/status_indicator.h"

namespace mivora::test {
namespace {

namespace color = ui::indicator_color;
const char* const kIndicators[] = {"RecPortStatus", "RecKpxStatus",  "RecIntrStatus",
                                   "RecRefStatus",  "RecDataStatus", "RecMinmaxStatus"};

void SetAllIndicatorBytes(uint8_t value)
{
    for (auto* b : {&RStatus.PortStatus, &RStatus.KpxStatus, &RStatus.IntrStatus, &RStatus.RefStatus,
                    &RStatus.DataStatus, &RStatus.MinMaxStatus})
        *b = value;
}

using MainWindowIdleTest = MainWindowTest;

TEST_F(MainWindowIdleTest, IndicatorsShowTheirBytes)
{
    Start([] { AutoConnect = false; });
    // The bytes take three values here: 1 draws attention, 2 is good and 0 is a fault. Of these, 0
    // is the one that blinks, so the timer must be idle after the first two rounds.
    SetAllIndicatorBytes(1);
    main_->RefreshIndicators();
    for (const char* name : kIndicators) {
        EXPECT_EQ(Indicator(name)->Fill(), color::kAttentionFill) << name;
        EXPECT_EQ(Indicator(name)->Stroke(), color::kAttentionStroke) << name;
    }
    EXPECT_EQ(Indicator("RecKpxStatus")->toolTip(), "KPX jednotka nepřipojena");
    EXPECT_FALSE(Timer("BlinkTimer")->isActive());

    SetAllIndicatorBytes(2);
    main_->RefreshIndicators();
    for (const char* name : kIndicators) {
        EXPECT_EQ(Indicator(name)->Fill(), color::kGoodFill) << name;
        EXPECT_EQ(Indicator(name)->Stroke(), color::kGoodStroke) << name;
    }
    EXPECT_EQ(Indicator("RecIntrStatus")->toolTip(), "Žádné aktivní přerušení");
    EXPECT_FALSE(Timer("BlinkTimer")->isActive());

    // One fault: only that indicator blinks, and the blinking runs while it lasts.
    RStatus.DataStatus = 0;
    main_->RefreshIndicators();
    EXPECT_TRUE(Timer("BlinkTimer")->isActive());
    // The handler is called twice by hand instead of waiting for the timer, so the blink phase is
    // known: after two steps the faulty indicator is at its dark fill.
    main_->BlinkTimerTimer();
    main_->BlinkTimerTimer();
    EXPECT_EQ(Indicator("RecDataStatus")->Fill(), color::kBlinkDark);
    EXPECT_EQ(Indicator("RecRefStatus")->Fill(), color::kGoodFill);
}

// The listing shows each record's comment as the operator reads it: a bracketed comment
// without the closing bracket the program keeps.
TEST_F(MainWindowIdleTest, ListingShowsCommentsWithoutTheKeptBracket)
{
    Start([] { AutoConnect = false; });
    RGcodeLine cut;
    cut.CType = kCtG;
    cut.Code = 1;
    cut.XYZ = {10, float(kNotGiven), float(kNotGiven)};
    // One closing bracket is taken off the end and no more: "drill (6 mm))" becomes "drill (6
    // mm)", whose own bracket survives, and "plain" has none to lose.
    main_->GcodeoutList({RListoutLine{cut, "cut)"}, RListoutLine{cut, "drill (6 mm))"}, RListoutLine{cut, "plain"}});
    // Object names are matched with their case, and the first label is spelled "ListOut" where the
    // other two have "Listout".
    const char* names[] = {"LbGcodeListOut0", "LbGcodeListout1", "LbGcodeListout2"};
    const char* texts[] = {"G1 X10.000 ;cut", "G1 X10.000 ;drill (6 mm)", "G1 X10.000 ;plain"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(main_->findChild<QLabel*>(names[i])->text(), texts[i]) << names[i];
}

// The limit check after a load: the work space runs down from z = 0 with a tolerance of
// one micrometre.
struct LimitCase {
    // Text and not a number, because it is pasted into the program after "Z" exactly as written in
    // the case.
    const char* topZ;
    uint8_t minMaxStatus;
    size_t errors;
};

class MainWindowLimitTest : public MainWindowTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(MainWindowLimitTest, ChecksTheLoadedProgramAgainstTheTravel)
{
    Start([] { AutoConnect = false; });
    // The first move's height is what varies; the later ones stay at -1 and -0.5, below the top,
    // so a limit error can come from topZ alone.
    const std::string file = WriteProgram(
        "limit.nc", std::string("T1\nM6\nG0 X10 Y10 Z") + GetParam().topZ + "\nG1 X20 Y20 Z-1 F100\nG0 Z-0.5\n");
    ASSERT_TRUE(ui::LoadProgramNow(*main_, QString::fromStdString(file)));
    // A program beyond the travel still counts as loaded: the data byte is 2 in both cases, and
    // the limit result goes to its own byte.
    EXPECT_EQ(RStatus.DataStatus, 2);
    EXPECT_EQ(RStatus.MinMaxStatus, GetParam().minMaxStatus);
    EXPECT_EQ(LogLines("Err:Lim.").size(), GetParam().errors);
    if (GetParam().errors) {
        EXPECT_EQ(LogLines("Err:Lim.")[0], "Err:Lim.MaxZ exceeded");
    }
    // After this step an indicator at fault may show either blink colour, so the test asks just
    // whether the fill is the good one.
    main_->BlinkTimerTimer();
    const uint32_t fill = Indicator("RecMinmaxStatus")->Fill();
    EXPECT_EQ(fill == color::kGoodFill, GetParam().minMaxStatus == 2);
    EXPECT_TRUE(Indicator("RecMinmaxStatus")->toolTip().startsWith("WCS:\nX=  10.000 -   20.000"))
        << Indicator("RecMinmaxStatus")->toolTip().toStdString();
    EXPECT_TRUE(Shown("LbFilename"));
}

// The two heights lie on either side of the tolerance: 0.0000005 gives status 2 and no error,
// 0.00001 gives status 0 and one error. The test names are made from the status, and googletest
// wants them unique, so a further case with the same status needs another naming.
INSTANTIATE_TEST_SUITE_P(TopOfTravel, MainWindowLimitTest,
                         ::testing::Values(LimitCase{"0.0000005", 2, 0}, LimitCase{"0.00001", 0, 1}),
                         [](const auto& info) { return info.param.minMaxStatus == 2 ? "Inside" : "Above"; });

// Keys act only while the machine moves.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    OperatorRequest request;
    const char* log;
};

class MainWindowKeyTest : public MainWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MainWindowKeyTest, RaiseTheirRequestOnlyWhileTheMachineMoves)
{
    Start([] { AutoConnect = false; });
    const KeyCase& c = GetParam();
    // Standing comes first because the log is kept between the rounds: it must hold 0 lines after
    // the first and 1 after the second. In the reverse order the line from the moving round would
    // still be there.
    for (const bool moving : {false, true}) {
        Supervisor().SetMoving(moving);
        Requests().Withdraw(c.request);
        QTest::keyClick(main_.get(), c.key, c.modifiers);
        EXPECT_EQ(Requests().Pending(c.request), moving) << (moving ? "moving" : "standing");
        if (*c.log) {
            EXPECT_EQ(LogLines(c.log).size(), moving ? 1u : 0u);
        }
    }
    // The moving flag and the requests are shared beyond this window, so they are put back for the
    // next test.
    Supervisor().SetMoving(false);
    ClearOperatorRequests();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainWindowKeyTest,
    ::testing::Values(
        KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, OperatorRequest::Stop, ""},
        KeyCase{"ShiftUp", Qt::Key_Up, Qt::ShiftModifier, OperatorRequest::SpindleUp, "Usr:Spindle up (key)"},
        KeyCase{"ShiftDown", Qt::Key_Down, Qt::ShiftModifier, OperatorRequest::SpindleDown, "Usr:Spindle dn (key)"},
        KeyCase{"ShiftLeft", Qt::Key_Left, Qt::ShiftModifier, OperatorRequest::FeedDown, "Usr:Feed dn (key)"},
        KeyCase{"ShiftRight", Qt::Key_Right, Qt::ShiftModifier, OperatorRequest::FeedUp, "Usr:Feed up (key)"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainWindowIdleTest, OriginNeedsAConnectedUnit)
{
    Start([] { AutoConnect = false; });
    Button("SbtnRefPoint")->setEnabled(true);  // as if the link had been lost since
    // A disabled button ignores clicks, so the press gets through thanks to the line above; the
    // refusal then comes from the action itself, as a log line and a message.
    QTest::mouseClick(Button("SbtnRefPoint"), Qt::LeftButton);
    EXPECT_EQ(LogLines("Err:KPX is not connected").size(), 1u);
    ASSERT_FALSE(presenter_->Messages().empty());
    EXPECT_EQ(presenter_->Messages().back().Text, "Stroj není připojen");
}

TEST_F(MainWindowIdleTest, ArrowsWithoutShiftChangeNothing)
{
    Start([] { AutoConnect = false; });
    // With the machine moving, the missing Shift is what must keep the request from being raised;
    // ShiftUp in the key table is the counterpart.
    Supervisor().SetMoving(true);
    QTest::keyClick(main_.get(), Qt::Key_Up);
    Supervisor().SetMoving(false);
    EXPECT_FALSE(Requests().Pending(OperatorRequest::SpindleUp));
    EXPECT_TRUE(LogLines("Usr:Spindle").empty());
}

class MainWindowExitTest : public MainWindowTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(MainWindowExitTest, AsksBeforeTheEnd)
{
    Start([] { AutoConnect = false; });
    const bool ok = GetParam() == kMsgOk;
    // The answer is queued ahead, since the question is asked and answered inside the click.
    presenter_->Script({GetParam()});
    QTest::mouseClick(Button("SbtnExit"), Qt::LeftButton);
    const auto messages = presenter_->Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().Text, "Ukončit Mivora DAZUV?");
    EXPECT_EQ(messages.back().Type, TMsgType::mtSeriousQuestion);
    EXPECT_EQ(messages.back().HelpIndex, 31);
    EXPECT_EQ(LogLines("Usr:Menu end").size(), 1u);
    EXPECT_EQ(main_->isVisible(), !ok);
    EXPECT_EQ(LogLines("Sys:End Mivora").size(), ok ? 1u : 0u);
    EXPECT_FALSE(MsgCloseMain);
}

INSTANTIATE_TEST_SUITE_P(Answer, MainWindowExitTest, ::testing::Values(kMsgOk, kMsgCancel),
                         [](const auto& info) { return info.param == kMsgOk ? "Ok" : "Cancel"; });

TEST_F(MainWindowIdleTest, ChangedProgramFileReloadsAtTheNextInputTick)
{
    ServeUnit();
    Start([] { RGlob.AutoReloadData = true; });
    ASSERT_TRUE(LinkReady);
    const std::string file = WriteProgram("part.nc", "T1\nM6\nG0 X10 Y10 Z-1\nG1 X20 Y20 Z-1 F100\n");
    ASSERT_TRUE(ui::LoadProgramNow(*main_, QString::fromStdString(file)));
    // A first tick on the untouched file must find no change, so that the reload counted later is
    // due to the rewrite.
    main_->IntTimerTimer();
    EXPECT_TRUE(LogLines("Sys:File changed").empty());

    WriteProgram("part.nc", "T1\nM6\nG0 X10 Y10 Z-1\nG1 X30 Y20 Z-1 F100\n");
    // The rewrite may follow the first write so closely that the file system gives both the same
    // time, so the stamp is moved 2 s on to make the change visible.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    main_->IntTimerTimer();
    EXPECT_EQ(LogLines("Sys:File changed, reloading").size(), 1u);
    // Reloaded once: the next ticks find the file as it was loaded.
    main_->IntTimerTimer();
    main_->IntTimerTimer();
    EXPECT_EQ(LogLines("Sys:File changed, reloading").size(), 1u);
}

TEST_F(MainWindowIdleTest, InputPollingPausesWhileTheLoadDialogIsOpen)
{
    ServeUnit();
    Start();
    ASSERT_TRUE(LinkReady);
    ASSERT_TRUE(Timer("IntTimer")->isActive());
    const std::string file = WriteProgram("part.nc", "T1\nM6\nG0 X10 Y10 Z-1\nG1 X20 Y20 Z-1 F100\n");
    bool pollingWhileOpen = true;
    // Set up before the dialog opens, as ExecLoadDialog returns after it has closed. The flag
    // above starts as true, so a handler that never ran fails the check instead of passing it.
    WhenModal<ui::TLoadDataDialog>([&](ui::TLoadDataDialog& d) {
        pollingWhileOpen = Timer("IntTimer")->isActive();
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ui::ExecLoadDialog(main_.get(), QString::fromStdString(file));
    // The loader can still be at work after the dialog has closed; waiting keeps the load from
    // running on into the checks and the second dialog.
    ui::TheLoadDialog(main_.get())->Loader().Wait();
    EXPECT_FALSE(pollingWhileOpen);
    EXPECT_TRUE(Timer("IntTimer")->isActive());

    // A window that was not polling (a machine dialog had stopped it) is not made to.
    Timer("IntTimer")->stop();
    WhenModal<ui::TLoadDataDialog>([](ui::TLoadDataDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    ui::ExecLoadDialog(main_.get(), QString::fromStdString(file));
    EXPECT_FALSE(Timer("IntTimer")->isActive());
}

}  // namespace
}  // namespace mivora::test
