#pragma once
// The tool-length sensor dialog: sensor, old and new value, state line, the button and
// measuring lamps, drawn from the engine's sensor dialog state. Not modal: a running cycle
// opens it for the measurement of a tool change and waits for the measurement's end.
#include <functional>

#include "machine/measurement_dialog_model.h"
#include "ui/machine/machine_dialog_base.h"

class QLabel;
class QPushButton;

namespace mivora::ui {

class SensorDialog : public MachineDialogBase {
    Q_OBJECT
public:
    explicit SensorDialog(QWidget* parent);
    ~SensorDialog() override;

    // Shows the dialog for sensor 1 (movable) or 2 (fixed) and starts a measurement. Over a
    // modal dialog (the jog dialog) it must be modal itself, or the operator cannot reach it.
    void Start(int type, Qt::WindowModality modality = Qt::NonModal);
    // The tool change went on: a finished measurement's dialog closes.
    void ToolChangeEnded();
    // Where the dialog stands for its size (kept as its texts make it grow); empty: where
    // the window system puts it.
    void SetPlace(std::function<QPoint(QSize)> place) { place_ = std::move(place); }
    TSenzorDialog& Model() { return model_; }

signals:
    void Closed();

protected:
    void Tick() override;
    void Key(DialogKey key) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw();
    void Forward(void (TSenzorDialog::*action)());

    TSenzorDialog model_;
    std::function<QPoint(QSize)> place_;
    QLabel* desc_ = nullptr;
    QLabel* oldCaption_ = nullptr;
    QLabel* newCaption_ = nullptr;
    QLabel* oldValue_ = nullptr;
    QLabel* newValue_ = nullptr;
    QLabel* diff_ = nullptr;
    QLabel* sensPos_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* buttonLamp_ = nullptr;
    QLabel* measureLamp_ = nullptr;
    QPushButton* repeat_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The one sensor dialog of the station (created on first use).
SensorDialog& StationSensorDialog(QWidget* parent);

}  // namespace mivora::ui
