/*
 * Checks the logic behind the message window without a window: what Ok, Cancel and Help do, and
 * what should be visible. Show starts a message and presets the answer to Cancel; Ok and Cancel
 * then return true if the dialog is to close. While the help is open they close that first and
 * return false, so a second press is needed.
 */
#include "core/msg_dialog_state.h"

#include <gtest/gtest.h>

#include "core/event_log.h"

namespace mivora {
namespace {

// The help text is empty exactly when the index is 0, which is the case where no help button is
// offered.
MsgRequest Request(TMsgType type, int help)
{
    return {"Zpráva", type, help, help ? "Nápověda" : ""};
}

class MsgDialogState : public ::testing::Test {
protected:
    void SetUp() override
    {
        TLog::Reset();
        ResetMsgPort();
    }
    void TearDown() override { ResetMsgPort(); }
    // The test framework builds a new fixture for each test, so no open help carries over.
    TMsgDialogState state_;
};

TEST_F(MsgDialogState, EscOnlyCancelsAQuestionAndEnterAlwaysAnswersOk)
{
    state_.Show(Request(TMsgType::mtSeriousError, 0));
    EXPECT_FALSE(state_.CancelVisible());
    EXPECT_TRUE(state_.Stripes());
    EXPECT_FALSE(state_.HelpButtonVisible());
    // A statement cannot be refused, so Cancel reports that the dialog stays open.
    EXPECT_FALSE(state_.Cancel());
    state_.Help();  // F1 without help shows nothing
    EXPECT_FALSE(state_.HelpShowing());
    EXPECT_TRUE(state_.Ok());
    EXPECT_EQ(state_.Result(), kMsgOk);
    EXPECT_EQ(MsgResult, kMsgOk);

    MsgCloseMain = true;
    state_.Show(Request(TMsgType::mtQuestion, 0));
    // The Ok of the previous message must not remain as the answer while the new question is open.
    EXPECT_EQ(MsgResult, kMsgCancel);
    EXPECT_FALSE(state_.Stripes());
    EXPECT_TRUE(state_.Cancel());
    EXPECT_EQ(state_.Result(), kMsgCancel);
    EXPECT_FALSE(MsgCloseMain);
}

TEST_F(MsgDialogState, OkAndCancelFirstCloseTheHelp)
{
    state_.Show(Request(TMsgType::mtSeriousQuestion, 26));
    state_.Help();
    EXPECT_TRUE(state_.HelpShowing());
    EXPECT_FALSE(state_.Ok());
    EXPECT_FALSE(state_.HelpShowing());
    state_.Help();
    EXPECT_FALSE(state_.Cancel());
    state_.Help();
    state_.Help();  // Help again closes it without a log line
    EXPECT_FALSE(state_.HelpShowing());
    EXPECT_TRUE(state_.Ok());
    // The prefix of each line is cut off so that the order of events can be compared as a whole.
    // The exact list also shows that the fifth key press, which closes the help again, leaves no
    // entry.
    std::vector<std::string> events;
    for (const std::string& line : TLog::SysLines())
        events.push_back(line.substr(line.find("] ") + 2));
    EXPECT_EQ(events, (std::vector<std::string>{"Usr:Help", "Usr:Ok (close Help)", "Usr:Help",
                                                "Usr:Cancel (close help)", "Usr:Help", "Usr:Ok (btn)"}));
}

}  // namespace
}  // namespace mivora
