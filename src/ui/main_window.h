#pragma once
// The station's main window "Mivora Dazuv": the six status indicators on top, the 3D
// view in the centre with the view buttons on its left, the menu, cycle or interruption
// panel on the right and the work and machine position lines at the bottom. It draws the
// engine's state and forwards the operator's input; machine logic stays in the engine.
#include <QElapsedTimer>
#include <QMainWindow>
#include <array>
#include <future>
#include <memory>
#include <string>

#include "config/machine_params.h"
#include "core/machine_types.h"
#include "machine/cycle_control.h"
#include "machine/input_poll.h"
#include "machine/machine_supervisor.h"
#include "nc/gcode_line.h"
#include "ui/status_indicator.h"

class QLabel;
class QPushButton;
class QTimer;

namespace mivora {
class UiBridge;
}

namespace mivora::ui {

class CyclePanel;
class IntrPanel;
class MachineStateBar;
class PositionLine;
class StatusIndicator;
class ToolpathView;
class TViewPos;
class WindowBridge;

class TMain : public QMainWindow {
    Q_OBJECT
public:
    // The six indicators in their order on screen.
    enum Indicator { kPort, kKpx, kIntr, kRef, kData, kMinMax, kIndicatorCount };

    // Creation: every default, the message texts, the event log's command list; the
    // window's controls and timers; the message presenter installed.
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    UiBridge& Bridge();
    // True once the first showing's steps have run ("Sys:System init End").
    bool InitDone() const { return initDone_; }
    // How the parameter file was read at start-up.
    ParamLoadResult StartupParams() const { return startupParams_; }

    // --- What other parts call (published operations) ---
    void MainPanelSwith(bool state);
    void ShowIntr(const QString& cause, const QString& info);
    void Closeintr();
    void GcodeoutList(const RListout& listOut);
    void Connect();
    // The auto-detection dialog in place of a failed connection (or of the configuration).
    void CfgToDetectDg();
    void RefreshIndicators();
    // The work-space limit check with the limits indicator's hint.
    void CheckWorkSpace();
    void MainResize();
    void ApplyGuiCfg();
    // A program was loaded: the file name label and the limit check.
    void ProgramLoaded();
    // The load dialog closed on a loaded program: data hint, file name, the view on it.
    void ProgramShown();
    // The 3D view (null without OpenGL 3.3).
    ToolpathView* View() const { return toolpathView_; }

    // --- The window side of the engine's bridge calls ---
    void DrawPosition(const Osy& pos);
    void SetIndicatorHint(Indicator which, const QString& hint);
    void SetIntTimer(bool on);
    void OriginChanged();
    void ShowSensor(int type);
    void ShowTool(const QString& tool, const QString& desc, const QString& info);
    void PreruseniStart(const QString& cause, const QString& info);
    void PreruseniEnd();
    void VymenaStart();
    void VymenaMidStart(const QString& info);
    void VymenaMidEnd();
    void VymenaEnd();
    void CycleStart(int listoutInterval);
    void CycleEnd();
    CyclePanel& Cycle() { return *cyclePanel_; }

    // --- Timers (public so that tests can tick them) ---
    void PortUpdateTimer();
    void IntTimerTimer();
    void BlinkTimerTimer();
    void PosTimerTimer();
    void ListoutTimerTimer();
    void CycleStateTimerTimer();
    // One short exchange off the window thread while no job holds the link (LineCheckTimer).
    void LineCheckTimerTimer();
    // A stop signal ends the window as the operator's stop (StopSignalTimer).
    void StopSignalTimerTimer();
    // The machine's state drawn and the actions it allows enabled (from PosTimer).
    void RefreshMachineState();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Space and the Stop button reach the running motion whatever has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Creation.
    QWidget* CreateTopPanel();
    QWidget* CreateMenuPanel();
    QWidget* CreateCentre();
    QWidget* CreateBottomPanel();
    QPushButton* MenuButton(QWidget* parent, const char* name, const QString& caption);
    QTimer* Timer(const char* name, int interval, void (TMain::*tick)());
    void ConnectLoadDialog();

    // The first showing's steps, once.
    void FirstShow();
    void StartupConnection();
    void StartupReferencing();
    void AutoMachineRef();
    // A connection made after the start-up's: polling on, the position read and drawn.
    void LinkUp();

