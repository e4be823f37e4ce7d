#include "nc/loader.h"

#include <malloc.h>

#include <filesystem>
#include <thread>

#include "config/extra_settings.h"
#include "core/conversions.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "core/message_port.h"
#include "core/thread_priority.h"
#include "nc/parallel_pieces.h"
#include "nc/program_dumps.h"

namespace mivora {

LoaderSettings LoaderSettings::FromMachine()
{
    LoaderSettings s;
    s.Parser = ParserSettings::FromMachine();
    s.Analysis = AnalysisSettings::FromMachine();
    s.Toolpath = ToolpathSettings::FromMachine();
    s.Dumps = {DumpFiles, RGlob.ProgramDir};
    s.AutoClose = RGlob.AutoClose;
    s.AutoCloseDelay = RGlob.AutoCloseDelay;
    s.StatTimInterval = RGlob.StatTimInterval;
    return s;
}

TLoadData::~TLoadData()
{
    Cancel();
    Wait();
}

bool TLoadData::Start(const std::string& fileName)
{
    return Start(fileName, LoaderSettings::FromMachine());
}

bool TLoadData::Start(const std::string& fileName, const LoaderSettings& settings)
{
    dropDumps_ = true;
    Cancel();
    Wait();
    dropDumps_ = false;
    Reset(fileName, settings);
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec))
        return false;
    previousLength_ = LoadedProgram()->GcodeData.size();
    started_ = true;
    TLog::Sys("Sys:GcodeFile Load Start=" + fileName);
    TLog::Sys("dbg:Thread.Load Create");
    running_ = true;
    first_ = std::thread(&TLoadData::FirstThread, this);
    return true;
}

// The show event's start state (no thread runs).
void TLoadData::Reset(const std::string& fileName, const LoaderSettings& settings)
{
    settings_ = settings;
    fileName_ = fileName;
    previousFileName_ = GcodeFileName;
    previousFileAge_ = GcodeFileAge;
    GcodeFileName = fileName;
    GcodeFileAge = FileAge(fileName);
    closeCnt_ = 0;
    countToClose_ = TruncToInt(settings.AutoCloseDelay * 1000.0 / settings.StatTimInterval);
    for (auto* value :
         {&progress_.LoadPrgAnalyze, &progress_.LoadPrgFile, &progress_.LoadPrgMinMax, &progress_.LoadPrgView})
        value->store(0);
    progress_.LoadCancel = false;
    errCode_ = kLoadRunning;
    {
        std::lock_guard lock(resultMutex_);
        errTmp_ = 0;
        lineCnt_ = 0;
        result_.reset();
    }
    started_ = false;
    discarded_ = false;
    applied_ = false;
}

void TLoadData::Cancel()
{
    progress_.LoadCancel = true;
    if (started_ && !applied_ && !discarded_) {
        // The station keeps the program it had, and watches that program's file again.
        discarded_ = true;
        GcodeFileName = previousFileName_;
        GcodeFileAge = previousFileAge_;
    }
}

void TLoadData::Wait()
{
    // The first thread starts the second one, so it is joined first.
    if (first_.joinable())
        first_.join();
    if (second_.joinable())
        second_.join();
}

void TLoadData::FirstThread()
{
    TLog::Sys("dbg:Thread.Load Start");
    LoadFault fault;
    std::shared_ptr<RecordBuffer> records;
    std::shared_ptr<RecordDumps> dumps;
    // The record dumps are written while the pass runs, from the pieces it has finished;
    // they stop reading the buffer when it ends, and replace the old files only once the
    // filling pass has the records (a load that ends before drops them).
    const auto endPass = [&] {
        if (records)
            records->Close();
        if (dumps) {
            dumps->NC().StopReading();
            dumps->GCL().StopReading();
        }
    };
    try {
        auto text = std::make_shared<NcText>();
        std::string reason;
        const NcFileRead read = settings_.Text ? (*text = NcText(*settings_.Text), NcFileRead::Ok)
                                               : ReadNcFile(fileName_, *text, reason, settings_.Toolpath.Threads);
        if (read == NcFileRead::Unreadable) {
            TLog::Sys("Err:NC file not readable " + fileName_ + " (" + reason + ")");
            fault.Set(kErrFileUnreadable, 0);
        } else if (read == NcFileRead::NotText) {
            TLog::Sys("Err:NC file not text " + fileName_ + " (" + reason + ")");
            fault.Set(kErrNotText, 0);
        } else {
            TLog::Sys("Sys:NC file lines=" + std::to_string(text->LineCount()));
            TLog::Sys("Sys:NC file space=" + std::to_string(previousLength_));
            auto program = std::make_shared<NcProgram>();
            program->FileName = fileName_;
            program->Adapted = settings_.Adapted;
            ParseContext counting{settings_.Parser, progress_, fault, program->Tools};
            counting.Threads = settings_.Toolpath.Threads;
            records = std::make_shared<RecordBuffer>();
            if (settings_.Dumps.On)
                RemoveStaleDumps(settings_.Dumps.Dir);
            dumps = std::make_shared<RecordDumps>(settings_.Dumps);
            if (settings_.Dumps.On) {
                records->Share();
                // Beside the pass and its splitting threads: a GCL line takes about three
                // times as long to format as an NC line.
                dumps->NC().StartReading(*records);
                dumps->GCL().StartReading(*records, LoadThreads(settings_.Toolpath.Threads) >= 6 ? 2 : 1);
            }
            const int64_t count = ParseGcode(counting, *text, *records);
            endPass();
            // The records hold all the filling pass needs (they become the program's data);
            // the text's memory goes back to the system now (the heap may have kept it).
            text.reset();
            malloc_trim(0);
            TLog::Sys("dbg:errCode=" + std::to_string(fault.ErrCode));
            if (!fault.Failed() && !progress_.Cancelled()) {
                {
                    std::lock_guard lock(resultMutex_);
                    lineCnt_ = count;
                }
                second_ = std::thread(&TLoadData::SecondThread, this, std::move(records), std::move(program),
                                      std::move(dumps));
                TLog::Sys("dbg:Thread.Load End");
                return;  // the second thread ends the load
            }
        }
    } catch (const std::exception&) {
        // Out of memory, or no thread to be had: the program is too large for this station.
        TLog::Sys("Err:NC load out of memory");
        fault.Set(kErrOutOfMemory, 0);
    }
    endPass();
    dumps.reset();  // the record dumps are dropped before the load ends
    TLog::Sys("dbg:Thread.Load End");
    Finish(fault, nullptr);
}

