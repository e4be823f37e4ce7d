/*
 * Drives the message dialog through ShowMsgDialog and checks its buttons, stripes, keys, help,
 * answers and log lines. That call blocks until there is an answer, so a test that lets a dialog
 * open first hands WhenModal a callback; it works the open dialog and copies what it sees into
 * locals, which are checked after the call returns. The log and the message port are shared state,
 * so the fixture resets them. The last two tests call from a worker thread instead.
 */
#include "ui/dialogs/message_dialog.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "core/event_log.h"
#include "core/message_texts.h"
#include "dialog_test_support.h"
#include "ui/station_dialogs.h"

namespace mivora {
namespace {

using test::Logged;
using test::LoggedWith;
using test::WhenModal;
using ui::TAndMsgDialog;

void Key(TAndMsgDialog& d, Qt::Key key)
{
    QTest::keyClick(&d, key);
}

// A child that does not exist counts as not shown. isVisible is also false while a parent is
// hidden, so ask this with the dialog open.
bool Shows(TAndMsgDialog& d, const char* name)
{
    auto* w = d.findChild<QWidget*>(name);
    return w && w->isVisible();
}

class MessageDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        TLog::Reset();
        ResetMsgPort();
        InitCzech();
        main_ = std::make_unique<QWidget>();
        main_->resize(1280, 800);
        main_->show();
        ui::InstallMessagePresenter(main_.get());
    }
    void TearDown() override
    {
        main_.reset();
        ResetMsgPort();
    }

    std::unique_ptr<QWidget> main_;
};

// Taking the last row, mtSeriousQuestion must show both SbtnOk and SbtnCancel, have a yellow or
// black corner pixel and log "type:Serious question". Return answers kMsgOk for all eight types.
TEST_F(MessageDialog, EveryTypeShowsItsButtonsStripesAndLogLine)
{
    const struct {
        TMsgType type;
        const char* log;
        bool cancel;
        bool stripes;
    } types[] = {
        {TMsgType::mtError, "Error", false, false},
        {TMsgType::mtWarning, "Warning", false, false},
        {TMsgType::mtInfo, "Info", false, false},
        {TMsgType::mtQuestion, "Question", true, false},
        {TMsgType::mtSeriousError, "Serious error", false, true},
        {TMsgType::mtSeriousWarning, "Serious warning", false, true},
        {TMsgType::mtSeriousInfo, "Serious info", false, true},
        {TMsgType::mtSeriousQuestion, "Serious question", true, true},
    };
    for (const auto& t : types) {
        // Each round needs an empty log, because the complete list of Sys:MsgDialog entries is
        // compared: one Open, one Close.
        TLog::Reset();
        bool cancel = false;
        bool ok = false;
        QColor corner;
        WhenModal<TAndMsgDialog>([&](TAndMsgDialog& d) {
            cancel = Shows(d, "SbtnCancel");
            ok = Shows(d, "SbtnOk");
            corner = d.grab().toImage().pixelColor(4, 4);
            if (t.type == TMsgType::mtSeriousWarning)
                test::SaveScreenshot(d, "message_serious_warning");
            Key(d, Qt::Key_Return);
        });
        EXPECT_EQ(ShowMsgDialog("Zpráva", t.type, 0), kMsgOk) << t.log;
        EXPECT_EQ(cancel, t.cancel) << t.log;
        EXPECT_TRUE(ok) << t.log;
        // The stripes are yellow and black; the plain dialog is neither.
        const bool striped = corner == QColor(0xFF, 0xC8, 0x00) || corner == QColor(0x18, 0x18, 0x18);
        EXPECT_EQ(striped, t.stripes) << t.log;
        EXPECT_EQ(LoggedWith("Sys:MsgDialog"),
                  (std::vector<std::string>{std::string("Sys:MsgDialog Open, type:") + t.log, "Sys:MsgDialog Close"}));
        EXPECT_TRUE(Logged("Usr:Ok (btn)"));
    }
}

