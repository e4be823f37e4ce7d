/*
 * Defines the storage of the process-wide machine model and the operations that act on it as a
 * whole. Configured values, motion state and flags are plain globals that other code reads and
 * writes directly. One function derives the lowest speed from the configured values and has to be
 * called again after they change; another puts the model back to its initial zero state.
 */
#include "core/machine_state.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace mivora {

RGlobRecord RGlob;

// Static storage makes these start at zero without an initialiser. A variable added here must also
// be added to ResetMachineState, or it keeps its old value across a reset.
uint8_t ComType;
uint8_t ComPort;
uint8_t Baud;
bool PackEn;
uint8_t PackLen;
bool CheckSum;
bool AutoConnect;
bool AutoSearch;
char IpAdr;
char CntAdr;
char FrekvAdr;

RVreteno Vreteno;
ROut Chlazeni;
ROut Ofuk;
ROut Laser;

Osy KrNaMm;
Osy Limity;
OsyBol RefOrig;
Osy VMax;
Osy VRef;
Osy VmaxSS;
Osy RefRetreat;
Osy RefRetract;
Osy RefOverTravel;
double Akcelerace;
double AkceleraceG0;
double MezniUhel;
int32_t VektorDelay;
double ShortVector;
double VmaxR1;
double OsOut;
double ZmenaPosuvu;
double ZmenaOtacek;
int32_t MaxPulsu;
int32_t MinPulsu;
double MinKrNaMm;
double Vmin;

uint16_t IntrEnable;
uint16_t IntrPolarita;
IndexedArray<std::string, 0, 15> IntrName;

OsyInt NewAbs;
OsyInt LastAbs;
OsyInt OldAbs;
OsyInt NextAbs;
OsyInt CountPos;
Osy LastLoc;
Osy FyzickaPoloha;
int32_t LastV;
int32_t LastB;
int32_t BrzdnaRychlost;
double Posuv;
double OrigPosuv;
double OrigOtacky;
double MulPosuv;
double MulOtacky;
bool RychloposuvAktivni;
std::atomic<uint8_t> Port0;

std::atomic<int32_t> IntrLevel;

std::atomic<bool> LinkReady;
std::atomic<bool> ExchangeBusy;

std::atomic<uint8_t> IntrDecision;
std::atomic<bool> IntrSoftware;
std::atomic<uint16_t> IntrInputs;

RStatusRecord RStatus;

Snapshot<Osy> LiveFyzickaPoloha;

void ClearOperatorRequests()
{
    Requests().Clear();
}

void UpdateDerivedMotion()
{
    // The axis with the fewest steps per mm decides: 400, 400 and 200 with MinPulsu 100 give
    // MinKrNaMm 200 and Vmin 0.5 mm/s.
    MinKrNaMm = std::min({static_cast<double>(KrNaMm.x), static_cast<double>(KrNaMm.y), static_cast<double>(KrNaMm.z)});
    Vmin = MinKrNaMm != 0.0 ? MinPulsu / MinKrNaMm : 0.0;
    // A NaN that comes through the minimum passes the test against zero and makes the quotient
    // NaN; it is turned into 0 here.
    if (!std::isfinite(Vmin))
        Vmin = 0.0;
}

namespace {

// Rebuilds each object in place as a value-initialised one: the same zero fill the
// process starts with, without a temporary copy of the large tool table and for
// objects (atomics, locks) that cannot be assigned.
template <typename... T>
void Refill(T&... objects)
{
    ((std::destroy_at(&objects), std::construct_at(&objects)), ...);
}

}  // namespace

// Each object is destroyed and rebuilt at its own address, so pointers to it stay usable
// afterwards, but a thread using one meanwhile would touch an object that is being destroyed.
void ResetMachineState()
{
    Refill(RGlob);
    Refill(ComType, ComPort, Baud, PackEn, PackLen, CheckSum, AutoConnect, AutoSearch, IpAdr, CntAdr, FrekvAdr);
    Refill(Vreteno, Chlazeni, Ofuk, Laser);
    Refill(KrNaMm, Limity, RefOrig, VMax, VRef, VmaxSS, RefRetreat, RefRetract, RefOverTravel, Akcelerace, AkceleraceG0,
           MezniUhel, VektorDelay, ShortVector, VmaxR1, OsOut, ZmenaPosuvu, ZmenaOtacek, MaxPulsu, MinPulsu, MinKrNaMm,
           Vmin);
    Refill(IntrEnable, IntrPolarita, IntrName);
    Refill(NewAbs, LastAbs, OldAbs, NextAbs, CountPos, LastLoc, FyzickaPoloha, LastV, LastB, BrzdnaRychlost, Posuv,
           OrigPosuv, OrigOtacky, MulPosuv, MulOtacky, RychloposuvAktivni, Port0);
    // The requests are reached through a function and emptied by their own Clear, not rebuilt like
    // the globals.
    Requests().Clear();
    Refill(IntrLevel);
    // LastReply, ReplyFlag and CommFailure are thread-local: this resets the calling thread's
    // copies and leaves those of other threads as they are.
    Refill(LastReply, ReplyFlag, CommFailure, LinkReady, ExchangeBusy);
    Refill(IntrDecision, IntrSoftware, IntrInputs, RStatus, LiveFyzickaPoloha);
}

}  // namespace mivora
