/*
 * Keeps the state of a running job on disk as key=value lines between a magic line and a checksum
 * line, and reads it back for a resume. WriteJournal and ReadJournal work on the file alone;
 * JobJournal adds the thread that writes at intervals. Update leaves a state in memory, Run wakes
 * and calls Flush, and Flush copies the state and hands it to Write. Begin comes first and writes
 * on the caller's thread; Finish or Abandon stops the writer before touching the file. mutex_
 * guards the state and the flags and is not held during disk work.
 */
#include "machine/job_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "core/event_log.h"
#include "core/message_port.h"

namespace mivora {
namespace {

constexpr const char* kMagic = "MivoraJob 1";

// FNV-1a, 64 bits: enough to tell a changed file or a damaged journal.
uint64_t Fnv1a(const char* data, size_t size, uint64_t hash = 1469598103934665603ull)
{
    // The hash argument lets a caller continue over blocks: hashing "ab" and then "cd" with the
    // first result equals hashing "abcd". The multiplication wraps at 64 bits, which is defined
    // for unsigned values.
    for (size_t i = 0; i < size; ++i) {
        hash ^= uint8_t(data[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Fixed width with leading zeros, 255 becoming 00000000000000ff. ReadJournal compares the checksum
// as text, so the width and the lower case matter.
std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string Coord(const Osy& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.4f,%.4f,%.4f", p.x, p.y, p.z);
    return text;
}

// The extra %c catches anything after the third number: "1,2,3" converts three items and passes,
// "1,2,3x" converts four and "1,2" two, and both are refused. `p` is left alone on failure.
bool ParseCoord(const std::string& text, Osy& p)
{
    double x, y, z;
    char tail;
    if (std::sscanf(text.c_str(), "%lf,%lf,%lf%c", &x, &y, &z, &tail) != 3)
        return false;
    p = {float(x), float(y), float(z)};
    return true;
}

// Values are written unescaped, one per line, so none may hold a line break; an '=' inside a value
// is harmless, since the reader splits at the first one. A key added here needs its branch in
// Field, or it is silently skipped on reading.
std::string Body(const JobState& s)
{
    std::ostringstream o;
    o << kMagic << "\n";
    o << "program=" << s.Program << "\n";
    o << "size=" << s.ProgramSize << "\n";
    o << "time=" << s.ProgramTime << "\n";
    o << "hash=" << Hex(s.ProgramHash) << "\n";
    o << "unit=" << s.Unit << "\n";
    o << "started=" << s.Started << "\n";
    o << "updated=" << s.Updated << "\n";
    o << "origin=" << Coord(s.Origin) << "\n";
    o << "tool=" << s.Tool << "\n";
    o << "measured=" << (s.ToolMeasured ? 1 : 0) << "\n";
    char reading[32];
    std::snprintf(reading, sizeof reading, "%.4f", s.ToolReading);
    o << "reading=" << reading << "\n";
    o << "plane=" << s.Plane << "\n";
    char feed[32];
    std::snprintf(feed, sizeof feed, "%.4f", s.Feed);
    o << "feed=" << feed << "\n";
    o << "spindle=" << s.Spindle << "\n";
    o << "spindledir=" << s.SpindleDir << "\n";
    o << "outputs=" << (s.Coolant ? 1 : 0) << (s.AirBlow ? 1 : 0) << (s.Laser ? 1 : 0) << "\n";
    o << "sent=" << s.RecordSent << "\n";
    o << "done=" << s.RecordDone << "\n";
    o << "position=" << Coord(s.Position) << "\n";
    o << "cause=" << s.Cause << "\n";
    // Left out for a program run as written; the reader then keeps the defaults of JobState.
    if (!s.Adaptation.empty())
        o << "adapted=" << s.Adaptation << "\nadaptedhash=" << Hex(s.AdaptedHash) << "\nadaptedtool=" << s.AdaptedTool
          << "\n";
    return o.str();
}

// False means a malformed value, and ReadJournal then rejects the whole journal. The number
// parsers demand that the text is not empty and is used up entirely, so "12a" fails instead of
// passing as 12.
bool Field(const std::string& key, const std::string& value, JobState& s)
{
    auto toU64 = [&](uint64_t& out, int base = 10) {
        char* end = nullptr;
        out = std::strtoull(value.c_str(), &end, base);
        return !value.empty() && *end == '\0';
    };
    auto toDouble = [&](double& out) {
        char* end = nullptr;
        out = std::strtod(value.c_str(), &end);
        return !value.empty() && *end == '\0';
    };
    // The sign is taken off before the unsigned parse: "-12" is read as 12 and negated, and a lone
    // "-" leaves no digits and fails.
    auto toI32 = [&](int32_t& out) {
        uint64_t v;
        const bool neg = !value.empty() && value[0] == '-';
        const std::string digits = neg ? value.substr(1) : value;
        char* end = nullptr;
        v = std::strtoull(digits.c_str(), &end, 10);
        out = neg ? -int32_t(v) : int32_t(v);
        return !digits.empty() && *end == '\0';
    };
    if (key == "program")
        return s.Program = value, true;
    if (key == "size")
        return toU64(s.ProgramSize);
    if (key == "time") {
        char* end = nullptr;
        s.ProgramTime = std::strtoll(value.c_str(), &end, 10);
        return !value.empty() && *end == '\0';
    }
    if (key == "hash")
        return toU64(s.ProgramHash, 16);
    if (key == "adapted")
        return s.Adaptation = value, true;
    if (key == "adaptedhash")
        return toU64(s.AdaptedHash, 16);
    if (key == "adaptedtool")
        return toI32(s.AdaptedTool);
    if (key == "unit")
        return s.Unit = value, true;
    if (key == "started")
        return s.Started = value, true;
    if (key == "updated")
        return s.Updated = value, true;
    if (key == "origin")
        return ParseCoord(value, s.Origin);
    if (key == "tool")
        return toI32(s.Tool);
    if (key == "measured")
        return s.ToolMeasured = value == "1", true;
    if (key == "reading")
        return toDouble(s.ToolReading);
    if (key == "plane")
        return toI32(s.Plane);
    if (key == "feed")
        return toDouble(s.Feed);
    if (key == "spindle")
        return toI32(s.Spindle);
    if (key == "spindledir")
        return toI32(s.SpindleDir);
    // One digit each for coolant, air blow and laser, in the order Body writes them: "101" is
    // coolant and laser on.
    if (key == "outputs") {
        if (value.size() != 3)
            return false;
        s.Coolant = value[0] == '1';
        s.AirBlow = value[1] == '1';
        s.Laser = value[2] == '1';
        return true;
    }
    if (key == "sent")
        return toU64(s.RecordSent);
    if (key == "done")
        return toU64(s.RecordDone);
    if (key == "position")
        return ParseCoord(value, s.Position);
    if (key == "cause")
        return s.Cause = value, true;
    return true;  // a key of a later version
}

std::string NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, so the writer thread and a thread calling Begin
    // do not share a buffer.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// write may take only part of the text, so the loop goes on from what was accepted. A signal's
// EINTR is retried; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The whole file; false when it is no file that can be read (a folder in its place).
bool ReadWhole(const std::filesystem::path& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Opening a folder read-only succeeds, so the file type has to be checked here.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // 0 is the end of the file, a negative result a read error; text read before an error
            // is not accepted.
            ok = n == 0;
            break;
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::filesystem::path JournalPath(const std::filesystem::path& programDir)
{
    return programDir / "Logs" / "Job.journal";
}

bool WriteJournal(const std::filesystem::path& path, const JobState& state)
{
    std::error_code ec;
    // The error is not looked at here: without the folder the open below fails and gives the
    // answer.
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::string body = Body(state);
    const std::string text = body + "crc=" + Hex(Fnv1a(body.data(), body.size())) + "\n";
    // The temporary file lies in the journal's own folder, because rename replaces a file
    // atomically only within one file system. O_TRUNC clears what an earlier broken write left.
    const std::string tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The content must be on the disk before the rename, or a power cut could leave the journal's
    // name on an incomplete file.
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The outcome of this step does not change the result, as the new journal is already in place
    // under its name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

JournalRead ReadJournal(const std::filesystem::path& path, JobState& state)
{
    std::error_code ec;
    if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found)
        return JournalRead::Missing;
    // A journal that cannot be read counts as damaged: it is never offered.
    std::string text;
    if (!ReadWhole(path, text))
        return JournalRead::Torn;
    // The last "crc=" is the checksum line, so the same letters in a path or a cause do no harm.
    // text.back() below is reached only when it was found, hence not on an empty text.
    const size_t crcAt = text.rfind("crc=");
    if (text.rfind(kMagic, 0) != 0 || crcAt == std::string::npos || text.back() != '\n')
        return JournalRead::Torn;
    // The 5 is "crc=" plus the closing line break: with crcAt 300 and a text of 321 characters, 16
    // digits remain.
    const std::string crc = text.substr(crcAt + 4, text.size() - crcAt - 5);
    if (crc != Hex(Fnv1a(text.data(), crcAt)))
        return JournalRead::Torn;
    // Filled apart, so the caller's state changes only when the result is Ok.
    JobState s;
    std::istringstream lines(text.substr(0, crcAt));
    std::string line;
    std::getline(lines, line);  // the magic line
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !Field(line.substr(0, eq), line.substr(eq + 1), s))
            return JournalRead::Torn;
    }
    state = s;
    return JournalRead::Ok;
}

bool ProgramIdentity(const std::string& file, uint64_t& size, int64_t& time, uint64_t& hash)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> buffer(1 << 16);
    // Must equal Fnv1a's default start value, so that the chained blocks give the same hash as one
    // pass over the whole file.
    uint64_t h = 1469598103934665603ull;
    // A file of 70000 bytes comes as 65536 and 4464; the short read ends the loop after gcount's
    // bytes are hashed. A read that brings nothing leaves the hash as it was.
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        h = Fnv1a(buffer.data(), size_t(in.gcount()), h);
    }
    size = uint64_t(st.st_size);
    time = int64_t(st.st_mtime);
    hash = h;
    return true;
}

JobJournal::JobJournal(std::filesystem::path path, int intervalMs) : path_(std::move(path)), intervalMs_(intervalMs) {}

// Stops the writer but neither saves a pending state nor removes the file; that is left to Abandon
// and Finish. After either of them the thread is no longer joinable and the join is skipped.
JobJournal::~JobJournal()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable())
        writer_.join();
}

bool JobJournal::Begin(const JobState& state)
{
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        state_.Started = state_.Updated = NowText();
        dirty_ = false;
    }
    // Outside the lock, because Write takes mutex_ itself when it fails. It also comes before the
    // thread starts, so two writes cannot meet on the same temporary file.
    const bool ok = Write(state_);
    if (!writer_.joinable())
        writer_ = std::thread([this] { Run(); });
    return ok;
}

