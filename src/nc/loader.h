#pragma once
// Loading an NC program: the work behind the load dialog (TLoadDataDialog). Start runs
// on the window thread and starts the first loading thread (read the file, counting
// pass, and beside it the record dumps as far as it got), which starts the second
// (filling pass, the rest of the dumps, analysis, display buffers). The dialog's timer
// calls OnTimer: it reads the progress, and once the load has ended it hands the result
// over to the rest of the station and says what to show.
//
// The new program is built apart from the loaded one and replaces it only when OnTimer
// sees the end of the load, so Cancel (at the next record) and early errors leave the
// previous program untouched, and the previous record dumps too.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "nc/dump_file.h"
#include "nc/load_errors.h"
#include "nc/load_progress.h"
#include "nc/parser.h"
#include "nc/program_analysis.h"
#include "nc/program_dumps.h"
#include "nc/program_store.h"
#include "nc/record_buffer.h"
#include "nc/toolpath.h"

namespace mivora {

// Everything a load takes from the machine model, copied on the window thread when it
// starts.
struct LoaderSettings {
    ParserSettings Parser;
    AnalysisSettings Analysis;
    ToolpathSettings Toolpath;
    DumpTarget Dumps;  // DumpFiles, in ProgramDir
    bool AutoClose = false;
    double AutoCloseDelay = 1.0;
    int32_t StatTimInterval = 50;
    // The program's text when it is not the file's: an adapted program, loaded with the
    // file's name.
    std::shared_ptr<const std::string> Text;
    AdaptedSource Adapted;

    static LoaderSettings FromMachine();
};

// Texts and colours of the load dialog (ARGB).
namespace load_dialog {
inline constexpr const char* kCaption = "Nahravání souboru";
inline constexpr const char* kAnalyze = "Analýza souboru";
inline constexpr const char* kLoading = "- nahravám soubor -";
inline constexpr const char* kLoad = "Nahrávání souboru:";
inline constexpr const char* kMinMax = "Výpočet minim a maxim";
inline constexpr const char* kView = "Příprava zobrazení strojních drah";
inline constexpr const char* kComplete = "Hotovo celkem";
inline constexpr const char* kCompleteAtStart = "Hotovo celkem: 0%";  // LabComplete at the show event
inline constexpr const char* kLoadedOk = "- soubor načten OK -";
inline constexpr const char* kLoadError = "- chyba při načítání -";
inline constexpr const char* kDataStatusHint = "Soubor neotevřen nebo chyba";
inline constexpr uint32_t kYellow = 0xFFFFFF00;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kRed = 0xFFFF0000;
}  // namespace load_dialog

// What one timer tick shows and asks of the dialog.
struct LoadTick {
    enum class State { Loading, Success, Error, Stopped };
    State Phase = State::Stopped;
    // PrgBarAnalyze, PrgBarLoad, PrgBarMinmax, PrgBarView, PrgBarComplete.
    std::array<float, 5> Bars{};
    std::string CompleteText;  // LabComplete
    std::string InfoText;      // LabLoadInfo and its colour
    uint32_t InfoColor = load_dialog::kYellow;
    bool StopTimer = false;
    bool CloseDialog = false;        // auto-close after success
    bool CheckLimits = false;        // run the main window's work-space limit check
    bool RefreshIndicators = false;  // DataStatus changed: redraw the indicators
};

class TLoadData {
public:
    TLoadData() = default;
    ~TLoadData();
    TLoadData(const TLoadData&) = delete;
    TLoadData& operator=(const TLoadData&) = delete;

    // Show event: GcodeFileName := fileName, GcodeFileAge := its time, and the load starts
    // (a load still running is cancelled first). False when the file does not exist: then
    // nothing starts.
    bool Start(const std::string& fileName);
    bool Start(const std::string& fileName, const LoaderSettings& settings);

    // Cancel (or Esc): the loading threads stop at the next record, and nothing of this
    // load replaces the loaded program, even if it has just completed; GcodeFileName and
    // GcodeFileAge go back to what they were.
    void Cancel();
    // Waits until both loading threads have ended. The second one completes the dump files
    // after it has published the load's result.
    void Wait();
    bool Running() const { return running_.load(std::memory_order_acquire); }

    // LoadDataTimer (window thread).
    LoadTick OnTimer();

    // Label texts set at the show event: LabLoad and LabComplete.
    std::string LoadText() const;
    static std::string CompleteText(int32_t percent);
    // What a tick shows while loading: the four progress values, their mean and its text.
    static LoadTick LoadingTick(const std::array<float, 4>& progress);

    int32_t ErrCode() const { return errCode_.load(std::memory_order_acquire); }  // TS_ErrCode
    int32_t ErrTmp() const;                                                       // TS_ErrTmp
    int64_t LineCnt() const;                                                      // TS_LineCnt
    int32_t CountToClose() const { return countToClose_; }                        // TS_CountToClose
    const TLoadProgress& Progress() const { return progress_; }
    // The program of this load, once it has ended (nullptr before, or when it was cancelled
    // or failed before the filling pass).
    std::shared_ptr<const NcProgram> Result() const;

private:
    void Reset(const std::string& fileName, const LoaderSettings& settings);
    void FirstThread();
    void SecondThread(std::shared_ptr<RecordBuffer> records, std::shared_ptr<NcProgram> program,
                      std::shared_ptr<RecordDumps> dumps);
    void FillAndPrepare(RecordBuffer& records, NcProgram& program, RecordDumps& dumps, DisplayCounts& counts,
                        bool& recordsTaken, LoadFault& fault);
    void Finish(const LoadFault& fault, std::shared_ptr<NcProgram> program);
    void Apply(int32_t code);
    LoadTick ResultTick(int32_t code) const;

    // Set by Start on the window thread before the threads exist.
    LoaderSettings settings_;
    std::string fileName_;
    std::string previousFileName_;
    int64_t previousFileAge_ = 0;
    size_t previousLength_ = 0;
    int32_t countToClose_ = 0;

    // Written by the loading threads.
    TLoadProgress progress_;
    std::atomic<int32_t> errCode_{kLoadRunning};
    std::atomic<bool> running_{false};
    mutable std::mutex resultMutex_;
    int32_t errTmp_ = 0;
    int64_t lineCnt_ = 0;
    std::shared_ptr<NcProgram> result_;

    std::thread first_;
    std::thread second_;  // started by the first thread; joined after it
    // Set by a new start: the dumps of the load before, if still being written, are dropped
    // (the new load writes its own), so the window thread never waits for them.
    std::atomic<bool> dropDumps_{false};

    // Window thread only.
    bool started_ = false;
    bool discarded_ = false;
    bool applied_ = false;
    int32_t closeCnt_ = 0;
};

}  // namespace mivora
