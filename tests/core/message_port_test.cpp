/*
 * Checks how messages are asked and answered, with and without a window. ShowMsgDialog passes a
 * request to the presenter if one is set and otherwise answers by itself: Ok for statements and
 * the configured policy for questions. The answer is returned and also kept in the global
 * MsgResult, and a Cancel clears MsgCloseMain. The port, these globals and the log are shared by
 * the process, so the fixture resets the port around the tests.
 */
#include "core/message_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/event_log.h"
#include "core/message_texts.h"
#include "core/recording_presenter.h"

namespace mivora {
namespace {

// The closing bracket and space end the prefix of a log line, so the event has to match completely
// from there to the end of the line.
bool Logged(const std::string& event)
{
    const auto lines = TLog::SysLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.ends_with("] " + event); });
}

class MessagePort : public ::testing::Test {
protected:
    void SetUp() override
    {
        // InitCzech fills MsgHelp, which the help text checks below look up by index.
        TLog::Reset();
        ResetMsgPort();
        InitCzech();
    }
    void TearDown() override { ResetMsgPort(); }
};

TEST_F(MessagePort, HeadlessAnswersOkToStatementsAndThePolicyToQuestions)
{
    // The question flag decides who answers: with it set the policy applies, otherwise the answer
    // is Ok whatever the policy is.
    const struct {
        TMsgType type;
        const char* name;
        bool question;
    } types[] = {
        {TMsgType::mtError, "Error", false},
        {TMsgType::mtWarning, "Warning", false},
        {TMsgType::mtInfo, "Info", false},
        {TMsgType::mtQuestion, "Question", true},
        {TMsgType::mtSeriousError, "Serious error", false},
        {TMsgType::mtSeriousWarning, "Serious warning", false},
        {TMsgType::mtSeriousInfo, "Serious info", false},
        {TMsgType::mtSeriousQuestion, "Serious question", true},
    };
    // Both policies are tried, because with one alone a fixed answer could not be told from a
    // configured one.
    for (const uint8_t policy : {kMsgCancel, kMsgOk}) {
        SetHeadlessMsgAnswer(policy);
        for (const auto& t : types) {
            // Clearing the log for each type keeps the lines of the previous one from satisfying
            // the checks.
            TLog::Reset();
            const uint8_t answer = ShowMsgDialog("Zpráva\r\nřádek", t.type, 0);
            const uint8_t expected = t.question ? policy : kMsgOk;
            EXPECT_EQ(answer, expected) << t.name;
            EXPECT_EQ(MsgResult, expected) << t.name;
            EXPECT_TRUE(Logged(std::string("Sys:MsgDialog Open, type:") + t.name)) << t.name;
            // The line break of the message turns into a bar, so one message stays one line in the
            // log.
            EXPECT_TRUE(Logged("Sys:MsgDialog Text:Zpráva | řádek"));
            EXPECT_TRUE(Logged("Sys:MsgDialog Close"));
        }
    }
}

TEST_F(MessagePort, CancelClearsCloseMainAndOkKeepsIt)
{
    // Set by hand here as a pending request to close the program: answering Ok leaves it pending,
    // Cancel withdraws it.
    MsgCloseMain = true;
    SetHeadlessMsgAnswer(kMsgOk);
    ShowMsgDialog("Ukončit Mivora DAZUV?", TMsgType::mtSeriousQuestion, 31);
    EXPECT_TRUE(MsgCloseMain);
    SetHeadlessMsgAnswer(kMsgCancel);
    ShowMsgDialog("Ukončit Mivora DAZUV?", TMsgType::mtSeriousQuestion, 31);
    EXPECT_FALSE(MsgCloseMain);
    EXPECT_EQ(MsgResult, kMsgCancel);
}

TEST_F(MessagePort, PresenterGetsTheHelpTextAndOnlyQuestionsCanBeCancelled)
{
    auto presenter = std::make_shared<RecordingPresenter>(kMsgCancel);
    // The error is answered Ok without using up the scripted answer, which goes to the first
    // question. The second question then gets the presenter's default, Cancel.
    presenter->Script({kMsgOk});
    SetMsgPresenter(presenter);
    // An earlier Ok is put in place so that the check below can tell whether showing a message
    // clears it first.
    MsgResult = kMsgOk;
    EXPECT_EQ(ShowMsgDialog("Gcode.gcfg nenalezen, pouzity def. hodnoty", TMsgType::mtError, 9), kMsgOk);
    EXPECT_EQ(ShowMsgDialog("Odjet na polohu měření?", TMsgType::mtSeriousQuestion, 13), kMsgOk);
    EXPECT_EQ(ShowMsgDialog("Odjet na polohu měření?", TMsgType::mtSeriousQuestion, 13), kMsgCancel);
    ShowMsgDialog("bez nápovědy", TMsgType::mtInfo, 0);
    ShowMsgDialog("prázdná nápověda", TMsgType::mtInfo, 5);
    ShowMsgDialog("mimo tabulku", TMsgType::mtInfo, 1000);
    ShowMsgDialog("záporná", TMsgType::mtInfo, -1);
    ShowPlainMessage("Spatne cislo:x");

    const auto messages = presenter->Messages();
    // Seven dialogs are recorded; the plain message goes to its own list.
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(messages[0].HelpText, MsgHelp[9]);
    EXPECT_EQ(messages[0].Type, TMsgType::mtError);
    EXPECT_EQ(messages[1].HelpIndex, 13);
    // These four have index 0, an empty entry, an index beyond the table and a negative one. Each
    // must give an empty help text rather than read outside the table.
    for (size_t i = 3; i < 7; ++i)
        EXPECT_EQ(messages[i].HelpText, "") << i;
    EXPECT_EQ(presenter->ResultsWhileShowing()[0], kMsgCancel) << "MsgResult is 0 while a message shows";
    EXPECT_EQ(presenter->PlainMessages(), std::vector<std::string>{"Spatne cislo:x"});
    EXPECT_FALSE(Logged("Sys:MsgDialog Text:Spatne cislo:x"));
}

TEST_F(MessagePort, WorkerThreadsMayAskAtTheSameTime)
{
    auto presenter = std::make_shared<RecordingPresenter>(kMsgOk);
    std::vector<std::thread> threads;
    std::atomic<int> answeredOk{0};
    // Six threads ask 50 questions each, and the first one installs the presenter in its eleventh
    // round, so the switch happens among running calls.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (i == 10 && t == 0)
                    SetMsgPresenter(presenter);  // the window arrives while messages flow
                if (ShowMsgDialog("dotaz", TMsgType::mtQuestion, 26) == kMsgOk)
                    ++answeredOk;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Until the presenter arrives, questions get the headless answer, which must not be Ok after a
    // reset. The number of Ok answers then equals the number of messages the presenter recorded,
    // and a lost or doubled one breaks the equality.
    EXPECT_EQ(answeredOk.load(), static_cast<int>(presenter->Messages().size()));
    // The first thread alone still has rounds 10 to 49 ahead of it once the presenter is set,
    // which makes 40.
    EXPECT_GE(presenter->Messages().size(), 40u);
}

}  // namespace
}  // namespace mivora
