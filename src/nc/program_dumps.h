#pragma once
// The dump files of the parsed program: DumpNC.txt (the records as the NC listing shows
// them, numbered from N1) and DumpGCL.txt (every field of every record, numbered from N0).
//
// A load starts them while its counting pass runs: each file has a thread that writes the
// pieces of records the pass has finished (see RecordBuffer::Share). Once the pass is over
// the rest is formatted from the program's data in pieces side by side, on threads threads
// (0: one per core), and written in order; only then do the files replace the old ones.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nc/dump_file.h"
#include "nc/gcode_line.h"
#include "nc/record_buffer.h"

namespace mivora {

// One of the two record dumps.
class RecordDump {
public:
    // The dump's line of record index.
    using Format = void (*)(std::string& text, const RGcodeLine& record, std::string_view comment, size_t index);

    static RecordDump NC(const DumpTarget& target);
    static RecordDump GCL(const DumpTarget& target);
    // Without Finish the file is dropped.
    ~RecordDump() { Discard(); }
    RecordDump(RecordDump&&) = delete;

    // Writes the pieces records publishes until it is closed: readers threads take turns
    // with them, each formatting its pieces apart and writing them in order.
    void StartReading(RecordBuffer& records, int32_t readers = 1);
    // Waits for those threads (the buffer closed first).
    void StopReading();
    // Writes the records not yet written from data (those of the pass that read), and
    // puts the file in place of the old one. Once drop is set, it ends soon and leaves the
    // old file.
    void Finish(const TGcodeData& data, int32_t threads, const std::atomic<bool>* drop = nullptr);

private:
    void Discard();
    RecordDump(const DumpTarget& target, const char* name, std::string_view heading, Format format);
    void ReadPieces(RecordBuffer& records, size_t first, size_t step);

    std::optional<DumpFile> file_;
    Format format_;
    std::vector<std::jthread> readers_;
    std::mutex turnMutex_;
    std::condition_variable turnChanged_;
    size_t written_ = 0;          // records
    bool readerStopped_ = false;  // a reader has ended: the pieces after it are not written
};

// Both record dumps of a load.
class RecordDumps {
public:
    explicit RecordDumps(const DumpTarget& target);

    // Once set, the dumps stop at their next write: the program was refused.
    void Refuse() { refused_ = true; }
    // Both record dumps finished side by side (see RecordDump::Finish).
    void Finish(const TGcodeData& data, int32_t threads, const std::atomic<bool>& drop);
    RecordDump& NC() { return nc_; }
    RecordDump& GCL() { return gcl_; }

private:
    static DumpTarget Refusable(DumpTarget target, const std::atomic<bool>* refused);

    std::atomic<bool> refused_{false};
    RecordDump nc_;
    RecordDump gcl_;
};

// The dumps written from data at once.
void WriteDumpNC(const DumpTarget& target, const TGcodeData& data, int32_t threads = 0);
void WriteDumpGCL(const DumpTarget& target, const TGcodeData& data, int32_t threads = 0);

}  // namespace mivora
