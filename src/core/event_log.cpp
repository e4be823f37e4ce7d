/*
 * Keeps system events and the command list in two rings inside one static state, and writes them
 * as files under ProgramDir/Logs. Public methods take the state's mutex; the helpers that touch
 * the rings or the RGlob names expect it to be held. A system event is stamped, appended and then
 * saved if immediate saving or the policy asks. For an identified unit that save is refused until
 * SysLoad has joined the unit's old file to the ring.
 */
#include "core/event_log.h"

#include <mutex>
#include <system_error>

#include "core/log_ring.h"
#include "core/log_time.h"
#include "core/machine_state.h"
#include "core/safe_file_name.h"
#include "core/text_file.h"

namespace mivora {
namespace {

constexpr int kSysCapacityAtStart = 100;
constexpr int kComCapacity = 1000;
// The identification the log files carry before a unit is known.
constexpr const char* kNoUnit = "00000000";

struct LogState {
    std::mutex mutex;
    LogRing sys{kSysCapacityAtStart};
    LogRing com{kComCapacity};
    bool immediateSave = false;
    // The unit whose saved file has been merged into the ring. A unit's file is written
    // only after that: saving earlier would replace the machine's history with this
    // run's few lines before they were joined.
    std::string mergedUnit;
};

LogState& State()
{
    static LogState state;
    return state;
}

// Runs fn on the state with its lock held.
template <typename F>
auto Locked(F&& fn)
{
    LogState& state = State();
    // The mutex is not recursive, so fn must use the helpers below and not a TLog method, which
    // would lock it again. The plain auto return type hands back a copy, not a reference that
    // outlives the lock.
    std::lock_guard lock(state.mutex);
    return fn(state);
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A line break (CR, LF or CRLF) inside the text becomes " | "; breaks at its end go.
std::string OneLine(std::string_view text)
{
    // "a\r\nb\n" loses its last break here and comes out as "a | b"; two LFs inside the text would
    // give two separators.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        line += " | ";
    }
    return line;
}

// Everything below runs with the state's lock held.

std::string UnitId()
{
    return RGlob.IpIdKpx.empty() ? std::string(kNoUnit) : RGlob.IpIdKpx;
}

std::filesystem::path LogsFolderLocked()
{
    if (RGlob.ProgramDir.empty())
        return {};
    return std::filesystem::path(RGlob.ProgramDir) / "Logs";
}

std::filesystem::path SysLogPathLocked()
{
    const std::filesystem::path folder = LogsFolderLocked();
    if (folder.empty())
        return {};
    return folder / ("Mivora-" + SafeFileName(UnitId()) + ".log");
}

bool WriteLogFile(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    if (path.empty())
        return false;
    // Logs is made when missing, the program folder itself never: a mistyped folder
    // must not appear on disk.
    std::error_code error;
    std::filesystem::create_directory(path.parent_path(), error);
    return WriteTextLines(path, lines);
}

bool SysSaveLocked(LogState& state)
{
    // After a change from unit A to unit B, mergedUnit still names A, so saves fail until SysLoad
    // has run for B. The id 00000000 is exempt and needs no merge.
    if (UnitId() != kNoUnit && UnitId() != state.mergedUnit)
        return false;
    return WriteLogFile(SysLogPathLocked(), state.sys.Lines());
}

void SysLocked(LogState& state, std::string_view event)
{
    // Switched off before the append, so the end event itself is saved only if the policy asks;
    // FirstEntry switches it on in time to be saved itself.
    if (Contains(event, "System init End"))
        state.immediateSave = false;
    const std::string stamp = "[" + LogTimeText() + "] ";
    if (event == "FirstEntry") {
        state.immediateSave = true;
        state.sys.Append(stamp + "-----[" + LogDateText() + "]-----");
    } else {
        state.sys.Append(stamp + OneLine(event));
    }
    // Events with these texts do not trigger a save through the policy, even with save and flush
    // both 3; immediate saving still writes them.
    const bool policy = !Contains(event, "Save SysLog") && !Contains(event, "Save PlcLog") &&
                        SysLogPolicySaves(RGlob.ImedSysLogSave, RGlob.ImedSysLogFlush, event);
    if (state.immediateSave || policy)
        SysSaveLocked(state);
}

}  // namespace

bool SysLogPolicySaves(uint8_t save, uint8_t flush, std::string_view event)
{
    const bool cycleEnd = Contains(event, "Joblist EndCycle") || Contains(event, "CycleStart End");
    const bool toolChangeEnd = Contains(event, "ToolChange End");
    // flush counts only while save is 3: with save 1 and flush 3 a "ToolChange End" does not save,
    // with both at 3 each event does.
    switch (save) {
        case 1:
            return cycleEnd;
        case 2:
            return cycleEnd || toolChangeEnd;
        case 3:
            switch (flush) {
                case 1:
                    return cycleEnd;
                case 2:
                    return cycleEnd || toolChangeEnd;
                case 3:
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

void TLog::Create()
{
    // A new ring, so a capacity changed by ComResize returns to 1000 as well.
    Locked([&](LogState& state) { state.com = LogRing(kComCapacity); });
}

void TLog::Sys(std::string_view event)
{
    Locked([&](LogState& state) { SysLocked(state, event); });
}

void TLog::SysResize(int capacity)
{
    Locked([&](LogState& state) { state.sys.Resize(capacity); });
}

void TLog::ComResize(int capacity)
{
    Locked([&](LogState& state) { state.com.Resize(capacity); });
}

bool TLog::SysSave()
{
    return Locked([&](LogState& state) { return SysSaveLocked(state); });
}

void TLog::SysLoad()
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (RGlob.IpIdKpx.empty() || RGlob.IpIdKpx == kNoUnit) {
        SysLocked(state, "Err:Load SysLog FAILED, no KPX connected");
        return;
    }
    if (RGlob.IpIdKpx == state.mergedUnit)
        return;  // its lines are in the ring already
    const std::filesystem::path path = SysLogPathLocked();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        // With no saved file there is nothing to overwrite, so the unit counts as merged and
        // saving may begin.
        state.mergedUnit = RGlob.IpIdKpx;
        return;
    }
    // mergedUnit does not name this unit yet, so logging this event cannot overwrite the file
    // about to be read, even with immediate saving on. The line goes into state.sys and is carried
    // over below.
    SysLocked(state, "Sys:Load SysLog=" + path.string());

    // The saved lines go in front of this run's events; with more of them than the ring
    // holds, the newest stay.
    LogRing merged(state.sys.Capacity());
    // Reading into a separate ring leaves state.sys whole if the read fails. With a capacity of
    // 100, 98 saved lines and 5 events, the 3 oldest saved lines drop out.
    const bool read = ReadTextLines(path, [&merged](std::string_view line) {
        if (!line.empty())
            merged.Append(std::string(line));
    });
    if (!read)
        return;  // an unreadable file is never overwritten
    for (std::string& line : state.sys.Lines())
        merged.Append(std::move(line));
    state.sys = std::move(merged);
    // Set last: from here on saves are allowed, and the next one writes the joined lines.
    state.mergedUnit = RGlob.IpIdKpx;
}

void TLog::Add(std::string_view text)
{
    Locked([&](LogState& state) { state.com.Append("[" + LogTimeText() + "]" + OneLine(text)); });
}

void TLog::Nul()
{
    Locked([&](LogState& state) { state.com.Clear(); });
}

bool TLog::Save(std::string_view Jm)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    const std::filesystem::path folder = LogsFolderLocked();
    if (folder.empty())
        return false;
    const std::string name = Jm.empty() ? "List-" + UnitId() + ".log" : std::string(Jm);
    const std::filesystem::path path = folder / SafeFileName(name);
    std::error_code error;
    // The extension is replaced, not appended: job.log becomes job.bak, taking the place of an
    // earlier backup. The rename has to come before the write, which reuses the name.
    if (std::filesystem::is_regular_file(path, error)) {
        std::filesystem::path backup = path;
        backup.replace_extension(".bak");
        std::filesystem::rename(path, backup, error);
    }
    return WriteLogFile(path, state.com.Lines());
}

std::vector<std::string> TLog::SysLines()
{
    return Locked([&](LogState& state) { return state.sys.Lines(); });
}

std::vector<std::string> TLog::ComLines()
{
    return Locked([&](LogState& state) { return state.com.Lines(); });
}

int TLog::SysCapacity()
{
    return Locked([&](LogState& state) { return state.sys.Capacity(); });
}

int TLog::ComCapacity()
{
    return Locked([&](LogState& state) { return state.com.Capacity(); });
}

bool TLog::ImmediateSave()
{
    return Locked([&](LogState& state) { return state.immediateSave; });
}

std::filesystem::path TLog::LogsFolder()
{
    return Locked([](LogState&) { return LogsFolderLocked(); });
}

std::filesystem::path TLog::SysLogPath()
{
    return Locked([](LogState&) { return SysLogPathLocked(); });
}

void TLog::Reset()
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sys = LogRing(kSysCapacityAtStart);
    state.com = LogRing(kComCapacity);
    state.immediateSave = false;
    // Forgetting the merged unit lets SysLoad read the same unit's file again; the RGlob values
    // stay as they are.
    state.mergedUnit.clear();
}

void SetProgramDir(std::string dir)
{
    Locked([&](LogState&) { RGlob.ProgramDir = std::move(dir); });
}

void SetIpIdKpx(std::string id)
{
    Locked([&](LogState&) { RGlob.IpIdKpx = std::move(id); });
}

}  // namespace mivora
