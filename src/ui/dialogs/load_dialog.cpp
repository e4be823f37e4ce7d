/*
 * Runs a program load behind a modal dialog and reports its progress. Exec resets the dialog and
 * waits for the first paint, then StartLoad starts data_ and timer_. From there each Tick asks
 * data_ for a LoadTick, draws it and emits signals for the main window. phase_ carries the latest
 * state from Tick to done, which leaves timer_ running while a load is under way. After a result,
 * OfferAdaptation may offer a second load of the same file with adapted settings, which takes the
 * same path through Tick.
 */
#include "ui/dialogs/load_dialog.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "machine/estimate.h"
#include "machine/station.h"
#include "nc/adapt_load.h"
#include "nc/feed_warning.h"
#include "ui/dialogs/dialog_look.h"
#include "ui/station_dialogs.h"

namespace mivora::ui {

namespace {

// A dialog that is not drawn within this time (its window is never exposed) starts its load anyway.
constexpr int kStartWithoutPaintMs = 200;

QLabel* BarLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(PointFont(12));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QProgressBar* Bar(const QString& name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setMinimumHeight(26);
    return bar;
}

}  // namespace

TLoadDataDialog::TLoadDataDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("LoadDataDialog");
    setWindowTitle(load_dialog::kCaption);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    setFixedSize(720, 470);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    const struct {
        const char* label;
        const char* labelName;
        const char* barName;
    } rows[] = {
        {load_dialog::kAnalyze, "LabAnalyze", "PrgBarAnalyze"},
        {"", "LabLoad", "PrgBarLoad"},
        {load_dialog::kMinMax, "LabMinmax", "PrgBarMinmax"},
        {load_dialog::kView, "LbView", "PrgBarView"},
        {"", "LabComplete", "PrgBarComplete"},
    };
    // The row order is fixed by its use: Draw puts Bars[i] of a LoadTick into bars_[i], and rows 1
    // and 4 hold the two labels whose text changes later.
    for (size_t i = 0; i < bars_.size(); ++i) {
        auto* label = BarLabel(rows[i].label, rows[i].labelName, this);
        bars_[i] = Bar(rows[i].barName, this);
        layout->addWidget(label);
        layout->addWidget(bars_[i]);
        if (i == 1)
            load_ = label;
        if (i == 4)
            complete_ = label;
    }
    load_->setWordWrap(true);

    // The status line keeps its own colour whatever the style says.
    info_ = new QLabel(this);
    info_->setObjectName("LabLoadInfo");
    info_->setAlignment(Qt::AlignCenter);
    info_->setFont(PointFont(18, true));
    info_->setMinimumHeight(56);
    auto* opacity = new QGraphicsOpacityEffect(info_);
    info_->setGraphicsEffect(opacity);
    // One second per round, without end: the opacity falls from 1.0 to 0.5 at 500 ms and rises
    // again, so at 250 ms it is 0.75. Exec starts the animation and done stops it.
    pulse_ = new QPropertyAnimation(opacity, "opacity", this);
    pulse_->setDuration(1000);
    pulse_->setKeyValueAt(0, 1.0);
    pulse_->setKeyValueAt(0.5, 0.5);
    pulse_->setKeyValueAt(1, 1.0);
    pulse_->setLoopCount(-1);
    layout->addSpacing(10);
    layout->addWidget(info_);
    layout->addSpacing(10);

    // Shown only when the program can be adapted, or says why it cannot.
    adaptInfo_ = new QLabel(this);
    adaptInfo_->setObjectName("LabAdapt");
    adaptInfo_->setWordWrap(true);
    adaptInfo_->setTextFormat(Qt::PlainText);
    adaptInfo_->setFont(PointFont(11));
    adaptInfo_->hide();
    layout->addWidget(adaptInfo_);
    adapt_ = TouchButton("Přizpůsobit", "SbtnAdapt", this);
    saveAdapted_ = TouchButton("Uložit přizpůsobený", "SbtnSaveAdapted", this);
    adapt_->hide();
    saveAdapted_->hide();
    connect(adapt_, &QPushButton::clicked, this, &TLoadDataDialog::AdaptClick);
    connect(saveAdapted_, &QPushButton::clicked, this, &TLoadDataDialog::SaveAdaptedClick);
    // adapt_ stands in the Cancel place, so ButtonRow keeps its room while it is hidden.
    layout->addLayout(ButtonRow(adapt_, nullptr, saveAdapted_));