void TLoadData::SecondThread(std::shared_ptr<RecordBuffer> records, std::shared_ptr<NcProgram> program,
                             std::shared_ptr<RecordDumps> dumps)
{
    LoadFault fault;
    DisplayCounts counts;
    bool recordsTaken = false;
    try {
        FillAndPrepare(*records, *program, *dumps, counts, recordsTaken, fault);
    } catch (const std::exception&) {
        TLog::Sys("Err:NC load out of memory");
        fault.Set(kErrOutOfMemory, 0);
    }
    fault.Set(kLoadOk, 0);  // only when nothing failed
    const bool loaded = fault.ErrCode == kLoadOk && !progress_.Cancelled();
    const std::shared_ptr<const NcProgram> data = program;
    Finish(fault, std::move(program));
    // The dumps only document the load: the operator has its program (or its fault's
    // message) meanwhile. They give way to everything else, the window first, which is
    // drawing the new program now. The record dumps replace the old ones once the filling
    // pass has taken the records (a load that ends before drops them).
    LowerThisThreadPriority(19);
    std::jthread recordDumps;
    if (recordsTaken)
        recordDumps = std::jthread([&] { dumps->Finish(data->GcodeData, settings_.Toolpath.Threads, dropDumps_); });
    if (loaded && settings_.Dumps.On)
        WriteViewDump(data->GcodeData, settings_.Toolpath, counts, settings_.Dumps, dropDumps_);
}

// Filling pass (the counting pass's records handed over), analysis and display buffers; stops at the first fault or
// cancel.
void TLoadData::FillAndPrepare(RecordBuffer& records, NcProgram& program, RecordDumps& dumps, DisplayCounts& counts,
                               bool& recordsTaken, LoadFault& fault)
{
    if (!records.MoveInto(program.GcodeData, progress_.LoadPrgFile, progress_.LoadCancel))
        return;
    recordsTaken = true;
    TLog::Sys("Sys:GcodeFile Load End (lines=" + std::to_string(program.GcodeData.size()) + ")");
    if (fault.Failed())
        return;
    progress_.LoadPrgFile = 100;
    // The analysis only reads the records and cannot fail once it has its start, so it
    // runs beside the display preparation, and even beside the counting of the display's
    // vertices when its start is plainly there. Its result counts only once the display
    // has been accepted.
    ProgramExtents extents;
    bool analysed = false;
    std::jthread analysis;
    const auto analyse = [&](int64_t start) {
        analysis = std::jthread([&, start] {
            analysed = start < 0 || AnalyseFrom(program.GcodeData, start, settings_.Analysis, extents, progress_);
        });
    };
    int32_t startCode = kLoadRunning;
    if (const int64_t start = AnalysisStart(program.GcodeData, startCode); startCode == kLoadRunning)
        analyse(start);
    // A program whose display would not fit in memory is refused before anything else is
    // computed for it.
    if (!CountDisplayVertices(program.GcodeData, settings_.Toolpath, counts, fault, progress_)) {
        if (fault.ErrCode == kErrOutOfMemory)
            dumps.Refuse();  // its record dumps would only delay the answer
        return;
    }
    // An incomplete first rapid ends the analysis without a code; the display's checks
    // then report it.
    const int64_t analysisStart = FindAnalysisStart(program.GcodeData, fault);
    if (fault.Failed())
        return;
    if (!analysis.joinable())
        analyse(analysisStart);
    const bool built = BuildToolpath(program.GcodeData, settings_.Toolpath, counts, program.Toolpath, fault, progress_,
                                     settings_.Dumps);
    analysis.join();
    program.Extents = extents;
    if (analysed)
        progress_.LoadPrgMinMax = 100;
    if (built)
        progress_.LoadPrgView = 100;
}

