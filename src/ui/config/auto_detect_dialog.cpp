/*
 * Runs a background search for the unit and lets the operator halt it, repeat it or close the
 * window. Start launches the search together with a timer, and TimerTick takes a snapshot of the
 * search state and redraws the window from it. The flag applied_ records that a finished run's
 * result has been taken over, which happens once per run, in TimerTick or in done. Prepare has to
 * be called before exec, and ConnectIfFound after it, when done has settled the result.
 */
#include "ui/config/auto_detect_dialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/conversions.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/connection.h"
#include "link/serial_port.h"
#include "ui/config/button_row.h"
#include "ui/config/lamp_widget.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

namespace {

constexpr uint32_t kYellow = 0xFFFFFF00;
constexpr uint32_t kGreen = 0xFF00A000;
constexpr uint32_t kRed = 0xFFFF0000;

// The text is inserted into rich text unescaped, so it must not contain markup characters.
// darker(130) divides the brightness by 1.3, so the yellow's 255 becomes about 196.
QString Colored(const QString& text, uint32_t argb)
{
    return QString("<span style=\"color:%1\">%2</span>").arg(QColor::fromRgba(argb).darker(130).name(), text);
}

}  // namespace

TAutoDetectDialog::TAutoDetectDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("AutoDetectDialog");
    setWindowTitle("Hledání jednotky KPX");
    setModal(true);
    QFont f = font();
    f.setPointSize(13);
    setFont(f);
    resize(720, 460);

    info_ = new QLabel(this);
    info_->setObjectName("LabDetectInfo");
    info_->setAlignment(Qt::AlignCenter);
    info_->setAutoFillBackground(true);
    QFont big = info_->font();
    big.setPointSize(17);
    big.setBold(true);
    info_->setFont(big);
    info_->setMinimumHeight(56);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("ProgressBar");
    progress_->setRange(0, 100);
    progress_->setMinimumHeight(32);
    target_ = new QLabel(this);
    target_->setObjectName("LbTarget");

    auto* modules = new QGridLayout;
    const char* const names[] = {"Interpolátor", "Čítač polohy", "Měnič vřetena"};
    const char* const statusNames[] = {"LbStatusIp", "LbStatusCnt", "LbStatusFreq"};
    const char* const infoNames[] = {"LbInfoIp", "LbInfoCnt", "LbInfoFreq"};
    for (int i = 0; i < 3; ++i) {
        lamps_[i] = new LampWidget(this, 26);
        status_[i] = new QLabel(this);
        status_[i]->setObjectName(statusNames[i]);
        status_[i]->setMinimumWidth(170);
        moduleInfo_[i] = new QLabel(this);
        moduleInfo_[i]->setObjectName(infoNames[i]);
        modules->addWidget(lamps_[i], i, 0);
        modules->addWidget(new QLabel(names[i], this), i, 1);
        modules->addWidget(status_[i], i, 2);
        modules->addWidget(moduleInfo_[i], i, 3);
    }
    modules->setColumnStretch(3, 1);

    const ButtonRow buttons = MakeButtonRow(this, "Opakovat", "SbtnRepeat");
    cancelBtn_ = buttons.cancel;
    repeatBtn_ = buttons.middle;
    okBtn_ = buttons.ok;
    connect(okBtn_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancelBtn_, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(repeatBtn_, &QPushButton::clicked, this, [this] { RepeatClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_);
    layout->addWidget(progress_);
    layout->addWidget(target_);
    layout->addSpacing(10);
    layout->addLayout(modules);
    layout->addStretch();
    layout->addLayout(buttons.layout);

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
}

TAutoDetectDialog::~TAutoDetectDialog()
{
    // The search has to be over before search_ is destroyed, even if the dialog goes away without
    // passing through done.
    search_.Stop();
    search_.Wait();
}

void TAutoDetectDialog::Prepare()
{
    TLog::Sys("Sys:AutoDetect Open");
    // At least 1 ms, because the next line divides by it.
    const int interval = std::max(1, RGlob.StatTimInterval);
    // Converts the closing delay into timer ticks: a delay of 3 with a 200 ms interval gives 3 *
    // 1000 / 200 = 15.
    countToClose_ = TruncToInt(RGlob.AutoCloseDelay * 1000 / interval);
    timer_->setInterval(interval);
    Start();
}

void TAutoDetectDialog::Start()
{
    info_->setText(Colored("- probíhá autodetekce -", kYellow));
    target_->setText("Prohledávám:");
    progress_->setValue(0);
    for (int i = 0; i < 3; ++i) {
        // 99 stands for "nothing drawn yet", so the first DrawModule of a repeated run draws even
        // a state equal to the last one of the previous run.
        lastState_[i] = 99;
        status_[i]->setText("________");
        moduleInfo_[i]->setText("________");
        lamps_[i]->SetLamp(kYellow, false);
    }
    closeCnt_ = 0;
    found_ = false;
    // From here Found() answers false until the new run's result has been taken over.
    applied_ = false;
    search_.Start();
    timer_->start();
    // Draws the first state at once instead of after one interval.
    TimerTick();
}

void TAutoDetectDialog::DrawModule(int i, uint8_t state, const std::string& info)
{
    // Returning early avoids resetting the labels and lamp on each tick. The info text is
    // therefore picked up only together with a state change.
    if (state == lastState_[i])
        return;
    lastState_[i] = state;
    // Found is tested first, since the comparison after it turns the remaining states from
    // kDetectNotFound upwards red. Lower values stay yellow.
    const uint32_t color = state == kDetectFound ? kGreen : state >= kDetectNotFound ? kRed : kYellow;
    status_[i]->setText(Colored(QString::fromUtf8(DetectStateText(state)), color));
    lamps_[i]->SetLamp(color, state == kDetectSearching);
    moduleInfo_[i]->setText(state == kDetectFound && !info.empty() ? QString::fromStdString(info) : "________");
}

void TAutoDetectDialog::TimerTick()
{
    const DetectState s = search_.State();
    // The flag is set before the takeover, so later ticks and done() do not apply the same result
    // again.
    if (!s.running && !applied_) {
        applied_ = true;
        found_ = search_.ApplyResult();  // on the window thread
    }
    repeatBtn_->setEnabled(!s.running);
    okBtn_->setEnabled(!s.running);
    progress_->setValue(s.progress);
    if (s.targetPort > 0)
        target_->setText(QString::fromStdString(DetectTargetText(s)));
    DrawModule(0, s.ipStatus, s.ipInfo);
    DrawModule(1, s.cntStatus, s.cntInfo);
    DrawModule(2, s.freqStatus, s.freqInfo);
    const QString line = QString::fromStdString(DetectInfoText(s));
    // Success needs the interpolator and the position counter; the spindle inverter is shown but
    // not required. Failure needs both modules in the same end state, so one stopped and one not
    // found leaves the line yellow.
    const bool done = s.found && s.ipStatus == kDetectFound && s.cntStatus == kDetectFound;
    const bool failed = (s.ipStatus == kDetectStopped && s.cntStatus == kDetectStopped) ||
                        (s.ipStatus == kDetectNotFound && s.cntStatus == kDetectNotFound);
    info_->setText(Colored(line, done ? kGreen : failed ? kRed : kYellow));
    // Counts only ticks after a successful result was taken over. With countToClose_ at 15 the
    // window closes on the 16th such tick.
    if (done && applied_ && ++closeCnt_ > countToClose_) {
        TLog::Sys("Sys:AutoDetect Close (auto)");
        accept();
    }
}

void TAutoDetectDialog::OkClick()
{
    // Return calls this directly, past the disabled button, so the running search is checked here
    // as well.
    if (search_.State().running)
        return;
    TLog::Sys("Usr:Ok (btn)");
    timer_->stop();
    accept();
}

void TAutoDetectDialog::CancelClick()
{
    // The first press during a search only halts it and leaves the window open; a press after the
    // search has ended closes it. There is no Wait here, so the window stays responsive and a
    // later tick takes over the result.
    if (search_.State().running) {
        search_.Stop();
        TLog::Sys("Usr:Halt (btn)");
        return;
    }
    TLog::Sys("Usr:Cancel (btn)");
    reject();
}

void TAutoDetectDialog::RepeatClick()
{
    if (search_.State().running)
        return;
    Start();
}

void TAutoDetectDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        // QDialog itself would close on Escape; going through CancelClick halts a running search
        // first.
        case Qt::Key_Escape:
            CancelClick();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OkClick();
            return;
        case Qt::Key_O:
            RepeatClick();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// However the dialog is closed the search ends first and its result is taken over.
void TAutoDetectDialog::done(int result)
{
    timer_->stop();
    search_.Stop();
    // ApplyResult below must not run while the search is still working, so this blocks until it
    // has ended.
    search_.Wait();
    if (!applied_) {
        applied_ = true;
        found_ = search_.ApplyResult();
    }
    QDialog::done(result);
}

bool TAutoDetectDialog::ConnectIfFound()
{
    bool connected = false;
    // Found() looks at the search result, not at how the dialog was closed, so a found unit is
    // connected even after Cancel.
    if (Found() && AutoConnect) {
        TLog::Sys("Sys:Connect");
        connected = KpxConnect(true);
    }
    TLog::Sys("Sys:AutoDetect Close");
    return connected;
}

bool ExecAutoDetectDialog(QWidget* parent)
{
    TAutoDetectDialog dialog(parent);
    dialog.Prepare();
    dialog.exec();
    return dialog.ConnectIfFound();
}

}  // namespace mivora::ui
