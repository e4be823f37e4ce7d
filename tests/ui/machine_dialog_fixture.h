#pragma once
// The fixture of the machine dialog tests: the set-up fixture's simulated unit, with the
// dialogs handing their window calls to its recording bridge.
#include <QTimer>
#include <functional>

#include "setup_sim.h"
#include "ui/machine/machine_dialog_base.h"

namespace mivora::test {

class MachineDialogUiTest : public SetupSimTest {
protected:
    void SetUp() override
    {
        SetupSimTest::SetUp();
        ui::SetMachineDialogBridge(&bridge_);
    }
    void TearDown() override
    {
        ui::SetMachineDialogBridge(nullptr);
        SetupSimTest::TearDown();
    }

    // Runs the modal dialog; `whileOpen` runs inside its event loop. A check that failed in
    // it leaves the dialog open: `stop` ends the machine's motion, then the dialog is
    // cancelled and closed, so the test ends.
    template <typename Dialog>
    static void RunDialog(Dialog& dialog, const std::function<void()>& whileOpen, const std::function<void()>& stop)
    {
        QTimer::singleShot(0, &dialog, [&] {
            whileOpen();
            if (!dialog.isVisible())
                return;
            stop();
            dialog.Model().SbtnCancelClick();
            dialog.reject();
        });
        dialog.Run();
    }
};

}  // namespace mivora::test
