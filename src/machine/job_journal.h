#pragma once
// The job journal: while a program runs, the station keeps in Logs/ what it needs to resume
// the job after the run stopped for another reason than its end (power cut, the PC restarted,
// the line gone, the process killed, the operator ended an interruption). The file is written
// whole to a temporary name, flushed and renamed over the journal, and carries a checksum, so
// a power cut leaves either the previous or the new journal, never a torn one.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/machine_types.h"

namespace mivora {

// What a resume needs to know of the job.
struct JobState {
    std::string Program;  // the program file
    uint64_t ProgramSize = 0;
    int64_t ProgramTime = 0;  // modification time, seconds since the epoch
    uint64_t ProgramHash = 0;
    std::string Unit;     // the KPX unit the job ran on (RGlob.IpIdKpx); empty in older journals
    std::string Started;  // "yyyy-mm-dd hh:nn:ss" of the run's start
    std::string Updated;  // of the last write
    Osy Origin;           // work origin (RefBodGlob) of the run, origin Z as corrected by tool changes
    int32_t Tool = 0;     // the tool in the spindle (0 none yet)
    bool ToolMeasured = false;
    double ToolReading = 0;  // the fixed sensor's reading of that tool when it was measured
    int32_t Plane = 17;      // 17, 18, 19
    double Feed = 0;         // mm/s as programmed
    int32_t Spindle = 0;     // rpm as programmed
    int32_t SpindleDir = 5;  // 3 on, 5 off
    bool Coolant = false, AirBlow = false, Laser = false;
    uint64_t RecordSent = 0;  // the record being sent to the unit
    uint64_t RecordDone = 0;  // every record before this one is known to have been executed
    Osy Position;             // machine position at the last read
    std::string Cause;        // why the run stopped, when it stopped without ending
    // A program run from an adapted text: the assumptions' keys (empty: the file as written),
    // the adapted text's hash and the tool inserted, so that a resume adapts it again alike.
    std::string Adaptation;
    uint64_t AdaptedHash = 0;
    int32_t AdaptedTool = 1;
};

// File of the journal inside a program folder.
std::filesystem::path JournalPath(const std::filesystem::path& programDir);

// Writes `state` atomically (temporary file, flush, rename). False when it cannot be written.
bool WriteJournal(const std::filesystem::path& path, const JobState& state);

enum class JournalRead : uint8_t { Ok, Missing, Torn };
// Reads a journal; Torn when it is incomplete or its checksum does not match.
JournalRead ReadJournal(const std::filesystem::path& path, JobState& state);

// The program file's size, time and content hash as the journal records them; false when
// the file cannot be read.
bool ProgramIdentity(const std::string& file, uint64_t& size, int64_t& time, uint64_t& hash);

// The journal of the running job. The cycle thread updates it after every record (a copy
// under a lock); a writer thread of its own writes it at most every `interval` ms, so the
// cycle never waits for the disk. A write that fails (a full disk) removes the journal it
// leaves behind the run, which removing still can: a resume from it would run records a
// second time. The job is resumable again once a later write holds the whole state.
class JobJournal {
public:
    explicit JobJournal(std::filesystem::path path, int intervalMs = 500);
    ~JobJournal();
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    // Writes the first journal of a run at once and starts the writer. When it cannot be
    // written the run goes on and the operator is told once that it cannot be resumed.
    bool Begin(const JobState& state);
    // Takes a new state; the writer writes it soon.
    void Update(const JobState& state);
    // The run ended at the program's end: the journal is removed.
    void Finish();
    // The run stopped without ending: the last state is written with its cause and kept.
    void Abandon(const std::string& cause);
    // Writes the state taken last, now.
    void Flush();

private:
    void Run();
    // Writes `state`. A failed write removes the journal on disk, which then lags behind
    // the run, and is logged and told to the operator once per run.
    bool Write(const JobState& state);
    // Removes the journal (a folder in its place is the operator's and stays); false when a
    // journal of ours stays.
    bool RemoveOwnJournal();

    const std::filesystem::path path_;
    const int intervalMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    JobState state_;
    bool dirty_ = false;
    bool stop_ = false;
    bool failed_ = false;  // a write failed: said once per run
    std::thread writer_;
};

}  // namespace mivora