TEST_F(MessageDialog, EscDoesNotCloseAnErrorAndEnterDoes)
{
    // Both flags start at the value that fails, so a callback that never ran cannot pass the test.
    bool helpButton = true;
    bool openAfterEsc = false;
    WhenModal<TAndMsgDialog>([&](TAndMsgDialog& d) {
        helpButton = Shows(d, "SbtnHelp");
        Key(d, Qt::Key_Escape);
        d.close();  // the window's close box is Cancel too
        // One look covers both attempts: had Esc or close() ended the dialog, it would be hidden
        // by now. The Return that follows lets ShowMsgDialog come back.
        openAfterEsc = d.isVisible();
        Key(d, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMsgDialog("Chyba", TMsgType::mtError, 0), kMsgOk);
    EXPECT_FALSE(helpButton);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(MsgResult, kMsgOk);
    EXPECT_FALSE(Logged("Usr:Cancel (btn)"));
}

// While the help is open, MemoHlp replaces Memo, and the first Return only brings Memo back and
// unchecks SbtnHelp. The second Return answers the message, and the three Usr: entries fix that
// order.
TEST_F(MessageDialog, HelpThenOkClosesTheHelpAndASecondOkTheDialog)
{
    std::string helpText;
    bool helpShown = false, memoHidden = false, pressed = false, openAfterFirstOk = false, memoBack = false;
    WhenModal<TAndMsgDialog>([&](TAndMsgDialog& d) {
        Key(d, Qt::Key_F1);
        helpShown = Shows(d, "MemoHlp");
        memoHidden = !Shows(d, "Memo");
        pressed = d.findChild<QPushButton*>("SbtnHelp")->isChecked();
        helpText = d.findChild<QPlainTextEdit*>("MemoHlp")->toPlainText().toStdString();
        test::SaveScreenshot(d, "message_error_help");
        Key(d, Qt::Key_Return);
        openAfterFirstOk = d.isVisible();
        memoBack = Shows(d, "Memo") && !Shows(d, "MemoHlp") && !d.findChild<QPushButton*>("SbtnHelp")->isChecked();
        Key(d, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMsgDialog("Jednotka KPX neodpovídá.", TMsgType::mtError, 11), kMsgOk);
    EXPECT_TRUE(helpShown && memoHidden && pressed);
    EXPECT_EQ(helpText, HelpText(11));
    EXPECT_TRUE(openAfterFirstOk && memoBack);
    EXPECT_EQ(MsgResult, kMsgOk);
    const auto usr = LoggedWith("Usr:");
    EXPECT_EQ(usr, (std::vector<std::string>{"Usr:Help", "Usr:Ok (close Help)", "Usr:Ok (btn)"}));
}

// The first two clicks open and close the help; the third opens it again so that Esc has something
// to close. The second Esc then answers kMsgCancel. Three clicks are expected to leave two
// Usr:Help entries, not three.
TEST_F(MessageDialog, HelpButtonTogglesAndEscClosesOnlyTheHelpOfAQuestion)
{
    bool afterToggle = true, openAfterEsc = false;
    WhenModal<TAndMsgDialog>([&](TAndMsgDialog& d) {
        auto* help = d.findChild<QPushButton*>("SbtnHelp");
        help->click();
        help->click();
        afterToggle = Shows(d, "MemoHlp");
        help->click();
        Key(d, Qt::Key_Escape);
        openAfterEsc = d.isVisible() && Shows(d, "Memo");
        Key(d, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMsgDialog("Referovat stroj?", TMsgType::mtQuestion, 26), kMsgCancel);
    EXPECT_FALSE(afterToggle);
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(LoggedWith("Usr:"),
              (std::vector<std::string>{"Usr:Help", "Usr:Help", "Usr:Cancel (close help)", "Usr:Cancel (btn)"}));
}

TEST_F(MessageDialog, CancelOfAQuestionClearsMsgCloseMainAndTheNextErrorHasNoCancel)
{
    // With this set, an answer of OK closes the main window, as the next test shows. Cancel has to
    // clear it and leave the window up.
    MsgCloseMain = true;
    WhenModal<TAndMsgDialog>([&](TAndMsgDialog& d) {
        test::SaveScreenshot(d, "message_question");
        Key(d, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowMsgDialog("Ukončit program?", TMsgType::mtQuestion, 31), kMsgCancel);
    EXPECT_EQ(MsgResult, kMsgCancel);
    EXPECT_FALSE(MsgCloseMain);
    EXPECT_TRUE(main_->isVisible());

    bool cancel = true;
    WhenModal<TAndMsgDialog>([&](TAndMsgDialog& d) {
        cancel = Shows(d, "SbtnCancel");
        d.findChild<QPushButton*>("SbtnOk")->click();
    });
    ShowMsgDialog("Chyba", TMsgType::mtError, 0);
    EXPECT_FALSE(cancel);
}

TEST_F(MessageDialog, OkWithMsgCloseMainClosesTheMainWindow)
{
    MsgCloseMain = true;
    WhenModal<TAndMsgDialog>([](TAndMsgDialog& d) { Key(d, Qt::Key_Return); });
    EXPECT_EQ(ShowMsgDialog("Ukončit program?", TMsgType::mtQuestion, 31), kMsgOk);
    // Polled, since the window may close only after ShowMsgDialog has returned.
    EXPECT_TRUE(test::SpinUntil([&] { return !main_->isVisible(); }));
}

TEST_F(MessageDialog, AMessageFromAWorkerThreadIsShownOnTheWindowThreadWhileTheWorkerWaits)
{
    const auto windowThread = std::this_thread::get_id();
    std::thread::id shownOn;
    std::atomic<bool> answered = false;
    // Starts as the opposite of the expected answer. It needs no atomic, because join() comes
    // between the worker's write and the read.
    uint8_t answer = kMsgCancel;
    WhenModal<TAndMsgDialog>([&](TAndMsgDialog& d) {
        shownOn = std::this_thread::get_id();
        EXPECT_FALSE(answered);
        Key(d, Qt::Key_Return);
    });
    std::thread worker([&] {
        answer = ShowMsgDialog("Pokračovat?", TMsgType::mtSeriousQuestion, 0);
        answered = true;
    });
    // The dialog runs on this thread, so its events must be processed until the worker has its
    // answer. Joining straight away would leave both threads waiting for each other.
    EXPECT_TRUE(test::SpinUntil([&] { return answered.load(); }));
    worker.join();
    EXPECT_EQ(shownOn, windowThread);
    EXPECT_EQ(answer, kMsgOk);
}

TEST_F(MessageDialog, AWorkerStillWaitingWhenTheWindowGoesIsAnsweredCancel)
{
    std::atomic<bool> answered = false;
    uint8_t answer = kMsgOk;
    std::thread worker([&] {
        answer = ShowMsgDialog("Pokračovat?", TMsgType::mtQuestion, 0);
        answered = true;
    });
    // The window goes before its event loop took the message.
    while (!Logged("Sys:MsgDialog Open, type:Question"))
        std::this_thread::yield();
    // So far this thread has only yielded and processed no events, so no dialog has come up.
    // Destroying the window must release the worker with kMsgCancel, otherwise join() would not
    // return.
    main_.reset();
    worker.join();
    EXPECT_EQ(answer, kMsgCancel);
}

}  // namespace
}  // namespace mivora
