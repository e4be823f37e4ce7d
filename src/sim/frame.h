#pragma once
#include <string>
#include <string_view>

#include "core/line_checksum.h"

// The unit's line format: a request is "!" + address + command [+ "," + checksum] + CR,
// a reply is the status digit + data [+ "," + checksum] + CR.

namespace mivora::sim {

using mivora::CharSum;
using mivora::StripChecksum;
using mivora::WithChecksum;

// A request frame without its CR: "!" + command, with the checksum when asked.
std::string RequestFrame(std::string_view command, bool checksum);

}  // namespace mivora::sim