    auto* ok = TouchButton("Ok", "SbtnOk", this);
    auto* cancel = TouchButton("Cancel", "SbtnCancel", this);
    connect(ok, &QPushButton::clicked, this, &TLoadDataDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &TLoadDataDialog::CancelClick);
    layout->addLayout(ButtonRow(cancel, nullptr, ok));

    startTimer_.setSingleShot(true);
    connect(&startTimer_, &QTimer::timeout, this, &TLoadDataDialog::StartLoad);
    timer_.setObjectName("LoadDataTimer");
    connect(&timer_, &QTimer::timeout, this, &TLoadDataDialog::Tick);
    estimateTimer_.setObjectName("LoadEstimateTimer");
    estimateTimer_.setInterval(100);
    connect(&estimateTimer_, &QTimer::timeout, this, &TLoadDataDialog::EstimateTick);
}

bool TLoadDataDialog::Exec(const QString& file)
{
    // A load left with Ok may still have its timers running; their ticks would write old results
    // over the texts reset below.
    timer_.stop();
    estimateTimer_.stop();
    file_ = file;
    pending_ = true;
    started_ = false;
    phase_ = LoadTick::State::Stopped;
    load_->setText(QString::fromUtf8(load_dialog::kLoad));  // the file's name joins it when the load starts
    complete_->setText(load_dialog::kCompleteAtStart);
    SetInfo(load_dialog::kLoading, load_dialog::kYellow);
    for (QProgressBar* bar : bars_)
        bar->setValue(0);
    adaptation_ = {};
    adaptedLoad_ = false;
    offered_ = false;
    adaptInfo_->hide();
    adapt_->hide();
    saveAdapted_->hide();
    setFixedSize(720, 470);
    // The fallback start; a paint restarts this timer with 0 ms. exec() blocks until the dialog
    // closes, so the timer must be armed before it.
    startTimer_.start(kStartWithoutPaintMs);
    pulse_->start();
    emit opened();
    exec();
    // A load that never started has no result of its own, so started_ is tested before the
    // loader's error code and the machine's DataStatus.
    return started_ && data_.ErrCode() == kLoadOk && RStatus.DataStatus == 2;
}

void TLoadDataDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Started after this paint has reached the screen.
    if (pending_)
        startTimer_.start(0);
}

void TLoadDataDialog::StartLoad()
{
    if (!pending_)
        return;
    // Both the timer and done() can come here; clearing pending_ lets only the first of them start
    // the load.
    pending_ = false;
    startTimer_.stop();
    started_ = data_.Start(file_.toStdString());
    phase_ = started_ ? LoadTick::State::Loading : LoadTick::State::Stopped;
    load_->setText(QString::fromStdString(data_.LoadText()));
    // A missing file starts nothing: the dialog only shows the texts until it is closed.
    if (started_) {
        // An interval of 0 would fire on every pass of the event loop, so a setting of 0 or less
        // becomes 1 ms.
        timer_.setInterval(std::max(1, RGlob.StatTimInterval));
        timer_.start();
    }
}

void TLoadDataDialog::Tick()
{
    // A message shown from a tick runs its own event loop, in which the timer fires on.
    if (ticking_)
        return;
    ticking_ = true;
    // An error turns the status line red before its message is shown.
    if (data_.ErrCode() > kLoadOk)
        SetInfo(load_dialog::kLoadError, load_dialog::kRed);
    const LoadTick tick = data_.OnTimer();
    // Stored before done() can be called below, which reads phase_ to decide whether timer_ goes
    // on.
    phase_ = tick.Phase;
    Draw(tick);
    if (tick.Phase == LoadTick::State::Success && RStatus.DataStatus == 2 && !estimateTimer_.isActive())
        estimateTimer_.start();
    if ((tick.Phase == LoadTick::State::Success || tick.Phase == LoadTick::State::Error) && !offered_)
        OfferAdaptation(tick.Phase == LoadTick::State::Error);
    if (tick.Phase == LoadTick::State::Stopped || tick.StopTimer)
        timer_.stop();
    if (tick.CheckLimits)
        emit limitsChecked(QString::fromStdString(WorkSpaceCheck()));
    if (tick.RefreshIndicators)
        emit indicatorsChanged();
    if (tick.CloseDialog && isVisible()) {
        done(Accepted);
    } else if (tick.Phase == LoadTick::State::Success && !isVisible()) {
        // The operator left the dialog while the program was loading: it is shown now.
        timer_.stop();
        emit programShown();
    }
    ticking_ = false;
}

