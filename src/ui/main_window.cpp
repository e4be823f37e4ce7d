/*
 * Builds the main window and keeps its widgets in step with the machine's shared state. The
 * constructor makes the bridge first, then the panels, then the timers, and last the hooks through
 * which settings and the load dialog reach the window. After that the refresh methods read the
 * supervisor, the status bytes and the link flag, and set buttons, indicators, hints and overlays
 * from them. The load dialog pauses input polling while it is open. The destructor takes back the
 * hooks that hold a pointer to the window.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "config/apply_cfg.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/connection.h"
#include "machine/station.h"
#include "nc/comment_display.h"
#include "nc/program_store.h"
#include "ui/cycle_panel.h"
#include "ui/dialogs/load_dialog.h"
#include "ui/intr_panel.h"
#include "ui/machine/machine_dialog_base.h"
#include "ui/machine_state_bar.h"
#include "ui/position_line.h"
#include "ui/station_dialogs.h"
#include "ui/status_indicator.h"
#include "ui/view/toolpath_view.h"
#include "ui/view/view_pos.h"
#include "ui/window_bridge.h"

namespace mivora::ui {

namespace {
constexpr int kMinButtonHeight = 48;  // a finger's width
}  // namespace

TMain::TMain(QWidget* parent) : QMainWindow(parent)
{
    StationCreate();
    TLog::Create();
    setObjectName("Main");
    setWindowTitle(main_text::kCaption);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);

    // The machine dialogs fetch the bridge in their constructors, so it has to be set before the
    // first of them is made; an earlier one would be handed the headless bridge.
    bridge_ = std::make_unique<WindowBridge>(*this);
    SetMachineDialogBridge(bridge_.get());
    viewPos_ = new TViewPos(this);

    auto* central = new QWidget(this);
    auto* rows = new QVBoxLayout(central);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(CreateTopPanel());
    stateBar_ = new MachineStateBar(central);
    rows->addWidget(stateBar_);
    connect(stateBar_, &MachineStateBar::AcknowledgeRequested, this, &TMain::AcknowledgeAlarmClick);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    panelView_ = new QWidget(central);
    panelView_->setObjectName("PanelView");
    // Made before the view buttons although it stands to the right of them: CreateCentre sets
    // view_, which CreateViewButtons is given below.
    QWidget* centre = CreateCentre();
    auto* viewColumn = new QVBoxLayout(panelView_);
    viewColumn->setContentsMargins(2, 2, 2, 2);
    viewColumn->addWidget(CreateViewButtons(panelView_, view_));
    middle->addWidget(panelView_);
    middle->addWidget(centre, 1);
    panelRight_ = new QWidget(central);
    panelRight_->setObjectName("PanelRight");
    auto* right = new QVBoxLayout(panelRight_);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(CreateMenuPanel());
    // Both panels must exist before MainPanelSwith is called further down, as EnableMachineActions
    // uses intrPanel_ without a null test.
    cyclePanel_ = new CyclePanel(panelRight_);
    intrPanel_ = new IntrPanel(panelRight_);
    right->addWidget(cyclePanel_);
    right->addWidget(intrPanel_);
    connect(intrPanel_, &IntrPanel::OriginRequested, this, &TMain::SbtnRefPointClick);
    middle->addWidget(panelRight_);
    rows->addLayout(middle, 1);
    rows->addWidget(CreateBottomPanel());
    setCentralWidget(central);
    // The view and the position labels come from CreateCentre and CreateBottomPanel, so they can
    // be handed over only now.
    viewPos_->SetView(toolpathView_);
    viewPos_->SetMcsLabels(mcs_->Labels());
    viewPos_->SetWcsLabels(wcs_->Labels());

    // Timer leaves each timer stopped. Of these, the constructor starts just the line check and
    // the stop signal; the blink timer, for one, waits until RefreshIndicators finds a fault.
    timerPortupdt_ = Timer("TimerPortupdt", 100, &TMain::PortUpdateTimer);
    intTimer_ = Timer("IntTimer", 25, &TMain::IntTimerTimer);
    blinkTimer_ = Timer("BlinkTimer", 500, &TMain::BlinkTimerTimer);
    posTimer_ = Timer("PosTimer", 50, &TMain::PosTimerTimer);
    listoutTimer_ = Timer("ListoutTimer", 100, &TMain::ListoutTimerTimer);
    cycleStateTimer_ = Timer("CycleStateTimer", 50, &TMain::CycleStateTimerTimer);
    lineCheckTimer_ = Timer("LineCheckTimer", 1000, &TMain::LineCheckTimerTimer);
    lineCheckTimer_->start();
    stopSignalTimer_ = Timer("StopSignalTimer", 50, &TMain::StopSignalTimerTimer);
    stopSignalTimer_->start();
    // The port-update timer stops itself at each tick and is restarted as the tick decides.
    timerPortupdt_->setSingleShot(true);

    // The machine buttons wait for a connection.
    MainPanelSwith(false);
    cyclePanel_->hide();
    intrPanel_->hide();
    InstallMessagePresenter(this);
    ConnectLoadDialog();
    // The confirmed settings reach the window and the view.
    SetViewCfgReceiver([this](const ViewCfg&) {
        // Null when CreateToolpathView gave some other widget; the settings then have no view to
        // go to.
        if (toolpathView_)
            toolpathView_->ApplyViewCfg();
    });
    SetGuiCfgReceiver([this](const GuiCfg&) { ApplyGuiCfg(); });
    // On the application object the filter sees the events of all windows and dialogs of the GUI
    // thread, not just those of this window.
    qApp->installEventFilter(this);
}

TMain::~TMain()
{
    // The filter and the two receivers point at this window, so they are removed before its
    // members go. The dialogs' bridge is reset before bridge_ is closed, so that no dialog made
    // from then on is given it.
    qApp->removeEventFilter(this);
    SetViewCfgReceiver({});
    SetGuiCfgReceiver({});
    SetMachineDialogBridge(nullptr);
    bridge_->Close();
}

void TMain::ConnectLoadDialog()
{
    TLoadDataDialog* load = TheLoadDialog(this);
    // Drawn once off screen now: its styles, fonts and glyphs are then ready, and the first
    // load does not hold the window for them while the loading threads start.
    load->grab();
    // An empty hint leaves the former tooltip in place, while the indicators are redrawn in either
    // case.
    connect(load, &TLoadDataDialog::limitsChecked, this, [this](const QString& hint) {
        if (!hint.isEmpty())
            SetIndicatorHint(kMinMax, QString(hint).replace("\r\n", "\n"));
        RefreshIndicators();
    });
    connect(load, &TLoadDataDialog::indicatorsChanged, this, &TMain::RefreshIndicators);
    connect(load, &TLoadDataDialog::programShown, this, &TMain::ProgramShown);
    // No input polling while the dialog is open (the operator can do nothing else then):
    // under the load each link exchange waits long for the unit, and the window with it.
    connect(load, &TLoadDataDialog::opened, this, [this] {
        // Remembers whether polling ran at all, so that closing the dialog does not start a timer
        // that was stopped before it opened.
        pollPaused_ = intTimer_->isActive();
        intTimer_->stop();
    });
    connect(load, &QDialog::finished, this, [this] {
        // Reads the flag and clears it in one step, so one pause leads to one restart at most.
        if (std::exchange(pollPaused_, false))
            intTimer_->start();
    });
}

UiBridge& TMain::Bridge()
{
    return *bridge_;
}

QTimer* TMain::Timer(const char* name, int interval, void (TMain::*tick)())
{
    // The window is the parent and deletes the timer. The interval is in milliseconds, and the
    // caller decides when to start.
    auto* timer = new QTimer(this);
    timer->setObjectName(name);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, tick);
    return timer;
}

QWidget* TMain::CreateTopPanel()
{
    panelTop_ = new QWidget(this);
    panelTop_->setObjectName("PanelTop");
    auto* row = new QHBoxLayout(panelTop_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The order matters: place i here is the same indicator as place i of the status bytes in
    // RefreshIndicators, and the Indicator values index the same array. An entry moved in one of
    // them alone would show another indicator's status.
    const struct {
        const char* rec;
        const char* caption;
    } items[kIndicatorCount] = {{"RecPortStatus", "USB"}, {"RecKpxStatus", "KPX"},   {"RecIntrStatus", "Intr"},
                                {"RecRefStatus", "Ref"},  {"RecDataStatus", "Data"}, {"RecMinmaxStatus", "Limity"}};
    for (int i = 0; i < kIndicatorCount; ++i) {
        indicators_[i] = new StatusIndicator(items[i].rec, items[i].caption, panelTop_);
        row->addWidget(indicators_[i], 1);
    }
    indicators_[kData]->setToolTip(main_text::kNoData);
    return panelTop_;
}

// The parent must already have its layout, since the button is added to it without a null test.
// The order of the calls is the order on the panel.
QPushButton* TMain::MenuButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);  // Space belongs to the Stop request, never to a button
    QFont f = button->font();
    f.setPixelSize(18);
    button->setFont(f);
    parent->layout()->addWidget(button);
    return button;
}

QWidget* TMain::CreateMenuPanel()
{
    panelMenu_ = new QWidget(this);
    panelMenu_->setObjectName("PanelMenu");
    auto* column = new QVBoxLayout(panelMenu_);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    sbtnConnect_ = MenuButton(panelMenu_, "SbtnConnect", "Připojit");
    sbtnMachRef_ = MenuButton(panelMenu_, "SbtnMachRef", "Reference");
    sbtnFile_ = MenuButton(panelMenu_, "SbtnFile", "Otevřít");
    sbtnTools_ = MenuButton(panelMenu_, "SbtnTools", "Nástroje");
    sbtnRefPoint_ = MenuButton(panelMenu_, "SbtnRefPoint", "Počátek");
    sbtnRun_ = MenuButton(panelMenu_, "SbtnRun", "Spustit");
    sbtnResume_ = MenuButton(panelMenu_, "SbtnResume", "Navázat");
    // The stretch takes the spare height, so the settings and exit buttons stand at the bottom,
    // apart from the work buttons.
    column->addStretch(1);
    sbtnCfg_ = MenuButton(panelMenu_, "SbtnCfg", "Nastavení");
    sbtnExit_ = MenuButton(panelMenu_, "SbtnExit", "Konec");
    // Bound to the enabled state, so that a Run button that cannot be pressed does not look green
    // and ready.
    sbtnRun_->setStyleSheet("QPushButton:enabled { background: #007a00; color: white; font-weight: bold; }");

    connect(sbtnConnect_, &QPushButton::clicked, this, &TMain::SbtnConnectClick);
    connect(sbtnMachRef_, &QPushButton::clicked, this, &TMain::SbtnMachRefClick);
    connect(sbtnFile_, &QPushButton::clicked, this, &TMain::SbtnFileClick);
    connect(sbtnTools_, &QPushButton::clicked, this, &TMain::SbtnToolsClick);
    connect(sbtnRefPoint_, &QPushButton::clicked, this, &TMain::SbtnRefPointClick);
    connect(sbtnRun_, &QPushButton::clicked, this, &TMain::SbtnRunClick);
    connect(sbtnResume_, &QPushButton::clicked, this, [this] {
        TLog::Sys("Usr:Menu resume");
        OfferResume();
    });
    connect(sbtnCfg_, &QPushButton::clicked, this, &TMain::SbtnCfgClick);
    connect(sbtnExit_, &QPushButton::clicked, this, &TMain::SbtnExitClick);
    return panelMenu_;
}

QWidget* TMain::CreateCentre()
{
    auto* centre = new QWidget(this);
    centre->setObjectName("Viewport3D");
    auto* grid = new QGridLayout(centre);
    grid->setContentsMargins(0, 0, 0, 0);
    view_ = CreateToolpathView(centre);
    // Null if the view is of another type. Code that needs just a widget, such as ShowFileName,
    // uses view_ instead.
    toolpathView_ = qobject_cast<ToolpathView*>(view_);
    grid->addWidget(view_, 0, 0);

    // The file name and the NC listing float over the view.
    const auto overlay = [&](const char* name) {
        auto* label = new QLabel(centre);
        label->setObjectName(name);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(
            "QLabel { background: rgba(255, 255, 255, 200); color: black; padding: 2px 6px; border-radius: 4px; }");
        label->hide();
        return label;
    };
    fileName_ = overlay("LbFilename");
    // Appends a second rule instead of replacing the sheet, so the label keeps the overlay's
    // background and padding.
    fileName_->setStyleSheet(fileName_->styleSheet() + "QLabel { font-weight: bold; }");
    grid->addWidget(fileName_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    auto* listing = new QWidget(centre);
    // The container also covers the margins and gaps around the labels; without this it would take
    // the mouse from the view there.
    listing->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lines = new QVBoxLayout(listing);
    lines->setContentsMargins(6, 6, 6, 6);
    lines->setSpacing(2);
    const char* names[] = {"LbGcodeListOut0", "LbGcodeListout1", "LbGcodeListout2"};
    for (int i = 0; i < 3; ++i) {
        listout_[i] = overlay(names[i]);
        lines->addWidget(listout_[i], 0, Qt::AlignLeft);
    }
    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(16);
    for (QLabel* label : listout_)
        label->setFont(mono);
    // setFont has stored copies, so making this font bold now changes the middle label alone.
    mono.setBold(true);
    listout_[1]->setFont(mono);  // the record being run
    grid->addWidget(listing, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    return centre;
}

QWidget* TMain::CreateBottomPanel()
{
    auto* bottom = new QWidget(this);
    bottom->setObjectName("PanelPos");
    // Lets a plain QWidget paint the background that a style sheet gives it.
    bottom->setAttribute(Qt::WA_StyledBackground);
    // Its colours, text and background together, are the style's: the operator's main readout.
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    wcs_ = new PositionLine("WCS", bottom);
    mcs_ = new PositionLine("MCS", bottom);
    column->addWidget(wcs_);
    column->addWidget(mcs_);
    return bottom;
}

void TMain::MainPanelSwith(bool state)
{
    RefreshResumeButton();
    // Comes last, so that its decision on the resume button is the one that stands.
    EnableMachineActions(state);
}

void TMain::EnableMachineActions(bool link)
{
    const MachineSupervisor& s = Supervisor();
    // Connect is the opposite of the job buttons: it needs the link to be down. Without a link and
    // with no job running, Connect and the settings are enabled, while referencing, origin, run
    // and resume are not.
    sbtnConnect_->setEnabled(!link && !s.Busy());
    sbtnMachRef_->setEnabled(link && s.MayAcquire(MachineJob::Referencing));
    sbtnRefPoint_->setEnabled(link && s.MayAcquire(MachineJob::Jog));
    sbtnRun_->setEnabled(link && s.MayAcquire(MachineJob::Cycle));
    // Resume needs the same right to the machine as Run, and a journal to go on from besides.
    sbtnResume_->setEnabled(link && journal_ && s.MayAcquire(MachineJob::Cycle));
    // The settings change what a running job uses (and test the outputs).
    sbtnCfg_->setEnabled(!s.Busy());
    intrPanel_->SetAnswerable(s.State() != MachineState::Measuring);
}

void TMain::RefreshMachineState()
{
    // The alarm text is passed in every state; the bar uses it in an alarm only.
    stateBar_->Show(Supervisor().State(), QString::fromStdString(Supervisor().AlarmText()));
    EnableMachineActions(LinkReady);
}

void TMain::ShowIntr(const QString& cause, const QString& info)
{
    // The interruption panel shares the right column with the menu and the cycle panel, so both
    // give way to it. It is filled before it is shown, so no old cause appears.
    cyclePanel_->hide();
    panelMenu_->hide();
    intrPanel_->Show(cause, info, RGlob.PevnySens.Use);
    intrPanel_->show();
}

void TMain::Closeintr()
{
    intrPanel_->hide();
    // The menu hidden by ShowIntr stays hidden; just the cycle panel comes back.
    cyclePanel_->show();
}

void TMain::GcodeoutList(const RListout& listOut)
{
    // Record 1 is the one being run, with its neighbours at 0 and 2. The text is set first because
    // the visibility test reads it back from the label. With the listing timer stopped all three
    // are hidden, whatever their text.
    for (int i = 0; i < 3; ++i) {
        const std::string text = GcodeLineToText(listOut[i].Line, CommentForOperator(listOut[i].Comment), -1);
        listout_[i]->setText(QString::fromStdString(text));
        // An empty record (before the first, after the last) leaves no empty box on the view.
        listout_[i]->setVisible(listoutTimer_->isActive() && !listout_[i]->text().trimmed().isEmpty());
    }
}

void TMain::RefreshIndicators()
{
    using namespace indicator_color;
    const uint8_t bytes[kIndicatorCount] = {RStatus.PortStatus, RStatus.KpxStatus,  RStatus.IntrStatus,
                                            RStatus.RefStatus,  RStatus.DataStatus, RStatus.MinMaxStatus};
    // Status 1 is drawn as attention and 2 as good; any other value, 0 included, counts as a
    // fault. With the bytes 2, 2, 1, 2, 0, 2 the third indicator shows attention, and the fifth
    // shows the fault that starts the blinking.
    bool anyFault = false;
    for (int i = 0; i < kIndicatorCount; ++i) {
        if (bytes[i] == 1)
            indicators_[i]->SetColors(kAttentionFill, kAttentionStroke);
        else if (bytes[i] == 2)
            indicators_[i]->SetColors(kGoodFill, kGoodStroke);
        else {
            // Shown red at once; the blink timer takes it from here.
            indicators_[i]->SetColors(blinkOn_ ? kBlinkBright : kBlinkDark, kFaultStroke);
            anyFault = true;
        }
    }
    // Loaded once, so that both hints below come from the same reading. An empty hint leaves the
    // tooltip as it was.
    const LinkHints hints = LinkHintTexts.Load();
    if (RStatus.PortStatus == 2 && !hints.port.empty())
        SetIndicatorHint(kPort, QString::fromStdString(hints.port));
    if (RStatus.KpxStatus == 2 && !hints.kpx.empty())
        SetIndicatorHint(kKpx, QString::fromStdString(hints.kpx));
    if (RStatus.KpxStatus == 1)
        SetIndicatorHint(kKpx, main_text::kNoKpx);
    if (RStatus.IntrStatus == 2)
        SetIndicatorHint(kIntr, main_text::kNoIntr);
    // Starting a running QTimer begins its interval anew, so refreshes less than 500 ms apart
    // would keep it from ever firing. For that reason a running one is left alone.
    if (anyFault && !blinkTimer_->isActive())
        blinkTimer_->start();
    else if (!anyFault)
        blinkTimer_->stop();
}

void TMain::SetIndicatorHint(Indicator which, const QString& hint)
{
    indicators_[which]->setToolTip(hint);
}

void TMain::CheckWorkSpace()
{
    // An empty answer keeps the tooltip of the last check; the indicators are redrawn with or
    // without a hint.
    const std::string hint = WorkSpaceCheck();
    if (!hint.empty())
        SetIndicatorHint(kMinMax, QString::fromStdString(hint).replace("\r\n", "\n"));
    RefreshIndicators();
}

void TMain::MainResize()
{
    // An eighth of the panel less 4 pixels, held between 48 and 65: a panel of 480 gives 56, one
    // of 300 gives 33 and so 48, one of 800 gives 96 and so 65. PanelBtnsMod is added afterwards,
    // so the final height may lie outside that range.
    const auto height = [](int panel) { return std::max(kMinButtonHeight, std::min(panel / 8 - 4, 65)); };
    const int menu = height(panelRight_->height()) + RGlob.PanelBtnsMod;
    // The menu, interruption and cycle buttons take turns in the right column, so they get one
    // height, taken from the column and not from the panel shown at the moment.
    QList<QPushButton*> buttons = panelMenu_->findChildren<QPushButton*>();
    buttons << intrPanel_->Buttons() << cyclePanel_->Buttons();
    for (QPushButton* b : buttons)
        b->setFixedHeight(menu);
    const int view = height(panelView_->height() - 3) + RGlob.PanelBtnsMod;
    for (QAbstractButton* b : panelView_->findChildren<QAbstractButton*>())
        b->setFixedHeight(view);
    // The six indicators share the top panel equally by their layout stretch.
}

void TMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    MainResize();
}

void TMain::ShowFileName()
{
    // Takes what follows the last slash: "jobs/part.nc" becomes "part.nc", and a name without a
    // slash stays whole. If nothing is left, the label is hidden instead of leaving an empty box
    // over the view.
    fileName_->setText(QString::fromStdString(GcodeFileName).section('/', -1));
    fileName_->setVisible(!fileName_->text().isEmpty());
    view_->update();
}

}  // namespace mivora::ui
