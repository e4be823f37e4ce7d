#pragma once
#include <string>

#include "sim/pty_server.h"
#include "sim/unit_options.h"

namespace mivora::sim {

struct KpxsimOptions {
    UnitOptions unit;
    PtyServerOptions pty;
    bool control = true;  // read control commands from stdin
    bool help = false;
};

// Reads the command line; false with a message on a bad option.
bool ParseKpxsimOptions(int argc, char** argv, KpxsimOptions& out, std::string& error);

extern const char kKpxsimUsage[];

}  // namespace mivora::sim