// The start time set by Begin survives the copy. The writer is not woken: updates every 20 ms with
// an interval of 500 end up as roughly one write in 25.
void JobJournal::Update(const JobState& state)
{
    std::lock_guard lock(mutex_);
    const std::string started = state_.Started;
    state_ = state;
    state_.Started = started;
    dirty_ = true;
}

void JobJournal::Flush()
{
    JobState copy;
    {
        std::lock_guard lock(mutex_);
        if (!dirty_)
            return;
        // Cleared before the write, so an Update arriving meanwhile sets it again and is written
        // next time.
        dirty_ = false;
        state_.Updated = NowText();
        copy = state_;
    }
    Write(copy);
}

bool JobJournal::Write(const JobState& state)
{
    if (WriteJournal(path_, state))
        return true;
    // What is on disk now lags behind the run: a resume from it would run records a second
    // time (tool changes among them). Removing it needs no room on the disk.
    const bool removed = RemoveOwnJournal();
    {
        std::lock_guard lock(mutex_);
        // exchange returns the old flag, so only the first failure goes on to the log and the
        // message; later ones still remove the journal above.
        if (std::exchange(failed_, true))
            return false;
    }
    TLog::Sys("Err:Job journal not written (" + path_.string() + "), the job cannot be resumed");
    if (!removed)
        TLog::Sys("Err:Job journal behind the run cannot be removed (" + path_.string() + ")");
    // Once per run. On the writer's thread the message holds only the writer; the run goes on.
    ShowMsgDialog("Deník úlohy " + path_.string() + " nelze zapsat.\r\nPo selhání nebude možné na úlohu navázat." +
                      (removed ? "" : "\r\nStarší deník nelze odstranit: nenavazujte podle něj."),
                  TMsgType::mtWarning, 0);
    return false;
}

