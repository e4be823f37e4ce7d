/*
 * Builds the interruption panel and passes the operator's answers on to the click handlers of the
 * interruption code. Show sets the texts and whether the fixed sensor may be used, and
 * SetAnswerable decides whether answers are possible at all; the sensor button needs both. A press
 * is checked once more against the machine state before its handler runs.
 */
#include "ui/intr_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/event_log.h"
#include "machine/interruption.h"
#include "machine/machine_supervisor.h"
#include "ui/status_indicator.h"

namespace mivora::ui {

using namespace indicator_color;

IntrPanel::IntrPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("PanelIntr");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(6);

    box_ = new StatusIndicator("RecIntrInfo", QString(), this);
    box_->SetColors(kAttentionFill, kAttentionStroke);
    box_->setMinimumHeight(120);
    auto* texts = new QVBoxLayout(box_);
    texts->setContentsMargins(10, 10, 10, 10);
    cause_ = new QLabel(box_);
    cause_->setObjectName("LbCause");
    info_ = new QLabel(box_);
    info_->setObjectName("LbInfo");
    // These keep their own black text whatever the style says.
    cause_->setStyleSheet("color: black; font-weight: bold; font-size: 20px; background: transparent;");
    info_->setStyleSheet("color: black; font-size: 16px; background: transparent;");
    cause_->setAlignment(Qt::AlignCenter);
    info_->setAlignment(Qt::AlignCenter);
    info_->setWordWrap(true);
    texts->addWidget(cause_);
    texts->addWidget(info_);
    box->addWidget(box_);

    const auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        box->addWidget(b);
        // The list keeps the order of creation, and Buttons() returns it with the hidden origin
        // button included.
        buttons_ << b;
        return b;
    };
    cont_ = button("SbtnCont", "Pokrač.");
    end_ = button("SbtnEnd", "Ukončit");
    QPushButton* refPt = button("SbtnRefPt", "Počátek Z");
    pevSenz_ = button("SbtnPevSenz", "Pev. senzor");
    refPt->setVisible(false);
    // The :enabled selector limits the strong colours to a usable button, so a disabled one is
    // plainly different.
    cont_->setStyleSheet("QPushButton:enabled { background: #007a00; color: white; font-weight: bold; }");
    end_->setStyleSheet("QPushButton:enabled { background: #c02020; color: white; font-weight: bold; }");
    // A press that came before the panel saw the measurement start is not an answer either.
    const auto answer = [this](void (*decide)()) {
        // The returned slot holds its own copy of the handler pointer, since it runs long after
        // this constructor has returned.
        return [this, decide] {
            // The state is read at the moment of the press, so the check holds even if
            // SetAnswerable(false) has not been called yet.
            if (Supervisor().State() == MachineState::Measuring) {
                TLog::Sys("Err:Answer ignored, a tool measurement runs");
                return;
            }
            decide();
        };
    };
    connect(cont_, &QPushButton::clicked, this, answer(&SbtnContClick));
    connect(end_, &QPushButton::clicked, this, answer(&SbtnEndClick));
    connect(pevSenz_, &QPushButton::clicked, this, answer(&SbtnPevSenzClick));
    connect(refPt, &QPushButton::clicked, this, &IntrPanel::OriginRequested);
    box->addStretch(1);
}

void IntrPanel::Show(const QString& cause, const QString& info, bool fixedSensor)
{
    box_->SetColors(kAttentionFill, kAttentionStroke);
    cause_->setText(cause);
    info_->setText(info);
    fixedSensor_ = fixedSensor;
    // fixedSensor_ must be stored first, as this call works out the sensor button from it. Passing
    // the current answerable_ keeps a running block: with answerable_ false and fixedSensor true
    // the button stays disabled.
    SetAnswerable(answerable_);
}

// The value is remembered so that a later Show can apply it again. The sensor button becomes
// usable only if fixedSensor_ is true too.
void IntrPanel::SetAnswerable(bool answerable)
{
    answerable_ = answerable;
    cont_->setEnabled(answerable);
    end_->setEnabled(answerable);
    pevSenz_->setEnabled(answerable && fixedSensor_);
}

QString IntrPanel::Cause() const
{
    return cause_->text();
}

QString IntrPanel::Info() const
{
    return info_->text();
}

QList<QPushButton*> IntrPanel::Buttons() const
{
    return buttons_;
}

}  // namespace mivora::ui
