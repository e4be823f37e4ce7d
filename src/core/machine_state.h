#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "core/operator_requests.h"
#include "core/snapshot.h"

// The one process-wide machine model, reached by name from every module. It starts
// zero-filled; the configuration gives it its defaults and loads the parameter file over
// them. Configured values are written only by the window thread: a worker thread copies
// what it needs into its own TH_ fields when it is created. Flags that a running thread
// polls or that a window timer reads while a thread writes are atomics; whole values
// that cross threads go through a Snapshot.

namespace mivora {

// The global record: paths, work origin, program extents, display settings, timers,
// layers, tool table, sensors, tool change and start-up behaviour.
struct RGlobRecord {
    int32_t BtnHeight{};
    std::string ProgramDir;   // without a trailing separator
    std::string CfgFileName;  // inside ProgramDir
    std::string IpIdKpx;      // unit identification, part of the log file names
    Osy RefBodGlob;           // work position = machine position - RefBodGlob
    Osy TmpRefBod;            // origin being set in the jog dialog
    int32_t AktTool{};
    Osy MinWCS;
    Osy MaxWCS;
    RTime Time;
    bool UseRefBodSetJog{};
    double VelMaxChange{};  // percent
    double WebVerze{};
    bool CheckUpdates{};
    RMivoStyle MivoraStyle;
    RSpolParObr SpolparObr;
    RVymenaNastroje Vymena;
    int32_t MaxSysLogCount{};
    int32_t MaxPortNum{};
    double InputFiltr{};  // mm
    bool MinMaxVisibleOnly{};
    bool OnIntrUp{};
    double IntrAproachDist{};  // mm
    Rpanel PanelView;
    Rpanel PanelMain;
    int32_t PanelTopHeight{};
    int32_t PanelPosHeight{};
    int32_t PanelBtnsHeight{};
    int32_t PanelBtnsMod{};
    bool FeedUnitmmpm{};
    bool TouchScreen{};
    bool VkorekceJednotka{};
    int32_t ErrSleep{};
    int32_t ErrAtempts{};
    bool HlasitChybyKomunikace{};
    int32_t TimeLimitH{};
    int32_t TimeLimitX{};
    int32_t TimeLimitP{};
    int32_t TimeLimitCmd{};
    int32_t PosSleep{};
    int32_t PosInterval{};
    int32_t ListoutTimInterval{};
    uint8_t ImedSysLogSave{};
    uint8_t ImedSysLogFlush{};
    OsyBol UseRefer;
    double KompenzaceZkoseniXY{};  // mm of X per 1000 mm of Y
    bool InputStart{};
    int32_t InStartNum{};
    bool InputStop{};
    int32_t InStopNum{};
    TColor BackColor{};
    TColor OutLimColor{};
    TColor Lim3DColor{};
    TColor PosColor{};
    TColor PosColor2{};
    TColor MinMaxColor{};
    TColor SymbColor{};
    int32_t LimWidth{};
    int32_t WorkFeedWidth{};
    int32_t RapidFeedWidth{};
    float MinMaxWidth{};
    int32_t AktToolWidth{};
    int32_t PosWidth{};
    int32_t PosWidth2{};
    int32_t SymbWidth{};
    double PosAlpha{};
    double PosAlpha2{};
    double SymbAlpha{};
    double LimAlpha{};
    double MinmaxAlpha{};
    double RapidFeedAlpha{};
    double WorkFeedAlpha{};
    double AktToolAlpha{};
    bool DrawLim3d{};
    bool DrawMinMax{};
    bool DrawSymbols{};
    bool DrawRapidFeed{};
    bool Drawpos2{};
    uint8_t PosType{};
    double PanRatio{};
    double ZoominRatio{};
    double ViewOsOut{};  // mm
    bool WheelCheck{};
    int32_t ViewSegmentLength{};
    IndexedArray<TLayer, 0, 64> TabLayer;  // layer 0 holds moves before the first tool
    IndexedArray<RTool, 1, 64> Tool;
    RSens PohybSens;  // movable sensor
    RSens PevnySens;  // fixed sensor
    bool AutoClose{};
    double AutoCloseDelay{};  // s
    std::string LangStr;      // help folder inside ProgramDir
    int32_t StatTimInterval{};
    int32_t PosTimInterval{};
    int32_t ZoomTimInterval{};
    int32_t PUpdtTimInterval{};
    int32_t IntTimInterval{};
    int32_t ErrTimInterval{};
    int32_t CycleTiminterval{};
    bool RequireRefmoveOk{};
    bool OnStartRefer{};
    bool OnStartReferAsk{};
    bool AutoReloadData{};
    bool AutoSaveCfgChange{};
    bool AutoSaveCFGprogEnd{};
};

// Output states and window indicator states (0 fault or not done, 1 attention, 2 good).
// Machine threads switch the outputs while window timers draw them, hence atomics.
struct RStatusRecord {
    std::atomic<bool> SpindleActive{};
    std::atomic<bool> LaserActive{};
    std::atomic<bool> CoolantActive{};
    std::atomic<bool> AirBlowActive{};
    std::atomic<bool> DwellActive{};
    std::atomic<bool> RapidActive{};
    std::atomic<bool> IntrActive{};
    std::atomic<uint8_t> KpxStatus{};
    std::atomic<uint8_t> PortStatus{};
    std::atomic<uint8_t> RefStatus{};
    std::atomic<uint8_t> DataStatus{};
    std::atomic<uint8_t> MinMaxStatus{};
    std::atomic<uint8_t> IntrStatus{};
    std::atomic<uint8_t> IntrStatusShown{};  // 3: not drawn yet
};

extern RGlobRecord RGlob;

// --- Machine parameters beside RGlob ---

// Link to the unit.
extern uint8_t ComType;  // 0 RS232, 1 USB, 2 BT, 3 WIFI
extern uint8_t ComPort;
extern uint8_t Baud;  // baud index
extern bool PackEn;
extern uint8_t PackLen;
extern bool CheckSum;
extern bool AutoConnect;
extern bool AutoSearch;
extern char IpAdr;     // interpolator
extern char CntAdr;    // position counter
extern char FrekvAdr;  // spindle converter, 'N' when there is none

// Spindle and switched outputs.
extern RVreteno Vreteno;
extern ROut Chlazeni;
extern ROut Ofuk;
extern ROut Laser;

// Mechanics and dynamics.
extern Osy KrNaMm;  // steps per mm
extern Osy Limity;  // travel limits, machine coordinates
extern OsyBol RefOrig;
extern Osy VMax;
extern Osy VRef;
extern Osy VmaxSS;
extern Osy RefRetreat;
extern Osy RefRetract;
extern Osy RefOverTravel;
extern double Akcelerace;
extern double AkceleraceG0;
extern double MezniUhel;  // degrees
extern int32_t VektorDelay;
extern double ShortVector;
extern double VmaxR1;
extern double OsOut;
extern double ZmenaPosuvu;  // percent per override step
extern double ZmenaOtacek;
extern int32_t MaxPulsu;  // steps/s
extern int32_t MinPulsu;
extern double MinKrNaMm;  // derived, see UpdateDerivedMotion
extern double Vmin;       // derived

// Controller inputs: bit n of the words is input n.
extern uint16_t IntrEnable;
extern uint16_t IntrPolarita;  // 1 = normally closed
extern IndexedArray<std::string, 0, 15> IntrName;

// --- Shared run-time motion state ---
// Handed from one machine thread to the next: copied when a thread is created and
// written back when it ends, moments that the starting code keeps apart.
extern OsyInt NewAbs;
extern OsyInt LastAbs;
extern OsyInt OldAbs;
extern OsyInt NextAbs;
extern OsyInt CountPos;
extern Osy LastLoc;
extern Osy FyzickaPoloha;
extern int32_t LastV;
extern int32_t LastB;
extern int32_t BrzdnaRychlost;
extern double Posuv;
extern double OrigPosuv;
extern double OrigOtacky;
extern double MulPosuv;
extern double MulOtacky;
extern bool RychloposuvAktivni;
// The spindle thread writes its copy back while the window may switch test outputs.
extern std::atomic<uint8_t> Port0;

// --- Shared run-time flags ---
extern std::atomic<int32_t> IntrLevel;

// The transport's results of the last exchange: the reply (status first, no checksum),
// its interruption bit and a final failure. Each thread has its own: they tell the thread
// that made the exchange what became of it, and no other thread can clear or replace them
// in between. Shared: the link being up and the one-exchange-at-a-time guard.
// Defined here, not only declared: a thread-local seen with its constant initial value is
// reached directly, without the run-time initialisation call of one defined elsewhere.
inline thread_local Snapshot<std::string> LastReply;
inline thread_local std::atomic<bool> ReplyFlag{false};
inline thread_local std::atomic<bool> CommFailure{false};
extern std::atomic<bool> LinkReady;
extern std::atomic<bool> ExchangeBusy;

// Interruption handling: the operator's choice (0 none, 1 continue, 2 end, 4 measure
// with the fixed sensor) and the cause last read from the unit.
extern std::atomic<uint8_t> IntrDecision;
extern std::atomic<bool> IntrSoftware;
extern std::atomic<uint16_t> IntrInputs;

extern RStatusRecord RStatus;

// The last machine position read from the counter, in mm: written by the machine
// thread at every position read, drawn by the window timers.
extern Snapshot<Osy> LiveFyzickaPoloha;

// Recomputes MinKrNaMm (smallest steps per mm of the three axes) and Vmin (the lowest
// speed the interpolator can run, MinPulsu / MinKrNaMm). An axis with 0 steps per mm
// gives no usable lowest speed; Vmin is then 0, as with no known lowest step rate.
void UpdateDerivedMotion();

// Withdraws every request the window has raised for a running thread (stop and the
// four overrides), as a new run or a new start of the station begins.
void ClearOperatorRequests();

// Returns the whole model to the zero fill of process start. Only for a process state
// without running machine threads (tests, start-up).
void ResetMachineState();

}  // namespace mivora
