#pragma once
// The machine referencing dialog: one row per axis, the state line and its buttons, drawn
// from the engine's referencing dialog state.
#include <array>
#include <memory>

#include "machine/referencing_dialog_model.h"
#include "ui/machine/machine_dialog_base.h"

class QLabel;
class QPushButton;

namespace mivora::ui {

class ReferencingDialog : public MachineDialogBase {
    Q_OBJECT
public:
    explicit ReferencingDialog(QWidget* parent);
    ~ReferencingDialog() override;

    // Shows the dialog modally and starts a referencing; returns when it is closed.
    void Run();
    // Shows the dialog modally again over its referencing left in the background and stops
    // it; false (nothing shown) when none runs there.
    bool StopInBackground();
    TRefMachDialog& Model() { return model_; }

protected:
    void Tick() override;
    void Key(DialogKey key) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct AxisRow {
        QLabel* letter;
        QLabel* status;
        QLabel* glyph;
        QLabel* pos;
    };
    void Draw();
    void Forward(void (TRefMachDialog::*action)());

    TRefMachDialog model_;
    std::array<AxisRow, 3> rows_{};
    QLabel* state_ = nullptr;
    QPushButton* repeat_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* background_ = nullptr;
    int animPhase_ = 0;
};

}  // namespace mivora::ui
