#pragma once
// The fixture of the cycle tests: the set-up fixture's simulated unit, a station ready to
// run (program loaded, inside the limits, short dwells, the Stop button input armed), a
// program written record by record, and the run of a cycle to its end.
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/machine_types.h"
#include "nc/gcode_line.h"
#include "setup_sim.h"

namespace mivora::test {

// Records as the parser makes them.
RGcodeLine G0(float x, float y, float z);
RGcodeLine G1(float x, float y, float z);
RGcodeLine G1Z(float z);
// Arc to `end` around the absolute `centre` (only the plane's two axes matter).
RGcodeLine Arc(bool clockwise, Osy end, Osy centre);
RGcodeLine Plane(int g);  // 17, 18, 19
RGcodeLine Dwell(double seconds);
RGcodeLine M(int code);
RGcodeLine T(int tool);
RGcodeLine S(double rpm);
RGcodeLine F(double mmPerS);
TGcodeData Program(std::initializer_list<RGcodeLine> records);

class CycleSimTest : public SetupSimTest {
protected:
    static constexpr int kStopInput = 7;

    void SetUp() override;
    void TearDown() override;

    // Starts a fresh unit whose counter agrees with its true position (a referenced
    // machine) and connects; a unit served before is taken down first.
    void Connect(const std::function<void(sim::UnitOptions&)>& adjust = {});

    // Starts the cycle; false when the start checks refused it.
    bool Start(const TGcodeData& program);
    // Waits for the end of the cycle started by Start; fails the test when it does not end.
    void WaitEnd(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Start and WaitEnd.
    void Run(const TGcodeData& program);

    // The operator's answers to the interruption panel: the Stop button is released, then
    // the choices in turn (1 continue, 2 end, 4 fixed sensor; the last one repeats).
    void AnswerInterruptions(std::vector<int> choices);
    // Every tool-change panel is answered with continue (or with end).
    void AnswerToolChanges(bool cont);
    // Blocks until the unit's true position satisfies `reached` (wall-clock limit).
    bool WaitFor(const std::function<bool(const sim::Axes&)>& reached,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The true position equals machine point `mm` within one step per axis.
    void ExpectAt(const Osy& mm);
    // Commands the unit executed that start with `prefix` (address included).
    std::vector<std::string> ExecutedStartingWith(const std::string& prefix) const;
    // Executed vectors that move ("L"/"C" with a non-zero delta), in order.
    std::vector<std::string> MovingVectors() const;

    std::shared_ptr<const TGcodeData> program_;
};

}  // namespace mivora::test
