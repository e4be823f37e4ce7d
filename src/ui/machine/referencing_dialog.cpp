/*
 * Shows machine referencing in a modal dialog whose progress is held by the engine's model, not by
 * the widgets. Button clicks, keys, timer ticks and the close box of an open view each call a
 * method of the model and then Draw, which copies the model's view into the labels and buttons.
 * Draw also sets the status timer and, once the view is no longer open, accepts the dialog and so
 * ends exec. Run and StopInBackground block until then, with the bridge's IntTimer switched off
 * around the whole stay.
 */
#include "ui/machine/referencing_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui_bridge.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

namespace {

// Result glyphs: OK, error, not referenced, stopped.
QString GlyphText(int32_t glyph)
{
    switch (glyph) {
        case 0:
            return QString::fromUtf8("✔");
        case 1:
            return QString::fromUtf8("✖");
        case 2:
            return QString::fromUtf8("–");
        case 3:
            return QString::fromUtf8("■");
        default:
            return {};
    }
}

QString BusyText(BusyAnim busy, int phase)
{
    // The phase picks the frame by its remainder: phase 6 gives 6 % 4 = 2, the frame ◑. It must
    // not be negative, as the remainder indexes the array.
    static const char* const kFrames[] = {"◐", "◓", "◑", "◒"};
    switch (busy) {
        case BusyAnim::Running:
            return QString::fromUtf8(kFrames[phase % 4]);
        case BusyAnim::Stopped:
            return QString::fromUtf8("○");
        default:
            return {};
    }
}

QLabel* BigLabel(QWidget* parent, const QString& text, int pointSize)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

ReferencingDialog::ReferencingDialog(QWidget* parent)
    : MachineDialogBase(parent, QString::fromUtf8("Reference stroje")), model_(MachineDialogBridge())
{
    setObjectName("RefMachDialog");
    auto* grid = new QGridLayout;
    const char* letters[] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        AxisRow& row = rows_[a];
        row.letter = BigLabel(this, letters[a], 22);
        row.status = BigLabel(this, "", 16);
        row.status->setMinimumWidth(260);
        row.glyph = BigLabel(this, "", 22);
        row.glyph->setMinimumWidth(40);
        row.glyph->setAlignment(Qt::AlignCenter);
        row.pos = BigLabel(this, "---.---", 16);
        row.pos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.pos->setMinimumWidth(120);
        grid->addWidget(row.letter, a, 0);
        grid->addWidget(row.status, a, 1);
        grid->addWidget(row.glyph, a, 2);
        grid->addWidget(row.pos, a, 3);
        auto* unit = new QLabel("mm", this);
        SetTextColour(unit, kArgbGrey);
        grid->addWidget(unit, a, 4);
    }
    state_ = BigLabel(this, "", 16);
    state_->setAlignment(Qt::AlignCenter);

    repeat_ = TouchButton("Opakovat");
    ok_ = TouchButton("OK");
    cancel_ = TouchButton("Cancel");
    background_ = TouchButton(QString::fromUtf8("Na pozadí"));
    connect(repeat_, &QPushButton::clicked, this, [this] { Forward(&TRefMachDialog::SbtnRepeatClick); });
    connect(ok_, &QPushButton::clicked, this, [this] { Forward(&TRefMachDialog::SbtnOkClick); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Forward(&TRefMachDialog::SbtnCancelClick); });
    connect(background_, &QPushButton::clicked, this, [this] { Forward(&TRefMachDialog::SbtnBackgroundClick); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch();
    buttons->addWidget(background_);
    buttons->addWidget(repeat_);
    buttons->addStretch();
    buttons->addWidget(ok_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DarkPanel(this, grid, state_));
    layout->addSpacing(12);
    layout->addLayout(buttons);
}

ReferencingDialog::~ReferencingDialog() = default;

void ReferencingDialog::Run()
{
    MachineDialogBridge().SetIntTimer(false);
    model_.FormShow();
    // Draws before exec, so that the dialog opens with the model's first texts and the status
    // timer set as the view asks. The window is still hidden here, so Draw does not accept it yet.
    Draw();
    exec();
    MachineDialogBridge().SetIntTimer(true);
}

bool ReferencingDialog::StopInBackground()
{
    // Leaves before the IntTimer is touched or anything is shown, so false means that nothing has
    // changed.
    if (!model_.InBackground())
        return false;
    MachineDialogBridge().SetIntTimer(false);
    model_.StopInBackground();
    Draw();
    exec();
    MachineDialogBridge().SetIntTimer(true);
    return true;
}

void ReferencingDialog::Tick()
{
    ++animPhase_;
    model_.TimerTick();
    Draw();
}

void ReferencingDialog::Key(DialogKey key)
{
    model_.KeyDown(key);
    Draw();
}

void ReferencingDialog::Forward(void (TRefMachDialog::*action)())
{
    (model_.*action)();
    Draw();
}

// The window's close box is Cancel: it never leaves a referencing running unseen.
void ReferencingDialog::closeEvent(QCloseEvent* event)
{
    // With the view open the window stays, and Draw closes it if the cancel has closed the view.
    // Otherwise the event keeps its default, which is to accept.
    if (model_.View().Open) {
        event->ignore();
        model_.SbtnCancelClick();
        Draw();
    }
}

void ReferencingDialog::Draw()
{
    const RefDialogView& view = model_.View();
    for (int a = 0; a < 3; ++a) {
        const RefAxisView& axis = view.Axis[a];
        AxisRow& row = rows_[a];
        const QString busy = BusyText(axis.Busy, animPhase_);
        row.status->setText(QString::fromStdString(axis.Status) + (busy.isEmpty() ? "" : "  " + busy));
        for (QLabel* label : {row.letter, row.status, row.pos})
            SetTextColour(label, axis.Colour);
        row.glyph->setText(GlyphText(axis.Glyph));
        // Green for 0 and grey for 2; the rest is red, which covers 1 and 3. An unknown number is
        // red too, but its text is empty.
        SetTextColour(row.glyph, axis.Glyph == 0 ? kArgbGreen : axis.Glyph == 2 ? kArgbGrey : kArgbRed);
        row.pos->setText(QString::fromStdString(axis.Pos));
    }
    state_->setText(QString::fromStdString(view.State));
    SetTextColour(state_, view.StateColour);
    repeat_->setEnabled(view.RepeatEnabled);
    ok_->setEnabled(view.OkEnabled);
    // The timer goes on while the referencing runs in the background.
    SetTimer(view.TimerOn);
    // Ends the exec of Run or StopInBackground; a dialog that is not shown yet has no exec to end.
    if (!view.Open && isVisible())
        accept();
}

// One dialog for the whole run, as every window of the station.
void ExecReferencingDialog(QWidget* parent)
{
    // StationDialog keeps the dialog, and with it the model, between calls.
    // StopBackgroundReferencing must get the same parent, as another one would give a new dialog
    // with a new model.
    StationDialog<ReferencingDialog>(parent).Run();
}

bool StopBackgroundReferencing(QWidget* parent)
{
    return StationDialog<ReferencingDialog>(parent).StopInBackground();
}

}  // namespace mivora::ui