    // Menu commands.
    void SbtnConnectClick();
    void SbtnMachRefClick();
    void SbtnFileClick();
    void SbtnToolsClick();
    void SbtnRefPointClick();
    void SbtnRunClick();
    // "Navázat": the question, the journal's program loaded, then the engine resumes the job.
    void OfferResume();
    std::size_t AskRecordsBack();
    void RefreshResumeButton();
    void SbtnCfgClick();
    void SbtnExitClick();
    // False (logged, the reason shown) while `job` may not have the machine: no second job
    // may move it, nor any while the alarm locks it.
    bool MachineFree(MachineJob job);
    // The machine's actions enabled as the link (`link`) and the machine's state allow.
    void EnableMachineActions(bool link);
    // "Potvrdit poruchu": a fresh standstill read clears the alarm, or the operator hears why not.
    void AcknowledgeAlarmClick();
    // The line check's result and a line that hung up, taken while no job holds the link.
    void WatchLine();
    // The line is gone: the machine disconnected, the indicators and the operator told.
    void LinkLost(const std::string& cause);
    void OpenProgram(const QString& path);
    void ReloadProgram();
    void ShowFileName();

    std::unique_ptr<WindowBridge> bridge_;
    bool started_ = false;
    bool initDone_ = false;
    bool closing_ = false;
    ParamLoadResult startupParams_ = ParamLoadResult::Missing;
    bool blinkOn_ = false;  // TS_BlinkON
    Osy lastFyzickaPoloha_{};
    TInputPoll inputPoll_;
    CycleIndicatorView cycleView_;

    std::array<StatusIndicator*, kIndicatorCount> indicators_{};
    QWidget* panelTop_ = nullptr;
    MachineStateBar* stateBar_ = nullptr;
    QWidget* panelMenu_ = nullptr;
    QWidget* panelView_ = nullptr;
    QWidget* panelRight_ = nullptr;
    CyclePanel* cyclePanel_ = nullptr;
    IntrPanel* intrPanel_ = nullptr;
    QWidget* view_ = nullptr;
    ToolpathView* toolpathView_ = nullptr;
    TViewPos* viewPos_ = nullptr;
    PositionLine* wcs_ = nullptr;
    PositionLine* mcs_ = nullptr;
    std::array<QLabel*, 3> listout_{};
    QLabel* fileName_ = nullptr;

    QPushButton* sbtnConnect_ = nullptr;
    QPushButton* sbtnMachRef_ = nullptr;
    QPushButton* sbtnFile_ = nullptr;
    QPushButton* sbtnTools_ = nullptr;
    QPushButton* sbtnRefPoint_ = nullptr;
    QPushButton* sbtnRun_ = nullptr;
    QPushButton* sbtnResume_ = nullptr;
    QPushButton* sbtnCfg_ = nullptr;
    QPushButton* sbtnExit_ = nullptr;
    bool journal_ = false;  // a job's journal waits to be resumed

    QTimer* timerPortupdt_ = nullptr;
    QTimer* intTimer_ = nullptr;
    bool pollPaused_ = false;  // the load dialog stopped intTimer_ and starts it again
    QTimer* blinkTimer_ = nullptr;
    QTimer* posTimer_ = nullptr;
    QTimer* listoutTimer_ = nullptr;
    QTimer* cycleStateTimer_ = nullptr;
    QTimer* lineCheckTimer_ = nullptr;
    std::future<bool> lineProbe_;  // the unit answered the line check's exchange
    QTimer* stopSignalTimer_ = nullptr;
    bool decisionAsked_ = false;  // an interruption or tool change waits for the operator
    bool endingOnSignal_ = false;
    QElapsedTimer modalClosed_;  // when a dialog was last closed for a signal
};

// The operator-facing texts the window prepares at creation.
namespace main_text {
inline constexpr const char* kCaption = "Mivora Dazuv";
inline constexpr const char* kOpenTitle = "Otevřít soubor";
inline constexpr const char* kAllFiles = "Všechny soubory";
inline constexpr const char* kNoIntr = "Žádné aktivní přerušení";
inline constexpr const char* kNoKpx = "KPX jednotka nepřipojena";
inline constexpr const char* kNoPort = "Port neotevřen";
inline constexpr const char* kNoData = "Soubor neotevřen nebo chyba";
inline constexpr const char* kVymena = "Výměna";
inline constexpr const char* kExitQuestion = "Ukončit Mivora DAZUV?";
inline constexpr const char* kLinkLost = "Spojení s jednotkou KPX přerušeno";
inline constexpr const char* kLinkLostMessage =
    "Spojení s jednotkou KPX bylo přerušeno: jednotka neodpovídá.\r\n"
    "Zkontrolujte kabel a napájení jednotky a připojte ji znovu (Připojit).";
inline constexpr int kExitHelp = 31;
}  // namespace main_text

}  // namespace mivora::ui
