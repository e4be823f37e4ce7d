#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/interpolator.h"
#include "sim/interrupt_registers.h"
#include "sim/machine_body.h"
#include "sim/unit_options.h"

// The command sets of the unit's three modules. Each handler takes the command text
// after the address and returns the reply (status and data), or nothing when the text
// is not a command of that module (so a shared address can try the next module).

namespace mivora::sim {

struct Reply {
    int status = 0;    // result code; the caller adds the pending bit
    std::string data;  // reply data after the status and a blank
};

// What the unit switches outside its motion.
struct Peripherals {
    uint8_t outputs = 0xFF;     // "O0,"
    int converterPermille = 0;  // converter "V"
    bool sequenceOpen = false;  // "MU" .. "MD"
};

struct UnitParts {
    const UnitOptions& options;
    std::string ipVersion;
    MachineBody& body;
    Interpolator& ip;
    InterruptRegisters& intr;
    Peripherals& io;
};

std::optional<Reply> InterpolatorCommand(std::string_view cmd, UnitParts& unit);
std::optional<Reply> CounterCommand(std::string_view cmd, UnitParts& unit);
std::optional<Reply> ConverterCommand(std::string_view cmd, UnitParts& unit);

// The interpolator commands a packet may carry ("L", "C", "V", "B", "XM"), parsed
// ahead of execution so that a packet is taken whole or not at all.
struct MotionCommand {
    enum class Kind { Vector, Speed, Braking, Override } kind = Kind::Vector;
    Steps delta{};  // machine sense (Z up)
    bool continuous = false;
    int value = 0;
};

// 0 and the parsed command, or the status that refuses the text (3 unknown, 4 syntax,
// 5 out of range).
int ParseMotionCommand(std::string_view cmd, MotionCommand& out);
// Applies a parsed command; a vector must fit (not halted, a free slot, not zero).
void ApplyMotionCommand(const MotionCommand& command, Interpolator& ip);
bool IsZeroVector(const MotionCommand& command);

}  // namespace mivora::sim
