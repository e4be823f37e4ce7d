#pragma once
// Resuming a stopped job: the program's state just before the resume record, found by
// replaying the records before it the way the cycle treats them (without motion), and the
// checks that decide whether the job may be resumed at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/indexed_array.h"
#include "core/machine_types.h"
#include "machine/job_journal.h"
#include "nc/gcode_config.h"
#include "nc/gcode_line.h"

namespace mivora {

// What the cycle would have set up by the time it reaches a record.
struct ResumeModal {
    Osy Start{};              // program position where the record starts
    bool StartKnown = false;  // a motion record came before
    int32_t Plane = 17;
    double Feed = kNotGiven;  // mm/s, not given before any F
    int32_t Spindle = 0;      // rpm
    int32_t SpindleDir = 5;   // 3 on, 5 off
    bool Coolant = false, AirBlow = false, Laser = false;
    int32_t Tool = 0;            // 0: no tool change yet
    std::size_t ToolRecord = 0;  // the record that changed to Tool
};

// The state before record `k`. Records of tools whose layer is off change nothing, as in
// the cycle.
ResumeModal ModalStateBefore(const TGcodeData& program, const RConfig& config,
                             const IndexedArray<TLayer, 0, 64>& layers, std::size_t k);

// The record to resume at: `back` records before the first record not known to be done, but
// never before the change of the tool in the spindle there (the journal's origin holds for
// that tool only); when no motion of that tool came before it (its position is not known),
// the tool's change instead, so the section runs again whole.
std::size_t ResumeRecord(const TGcodeData& program, std::size_t done, std::size_t back);

// The tool a resume at record `from` cuts with: the one its own change record loads, else
// the one in the spindle before it (0: no tool change yet).
int32_t ResumeTool(const TGcodeData& program, const IndexedArray<TLayer, 0, 64>& layers, std::size_t from);

// Why a journal cannot be resumed: empty when it can. `referenced` is the machine's state,
// `unit` the identification of the connected unit (RGlob.IpIdKpx).
std::vector<std::string> ResumeRefusals(const JobState& journal, bool referenced, const std::string& unit);

}  // namespace mivora
