/*
 * Shows a sensor measurement in a window that does not block its caller. Start selects the sensor,
 * places and shows the window and then starts the model; from there on ticks, keys, clicks, the
 * close box of an open view and ToolChangeEnded each change the model and call Draw. Draw copies
 * the model's view into the widgets and lets the timer run only while the view is open. When the
 * view closes, Draw hides the window and emits Closed, which is how a caller learns of the end.
 */
#include "ui/machine/sensor_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/station_dialogs.h"

namespace mivora::ui {

namespace {

QLabel* ValueLabel(QWidget* parent, int pointSize, bool bold)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// A round lamp: `argb` fill, a glow ring when on.
void DrawLamp(QLabel* lamp, uint32_t argb, bool on)
{
    // A radius of 14 on the 28 by 28 label makes a circle. The ring of a lit lamp is the fill with
    // 0x40 set in each colour channel: 0xFF008000 gets the ring 0xFF40C040. A channel that has the
    // bit already stays as it is.
    lamp->setStyleSheet(QString("background: %1; border-radius: 14px; border: 3px solid %2;")
                            .arg(CssColour(argb), on ? CssColour(argb | 0x00404040) : "#303030"));
}

// Wide enough for the longest of its texts: the dialog keeps its size (and its place) from
// one measurement to the next.
void FitWidest(QLabel* label, std::initializer_list<const char*> texts)
{
    // Measures in the label's present font, so the font has to be set before the call, as
    // ValueLabel does. A widest text of 210 pixels gives a minimum width of 214.
    int widest = 0;
    for (const char* text : texts)
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(QString::fromUtf8(text)));
    label->setMinimumWidth(widest + 4);
}

}  // namespace

