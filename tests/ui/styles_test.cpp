/*
 * Switches the style sheet of the whole application, checks its content and the log, then takes
 * pictures of two dialogs in the dark style. The handler for each dialog is set up before the
 * dialog opens, because the opening call blocks until it closes. Style, message port and machine
 * state are shared by the process, so they are put back at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_texts.h"
#include "dialog_test_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/tool_table_dialog.h"
#include "ui/station_dialogs.h"

namespace mivora {
namespace {

using test::LoggedWith;

TEST(Styles, AStyleIsAppliedOnceAndAMissingOneChangesNothing)
{
    ResetMachineState();
    RGlob.ProgramDir = MIVORA_SOURCE_DIR "/data";
    TLog::Reset();
    EXPECT_TRUE(ui::LoadStyle("dark"));
    EXPECT_TRUE(qApp->styleSheet().contains("#23272B"));
    // Asking for the current style again succeeds but adds no log line, as the list below shows.
    EXPECT_TRUE(ui::LoadStyle("dark"));
    EXPECT_FALSE(ui::LoadStyle("neni"));
    EXPECT_TRUE(qApp->styleSheet().contains("#23272B"));
    EXPECT_EQ(LoggedWith("Sys:Style"), (std::vector<std::string>{"Sys:Style Load (dark)", "Sys:Style Load (neni)"}));
    EXPECT_EQ(LoggedWith("Err:").size(), 1u);

    // How the dialogs look in it.
    QWidget window;
    window.show();
    InitCzech();
    ui::InstallMessagePresenter(&window);
    test::WhenModal<ui::TAndMsgDialog>([](ui::TAndMsgDialog& d) {
        QTest::keyClick(&d, Qt::Key_F1);
        test::SaveScreenshot(d, "dark_message_help");
        QTest::keyClick(&d, Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Return);
    });
    ShowMsgDialog("Referovat stroj?", TMsgType::mtQuestion, 26);
    // Gives the table a tool row to show.
    RGlob.TabLayer[1].Data = true;
    test::WhenModal<ui::TToolDialog>([](ui::TToolDialog& d) {
        test::SaveScreenshot(d, "dark_tool_table");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    ui::ExecToolTableDialog(&window);

    EXPECT_TRUE(ui::LoadStyle("default"));
    ResetMsgPort();
    ResetMachineState();
}

}  // namespace
}  // namespace mivora
