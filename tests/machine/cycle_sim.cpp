/*
 * Builds small G-code programs record by record and runs them through the real cycle code against
 * a simulated unit. A test connects a unit, installs its answers to interruptions and tool
 * changes, then starts the program. The cycle runs on its own thread and reports through the
 * bridge, whose callbacks play the operator. When the cycle has ended, the checks read the unit's
 * own position and command log, not the station's idea of them.
 */
#include "cycle_sim.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "core/event.h"
#include "core/event_log.h"
#include "core/machine_state.h"
#include "link/serial_port.h"
#include "link/transport.h"
#include "machine/cycle_control.h"
#include "machine/interruption.h"

namespace mivora::test {

namespace {
const Osy kNone{float(kNotGiven), float(kNotGiven), float(kNotGiven)};

RGcodeLine Record(int32_t ctype, int32_t code, Osy xyz = kNone, Osy ijk = kNone)
{
    RGcodeLine r;
    r.CType = ctype;
    r.Code = code;
    r.XYZ = xyz;
    r.IJK = ijk;
    return r;
}
}  // namespace

RGcodeLine G0(float x, float y, float z)
{
    return Record(kCtG, 0, {x, y, z});
}
RGcodeLine G1(float x, float y, float z)
{
    return Record(kCtG, 1, {x, y, z});
}
// X and Y stay marked as not given, so the record names Z alone.
RGcodeLine G1Z(float z)
{
    return Record(kCtG, 1, {float(kNotGiven), float(kNotGiven), z});
}
RGcodeLine Arc(bool clockwise, Osy end, Osy centre)
{
    return Record(kCtG, clockwise ? 2 : 3, end, centre);
}
RGcodeLine Plane(int g)
{
    return Record(kCtG, g);
}
// The time travels in the X slot of XYZ, so Dwell(0.5) gives XYZ.x = 0.5 with Y and Z not given.
RGcodeLine Dwell(double seconds)
{
    return Record(kCtG, 4, {float(seconds), float(kNotGiven), float(kNotGiven)});
}
RGcodeLine M(int code)
{
    return Record(kCtM, code);
}
RGcodeLine T(int tool)
{
    return Record(kCtTool, tool);
}
RGcodeLine S(double rpm)
{
    return Record(kCtSpindle, 0, {float(rpm), float(kNotGiven), float(kNotGiven)});
}
// A feed on its own is a record of no type with code -1; only its F field carries anything.
RGcodeLine F(double mmPerS)
{
    RGcodeLine r = Record(kCtNone, -1);
    r.F = mmPerS;
    return r;
}

TGcodeData Program(std::initializer_list<RGcodeLine> records)
{
    TGcodeData data;
    data.Allocate(records.size());
    for (const RGcodeLine& r : records)
        data.Append(r, "");
    return data;
}

void CycleSimTest::SetUp()
{
    SetupSimTest::SetUp();
    // The window's first showing leaves the spindle stopped.
    Vreteno.LastDir = 5;
    // Short dwells keep the runs quick; a test that must act during a dwell sets a longer one
    // after this.
    Vreteno.StartDwell = 0.05;
    Vreteno.StopDwell = 0.02;
    Chlazeni.StartDwell = 0.02;
    Ofuk.StartDwell = 0.02;
    Laser.StartDwell = 0.02;
    IntrEnable = 1 << kStopInput;  // the Stop button, pressed = 0
    IntrPolarita = 0;
    RGlob.OnIntrUp = true;
    RGlob.IntrAproachDist = 0.5;
    RGlob.Vymena.ParkAfterCyyle = false;
    RStatus.DataStatus = 2;
    RStatus.MinMaxStatus = 2;
    RStatus.RefStatus = 2;
    TLog::SysResize(1000000);  // the tests read back what a whole run logged
    SetLinkTiming({});
}

// The stop is repeated every 5 ms because the cycle may reach its wait only after an earlier
// round. The decision is stored before the event is set, so a woken thread finds it there.
void CycleSimTest::TearDown()
{
    // A test that failed while the cycle runs or waits for the operator: stop it and end.
    while (CycleThreadRunning()) {
        PostStop();
        IntrDecision = 2;
        IntrDecisionEvent.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WaitCycleEnd();
    SetupSimTest::TearDown();
}

// May be called again within a test to get a fresh unit. The server goes before the unit because
// it works on a reference to it. The adjustment comes last, so a test can override the counter
// setting too.
void CycleSimTest::Connect(const std::function<void(sim::UnitOptions&)>& adjust)
{
    ComClose();
    LinkReady = false;
    server_.reset();
    unit_.reset();
    SetupSimTest::Connect([&](sim::UnitOptions& o) {
        o.counterAtPosition = true;
        if (adjust)
            adjust(o);
    });
    RStatus.RefStatus = 2;  // the counter agrees with the position: the machine counts as referenced
}

bool CycleSimTest::Start(const TGcodeData& program)
{
    // The shared copy outlives a temporary passed in by the caller while the cycle thread still
    // reads it.
    program_ = std::make_shared<const TGcodeData>(program);
    return SbtnRunClick(bridge_, program_);
}

void CycleSimTest::WaitEnd(std::chrono::milliseconds limit)
{
    const size_t ended = bridge_.Count("CycleEnd") + 1;
    if (!bridge_.WaitForCount("CycleEnd", ended, limit)) {
        // What the station and the unit did last tells where the run got stuck.
        std::string trace;
        const auto lines = TLog::SysLines();
        // The size is compared first because the subtraction is unsigned and would wrap: 35 lines
        // start at 15, 12 lines start at 0.
        for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
            trace += lines[i] + "\n";
        const auto log = unit_->Log();
        for (size_t i = log.size() > 20 ? log.size() - 20 : 0; i < log.size(); ++i)
            trace += "unit: " + log[i].command + " -> " + log[i].reply + "\n";
        FAIL() << "the cycle did not end\n" << trace;
    }
    WaitCycleEnd();
}

void CycleSimTest::Run(const TGcodeData& program)
{
    ASSERT_TRUE(Start(program));
    WaitEnd();
}

// Choices are used in turn and the last one repeats, so {1} continues after every interruption.
// The list must not be empty, since the index is limited to size - 1. The counter is shared so
// that copies of the callback advance together.
void CycleSimTest::AnswerInterruptions(std::vector<int> choices)
{
    bridge_.AnswerTo("PreruseniStart", [this, choices, n = std::make_shared<size_t>(0)](const UiCall&) {
        unit_->Release(kStopInput);
        switch (choices[std::min((*n)++, choices.size() - 1)]) {
            case 1:
                SbtnContClick();
                break;
            case 2:
                SbtnEndClick();
                break;
            default:
                SbtnPevSenzClick();
                break;
        }
        return 0;
    });
}

void CycleSimTest::AnswerToolChanges(bool cont)
{
    bridge_.AnswerTo("VymenaMidStart", [cont](const UiCall&) {
        cont ? SbtnContClick() : SbtnEndClick();
        return 0;
    });
}

bool CycleSimTest::WaitFor(const std::function<bool(const sim::Axes&)>& reached, std::chrono::milliseconds limit)
{
    return TickUntil(
        {}, [&] { return reached(unit_->Position()); }, limit);
}

void CycleSimTest::ExpectAt(const Osy& mm)
{
    const sim::Axes truth = unit_->Position();
    const double want[3] = {mm.x, mm.y, mm.z};
    const double k[3] = {KrNaMm.x, KrNaMm.y, KrNaMm.z};
    // The tolerance is one step of the axis plus a little for float rounding: with k = 200 it is
    // about 0.005 mm.
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(truth[a], want[a], 1.0 / k[a] + 1e-6) << "axis " << a;
}

std::vector<std::string> CycleSimTest::ExecutedStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& c : Executed())
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// Keeps vectors the unit accepted, with a reply starting in 0 or 8, and drops the address:
// "0L100,0,0" becomes "L100,0,0". The standstill request "0L0" is left out, but "0C0,0,0" would be
// kept.
std::vector<std::string> CycleSimTest::MovingVectors() const
{
    std::vector<std::string> out;
    for (const sim::LogEntry& e : unit_->Log()) {
        const std::string& c = e.command;
        const bool taken = !e.reply.empty() && (e.reply[0] == '0' || e.reply[0] == '8');
        if (taken && c.size() > 2 && (c[1] == 'L' || c[1] == 'C') && c.substr(2) != "0")
            out.push_back(c.substr(1));
    }
    return out;
}

}  // namespace mivora::test
