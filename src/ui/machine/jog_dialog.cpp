/*
 * Connects the jog dialog's buttons and sliders to a model that holds the jog state. Operator
 * actions go through Forward, which calls the model and then Draw, so the widgets show the model's
 * view after the action. Timer ticks and keys follow the same pattern in Tick and Key. Draw also
 * switches the timer and closes the dialog once the view is no longer open. held_ marks a pressed
 * direction button, so that several release events in a row give the model a single mouse-up.
 */
#include "ui/machine/jog_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/machine_state.h"
#include "ui/machine/sensor_dialog.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

namespace {

struct DirButton {
    JogDir dir;
    const char* caption;
    int row, column;  // place in the pad: XY in a 3 x 3 block, Z in its own column
};
// Cell (1, 1) is left free for STOP, and column 3 is the gap between the XY block and the Z
// buttons in column 4. The order of the entries does not matter, as each carries its direction,
// but every direction needs one because Draw styles all of dirButtons_.
const DirButton kDirButtons[] = {
    {JogDir::XMinusYPlus, "-X +Y", 0, 0}, {JogDir::YPlus, "+Y", 0, 1},          {JogDir::XPlusYPlus, "+X +Y", 0, 2},
    {JogDir::XMinus, "-X", 1, 0},         {JogDir::XPlus, "+X", 1, 2},          {JogDir::XMinusYMinus, "-X -Y", 2, 0},
    {JogDir::YMinus, "-Y", 2, 1},         {JogDir::XPlusYMinus, "+X -Y", 2, 2}, {JogDir::ZPlus, "+Z", 0, 4},
    {JogDir::ZMinus, "-Z", 2, 4},
};
// Entry i belongs to step i + 1 of the model. The first caption is only a start value, since Draw
// replaces it with Step1Caption.
const char* const kStepCaptions[] = {"Krok", "0.01", "0.1", "1", "10", "Plynule"};

// The limit-reached images are the normal image + 14: the button then shows the end of travel.
bool AtLimit(int32_t image)
{
    // With the offset of 14, normal image 3 becomes 17, the first value that counts as a limit; 16
    // is still a normal image.
    return image >= 17;
}

QLabel* Value(QWidget* parent, int pointSize)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

// The bridge is looked up once, while the dialog is being built, so SetMachineDialogBridge has to
// be called before that.
JogDialog::JogDialog(QWidget* parent) : MachineDialogBase(parent, "JOG"), model_(MachineDialogBridge())
{
    setObjectName("JogDialog");
    auto* cancel = TouchButton("Cancel");
    auto* ok = TouchButton("OK");
    connect(cancel, &QPushButton::clicked, this, [this] { Forward([this] { model_.SbtnCancelClick(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { Forward([this] { model_.SbtnOkClick(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* top = new QHBoxLayout;
    top->addWidget(BuildSteps());
    top->addWidget(BuildDirections());
    auto* right = new QVBoxLayout;
    right->addWidget(BuildPositions());
    right->addWidget(BuildFeedAndSpindle());
    top->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

JogDialog::~JogDialog() = default;

QWidget* JogDialog::BuildDirections()
{
    auto* pad = new QWidget(this);
    auto* grid = new QGridLayout(pad);
    grid->setSpacing(6);
    for (const DirButton& b : kDirButtons) {
        QPushButton* button = TouchButton(b.caption);
        button->setMinimumSize(90, 90);
        const JogDir dir = b.dir;
        // The move starts on pressed, not on clicked, which would come only after the finger is
        // lifted. held_ is set before the model is called, so a focus loss during that call can
        // already end the move.
        connect(button, &QPushButton::pressed, this, [this, dir] {
            held_ = true;
            Forward([this, dir] { model_.SbtnJogMouseDown(dir); });
        });
        // Leaving the button with the pointer still down releases it too.
        connect(button, &QPushButton::released, this, [this] { ReleaseHeldMove(); });
        // The numeric value of the direction is the index, and Draw uses the same index for
        // DirImage.
        dirButtons_[static_cast<int>(dir)] = button;
        grid->addWidget(button, b.row, b.column);
    }
    auto* stop = TouchButton("STOP");
    stop->setMinimumSize(90, 90);
    stop->setStyleSheet("QPushButton { background: #c62828; color: white; font-weight: bold; }");
    // STOP acts on pressed as well, so it does not wait for the finger to be lifted.
    connect(stop, &QPushButton::pressed, this, [this] { Forward([this] { model_.SbtnStopMouseDown(); }); });
    grid->addWidget(stop, 1, 1);
    grid->setColumnMinimumWidth(3, 16);
    return pad;
}

QWidget* JogDialog::BuildSteps()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(6);
    for (int i = 0; i < 6; ++i) {
        QPushButton* button = TouchButton(kStepCaptions[i]);
        button->setCheckable(true);
        // Steps count from 1 in the model: the button "1" has index 3 and calls JogStep(4). A
        // click flips the checkable button by itself, and the Draw that follows sets all six from
        // PressedStep.
        connect(button, &QPushButton::clicked, this, [this, i] { Forward([this, i] { model_.JogStep(i + 1); }); });
        stepButtons_[i] = button;
        layout->addWidget(button);
    }
    return column;
}

QWidget* JogDialog::BuildPositions()
{
    auto* grid = new QGridLayout;
    const char* letters[] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        auto* letter = Value(this, 20);
        letter->setText(letters[a]);
        SetTextColour(letter, kArgbGrey);
        pos_[a] = Value(this, 20);
        pos_[a]->setMinimumWidth(150);
        refPt_[a] = Value(this, 14);
        refPt_[a]->setMinimumWidth(110);
        SetTextColour(refPt_[a], kArgbGrey);
        setRef_[a] = TouchButton(QString::fromUtf8("Počátek ") + letters[a]);
        setRef_[a]->setCheckable(true);
        // The axis is captured by value, since the loop variable is gone when the click comes.
        // Whether the button stays pressed is decided by SetRefPressed in Draw, not by the click.
        connect(setRef_[a], &QPushButton::clicked, this, [this, a] { Forward([this, a] { model_.JogSetRefBod(a); }); });
        grid->addWidget(letter, a, 0);
        grid->addWidget(pos_[a], a, 1);
        grid->addWidget(refPt_[a], a, 2);
        grid->addWidget(setRef_[a], a, 3);
    }
    coordSys_ = TouchButton("MCS");
    connect(coordSys_, &QPushButton::clicked, this, [this] { Forward([this] { model_.SBtnDgCoordSysClick(); }); });
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    auto* state = new QLabel(this);  // unused state line of the shared panel
    state->hide();
    layout->addWidget(DarkPanel(this, grid, state));
    layout->addWidget(coordSys_, 0, Qt::AlignLeft);
    return panel;
}

QWidget* JogDialog::BuildFeedAndSpindle()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    feedBar_ = new QSlider(Qt::Horizontal, panel);
    spindleBar_ = new QSlider(Qt::Horizontal, panel);
    for (QSlider* bar : {feedBar_, spindleBar_}) {
        bar->setRange(0, TJogDialog::kTrackMax);
        bar->setMinimumHeight(48);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    // valueChanged fires for a value set by code as well as for a drag, which is why Draw blocks
    // the signals of both sliders.
    connect(feedBar_, &QSlider::valueChanged, this,
            [this](int v) { Forward([this, v] { model_.TrBarFeedChange(v); }); });
    connect(spindleBar_, &QSlider::valueChanged, this,
            [this](int v) { Forward([this, v] { model_.TrbarSpindleChange(v); }); });
    feed_ = Value(panel, 14);
    feedUnit_ = new QLabel(panel);
    spindle_ = Value(panel, 14);
    spindleOn_ = TouchButton("Off");
    spindleOn_->setCheckable(true);
    connect(spindleOn_, &QPushButton::clicked, this, [this] { Forward([this] { model_.SbtnJogSpindleOnClick(); }); });
    auto* sensor = TouchButton("Senzor");
    connect(sensor, &QPushButton::clicked, this, [this] { OpenSensor(); });
    grid->addWidget(new QLabel("Posuv", panel), 0, 0);
    grid->addWidget(feedBar_, 0, 1);
    grid->addWidget(feed_, 0, 2);
    grid->addWidget(feedUnit_, 0, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("Otáčky"), panel), 1, 0);
    grid->addWidget(spindleBar_, 1, 1);
    grid->addWidget(spindle_, 1, 2);
    grid->addWidget(new QLabel("ot/m", panel), 1, 3);
    grid->addWidget(spindleOn_, 2, 1, Qt::AlignLeft);
    grid->addWidget(sensor, 2, 2, 1, 2);
    return panel;
}

// FormShow prepares the model before the first Draw reads its view. That Draw cannot close the
// dialog, as it is not visible yet, but it can already start the timer.
void JogDialog::Run()
{
    model_.FormShow();
    Draw();
    exec();
}

void JogDialog::ReleaseHeldMove()
{
    if (!held_)
        return;
    // Cleared before the model is called: Draw may close the dialog, and the Hide event then comes
    // back to this method. It finds held_ false and does nothing, so one press gives one mouse-up.
    held_ = false;
    Forward([this] { model_.SbtnJogMouseUp(); });
}

// The movable sensor measures over the jog dialog; its result may become the Z origin.
void JogDialog::OpenSensor()
{
    // The model may refuse; then no sensor dialog is opened and nothing is connected.
    if (!model_.SbtnSenzorClick())
        return;
    SensorDialog& sensor = StationSensorDialog(parentWidget());
    // The sensor dialog outlives this call and can be opened again. A lasting connection would add
    // one more handler at each opening, and a single close would then notify the model several
    // times.
    connect(
        &sensor, &SensorDialog::Closed, this, [this] { Forward([this] { model_.SensorDialogClosed(); }); },
        Qt::SingleShotConnection);
    sensor.SetPlace({});  // over the jog dialog, wherever a tool change put it before
    sensor.Start(1, Qt::ApplicationModal);
}

// Runs at each timeout of the base class's timer. The model updates its state first, and Draw then
// shows it and decides whether the timer goes on.
void JogDialog::Tick()
{
    model_.JogStatusTimerTimer();
    Draw();
}

void JogDialog::Key(DialogKey key)
{
    model_.KeyDown(key);
    Draw();
}

// A held move must never run on when the dialog loses the operator's hand.
bool JogDialog::event(QEvent* event)
{
    // These events can arrive while a direction button is down, without a released signal from it.
    // ReleaseHeldMove does nothing when no button is held, so ordinary focus changes have no
    // effect.
    switch (event->type()) {
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
        case QEvent::FocusOut:
            ReleaseHeldMove();
            break;
        default:
            break;
    }
    // The event still goes to the base class, so its normal handling is kept.
    return MachineDialogBase::event(event);
}

// While the model is open, the window must not close on its own. The close is refused and turned
// into a Cancel, and Draw closes the dialog if the model then reports that it is no longer open.
void JogDialog::closeEvent(QCloseEvent* event)
{
    if (model_.View().Open) {
        event->ignore();
        Forward([this] { model_.SbtnCancelClick(); });
    }
}

// Copies the model's view into the widgets. It is called after each action, key and tick, so it
// must not trigger actions itself: setChecked emits no clicked signal, and the sliders are blocked
// below.
void JogDialog::Draw()
{
    const JogDialogView& view = model_.View();
    for (int i = 0; i < 6; ++i)
        stepButtons_[i]->setChecked(view.PressedStep == i + 1);
    stepButtons_[0]->setText(QString::fromStdString(view.Step1Caption));
    for (int d = 0; d < kJogDirCount; ++d)
        dirButtons_[d]->setStyleSheet(AtLimit(view.DirImage[d]) ? "QPushButton { border: 3px solid #c62828; }" : "");
    for (int a = 0; a < 3; ++a) {
        pos_[a]->setText(QString::fromStdString(view.Pos[a]));
        SetTextColour(pos_[a], view.PosColour);
        refPt_[a]->setText(QString::fromStdString(view.RefPt[a]));
        setRef_[a]->setChecked(view.SetRefPressed[a]);
    }
    coordSys_->setText(QString::fromStdString(view.CoordSys));
    // Without the blockers setValue would emit valueChanged, and the model would receive a slider
    // change that the operator did not make. They last until the end of the method.
    const QSignalBlocker feedBlock(feedBar_);
    const QSignalBlocker spindleBlock(spindleBar_);
    feedBar_->setValue(view.FeedBar);
    feedBar_->setEnabled(view.FeedBarEnabled);
    spindleBar_->setValue(view.SpindleBar);
    feed_->setText(QString::fromStdString(view.Feed));
    feedUnit_->setText(QString::fromStdString(view.FeedUnit));
    spindle_->setText(QString::fromStdString(view.Spindle));
    // Taken from the machine status and not from the view, so the button shows whether the spindle
    // is active and not merely that it was pressed.
    spindleOn_->setChecked(RStatus.SpindleActive);
    spindleOn_->setText(RStatus.SpindleActive ? "On" : "Off");
    SetTimer(view.TimerOn && view.Open);
    // The timer is stopped just above when the view is closed. The visibility test keeps accept()
    // from being called before exec() has shown the dialog or after it is hidden.
    if (!view.Open && isVisible())
        accept();
}

// One dialog for the whole run, as every window of the station.
void ExecJogDialog(QWidget* parent)
{
    StationDialog<JogDialog>(parent).Run();
}

}  // namespace mivora::ui
