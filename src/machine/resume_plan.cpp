#include "machine/resume_plan.h"

#include <algorithm>

#include "machine/record_kinds.h"

namespace mivora {
namespace {

void ApplyM(ResumeModal& m, int32_t code, const RConfig& config)
{
    switch (code) {
        case 3:
        case 5:
            m.SpindleDir = code;
            break;
        case 7:
            m.AirBlow = true;
            break;
        case 8:
            m.Coolant = true;
            break;
        case 9:
            m.Coolant = m.AirBlow = false;
            break;
        default:
            break;
    }
    if (code == config.LaserOn)
        m.Laser = true;
    if (code == config.LaserOff)
        m.Laser = false;
    if (code == config.OfukOn)
        m.AirBlow = true;
    if (code == config.OfukOff)
        m.AirBlow = false;
}

}  // namespace

ResumeModal ModalStateBefore(const TGcodeData& program, const RConfig& config,
                             const IndexedArray<TLayer, 0, 64>& layers, std::size_t k)
{
    ResumeModal m;
    bool skip = false;
    for (std::size_t i = 0; i < k && i < program.size(); ++i) {
        const RGcodeLine& r = program[i];
        if (IsToolChangeRecord(r))
            skip = !layers[r.Code].Use;
        if (skip)
            continue;
        if (r.CType == kCtG && r.Code >= 17 && r.Code <= 19)
            m.Plane = r.Code;
        if (IsMotionRecord(r)) {
            m.Start = WithGiven(m.Start, r.XYZ);
            m.StartKnown = true;
            if (r.Code == 0)
                m.Laser = false;  // a rapid switches the laser off
        }
        if (IsToolChangeRecord(r)) {
            m.Tool = r.Code;
            m.ToolRecord = i;
            m.SpindleDir = 5;  // the tool change stops the spindle and every output
            m.Coolant = m.AirBlow = m.Laser = false;
        }
        if (IsGiven(r.F))
            m.Feed = r.F;
        if (r.CType == kCtSpindle && IsGiven(r.XYZ.x))
            m.Spindle = static_cast<int32_t>(r.XYZ.x + 0.5f);
        if (r.CType == kCtM)
            ApplyM(m, r.Code, config);
    }
    return m;
}

std::size_t ResumeRecord(const TGcodeData& program, std::size_t done, std::size_t back)
{
    if (program.size() == 0)
        return 0;
    // The section of the tool in the spindle at `done`: the journal's origin is that tool's.
    std::size_t section = 0;
    for (std::size_t i = std::min(done, program.size() - 1) + 1; i-- > 0;) {
        if (IsToolChangeRecord(program[i])) {
            section = i;
            break;
        }
    }
    const std::size_t k = std::max(done > back ? done - back : 0, section);
    if (k >= program.size())
        return program.size();
    // A resume inside the section needs the machine's position known: its first motion (the
    // full rapid that gives it) must come before.
    for (std::size_t i = section; i < k; ++i) {
        if (IsMotionRecord(program[i]))
            return k;
    }
    return section;  // the whole section again, with its tool change
}

int32_t ResumeTool(const TGcodeData& program, const IndexedArray<TLayer, 0, 64>& layers, std::size_t from)
{
    if (from < program.size() && IsToolChangeRecord(program[from]) && layers[program[from].Code].Use)
        return program[from].Code;
    return ModalStateBefore(program, RConfig{}, layers, from).Tool;
}

std::vector<std::string> ResumeRefusals(const JobState& journal, bool referenced, const std::string& unit)
{
    std::vector<std::string> refusals;
    // The journal's origin, tool and position are this machine's only: a journal that came with
    // a copied program folder belongs to another. A journal without the unit cannot be told.
    if (journal.Unit.empty())
        refusals.push_back("Deník úlohy neuvádí jednotku KPX, úlohu nelze spojit s tímto strojem.");
    else if (journal.Unit != unit)
        refusals.push_back("Úloha běžela na jednotce KPX " + journal.Unit + ", připojena je jednotka " + unit + ".");
    uint64_t size = 0, hash = 0;
    int64_t time = 0;
    if (!ProgramIdentity(journal.Program, size, time, hash))
        refusals.push_back("Program " + journal.Program + " nelze přečíst.");
    else if (size != journal.ProgramSize || hash != journal.ProgramHash)
        refusals.push_back("Program " + journal.Program + " se od přerušení změnil.");
    if (!referenced)
        refusals.push_back("Stroj nemá provedené reference: nejprve najeďte referenční body.");
    return refusals;
}

}  // namespace mivora