void TLoadDataDialog::Draw(const LoadTick& tick)
{
    if (tick.Phase == LoadTick::State::Stopped)
        return;
    // After an error the bars stay where the load stopped.
    const TLoadProgress& p = data_.Progress();
    // Progress() gives the percentages reached, and LoadingTick rebuilds the bars and the complete
    // text from them; the status text and colour still come from the error tick.
    const LoadTick bars =
        tick.Phase == LoadTick::State::Error
            ? TLoadData::LoadingTick({p.LoadPrgAnalyze, p.LoadPrgFile, p.LoadPrgMinMax, p.LoadPrgView})
            : tick;
    for (size_t i = 0; i < bars_.size(); ++i)
        bars_[i]->setValue(static_cast<int>(std::lround(bars.Bars[i])));
    complete_->setText(QString::fromStdString(bars.CompleteText));
    SetInfo(tick.InfoText.c_str(), tick.InfoColor);
}

void TLoadDataDialog::EstimateTick()
{
    const auto estimate = LoadedProgramEstimate();
    if (!estimate)
        return;
    estimateTimer_.stop();
    // infoText_ holds the status without the estimate, so the estimate is never appended twice.
    // Until there is a value, the 100 ms timer keeps asking.
    info_->setText(infoText_ + QString::fromUtf8("  Odhad času: ") +
                   QString::fromStdString(FormatDuration(estimate->total)));
}

void TLoadDataDialog::SetInfo(const char* text, uint32_t argb)
{
    infoText_ = QString::fromUtf8(text);
    info_->setText(infoText_);
    // name() drops the alpha, so 0xFFFF0000 becomes "#ff0000". The rule applies through the object
    // name LabLoadInfo and is lost if that name changes.
    info_->setStyleSheet(QString("QLabel#LabLoadInfo { background: black; border: 2px solid #DAA520; color: %1; }")
                             .arg(QColor::fromRgba(argb).name()));
}

// Handles the first Success or Error tick of a load. A refused program goes straight to AdaptFile;
// a loaded one is first checked against the top speed and left alone when ExcessiveFeed finds
// nothing. The panel then lists the assumptions with the two buttons, or shows only a message when
// AdaptFile could not adapt the file.
void TLoadDataDialog::OfferAdaptation(bool refused)
{
    // Set before the early returns, so later ticks of this load do not repeat the work.
    offered_ = true;
    QString warning;
    if (const auto program = data_.Result(); !refused && program) {
        const double top = TopSpeed();
        const auto feed = ExcessiveFeed(program->GcodeData, top);
        if (!feed)
            return;  // a program of the dialect: nothing to offer
        warning = QString::fromStdString(FeedWarningText(*feed, top)) + "\n";
    }
    if (adaptedLoad_) {
        // The adapted program itself: only its warning, if it has one.
        if (!warning.isEmpty())
            ShowAdaptPanel(warning, false);
        return;
    }
    adaptation_ = AdaptFile(file_.toStdString());
    if (!adaptation_.Adapted) {
        ShowAdaptPanel(warning + QString::fromStdString(adaptation_.Message), false);
        return;
    }
    QString text = warning + QString::fromUtf8("Program lze přizpůsobit. Předpoklady:");
    for (const Assumption a : adaptation_.Assumptions)
        text += QString::fromUtf8("\n• ") + QString::fromStdString(AssumptionText(a, adaptation_.Tool));
    ShowAdaptPanel(text, true);
}

