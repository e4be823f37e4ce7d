#pragma once
// The jog dialog "JOG": ten direction buttons, step choice, work origin per axis, feed and
// spindle, the movable sensor; drawn from the engine's jog state. A continuous move runs
// only while its button is held: release, leaving the button, losing the window or hiding
// the dialog all stop it.
#include <array>

#include "machine/jog_dialog_model.h"
#include "ui/machine/machine_dialog_base.h"

class QLabel;
class QPushButton;
class QSlider;

namespace mivora::ui {

class JogDialog : public MachineDialogBase {
    Q_OBJECT
public:
    explicit JogDialog(QWidget* parent);
    ~JogDialog() override;

    // Shows the dialog modally; returns when it is closed (OK keeps the edited origin).
    void Run();
    TJogDialog& Model() { return model_; }
    QPushButton* DirectionButton(JogDir dir) const { return dirButtons_[static_cast<int>(dir)]; }

protected:
    void Tick() override;
    void Key(DialogKey key) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildDirections();
    QWidget* BuildSteps();
    QWidget* BuildPositions();
    QWidget* BuildFeedAndSpindle();
    void ReleaseHeldMove();
    void OpenSensor();
    void Draw();
    template <typename F>
    void Forward(F&& action)
    {
        action();
        Draw();
    }

    TJogDialog model_;
    std::array<QPushButton*, kJogDirCount> dirButtons_{};
    std::array<QPushButton*, 6> stepButtons_{};
    std::array<QLabel*, 3> pos_{};
    std::array<QLabel*, 3> refPt_{};
    std::array<QPushButton*, 3> setRef_{};
    QPushButton* coordSys_ = nullptr;
    QSlider* feedBar_ = nullptr;
    QSlider* spindleBar_ = nullptr;
    QLabel* feed_ = nullptr;
    QLabel* feedUnit_ = nullptr;
    QLabel* spindle_ = nullptr;
    QPushButton* spindleOn_ = nullptr;
    bool held_ = false;
};

}  // namespace mivora::ui
