/*
 * Connects to the machine and drives the dialog models without a window. ConnectMachine must
 * succeed first: it loads the settings, opens the link and reads the position, stopping at the
 * first step that fails. ReferenceHeadless then does the work of a window's timer, sleeping and
 * ticking the model until it has finished, and prints what the model's view shows.
 */
#include "cli/machine_session.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "core/conversions.h"
#include "core/format.h"
#include "core/machine_state.h"
#include "core/program_start.h"
#include "link/connection.h"
#include "link/transport.h"
#include "machine/measurement_dialog_model.h"
#include "machine/referencing_dialog_model.h"
#include "machine/referencing_state.h"
#include "machine/station.h"
#include "machine/station_session.h"

namespace mivora::cli {

namespace {

// The dialogs' status timer.
void Tick()
{
    // An interval of zero or less becomes 50 ms, so the loop doesn't spin without a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(RGlob.StatTimInterval > 0 ? RGlob.StatTimInterval : 50));
}

}  // namespace

bool ConnectMachine()
{
    // The shipped defaults are no machine's settings: nothing moves by them.
    if (!StartupMayUseMachine()) {
        std::fprintf(stderr,
                     "Stroj ještě není nastaven: složka programu %s byla vytvořena z výchozích souborů, "
                     "mivora-cli proto strojem nepohne. Uložte nebo importujte nastavení stroje v okně stanice "
                     "(Nastavení), nebo do složky zkopírujte default.cfg stroje a smažte v ní soubor %s.\n",
                     RGlob.ProgramDir.c_str(), kNotConfiguredMark);
        return false;
    }
    StationCreate();
    StationLoadSettings();
    // Comes after the settings are loaded and before the connection is opened, as the link is to
    // use the loaded values.
    RefreshLinkSettings();
    if (!KpxConnect(true)) {
        std::fprintf(stderr, "KPX jednotka nepřipojena (COM%d)\n", ComPort);
        return false;
    }
    // The unit is stopped if it still runs a queue, its outputs switched off, its position read.
    if (!ReadStartPosition()) {
        std::fprintf(stderr, "Chyba komunikace: poloha stroje nepřečtena\n");
        return false;
    }
    return true;
}

bool ReferenceHeadless(UiBridge& bridge)
{
    TRefMachDialog dialog(bridge);
    dialog.FormShow();
    // Lives outside the loop so that HaltOnStopSignal gets the same flag on each round.
    bool halted = false;
    do {
        Tick();
        HaltOnStopSignal(dialog, halted);
        // Both conditions must be met to leave: the dialog no longer running and RefIdle set.
        dialog.TimerTick();
    } while (dialog.Running() || !RefIdle);
    dialog.TimerTick();
    for (int a = 0; a < 3; ++a) {
        const RefAxisView& row = dialog.View().Axis[a];
        std::printf("%c: %-20s %s\n", kAxisLetter[a], row.Status.c_str(), row.Pos.c_str());
    }
    std::printf("%s\n", dialog.View().State.c_str());
    // Taken before the dialog is closed below, so the result doesn't depend on what closing does.
    const bool ok = RStatus.RefStatus == 2;
    if (dialog.View().Open)
        dialog.SbtnOkClick();
    return ok;
}

// The static dialog is built on the first call with that call's bridge; later calls reuse it and
// only select the sensor and show it again.
void ShowSensorDialogHeadless(UiBridge& bridge, int type)
{
    // One sensor dialog for the whole run, as the window has.
    static TSenzorDialog dialog(bridge);
    dialog.SenzorSelect(type);
    dialog.FormShow();
}

}  // namespace mivora::cli
