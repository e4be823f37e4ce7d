/*
 * Builds the running program's panel once and then only shows, hides, recolours or relabels its
 * widgets. State changes arrive through the Show methods, while the remaining time is polled by
 * the panel's own timer. Button clicks go straight to free functions of the cycle control, so the
 * panel changes no machine state itself. The feed and rapid lamps act as a pair, which parking and
 * tool change replace; when either ends, the pair is restored from the shared machine status.
 */
#include "ui/cycle_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/machine_state.h"
#include "machine/estimate.h"
#include "ui/status_indicator.h"

namespace mivora::ui {

using namespace indicator_color;

CyclePanel::CyclePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("PanelCycle");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(6);

    stop_ = new QPushButton("STOP", this);
    stop_->setObjectName("SbtnCycleStop");
    stop_->setStyleSheet("QPushButton { background: #d01010; color: white; font-weight: bold; font-size: 20px; }");
    // Without focus, a click on the button does not take the keyboard focus from the widget that
    // holds it.
    stop_->setFocusPolicy(Qt::NoFocus);
    connect(stop_, &QPushButton::clicked, this, [] { SbtnCycleStopClick(); });
    box->addWidget(stop_);
    buttons_ << stop_;

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    lamps_[kIndSpindle] = Lamp("RecSpindle", "Vřeteno");
    lamps_[kIndCoolant] = Lamp("RecCoolant", "Chlazení");
    lamps_[kIndAirBlow] = Lamp("RecOfuk", "Ofuk");
    lamps_[kIndLaser] = Lamp("Reclaser", "Laser");
    lamps_[kIndRapid] = Lamp("RecRapidF", "Rychloposuv");
    workF_ = Lamp("RecWorkF", "Posuv");
    lamps_[kIndIntr] = Lamp("RecIntr", "Přerušení");
    park_ = Lamp("RecPark", "Parkování");
    toolChange_ = Lamp("RecToolChange", "Výměna");
    dwell_ = Lamp("RecProdleva", "Prodleva");
    const StatusIndicator* order[] = {lamps_[kIndSpindle],
                                      lamps_[kIndCoolant],
                                      lamps_[kIndAirBlow],
                                      lamps_[kIndLaser],
                                      workF_,
                                      lamps_[kIndRapid],
                                      park_,
                                      toolChange_,
                                      lamps_[kIndIntr],
                                      dwell_};
    // Two lamps to a row: index 5 (rapid) lands in row 2, column 1, and index 8 (interruption) in
    // row 4, column 0. The loop stops before index 9, the dwell lamp, which is placed separately
    // in row 5. Another lamp in the array means moving both this bound and that row.
    for (int i = 0; i < 9; ++i)
        grid->addWidget(const_cast<StatusIndicator*>(order[i]), i / 2, i % 2);
    // The dwell's count-down ("Prodleva:   2.000") needs the whole row.
    grid->addWidget(dwell_, 5, 0, 1, 2);
    box->addLayout(grid);

    box->addWidget(OverrideRow("Posuv", posuv_, posuvProc_, "SbtnFeedovrMinus", SbtnFeedovrMinusClick,
                               "SbtnFeedOvrPlus", SbtnFeedOvrPlusClick));
    box->addWidget(OverrideRow("Otáčky", otacky_, otackyProc_, "SbtnSpinovrMinus", SbtnSpinovrMinusClick,
                               "SbtnSpinOvrPlus", SbtnSpinOvrPlusClick));
    // These labels exist only after OverrideRow has created them and stored them through its
    // reference parameters, so the names cannot be set earlier.
    posuv_->setObjectName("LbPosuv");
    posuvProc_->setObjectName("LbPosuvProc");
    otacky_->setObjectName("LbOtacky");
    otackyProc_->setObjectName("LbOtackyProc");

    tool_ = new QLabel(this);
    tool_->setObjectName("LabTool");
    tool_->setStyleSheet("font-weight: bold; font-size: 18px;");
    toolDesc_ = new QLabel(this);
    toolDesc_->setObjectName("LabToolDesc");
    toolDesc_->setWordWrap(true);
    box->addWidget(tool_);
    box->addWidget(toolDesc_);

    remaining_ = new QLabel(this);
    remaining_->setObjectName("LabRemaining");
    remaining_->setStyleSheet("font-weight: bold; font-size: 18px;");
    box->addWidget(remaining_);
    remainingTimer_ = new QTimer(this);
    remainingTimer_->setObjectName("RemainingTimer");
    remainingTimer_->setInterval(1000);
    connect(remainingTimer_, &QTimer::timeout, this, [this] {
        // A hidden panel skips the calculation but the timer keeps running, so after reappearing
        // the old text can stand for up to about a second.
        if (!isVisible())
            return;
        const double left = CycleRemainingSeconds();
        // A negative result means there is no time to show and empties the label; zero is still
        // formatted as a duration.
        remaining_->setText(left < 0 ? QString() : "Zbývá: " + QString::fromStdString(FormatDuration(left)));
    });
    remainingTimer_->start();
    box->addStretch(1);
    // Runs last because it touches every lamp, and it gives the panel its idle look before the
    // first state change arrives.
    ResetLamps();
}

