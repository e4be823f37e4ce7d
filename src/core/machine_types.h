#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/indexed_array.h"

// The small records of the machine model. Widths follow the machine's own conventions:
// Integer int32_t, Word uint16_t, Byte uint8_t, Single float, Double/Extended double,
// text std::string (UTF-8). Every member is value-initialised, so a default-made record
// is the zero fill the program starts from.

namespace mivora {

// A colour laid out as 0x00BBGGRR (red in the low byte); it becomes ARGB only when drawn.
using TColor = uint32_t;

// A point or per-axis value in millimetres (also per-axis speeds and steps per millimetre).
struct Osy {
    float x{};
    float y{};
    float z{};
    friend bool operator==(const Osy&, const Osy&) = default;
};

// A per-axis value in controller counts (steps).
struct OsyInt {
    int32_t x{};
    int32_t y{};
    int32_t z{};
    friend bool operator==(const OsyInt&, const OsyInt&) = default;
};

// A per-axis switch.
struct OsyBol {
    bool x{};
    bool y{};
    bool z{};
    friend bool operator==(const OsyBol&, const OsyBol&) = default;
};

// A side menu panel: IcoWidth pixels wide when IcoOnly, FullWidth otherwise.
struct Rpanel {
    bool IcoOnly{};
    int32_t IcoWidth{};
    int32_t FullWidth{};
};

// One display layer per tool number.
struct TLayer {
    std::string Name;
    bool Show{};
    TColor Color{};
    bool Use{};   // machine this tool's toolpaths
    bool Data{};  // the loaded program has moves of this tool
};

enum class TChlaz : uint8_t { Zadne = 0, Vzduch = 1, Mlha = 2, Proud = 3 };

enum class TObrob : uint8_t { CelyObjekt = 0, CelyPruchod = 1, Potvrzeni = 2 };

// One byte per controller input, as the configuration dialog edits them.
using TInputArray = IndexedArray<uint8_t, 0, 15>;

// Seconds per tool number.
using RTime = IndexedArray<double, 1, 64>;

// What the port search found.
struct RComPar {
    bool Found{};
    uint8_t PortTyp{};
    uint8_t ComNum{};
    uint8_t ComSpeed{};  // baud index
    char IpAdr{};
    char CntAdr{};
    char FrekvAdr{};
};

// The selected look: file <Name>.style in Styles, and its index in the style list.
struct RMivoStyle {
    std::string Name;
    int32_t ID{};
};

// One tool-length sensor.
struct RSens {
    bool Use{};
    double Thick{};  // sensor height, mm
    Osy Start;       // where a measurement starts; its Z is kept at or above 0
    double Vsens{};  // measuring speed, mm/s
    bool Tlac{};     // the sensor's button may start a measurement
    bool AutoMea{};
    bool AutoPos{};
    bool AskAutoPos{};
    OsyBol UsePos;  // which coordinates of Start are used
};

// Common machining parameters; only Rychloposuv and AproachDist drive anything.
struct RSpolParObr {
    double Rychloposuv{};
    double DefaultPosuv{};
    double DefaultOtacky{};
    double PrejezdNadMat{};
    double PrejezdNadUpin{};
    std::string PocatekXY;
    std::string RozmerPolot;
    std::string MatPolot;
    std::string Poznamka;
    double DefSpinDelay{};
    double AproachDist{};
};

// Tool change and parking: settings first, then the state of the change in progress.
struct RVymenaNastroje {
    Osy Parkovani;
    bool ParkAfterCyyle{};
    bool ParkAfterRef{};
    bool ParkAferOrig{};
    OsyBol UsePark;
    OsyBol UseTCPos;
    IndexedArray<Osy, 1, 64> PosTool;
    int32_t Index{};
    int32_t SouborIndex{};
    std::string ToolStr;
    std::string PoznStr;
    double PrvniMereni{};
    double RefBodGlobZPrvnihoNastroje{};
    bool ProvedenoPrvniMereni{};
    bool PrvniNastroj{};
    bool ReturnFromTC{};
    bool OdjezdNahoru{};
};

struct RVreteno {
    int32_t Otacky{};
    int32_t LastOtacky{};
    int32_t MinOtacky{};
    int32_t MaxOtacky{};
    double StartDwell{};
    double StopDwell{};
    double OnTime{};   // days
    double OffTime{};  // days
    uint8_t LastDir{};
};

// One switched output (coolant, air blow, laser).
struct ROut {
    double StartDwell{};
    double StopDwell{};
    double OnTime{};  // days
};

// One entry of the tool table. Only JmNastroje and Poznamka are used field by field;
// the rest travels as a whole with the table.
struct RTool {
    std::string JmNastroje;
    std::string MatNastroje;
    double SpodniPrumer{};
    double Radius{};
    double UhelSpicky{};
    double VyskaKuzele{};
    double HorniPrumer{};
    double DelkaBritu{};
    std::string Poznamka;
    double VretTime{};
    double LaserTime{};
    double LaserTime2{};
    double ChlazTime{};
    double OfukTime{};
    int32_t OfukCount{};
    TChlaz Chlaz{};
    bool ChlazPrejezd{};
    bool UseLaser{};
    bool UseOfuk{};
    bool VyjezdZapichem{};
    bool BezVyjezdu{};
    TObrob Obrob{};
    double HloubkaRychloposuvem{};
    std::array<uint8_t, 8160> Pruchod{};  // per-pass storage, only ever copied whole
    double AngleA{};
    int32_t Tnum{};
};

}  // namespace mivora
