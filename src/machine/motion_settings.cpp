/*
 * Copies the station's globals into one settings object and hands it out as shared and read-only,
 * so the parts of a job can hold the same copy without locking. A few values are derived here
 * instead of copied: the travel, the slack per axis and whether the machine is referenced.
 */
#include "machine/motion_settings.h"

#include "core/machine_state.h"

namespace mivora {

std::shared_ptr<const MotionSettings> TakeMotionSettings()
{
    auto s = std::make_shared<MotionSettings>();
    s->IpAdr = IpAdr;
    s->CntAdr = CntAdr;
    s->FrekvAdr = FrekvAdr;
    s->PosInterval = RGlob.PosInterval;
    s->ErrSleep = RGlob.ErrSleep;
    s->ErrAtempts = RGlob.ErrAtempts;
    s->KrNaMm = KrNaMm;
    s->MinKrNaMm = MinKrNaMm;
    s->KompenzaceZkoseniXY = RGlob.KompenzaceZkoseniXY;
    s->VMax = VMax;
    s->Vmin = Vmin;
    s->VmaxR1 = VmaxR1;
    s->VmaxSS = VmaxSS;
    s->MezniUhel = MezniUhel;
    s->VelMaxChange = RGlob.VelMaxChange;
    s->Akcelerace = Akcelerace;
    s->AkceleraceG0 = AkceleraceG0;
    s->ShortVector = ShortVector;
    s->MinPulsu = MinPulsu;
    s->MaxPulsu = MaxPulsu;
    s->Rychloposuv = RGlob.SpolparObr.Rychloposuv;
    s->OsOut = OsOut;
    s->VKorekceJednotka = RGlob.VkorekceJednotka;
    s->ZmenaPosuvu = ZmenaPosuvu;
    s->ZmenaOtacek = ZmenaOtacek;
    s->FeedUnitmmpm = RGlob.FeedUnitmmpm;
    s->UsePark = RGlob.Vymena.UsePark;
    s->Parkovani = RGlob.Vymena.Parkovani;
    s->IntrEnable = IntrEnable;
    s->IntrPolarita = IntrPolarita;
    s->OnIntrUp = RGlob.OnIntrUp;
    s->IntrAproachDist = RGlob.IntrAproachDist;
    s->InputStop = RGlob.InputStop;
    s->InStopNum = RGlob.InStopNum;
    s->IntrName = IntrName;
    s->TravelLimits = MachineTravel(Limity);
    constexpr float kCreepCounts = 3;
    // Three counts expressed in mm: at 400 steps per mm the slack is 3 / 400 = 0.0075 mm. An axis
    // without a positive scale gets 0 instead of a division by zero.
    const auto creep = [](float krNaMm) { return krNaMm > 0 ? kCreepCounts / krNaMm : 0.0f; };
    s->TravelSlack = {creep(KrNaMm.x), creep(KrNaMm.y), creep(KrNaMm.z)};
    // Referencing sets RefStatus to 2 on success and to 0 on failure.
    s->Referenced = RStatus.RefStatus == 2;
    return s;
}

}  // namespace mivora
