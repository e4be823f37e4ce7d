// The main window's first showing and its connection to the unit.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/program_start.h"
#include "link/connection.h"
#include "link/transport.h"
#include "machine/station.h"
#include "machine/station_session.h"
#include "ui/cycle_panel.h"
#include "ui/intr_panel.h"
#include "ui/main_window.h"
#include "ui/position_line.h"
#include "ui/station_dialogs.h"
#include "ui/status_indicator.h"
#include "ui/view/toolpath_view.h"

namespace mivora::ui {

namespace {
const char* const kComTypeName[] = {"RS232", "USB", "BT", "WIFI"};
}  // namespace

void TMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (started_)
        return;
    started_ = true;
    // The window paints once before the start-up's exchanges and questions.
    QTimer::singleShot(0, this, &TMain::FirstShow);
}

void TMain::FirstShow()
{
    blinkOn_ = false;
    panelMenu_->show();
    cyclePanel_->hide();
    intrPanel_->hide();
    SetIndicatorHint(kIntr, main_text::kNoKpx);
    SetIndicatorHint(kKpx, main_text::kNoKpx);
    SetIndicatorHint(kPort, main_text::kNoPort);
    MainResize();

    startupParams_ = StationLoadSettings().params;
    ApplyGuiCfg();
    if (toolpathView_) {
        toolpathView_->ApplyViewCfg();
        toolpathView_->SetDirection(ViewDirection::Top);
        toolpathView_->ZoomToLimits();
    }
    RefreshIndicators();

    MainPanelSwith(false);
    for (QLabel* label : listout_)
        label->hide();
    fileName_->hide();
    cyclePanel_->ResetLamps();

    // A folder made from the shipped files holds no machine's settings yet: the operator connects.
    if (StartupMayUseMachine())
        StartupConnection();
    else
        ShowMsgDialog(NotConfiguredText(RGlob.ProgramDir), TMsgType::mtWarning, 0);
    MainPanelSwith(LinkReady);
    SetPacketMode(false);
    if (LinkReady) {
        if (ReadStartPosition())
            DrawPosition(FyzickaPoloha);
        StartupReferencing();
        // A job that stopped without ending is offered once the machine knows where it is.
        if (RStatus.RefStatus == 2)
            OfferResume();
    }
    StartUpdateCheck(this);
    TLog::Sys("Sys:System init End");
    initDone_ = true;
}

void TMain::StartupConnection()
{
    switch (StartupConnect()) {
        case StartupLink::kConnected:
            intTimer_->start();
            break;
        case StartupLink::kOpenAutoDetect:
            CfgToDetectDg();
            if (!LinkReady)
                timerPortupdt_->start();
            break;
        case StartupLink::kStartPortUpdates:
            timerPortupdt_->start();
            break;
    }
    RefreshIndicators();
}

void TMain::StartupReferencing()
{
    if (!RGlob.OnStartRefer)
        return;
    if (RGlob.OnStartReferAsk &&
        ShowMsgDialog(StartReferQuestion(FyzickaPoloha), TMsgType::mtSeriousQuestion, kStartReferHelp) != kMsgOk)
        return;
    TLog::Sys("Sys:Auto machine ref.");
    AutoMachineRef();
}

void TMain::AutoMachineRef()
{
    if (!MachineFree(MachineJob::Referencing))
        return;
    intTimer_->stop();
    ExecReferencingDialog(this);
    intTimer_->start();
    RefreshIndicators();
}

void TMain::Connect()
{
    if (KpxConnect(true))
        LinkUp();
    MainPanelSwith(LinkReady);
    RefreshIndicators();
}

void TMain::LinkUp()
{
    sbtnConnect_->setEnabled(false);
    timerPortupdt_->stop();
    intTimer_->start();
    if (ReadStartPosition())
        DrawPosition(FyzickaPoloha);
}

void TMain::CfgToDetectDg()
{
    // The detection dialog connects when it finds the unit.
    if (ExecAutoDetectDialog(this) && LinkReady)
        LinkUp();
    MainPanelSwith(LinkReady);
    RefreshIndicators();
}

void TMain::PortUpdateTimer()
{
    const PortUpdateStep step = PortUpdateTick();
    if (step.setConnectButton)
        sbtnConnect_->setEnabled(step.connectButtonEnabled);
    if (step.connected) {
        LinkUp();
        MainPanelSwith(LinkReady);
    }
    if (step.restartTimer)
        timerPortupdt_->start();
    RefreshIndicators();
}

void TMain::ApplyGuiCfg()
{
    indicators_[kPort]->SetCaption(kComTypeName[ComType < 4 ? ComType : 0]);
    CheckWorkSpace();
    const auto interval = [](int32_t ms, int fallback) { return ms > 0 ? ms : fallback; };
    timerPortupdt_->setInterval(interval(RGlob.PUpdtTimInterval, 100));
    intTimer_->setInterval(interval(RGlob.IntTimInterval, 25));
    blinkTimer_->setInterval(interval(RGlob.ErrTimInterval, 500));
    cycleStateTimer_->setInterval(interval(RGlob.CycleTiminterval, 50));
    posTimer_->setInterval(interval(RGlob.PosTimInterval, 50));
    if (!posTimer_->isActive())
        posTimer_->start();

    const auto width = [](const Rpanel& p) { return p.IcoOnly ? p.IcoWidth : p.FullWidth; };
    // The view buttons carry captions, not icons: the icon-only width would cut them.
    panelView_->setFixedWidth(std::max(104, width(RGlob.PanelView)));
    // The cycle panel's override rows need room for two touch buttons and the percentage,
    // its lamp rows for two captions side by side.
    panelRight_->setFixedWidth(std::max(240, width(RGlob.PanelMain)));
    // Readable from a step back: the configured heights, never below what a finger and an eye need.
    panelTop_->setFixedHeight(std::max(40, RGlob.PanelTopHeight));
    const int line = std::max(30, RGlob.PanelPosHeight / 2);
    wcs_->SetLineHeight(line);
    mcs_->SetLineHeight(line);
    MainResize();
    LoadStyle(QString::fromStdString(RGlob.MivoraStyle.Name + ".style"));

    // The rapid feed never exceeds the XY vector of the axis maxima.
    const double xy = std::hypot(VMax.x, VMax.y);
    if (xy < RGlob.SpolparObr.Rychloposuv)
        RGlob.SpolparObr.Rychloposuv = xy;
}

}  // namespace mivora::ui
