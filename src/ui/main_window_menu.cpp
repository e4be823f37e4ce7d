// The main window's menu commands, its keys and its end.
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/stop_signals.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"
#include "machine/job_journal.h"
#include "machine/machine_supervisor.h"
#include "machine/resume_offer.h"
#include "machine/safe_stop.h"
#include "machine/station.h"
#include "machine/station_session.h"
#include "nc/program_store.h"
#include "ui/main_window.h"
#include "ui/station_dialogs.h"
#include "ui/touch_input.h"
#include "ui/view/toolpath_view.h"
#include "ui/window_bridge.h"

namespace mivora::ui {

namespace {

bool AnyMachineThread()
{
    return Supervisor().Busy();
}

// False while a job holds the machine; the operator is told which.
bool NoJobRuns(const char* log)
{
    if (!Supervisor().Busy())
        return true;
    std::string why;
    Supervisor().MayAcquire(MachineJob::Jog, &why);  // no job gets a busy machine: says who has it
    TLog::Sys(log);
    ShowMsgDialog(why, TMsgType::mtWarning, 0);
    return false;
}

}  // namespace

void TMain::SbtnConnectClick()
{
    TLog::Sys("Usr:Menu Connect");
    // A job ending on a failed link still owns the port's exchanges.
    if (!NoJobRuns("Err:Connect refused, a machine thread runs"))
        return;
    Connect();
}

void TMain::SbtnMachRefClick()
{
    TLog::Sys("Usr:Menu machine Ref.");
    AutoMachineRef();
}

bool TMain::MachineFree(MachineJob job)
{
    std::string why;
    if (Supervisor().MayAcquire(job, &why))
        return true;
    TLog::Sys(AnyMachineThread() ? "Err:Machine busy, another machine thread runs" : "Err:Machine locked by the alarm");
    ShowMsgDialog(why, TMsgType::mtWarning, 0);
    return false;
}

void TMain::SbtnFileClick()
{
    TLog::Sys("Usr:Menu file open");
    const QString path =
        QFileDialog::getOpenFileName(this, main_text::kOpenTitle, QString::fromStdString(RGlob.ProgramDir),
                                     QString(main_text::kAllFiles) + " (*.NC *.nc *.GDF *.gdf)");
    if (!path.isEmpty())
        OpenProgram(path);
}

void TMain::OpenProgram(const QString& path)
{
    // The loader takes the file as GcodeFileName and gives the previous one back when the
    // load is cancelled, so the label always names the program that is loaded.
    // The load dialog's signals show the loaded program (ProgramShown).
    if (QFileInfo::exists(path))
        ExecLoadDialog(this, path);
    else
        TLog::Sys("Err:File not exist (" + path.toStdString() + ")");
    ShowFileName();
}

void TMain::ReloadProgram()
{
    intTimer_->stop();
    if (!ExecLoadDialog(this, QString::fromStdString(GcodeFileName)))
        GcodeFileAge = FileAge(GcodeFileName);  // a failed load is not retried until the file changes again
    intTimer_->start();
}

void TMain::ProgramLoaded()
{
    ProgramShown();
    CheckWorkSpace();
}

void TMain::ProgramShown()
{
    SetIndicatorHint(kData, QString::fromStdString(GcodeFileName));
    ShowFileName();
    if (toolpathView_) {
        toolpathView_->OriginChanged();
        toolpathView_->ZoomToProgram();
    }
}

void TMain::SbtnToolsClick()
{
    TLog::Sys("Usr:Menu tools");
    ExecToolTableDialog(this);
    view_->update();
}

void TMain::SbtnRefPointClick()
{
    TLog::Sys("Usr:Menu origin");
    if (!MachineFree(MachineJob::Jog) || !MachineMovable())
        return;
    ExecJogDialog(this);
    OriginChanged();
    CheckWorkSpace();
}

void TMain::SbtnRunClick()
{
    // A start while a dialog is open (the Start input) would run the machine under it; after
    // a stop signal the window is ending.
    if (QApplication::activeModalWidget() || StopSignalReceived() != 0)
        return;
    mivora::SbtnRunClick(*bridge_);
}

void TMain::RefreshResumeButton()
{
    journal_ = !RGlob.ProgramDir.empty() && std::filesystem::exists(JournalPath(RGlob.ProgramDir));
    sbtnResume_->setEnabled(LinkReady && journal_ && Supervisor().MayAcquire(MachineJob::Cycle));
}

void TMain::OfferResume()
{
    const ResumeOffer offer = FindResumeOffer();
    RefreshResumeButton();
    if (!offer.Available || !MachineFree(MachineJob::Cycle) || QApplication::activeModalWidget())
        return;
    if (ShowMsgDialog(offer.Question, TMsgType::mtSeriousQuestion, 0) != kMsgOk)
        return;
    if (!ExecLoadDialog(this, QString::fromStdString(offer.Journal.Program)))
        return;
    if (const auto refusals = LoadedResumeRefusals(offer.Journal); !refusals.empty()) {
        std::string text;
        for (const std::string& r : refusals)
            text += (text.empty() ? "" : "\r\n") + r;
        ShowMsgDialog(text, TMsgType::mtError, 0);
        return;
    }
    StartLoadedResume(*bridge_, offer.Journal, AskRecordsBack());
}

// How many records before the stop the resume begins: a few cut twice cost little, and an
// operator who saw the tool suffer may want to go further back.
std::size_t TMain::AskRecordsBack()
{
    ShowMsgDialog("Zadejte, o kolik záznamů před místem zastavení se má začít (0 = od místa zastavení).",
                  TMsgType::mtInfo, 0);
    QLineEdit value("0", this);
    value.hide();
    if (!ui::EditWithNumKeypad(&value))
        return 0;
    bool ok = false;
    const int back = value.text().toInt(&ok);
    return ok && back > 0 ? std::size_t(back) : 0;
}

void TMain::AcknowledgeAlarmClick()
{
    TLog::Sys("Usr:Alarm acknowledge pressed");
    if (Supervisor().Busy()) {
        // The job that met the alarm still ends; its own stop reads the machine.
        TLog::Sys("Err:Alarm acknowledge refused, a machine thread runs");
        ShowMsgDialog("Porucha trvá: úloha stroje ještě končí. Potvrďte poruchu po jejím skončení.",
                      TMsgType::mtWarning, 0);
        return;
    }
    if (!AcknowledgeMachineAlarm())
        ShowMsgDialog(std::string("Porucha trvá: nepodařilo se ověřit, že stroj stojí.\r\n") + kMayStillMoveText,
                      TMsgType::mtError, 0);
    RefreshMachineState();
    RefreshIndicators();
}

void TMain::SbtnCfgClick()
{
    TLog::Sys("Usr:Menu config");
    if (!NoJobRuns("Err:Config refused, a machine thread runs"))
        return;
    intTimer_->stop();
    // OK hands the settings to the window and the view through their receivers.
    if (ExecConfigDialog(this))
        OriginChanged();
    if (LinkReady)
        intTimer_->start();
    MainPanelSwith(LinkReady);
    RefreshIndicators();
}

void TMain::SbtnExitClick()
{
    TLog::Sys("Usr:Menu end");
    // The window cannot end over a moving machine: "Konec" ends the referencing first, and
    // the operator sees it end before deciding again.
    if (StopBackgroundReferencing(this)) {
        RefreshIndicators();
        return;
    }
    MsgCloseMain = true;
    if (ShowMsgDialog(main_text::kExitQuestion, TMsgType::mtSeriousQuestion, main_text::kExitHelp) == kMsgOk)
        close();
    MsgCloseMain = false;
}

void TMain::keyPressEvent(QKeyEvent* event)
{
    // The overrides of a running motion on Shift and the arrows.
    static const struct {
        Qt::Key key;
        const char* log;
        OperatorRequest request;
    } overrides[] = {{Qt::Key_Left, "Usr:Feed dn (key)", OperatorRequest::FeedDown},
                     {Qt::Key_Right, "Usr:Feed up (key)", OperatorRequest::FeedUp},
                     {Qt::Key_Up, "Usr:Spindle up (key)", OperatorRequest::SpindleUp},
                     {Qt::Key_Down, "Usr:Spindle dn (key)", OperatorRequest::SpindleDown}};
    // Space is taken by the event filter.
    if (Supervisor().Moving()) {
        if (event->modifiers() & Qt::ShiftModifier)
            for (const auto& o : overrides)
                if (event->key() == o.key) {
                    TLog::Sys(o.log);
                    Requests().Post(o.request);
                    return;
                }
    }
    QMainWindow::keyPressEvent(event);
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!Supervisor().Moving() || !widget)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        PostStop();
        return true;
    }
    // The Stop button acts when it is pressed, not when the finger leaves it.
    if (event->type() == QEvent::MouseButtonPress && widget->objectName() == "SbtnCycleStop")
        PostStop();
    return QMainWindow::eventFilter(watched, event);
}

void TMain::closeEvent(QCloseEvent* event)
{
    // The machine must not be left moving with nobody to answer it.
    if (AnyMachineThread()) {
        TLog::Sys("Err:Close refused, a machine thread runs");
        event->ignore();
        return;
    }
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    for (QTimer* timer : findChildren<QTimer*>())
        timer->stop();
    if (lineProbe_.valid())
        lineProbe_.wait();  // the line check's exchange ends before the station does
    bridge_->Close();
    StationShutdown(startupParams_);
    event->accept();
}

}  // namespace mivora::ui