// The end of a load, on whichever thread it ends: the result goes to the window thread's
// next timer tick, which publishes it.
void TLoadData::Finish(const LoadFault& fault, std::shared_ptr<NcProgram> program)
{
    if (progress_.Cancelled()) {
        TLog::Sys("Sys:GcodeFile Load Cancelled");
    } else {
        {
            std::lock_guard lock(resultMutex_);
            errTmp_ = fault.ErrTmp;
            result_ = std::move(program);
        }
        errCode_.store(fault.ErrCode, std::memory_order_release);
    }
    running_.store(false, std::memory_order_release);
}

int32_t TLoadData::ErrTmp() const
{
    std::lock_guard lock(resultMutex_);
    return errTmp_;
}

int64_t TLoadData::LineCnt() const
{
    std::lock_guard lock(resultMutex_);
    return lineCnt_;
}

std::shared_ptr<const NcProgram> TLoadData::Result() const
{
    if (ErrCode() == kLoadRunning)
        return nullptr;
    std::lock_guard lock(resultMutex_);
    return result_;
}

std::string TLoadData::LoadText() const
{
    return std::string(load_dialog::kLoad) + " " + fileName_;
}

std::string TLoadData::CompleteText(int32_t percent)
{
    return std::string(load_dialog::kComplete) + ": " + std::to_string(percent) + " %";
}

// Hands the ended load over (window thread, once): a program that went through the
// filling pass replaces the loaded one; the machine model gets its extents and tools.
void TLoadData::Apply(int32_t code)
{
    applied_ = true;
    if (auto program = Result()) {
        if (program->Extents.MinMaxValid) {
            RGlob.MinWCS = program->Extents.MinWCS;
            RGlob.MaxWCS = program->Extents.MaxWCS;
        }
        for (int n = 1; n <= 64; ++n) {
            RGlob.TabLayer[n].Data = program->Tools.Data[n];
            if (program->Tools.Data[n])
                RGlob.Tool[n].JmNastroje = program->Tools.Name[n];
        }
        SetLoadedProgram(std::move(program));
    }
    RStatus.DataStatus = code == kLoadOk ? 2 : 0;
}

LoadTick TLoadData::OnTimer()
{
    if (!started_ || discarded_)
        return {};
    const int32_t code = ErrCode();
    if (code == kLoadRunning)
        return LoadingTick(
            {progress_.LoadPrgAnalyze, progress_.LoadPrgFile, progress_.LoadPrgMinMax, progress_.LoadPrgView});
    LoadTick tick = ResultTick(code);
    if (!applied_) {
        Apply(code);
        if (code != kLoadOk) {
            ShowMsgDialog(LoadErrorText(code, ErrTmp(), fileName_), TMsgType::mtError, LoadErrorHelp(code));
            return tick;
        }
    }
    if (code == kLoadOk && settings_.AutoClose && ++closeCnt_ > countToClose_) {
        tick.StopTimer = true;
        tick.CloseDialog = true;
        TLog::Sys("Sys:LoadDataDg Close (auto)");
    }
    return tick;
}

LoadTick TLoadData::LoadingTick(const std::array<float, 4>& progress)
{
    LoadTick tick;
    tick.Phase = LoadTick::State::Loading;
    const float mean = (progress[0] + progress[1] + progress[2] + progress[3]) / 4;
    tick.Bars = {progress[0], progress[1], progress[2], progress[3], mean};
    tick.CompleteText = CompleteText(TruncToInt(mean));
    tick.InfoText = load_dialog::kLoading;
    tick.InfoColor = load_dialog::kYellow;
    return tick;
}

// The dialog's state once the load has ended.
LoadTick TLoadData::ResultTick(int32_t code) const
{
    LoadTick tick;
    if (code == kLoadOk) {
        tick.Phase = LoadTick::State::Success;
        tick.Bars = {100, 100, 100, 100, 100};
        tick.CompleteText = CompleteText(100);
        tick.InfoText = load_dialog::kLoadedOk;
        tick.InfoColor = load_dialog::kGreen;
        tick.CheckLimits = true;
    } else {
        tick.Phase = LoadTick::State::Error;
        tick.StopTimer = true;
        tick.InfoText = load_dialog::kLoadError;
        tick.InfoColor = load_dialog::kRed;
        tick.RefreshIndicators = true;
    }
    return tick;
}

}  // namespace mivora
