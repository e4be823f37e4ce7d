#pragma once
#include <cstdint>
#include <string>

#include "core/snapshot.h"

// Connecting to the unit: open the configured port, put the unit into the configured
// checksum mode, check that an interpolator answers, read the identification and
// version texts of the three modules. Runs on the window thread; a success sets
// LinkReady, without which the transport refuses every command. There is no
// disconnection: the link stays up until the program ends.

namespace mivora {

// Lamp and glow colours of the module lamps (ARGB).
inline constexpr uint32_t kLampGreen = 0xFF008000;
inline constexpr uint32_t kLampRed = 0xFFFF0000;
inline constexpr uint32_t kLampGrey = 0xFF808080;
inline constexpr uint32_t kGlowColor = 0xFFFF4500;

// One module as the "KPX hardware" panel of the configuration dialog shows it.
struct ModuleView {
    std::string version;  // the version label ("Nenalezeno", "Nepoužito" or the text)
    uint32_t lamp = 0;    // 0 while not queried
    bool glow = false;    // glow of kGlowColor around the lamp
};

// What GetKpxInfo found: interpolator, position counter, spindle converter, and the
// unit identification label.
struct KpxInfo {
    ModuleView interp;
    ModuleView poscnt;
    ModuleView freq;
    std::string id;
};

// The latest KpxInfo, for the configuration dialog.
extern Snapshot<KpxInfo> KpxInfoView;

// Hints of the main window's two status labels.
struct LinkHints {
    std::string port;  // "Port=COM<n>\r\nBaud=<rate>"
    std::string kpx;   // "KPX=<interpolator version>\r\nID=<identification>"
};
extern Snapshot<LinkHints> LinkHintTexts;

// The connection routine. Reuses a port that is already open. Shows errors (port not
// openable, no interpolator) only with `showErrors`. On success also resizes the event
// log to RGlob.MaxSysLogCount and puts the unit's saved log in front of this run's.
bool KpxConnect(bool showErrors);

// 2 when an interpolator answers "?" at IpAdr (its reply contains "IP"), else 0 (with
// `showErrors`: "KPX jednotka není k portu COM<n> připojena nebo neodpovídá").
// A raw exchange: the transport refuses everything until the link is up.
uint8_t KpxIdentify(bool showErrors);

// Queries the three modules ("?", and "Q" for the identification into RGlob.IpIdKpx,
// the top pulse rate into MaxPulsu); logs each result; publishes KpxInfoView. Nothing
// happens unless LinkReady.
KpxInfo GetKpxInfo();

// What the window does after one connection attempt at start-up.
enum class StartupLink {
    kConnected,         // start the interval timer
    kOpenAutoDetect,    // the unit was not found: open the detection dialog
    kStartPortUpdates,  // retry from the port-update timer
};
// At start-up: connects when AutoConnect is on (errors shown only when AutoSearch is
// off, because the detection dialog takes over otherwise).
StartupLink StartupConnect();

// One tick of the port-update timer: it has stopped itself; with AutoConnect on it
// tries to connect silently.
struct PortUpdateStep {
    bool connected = false;    // disable "Připojit", start the interval timer
    bool restartTimer = true;  // start the port-update timer again
    bool setConnectButton = false;
    bool connectButtonEnabled = false;
};
PortUpdateStep PortUpdateTick();

}  // namespace mivora
