/*
 * Checks how the text of an update answer is judged. A higher version is logged, stored in
 * RGlob.WebVerze and announced; an equal, lower or unreadable one changes nothing; a blank answer
 * brings an error message. The fixture resets the global state, log and message port before each
 * test, then installs a recording presenter from which the tests read the messages.
 */
#include "core/update_answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "core/recording_presenter.h"

namespace mivora {
namespace {

class UpdateAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMachineState();
        RGlob.WebVerze = 1.04;
        TLog::Reset();
        ResetMsgPort();
        // The tests compare whole Czech messages, so these texts must be loaded before an answer
        // is evaluated.
        InitCzech();
        SetMsgPresenter(presenter_);
    }
    // The message port is global and outlives the fixture, so it is reset rather than left with
    // this test's presenter.
    void TearDown() override { ResetMsgPort(); }

    bool LoggedWith(const std::string& text) const
    {
        const auto lines = TLog::SysLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::shared_ptr<RecordingPresenter> presenter_ = std::make_shared<RecordingPresenter>();
};

TEST_F(UpdateAnswer, ANewerVersionIsLoggedKeptAndAnnounced)
{
    // The line break after the number must not hinder reading it, and 1.05 is shown with three
    // decimals as 1.050.
    EvaluateUpdateAnswer("1.05\r\n");
    EXPECT_TRUE(LoggedWith("Sys:Check for updates, AktVer:   1.040 UpdtVer:   1.050"));
    EXPECT_DOUBLE_EQ(RGlob.WebVerze, 1.05);
    const auto messages = presenter_->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, TMsgType::mtInfo);
    EXPECT_EQ(messages[0].HelpIndex, 24);
    EXPECT_FALSE(messages[0].HelpText.empty());
    EXPECT_EQ(messages[0].Text,
              "Aktualizace dostupná\r\nNa webu je dostupná novější verze.\r\n\r\n"
              "Instalovaná verze:   1.040\r\nVerze aktualizace:   1.050");
}

TEST_F(UpdateAnswer, ACommaIsADecimalPoint)
{
    // Read only up to the comma this would be 1, lower than 1.04, and no message would appear.
    EvaluateUpdateAnswer("1,1");
    EXPECT_DOUBLE_EQ(RGlob.WebVerze, 1.1);
    EXPECT_EQ(presenter_->Messages().size(), 1u);
}

TEST_F(UpdateAnswer, TheSameOlderOrUnreadableVersionShowsNothing)
{
    // "verze 2" holds a number above 1.04 but doesn't begin with it, so it counts as unreadable.
    for (const char* answer : {"1.04", "1.03", "-2", "<html>Not found</html>", "verze 2"}) {
        EvaluateUpdateAnswer(answer);
        EXPECT_TRUE(presenter_->Messages().empty()) << answer;
        EXPECT_DOUBLE_EQ(RGlob.WebVerze, 1.04) << answer;
    }
    // The log is not reset inside the loop, so this one check covers all the answers.
    EXPECT_FALSE(LoggedWith("Sys:Check for updates"));
}

TEST_F(UpdateAnswer, NoAnswerTellsTheOperatorTheCheckFailed)
{
    // Spaces and line breaks alone count as no answer, unlike unreadable text, which stays silent.
    EvaluateUpdateAnswer(" \r\n");
    const auto messages = presenter_->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Type, TMsgType::mtError);
    EXPECT_EQ(messages[0].HelpIndex, 25);
    EXPECT_EQ(messages[0].Text,
              "Není možné zkontrolovat aktualizace.\r\n\r\nPokud není PC připojen k internetu, "
              "vypněte kontrolu aktualizací v nastavení");
}

}  // namespace
}  // namespace mivora