bool JobJournal::RemoveOwnJournal()
{
    // Only a journal of ours goes: a folder in its place is the operator's.
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is not taken for a folder and
    // the link itself is removed. A missing file sets no error and counts as removed.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path_, ec)))
        return true;
    std::filesystem::remove(path_, ec);
    return !ec;
}

void JobJournal::Finish()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        dirty_ = false;
    }
    wake_.notify_all();
    // Joined before the removal, or a write still under way could rename a new journal into place
    // afterwards.
    if (writer_.joinable())
        writer_.join();
    RemoveOwnJournal();
}

void JobJournal::Abandon(const std::string& cause)
{
    {
        std::lock_guard lock(mutex_);
        state_.Cause = cause;
        // Set even when no update is pending, since Flush would otherwise return without writing
        // the cause.
        dirty_ = true;
        stop_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable())
        writer_.join();
    Flush();
}

void JobJournal::Run()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Returns after the interval or as soon as stop_ is set; other wake-ups are ignored. The
        // lock is released around Flush, which takes it itself.
        wake_.wait_for(lock, std::chrono::milliseconds(intervalMs_), [this] { return stop_; });
        if (stop_ || !dirty_)
            continue;
        lock.unlock();
        Flush();
        lock.lock();
    }
}

}  // namespace mivora