StatusIndicator* CyclePanel::Lamp(const char* name, const QString& caption)
{
    auto* lamp = new StatusIndicator(name, caption, this);
    lamp->setMinimumHeight(30);
    lamp->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lamp->setFixedHeight(32);
    return lamp;
}

// Builds one framed override block: title, value, then minus, percent and plus in a row. The two
// labels are returned through the references for ShowFeed and ShowSpindle to fill later; until
// then the percentage reads 100 % and the value is empty. The handlers are plain functions, so
// they receive nothing about the panel.
QWidget* CyclePanel::OverrideRow(const QString& title, QLabel*& value, QLabel*& percent, const char* minusName,
                                 void (*minus)(), const char* plusName, void (*plus)())
{
    auto* row = new QFrame(this);
    row->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    auto* caption = new QLabel(title, row);
    caption->setStyleSheet("font-weight: bold;");
    value = new QLabel(row);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent = new QLabel("100 %", row);
    percent->setAlignment(Qt::AlignCenter);
    percent->setStyleSheet("font-weight: bold; font-size: 18px;");
    auto* down = new QPushButton("−", row);
    auto* up = new QPushButton("+", row);
    for (QPushButton* b : {down, up}) {
        b->setFixedSize(52, 48);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet("font-size: 22px; font-weight: bold;");
    }
    down->setObjectName(minusName);
    up->setObjectName(plusName);
    connect(down, &QPushButton::clicked, row, minus);
    connect(up, &QPushButton::clicked, row, plus);
    grid->addWidget(caption, 0, 0, 1, 3);
    grid->addWidget(value, 1, 0, 1, 3);
    grid->addWidget(down, 2, 0);
    grid->addWidget(percent, 2, 1);
    grid->addWidget(up, 2, 2);
    return row;
}

void CyclePanel::ResetLamps()
{
    // The search covers all the lamps, including those outside the array. The dwell lamp gets its
    // own colours afterwards, since this loop has just overwritten them.
    for (StatusIndicator* lamp : findChildren<StatusIndicator*>())
        lamp->SetColors(kGoodFill, kGoodStroke);
    dwell_->SetColors(kAttentionFill, kAttentionStroke);
    // The array starts out as null pointers and is used here without a check, so each indicator
    // index needs a lamp assigned in the constructor.
    for (StatusIndicator* lamp : lamps_)
        lamp->setVisible(false);
    workF_->setVisible(true);
    park_->setVisible(false);
    toolChange_->setVisible(false);
    dwell_->setVisible(false);
}

void CyclePanel::ShowStates(const CycleIndicatorChanges& changes)
{
    for (int i = 0; i < kIndCount; ++i) {
        // Entries not marked as changed keep their present visibility, so the caller has to report
        // each transition, not just the current state.
        if (!changes.changed[i])
            continue;
        if (i == kIndRapid)
            SetRapid(changes.on[i]);
        else if (i == kIndIntr) {
            // ResetLamps paints this lamp in the normal colours, so the fault look is set again
            // before it is shown.
            lamps_[i]->SetColors(kIntrFill, kFaultStroke);
            lamps_[i]->setVisible(changes.on[i]);
        } else
            lamps_[i]->setVisible(changes.on[i]);
    }
}

// Keeps the pair exclusive: exactly one of the two is set visible, so no rapid motion means the
// feed lamp is shown, even when nothing moves.
void CyclePanel::SetRapid(bool rapid)
{
    lamps_[kIndRapid]->setVisible(rapid);
    workF_->setVisible(!rapid);
}

void CyclePanel::ShowPark(bool on)
{
    InPlaceOfMotion(park_, on);
}

void CyclePanel::InPlaceOfMotion(StatusIndicator* lamp, bool on)
{
    lamp->setVisible(on);
    if (on) {
        lamps_[kIndRapid]->setVisible(false);
        workF_->setVisible(false);
    } else
        SetRapid(RStatus.RapidActive);
}

// Can be called repeatedly with a new text for a count-down; the lamp then stays visible until
// HideDwell or ResetLamps.
void CyclePanel::ShowDwell(const QString& text)
{
    dwell_->SetCaption(text);
    dwell_->setVisible(true);
}

void CyclePanel::HideDwell()
{
    dwell_->setVisible(false);
}

void CyclePanel::ShowFeed(const QString& feed, const QString& percent)
{
    posuv_->setText(feed);
    posuvProc_->setText(percent);
}

void CyclePanel::ShowSpindle(const QString& speed, const QString& percent)
{
    otacky_->setText(speed);
    otackyProc_->setText(percent);
}

void CyclePanel::ShowTool(const QString& tool, const QString& desc)
{
    tool_->setText(tool);
    toolDesc_->setText(desc);
}

void CyclePanel::ShowToolChange(bool on)
{
    InPlaceOfMotion(toolChange_, on);
}

QList<QPushButton*> CyclePanel::Buttons() const
{
    return buttons_;
}

}  // namespace mivora::ui