SensorDialog::SensorDialog(QWidget* parent)
    : MachineDialogBase(parent, QString::fromUtf8("Senzor")), model_(MachineDialogBridge())
{
    setObjectName("SenzorDialog");
    setModal(false);
    desc_ = ValueLabel(this, 16, true);
    oldCaption_ = ValueLabel(this, 13, false);
    newCaption_ = ValueLabel(this, 13, false);
    oldValue_ = ValueLabel(this, 16, true);
    newValue_ = ValueLabel(this, 16, true);
    diff_ = ValueLabel(this, 16, true);
    sensPos_ = ValueLabel(this, 16, true);
    state_ = ValueLabel(this, 16, true);
    state_->setAlignment(Qt::AlignCenter);
    buttonLamp_ = new QLabel(this);
    measureLamp_ = new QLabel(this);
    for (QLabel* lamp : {buttonLamp_, measureLamp_})
        lamp->setFixedSize(28, 28);

    auto* rows = new QGridLayout;
    rows->addWidget(desc_, 0, 0, 1, 3);
    // Row 0 holds the description, so pair i goes to row i + 1. Draw fills the first two captions
    // from the view; the last two are fixed texts, so their labels need no member.
    const std::pair<QLabel*, QLabel*> lines[] = {{oldCaption_, oldValue_},
                                                 {newCaption_, newValue_},
                                                 {ValueLabel(this, 13, false), diff_},
                                                 {ValueLabel(this, 13, false), sensPos_}};
    lines[2].first->setText(QString::fromUtf8("Rozdíl"));
    lines[3].first->setText(QString::fromUtf8("Poloha Z"));
    for (int i = 0; i < 4; ++i) {
        SetTextColour(lines[i].first, kArgbGrey);
        lines[i].second->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines[i].second->setMinimumWidth(140);
        SetTextColour(lines[i].second, kArgbGreen);
        rows->addWidget(lines[i].first, i + 1, 0);
        rows->addWidget(lines[i].second, i + 1, 1);
    }
    SetTextColour(desc_, kArgbGrey);
    FitWidest(desc_, {"Měření pohyblivým senzorem", "Měření pevným senzorem"});
    FitWidest(oldCaption_, {"Původní ref. bod osy Z", "Původní délka nástroje"});
    FitWidest(newCaption_, {"Nový ref. bod osy Z", "Nová délka nástroje"});
    FitWidest(state_, {"- Chyba: senzor nepřipojen/stisknut -", "- Přerušeno během pohybu k senzoru -"});
    state_->setWordWrap(true);  // a stop by a named input may be longer still
    auto* lamps = new QGridLayout;
    auto* buttonCaption = ValueLabel(this, 11, false);
    buttonCaption->setText(QString::fromUtf8("Tlačítko"));
    auto* measureCaption = ValueLabel(this, 11, false);
    measureCaption->setText(QString::fromUtf8("Senzor"));
    for (QLabel* caption : {buttonCaption, measureCaption})
        SetTextColour(caption, kArgbGrey);
    lamps->addWidget(buttonLamp_, 0, 0, Qt::AlignCenter);
    lamps->addWidget(buttonCaption, 1, 0, Qt::AlignCenter);
    lamps->addWidget(measureLamp_, 0, 1, Qt::AlignCenter);
    lamps->addWidget(measureCaption, 1, 1, Qt::AlignCenter);
    rows->addLayout(lamps, 1, 2, 4, 1);

    auto* cancel = TouchButton("Cancel");
    repeat_ = TouchButton("Opakovat");
    ok_ = TouchButton("OK");
    connect(cancel, &QPushButton::clicked, this, [this] { Forward(&TSenzorDialog::SbtnCancelClick); });
    connect(repeat_, &QPushButton::clicked, this, [this] { Forward(&TSenzorDialog::SbtnRepeatClick); });
    connect(ok_, &QPushButton::clicked, this, [this] { Forward(&TSenzorDialog::SbtnOkClick); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(repeat_);
    buttons->addStretch();
    buttons->addWidget(ok_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DarkPanel(this, rows, state_));
    layout->addSpacing(12);
    layout->addLayout(buttons);
}

SensorDialog::~SensorDialog() = default;

void SensorDialog::Start(int type, Qt::WindowModality modality)
{
    model_.SenzorSelect(type);
    if (!isVisible())  // a shown window keeps its modality
        setWindowModality(modality);
    // The size is settled before place_ is asked, and the window is moved before it is shown, so
    // that it does not appear elsewhere first.
    if (place_) {
        adjustSize();
        move(place_(size()));
    }
    show();
    raise();
    activateWindow();
    // Comes after show: if the view is not open after FormShow, Draw finds a visible window, hides
    // it and emits Closed. On a hidden window it would emit nothing.
    model_.FormShow();
    Draw();
}

void SensorDialog::resizeEvent(QResizeEvent* event)
{
    // Growing texts change the size, so the place is asked again with the new one. A move does not
    // resize, so this does not call itself.
    MachineDialogBase::resizeEvent(event);
    if (place_)
        move(place_(size()));
}

void SensorDialog::ToolChangeEnded()
{
    model_.ToolChangeEnded();
    Draw();
}

void SensorDialog::Tick()
{
    model_.TimerTick();
    Draw();
}

void SensorDialog::Key(DialogKey key)
{
    model_.KeyDown(key);
    Draw();
}

void SensorDialog::Forward(void (TSenzorDialog::*action)())
{
    (model_.*action)();
    Draw();
}

// The close box is Cancel: it stops a running measurement rather than hiding it.
void SensorDialog::closeEvent(QCloseEvent* event)
{
    // While the view is open the window is not closed here: Draw hides it once the cancel has
    // closed the view.
    if (model_.View().Open) {
        event->ignore();
        model_.SbtnCancelClick();
        Draw();
    }
}

void SensorDialog::Draw()
{
    const SenzorDialogView& view = model_.View();
    desc_->setText(QString::fromStdString(view.Desc));
    oldCaption_->setText(QString::fromStdString(view.OldCaption));
    newCaption_->setText(QString::fromStdString(view.NewCaption));
    oldValue_->setText(QString::fromStdString(view.OldRefPt));
    newValue_->setText(QString::fromStdString(view.NewRefPt));
    diff_->setText(QString::fromStdString(view.Diff));
    sensPos_->setText(QString::fromStdString(view.SensPos));
    state_->setText(QString::fromStdString(view.State));
    SetTextColour(state_, view.StateColour);
    DrawLamp(buttonLamp_, view.ButtonLamp, view.ButtonLampOn);
    DrawLamp(measureLamp_, view.MeasureLamp, view.MeasureLampOn);
    repeat_->setEnabled(view.RepeatEnabled);
    ok_->setEnabled(view.OkEnabled);
    SetTimer(view.TimerOn && view.Open);
    // The visibility test gives one Closed for each showing, as later draws find the window
    // hidden. Hiding comes before the signal, so receivers see a dialog that is already gone.
    if (!view.Open && isVisible()) {
        hide();
        emit Closed();
    }
}

// The same parent gets the same dialog back, with its place and signal connections; a different
// parent gets a new one, on which both must be set up again.
SensorDialog& StationSensorDialog(QWidget* parent)
{
    return StationDialog<SensorDialog>(parent);
}

void ShowSensorDialog(QWidget* parent, int type)
{
    StationSensorDialog(parent).Start(type);
}

}  // namespace mivora::ui
