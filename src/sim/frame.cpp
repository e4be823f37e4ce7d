/*
 * Builds a request line whose "!" also goes into the checksum function.
 */
#include "sim/frame.h"

namespace mivora::sim {

std::string RequestFrame(std::string_view command, bool checksum)
{
    std::string frame = "!";
    frame += command;
    return checksum ? WithChecksum(frame) : frame;
}

}  // namespace mivora::sim
