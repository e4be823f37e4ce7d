/*
 * Opens the on-screen keypads and the colour dialog modally and works them from inside with clicks
 * and key events. EditWithNumKeypad, EditWithCharKeypad and PickColor return after the dialog has
 * closed, so a test first hands its steps to WhenModal and then makes the call that opens the
 * dialog. The return value tells OK from Cancel, and the edit or colour passed in holds the
 * result. Several tests also compare the lines written to TLog, which the fixture empties
 * beforehand.
 */
#include "ui/touch_input.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/event_log.h"
#include "dialog_test_support.h"
#include "ui/dialogs/char_keypad.h"
#include "ui/dialogs/color_dialog.h"
#include "ui/dialogs/num_keypad.h"

namespace mivora {
namespace {

using test::LoggedWith;
using test::WhenModal;

// Presses the keypad keys named by `keys`, one "Key" + text each.
template <typename D>
void Press(D& pad, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        auto* button = pad.template findChild<QPushButton*>(QString("Key") + key);
        // A fatal assertion leaves this helper only; the steps after Press in the caller still
        // run.
        ASSERT_NE(button, nullptr) << key;
        button->click();
    }
}

template <typename D>
void Click(D& dialog, const char* name)
{
    // Takes the full object name, unlike Press, which puts "Key" in front.
    dialog.template findChild<QPushButton*>(name)->click();
}

class TouchInput : public ::testing::Test {
protected:
    // Tests compare the log with exact lists, so a line left by an earlier test would make them
    // fail.
    void SetUp() override { TLog::Reset(); }
    // Parent of the edits. They are locals of the test body, so they are destroyed first and take
    // themselves off the window's child list.
    QWidget window_;
};

TEST_F(TouchInput, NumKeypadTurnsTenByFourIntoTwoPointFive)
{
    QLineEdit edit("10", &window_);
    WhenModal<ui::TAndKeyPadDialog>([](ui::TAndKeyPadDialog& pad) {
        // Keys append to the text the pad opened with: "10", then "/" and "4", gives "10/4". The
        // quotient is worked out on OK, not while typing.
        Press(pad, {"/", "4"});
        EXPECT_EQ(pad.Value(), "10/4");
        test::SaveScreenshot(pad, "num_keypad");
        Click(pad, "SbtnOk");
    });
    EXPECT_TRUE(ui::EditWithNumKeypad(&edit));
    EXPECT_EQ(edit.text(), "2.5");
    EXPECT_EQ(LoggedWith(""), (std::vector<std::string>{"Sys:NumPad Open (10)", "Usr:Ok", "Sys:NumPad Close (2.5)"}));
}

TEST_F(TouchInput, NumKeypadTakesAHardwareKeyboardToo)
{
    QLineEdit edit("", &window_);
    WhenModal<ui::TAndKeyPadDialog>([](ui::TAndKeyPadDialog& pad) {
        // The "x" is not taken: the result is still 10/4 = 2.5. Return does the work of the OK
        // button.
        QTest::keyClicks(&pad, "10/4x");
        QTest::keyClick(&pad, Qt::Key_Return);
    });
    EXPECT_TRUE(ui::EditWithNumKeypad(&edit));
    EXPECT_EQ(edit.text(), "2.5");
}

TEST_F(TouchInput, NumKeypadPassesARefusedValueUnchanged)
{
    QLineEdit edit("", &window_);
    WhenModal<ui::TAndKeyPadDialog>([](ui::TAndKeyPadDialog& pad) {
        Press(pad, {"5", "/", "0"});
        Click(pad, "SbtnOk");
    });
    // 5/0 has no value, yet OK still closes the pad and returns true with the typed text. A true
    // result therefore does not promise a number in the edit.
    EXPECT_TRUE(ui::EditWithNumKeypad(&edit));
    EXPECT_EQ(edit.text(), "5/0");
}

TEST_F(TouchInput, NumKeypadDelEmptiesAOneCharacterValueAndCancelRestoresTheOriginal)
{
    QLineEdit edit("7", &window_);
    std::vector<QString> values;
    WhenModal<ui::TAndKeyPadDialog>([&](ui::TAndKeyPadDialog& pad) {
        Press(pad, {"DEL"});
        values.push_back(pad.Value());
        // DEL on the empty value does nothing; "1", "2" and DEL then leave "1".
        Press(pad, {"DEL", "1", "2", "DEL"});
        values.push_back(pad.Value());
        Click(pad, "SbtnCancel");
        // The callback is still running after the click, so the pad can be asked for its value:
        // Cancel has already put the "7" back.
        values.push_back(pad.Value());
    });
    EXPECT_FALSE(ui::EditWithNumKeypad(&edit));
    EXPECT_EQ(values, (std::vector<QString>{"", "1", "7"}));
    EXPECT_EQ(edit.text(), "7");
    EXPECT_EQ(LoggedWith(""), (std::vector<std::string>{"Sys:NumPad Open (7)", "Usr:Cancel", "Sys:NumPad Close (7)"}));
}

TEST_F(TouchInput, CharKeypadTypesUpperCaseWithSpaceAndDelete)
{
    QLineEdit edit("FREZA", &window_);
    WhenModal<ui::TAndCharPadDialog>([](ui::TAndCharPadDialog& pad) {
        // "FREZA" grows to "FREZA D6&", and DEL takes the "&" off again.
        Press(pad, {"Space", "D", "6", "&", "DEL"});
        test::SaveScreenshot(pad, "char_keypad");
        Click(pad, "SbtnOk");
    });
    EXPECT_TRUE(ui::EditWithCharKeypad(&edit));
    EXPECT_EQ(edit.text(), "FREZA D6");
    EXPECT_EQ(LoggedWith("Sys:CharPad"),
              (std::vector<std::string>{"Sys:CharPad Open (FREZA)", "Sys:CharPad Close (FREZA D6)"}));
}

TEST_F(TouchInput, CharKeypadLaysOutSixRowsAndTheSpaceBarUnderTheFourthKey)
{
    QLineEdit edit("", &window_);
    WhenModal<ui::TAndCharPadDialog>([](ui::TAndCharPadDialog& pad) {
        const QWidget* panel = pad.findChild<QWidget*>("PanelChars");
        const int rowHeight = panel->height() / 6;
        const auto geometry = [&](const char* name) { return pad.findChild<QPushButton*>(name)->geometry(); };
        // The rows hold different numbers of keys, so key width is the panel width divided by 13,
        // 12 or 11. The tolerances absorb integer rounding.
        EXPECT_NEAR(geometry("Key1").width(), panel->width() / 13, 6);
        EXPECT_NEAR(geometry("KeyQ").width(), panel->width() / 12, 6);
        EXPECT_NEAR(geometry("KeyZ").width(), panel->width() / 11, 6);
        // Twelve key widths to the left make DEL the thirteenth key of its row.
        EXPECT_NEAR(geometry("KeyDEL").x(), 12 * (panel->width() / 13), 6);
        EXPECT_NEAR(geometry("KeyZ").y(), 4 * rowHeight, 6);
        const QRect space = geometry("KeySpace");
        EXPECT_NEAR(space.x(), geometry("KeyV").x(), 1);
        // With a panel 1100 wide, a column of the 11-key row is 100 and the space bar about 500.
        EXPECT_NEAR(space.width(), 5 * (panel->width() / 11), 8);
        EXPECT_NEAR(space.y(), 5 * rowHeight, 6);
        Click(pad, "SbtnCancel");
    });
    EXPECT_FALSE(ui::EditWithCharKeypad(&edit));
}

TEST_F(TouchInput, CharKeypadCancelLeavesTheEdit)
{
    QLineEdit edit("T1", &window_);
    WhenModal<ui::TAndCharPadDialog>([](ui::TAndCharPadDialog& pad) {
        // The third DEL meets an empty value, so "A" stands alone until Cancel brings "T1" back.
        Press(pad, {"DEL", "DEL", "DEL", "A"});
        Click(pad, "SbtnCancel");
        EXPECT_EQ(pad.Value(), "T1");
    });
    EXPECT_FALSE(ui::EditWithCharKeypad(&edit));
    EXPECT_EQ(edit.text(), "T1");
}

TEST_F(TouchInput, ColorDialogStartsAtTheModelColourAndGivesItBackOnOkOnly)
{
    uint32_t bgr = 0x000000FF;  // red in the model's 0x00BBGGRR
    QColor shown;
    WhenModal<ui::TAndColorDialog>([&](ui::TAndColorDialog& d) {
        shown = d.Panel()->currentColor();
        d.Panel()->setCurrentColor(QColor(0x00, 0x80, 0xFF));
        Click(d, "SbtnOk");
    });
    EXPECT_TRUE(ui::PickColor(&window_, "Barva nástroje", bgr));
    EXPECT_EQ(shown, QColor(0xFF, 0, 0));
    // Red 00, green 80 and blue FF are packed with blue highest: 0x00FF8000.
    EXPECT_EQ(bgr, 0x00FF8000u);

    WhenModal<ui::TAndColorDialog>([&](ui::TAndColorDialog& d) {
        // Green is chosen in the panel but must not reach bgr, which keeps the colour accepted in
        // the first round.
        d.Panel()->setCurrentColor(Qt::green);
        Click(d, "SbtnCancel");
    });
    EXPECT_FALSE(ui::PickColor(&window_, "Barva nástroje", bgr));
    EXPECT_EQ(bgr, 0x00FF8000u);
    EXPECT_EQ(LoggedWith(""), (std::vector<std::string>{"Sys:ColorDg Open", "Usr:Ok", "Sys:ColorDg Close",
                                                        "Sys:ColorDg Open", "Usr:Cancel", "Sys:ColorDg Close"}));
}

}  // namespace
}  // namespace mivora
