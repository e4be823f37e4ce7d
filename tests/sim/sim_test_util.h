#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/frame.h"
#include "sim/unit.h"

namespace mivora::sim::test {

// A unit whose time moves only when the test says so.
inline UnitOptions VirtualUnit()
{
    UnitOptions options;
    options.clock = ClockMode::Virtual;
    return options;
}

// Sends a command (address included, no "!") and returns the reply line; with
// checksum the request carries one and the reply's is checked and removed
// ("<bad checksum>" when it does not match).
inline std::string Ask(Unit& unit, const std::string& command, bool checksum = false)
{
    const std::string reply = unit.Request(RequestFrame(command, checksum));
    if (!checksum || reply.empty())
        return reply;
    const auto plain = StripChecksum(reply);
    return plain ? std::string(*plain) : "<bad checksum>";
}

// Sends each command and expects it done.
inline void Send(Unit& unit, const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        EXPECT_EQ(Ask(unit, command), "0") << command;
}

}  // namespace mivora::sim::test
