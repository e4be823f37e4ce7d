#pragma once
// The event log: a ring of system events, kept in a file per unit so that the history of
// one machine survives restarts, and the command list of the program cycle's motion
// markers. One log for the whole process; every operation is safe from any thread, and
// appending an event and saving it happen under one lock. A missing or unwritable Logs
// folder only makes a save fail (the result says so); it never stops the caller.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mivora {

class TLog {
public:
    // Empties the command list to 1000 empty entries.
    static void Create();

    // Appends "[hh:nn:ss.zzz] " + event to the system ring ("FirstEntry" appends the run
    // separator with the date and switches immediate saving on until an event containing
    // "System init End"), then saves when immediate saving or the save policy asks.
    // Line breaks inside the event become " | ", so each event stays one line.
    static void Sys(std::string_view event);

    static void SysResize(int capacity);
    static void ComResize(int capacity);

    // Writes the system ring, oldest first, as the whole content of
    // Logs/Mivora-<unit>.log. False when it cannot be written.
    static bool SysSave();

    // Called once the unit is identified: puts the lines of the unit's saved file in front
    // of this run's events. Until it has run for the current unit, that unit's file is
    // not written, since that would replace the machine's history with this run's lines;
    // a second call for the same unit merges nothing.
    static void SysLoad();

    // Appends "[hh:nn:ss.zzz]" + text to the command list.
    static void Add(std::string_view text);
    // Empties the command list.
    static void Nul();
    // Writes the command list, oldest first, to Logs/<Jm> (made a safe file name); an
    // older file of that name is kept with the extension ".bak". An empty name means
    // "List-<unit>.log". False when it cannot be written.
    static bool Save(std::string_view Jm);

    // What the log holds now, oldest first, empty entries left out.
    static std::vector<std::string> SysLines();
    static std::vector<std::string> ComLines();
    static int SysCapacity();
    static int ComCapacity();
    static bool ImmediateSave();

    // ProgramDir/Logs and the system log file in it; empty while ProgramDir is not set
    // (then nothing is written anywhere).
    static std::filesystem::path LogsFolder();
    static std::filesystem::path SysLogPath();

    // Back to the state of process start: system ring of 100, command list of 1000, both
    // empty, immediate saving off.
    static void Reset();
};

// Whether the save policy (RGlob.ImedSysLogSave, RGlob.ImedSysLogFlush) saves the
// system log after this event.
bool SysLogPolicySaves(uint8_t save, uint8_t flush, std::string_view event);

// RGlob.ProgramDir and RGlob.IpIdKpx name the log files. Code that changes them while
// other threads may be logging does it through these, under the log's lock. A new unit
// identification is followed by TLog::SysLoad.
void SetProgramDir(std::string dir);
void SetIpIdKpx(std::string id);

}  // namespace mivora
