#pragma once
#include <memory>
#include <string>

#include "sim/unit.h"

// Serves a Unit on a pseudo-terminal: a background thread reads the requests that a
// program writes to the terminal's slave side and writes the unit's replies back.
// The slave device is what a serial-port layer opens; a symbolic link to it can be
// placed where a COM number resolves (<program folder>/ports/COM<n>).

namespace mivora::sim {

struct PtyServerOptions {
    // Where to place a symbolic link to the slave device; empty for none. Its folder is
    // made when missing; an existing link there is replaced, any other file is refused.
    std::string linkPath;
    // Listen at this one line speed (bits/s, e.g. 115200): while the slave side is set
    // to another speed the unit hears only noise and answers nothing. 0 = any speed.
    int baud = 0;
};

class PtyServer {
public:
    // Opens the terminal, places the link and starts serving at once.
    explicit PtyServer(Unit& unit, PtyServerOptions options = {});
    ~PtyServer();  // Stop()
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    bool Ok() const;                       // serving
    const std::string& Error() const;      // why not, when !Ok()
    const std::string& SlavePath() const;  // e.g. /dev/pts/7
    const std::string& LinkPath() const;   // the link made, or empty
    // Stops the thread, removes the link (when it still points at our slave) and closes
    // the terminal. Safe to call more than once.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mivora::sim