void TLoadDataDialog::ShowAdaptPanel(const QString& text, bool offer)
{
    adaptInfo_->setText(text);
    adaptInfo_->show();
    adapt_->setVisible(offer);
    saveAdapted_->setVisible(offer);
    // The text must be set first, since heightForWidth measures it. A text 60 pixels high gives
    // 470 + 60 + 90 = 620 with the buttons and 540 without.
    setFixedSize(720, 470 + adaptInfo_->heightForWidth(700) + (offer ? 90 : 10));
}

// Loads the same file again with the machine's settings changed by adaptation_, but not while the
// loader is running. adaptation_ is kept, so the adapted program can still be saved after this
// click.
void TLoadDataDialog::AdaptClick()
{
    if (!adaptation_.Adapted || data_.Running())
        return;
    TLog::Sys("Usr:Přizpůsobit");
    LogAdaptation(file_.toStdString(), adaptation_);
    // With these two flags OfferAdaptation looks at the second result too, but only for a feed
    // warning; it does not offer another adaptation.
    adaptedLoad_ = true;
    offered_ = false;
    adapt_->hide();
    // The first sentence must match the one OfferAdaptation wrote, or the replacement leaves the
    // text as it is.
    adaptInfo_->setText(adaptInfo_->text().replace(QString::fromUtf8("Program lze přizpůsobit."),
                                                   QString::fromUtf8("Program přizpůsoben.")));
    timer_.stop();
    estimateTimer_.stop();
    for (QProgressBar* bar : bars_)
        bar->setValue(0);
    SetInfo(load_dialog::kLoading, load_dialog::kYellow);
    started_ = data_.Start(file_.toStdString(), AdaptedLoaderSettings(LoaderSettings::FromMachine(), adaptation_));
    phase_ = started_ ? LoadTick::State::Loading : LoadTick::State::Stopped;
    if (started_) {
        timer_.setInterval(std::max(1, RGlob.StatTimInterval));
        timer_.start();
    }
}

void TLoadDataDialog::SaveAdaptedClick()
{
    if (!adaptation_.Adapted)
        return;
    TLog::Sys("Usr:Uložit přizpůsobený");
    std::string savedAs, error;
    if (SaveAdapted(file_.toStdString(), adaptation_, savedAs, error))
        ShowMsgDialog("Přizpůsobený program uložen jako " + savedAs + ".", TMsgType::mtInfo, 0);
    else
        ShowMsgDialog(error, TMsgType::mtError, 0);
}

void TLoadDataDialog::OkClick()
{
    TLog::Sys("Usr:Ok");
    done(Accepted);
}

void TLoadDataDialog::CancelClick()
{
    TLog::Sys("Usr:Cancel");
    // phase_ may still be Loading here; done() then lets timer_ run on, and a later tick picks up
    // how the cancelled load ended.
    data_.Cancel();
    done(Rejected);
}

// Esc and the window's close box reach a QDialog as reject(), so they cancel the load too.
void TLoadDataDialog::reject()
{
    CancelClick();
}

void TLoadDataDialog::done(int result)
{
    // Ok before the load began leaves it running like any load under way; Cancel drops it.
    if (result == Accepted)
        StartLoad();
    pending_ = false;
    startTimer_.stop();
    TLog::Sys("Sys:LoadDataDg Close");
    pulse_->stop();
    // A load still running keeps the timer, which reports its result later.
    if (phase_ != LoadTick::State::Loading)
        timer_.stop();
    // Hides the dialog and ends exec(), so programShown comes with the dialog already closed.
    QDialog::done(result);
    if (RStatus.DataStatus == 2)
        emit programShown();
}

void TLoadDataDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OkClick();
    else
        QDialog::keyPressEvent(event);
}

TLoadDataDialog* TheLoadDialog(QWidget* mainWindow)
{
    // The pointer turns null when the main window deletes the dialog along with itself, so the
    // next call makes a new one. A different main window also gets a new dialog, while the former
    // one stays with its own parent.
    static QPointer<TLoadDataDialog> dialog;
    if (!dialog || dialog->parentWidget() != mainWindow)
        dialog = new TLoadDataDialog(mainWindow);
    return dialog;
}

bool ExecLoadDialog(QWidget* parent, const QString& file)
{
    return TheLoadDialog(parent)->Exec(file);
}

}  // namespace mivora::ui
