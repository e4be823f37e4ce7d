#pragma once
// G-code dialect settings: how the NC parser scales the words of a post-processor's output
// and which M codes switch the laser and the air blow. Read from Gcode.gcfg in the program
// folder at start-up; afterwards only read (by the loading and the cycle threads, which are
// started after the load, so they see the finished record).
#include <cstdint>
#include <string>

namespace mivora {

struct RConfig {
    double NasobitelSouradnic = 1.0;  // X, Y, Z, I, J, K, R (not the Q of G83)
    double NasobitelRychlosti = 1.0;  // F words
    double NasobitelOtacek = 1.0;     // S words
    double NasobitelProdlev = 1.0;    // dwell times: X of G4, P of G82/G83/G89
    std::string Extenze = "*.nc";     // kept for the file pattern, used by nothing else
    int32_t LaserOn = 70;
    int32_t LaserOff = 71;
    int32_t OfukOn = 13;
    int32_t OfukOff = 14;
    int32_t ChlazeniOff = 9;     // no key sets it
    bool FirstMoveCheck = true;  // key KontrolaPoVymene

    friend bool operator==(const RConfig&, const RConfig&) = default;
};

// The dialect settings in force.
extern RConfig Config;

inline constexpr const char* GcodeConfigFileName = "Gcode.gcfg";

// Resets Config to its defaults, then applies ProgramDir/Gcode.gcfg line by line when it
// exists. A missing or unreadable file is logged and reported to the operator (help 9);
// the defaults stay. True when the file was read.
bool LoadGcodeConfig();

// Applies one line of a Gcode.gcfg file to cfg: KEY='value' with the key exactly as written.
// Lines with unknown keys, or values the key's rule refuses, change nothing. False when the
// line sets the coordinate multiplier to 0, which is refused and must be reported: every
// program would load as one point.
bool ApplyGcodeConfigLine(RConfig& cfg, const std::string& line);

// The settings as a Gcode.gcfg file that loads back to them: every key in field order,
// KEY='value' lines ending in CR LF.
std::string GcodeConfigText(const RConfig& cfg);

}  // namespace mivora
