#pragma once
#include <cstdint>
#include <string>

#include "core/event_log.h"
#include "machine/machine_supervisor.h"
#include "core/machine_state.h"
#include "machine/setup_dialog_model.h"

// What the referencing, jog and sensor dialogs do alike: while one is open the main
// window's panel number is the dialog's own, and closing brings the previous one back
// with the dialog's timer stopped; a key stops a moving machine or works the buttons.

namespace mivora {

template <typename ViewT>
class MachineDialogModel {
public:
    MachineDialogModel() = default;
    virtual ~MachineDialogModel() = default;
    MachineDialogModel(const MachineDialogModel&) = delete;
    MachineDialogModel& operator=(const MachineDialogModel&) = delete;

    virtual void SbtnOkClick() = 0;
    virtual void SbtnCancelClick() = 0;

    // While the machine moves only a stop key counts, and it stops the machine; otherwise
    // Esc cancels, Enter confirms and any other key is the dialog's own.
    void KeyDown(DialogKey key)
    {
        if (Supervisor().Moving()) {
            if (IsStopKey(key))
                StopKey();
            return;
        }
        if (key == DialogKey::Esc)
            SbtnCancelClick();
        else if (key == DialogKey::Enter)
            SbtnOkClick();
        else
            OwnKey(key);
    }

    const ViewT& View() const { return view_; }

protected:
    virtual void StopKey() { PostStop(); }
    virtual void OwnKey(DialogKey) {}

    void OpenPanel(int32_t panel)
    {
        savedPanel_ = Supervisor().ShowLiveOn(panel);
        view_.Open = true;
    }

    void ClosePanel(const std::string& logLine)
    {
        view_.TimerOn = false;
        view_.Open = false;
        Supervisor().ShowLiveOn(savedPanel_);
        TLog::Sys(logLine);
    }

    ViewT view_;
    int32_t savedPanel_ = 0;
};

}  // namespace mivora
