/*
 * Turns a load error code and its argument into the operator's message and a help index.
 * LoadErrorText puts a fixed heading above the cause, and Cause picks the wording by code. Nothing
 * is stored between calls. A new code needs a case in Cause, and one in LoadErrorHelp only if a
 * help text exists under the same number.
 */
#include "nc/load_errors.h"

namespace mivora {
namespace {

constexpr const char* kCrLf = "\r\n";

// Shared by the codes that name the missing coordinate, which add their own last line, and by the
// one that does not.
std::string IncompleteFirstMove(int32_t tool)
{
    // The first operand must be a std::string, because + cannot join two plain literals.
    return std::string("Neúplně definovaný první pojezd po výměně nástroje T") + std::to_string(tool) + kCrLf + kCrLf +
           "Má být např: G0 X30 Y20 Z10" + kCrLf + "Nějaká souřadnice chybí.";
}

std::string Cause(int32_t code, int32_t tmp, const std::string& fileName)
{
    // The meaning of tmp depends on the code: a tool number for the first-move, tool range and G83
    // errors, a line number wherever the text says "řádku" or "Řádek", and unused otherwise.
    switch (code) {
        case 1:
            return IncompleteFirstMove(tmp) + kCrLf + kCrLf + "Chybí souřadnice X";
        case 2:
            return IncompleteFirstMove(tmp) + kCrLf + kCrLf + "Chybí souřadnice Y";
        case 3:
            return IncompleteFirstMove(tmp) + kCrLf + kCrLf + "Chybí souřadnice Z";
        case kErrMotionBeforeTool:
            return "Pohyb před výměnou nástroje";
        case kErrIncompleteFirstRapid:
            return IncompleteFirstMove(tmp);
        case kErrToolRange:
            return "Nástroj T" + std::to_string(tmp) + " mimo povolený rozsah 1-64";
        case kErrArcBeforeXyz:
            return "Oblouk (G2/G3) před polohou XYZ";
        case kErrNoMotion:
            return "Nenalezen žádný pohyb stroje";
        case kErrCycleG83Q:
            return "Cyklus G83 bez platného kroku Q u nástroje T" + std::to_string(tmp) + kCrLf + kCrLf +
                   "Má být např: G83 X10 Y10 Z-5 Q1" + kCrLf +
                   "Krok Q musí být zadán, větší než 0 a ne příliš malý vůči hloubce.";
        case kErrFileUnreadable:
            return "Soubor " + fileName + " nelze přečíst.";
        // The limit is spelled out in the text, as are 64 and 1000000 in others, so changing such
        // a limit means changing its message too.
        case kErrLineTooLong:
            return "Řádek " + std::to_string(tmp) + " je příliš dlouhý (více než 1024 znaků mimo komentář)." + kCrLf +
                   "Soubor zřejmě není NC program.";
        case kErrOutOfMemory:
            return "Program je příliš velký, pro jeho načtení nestačí paměť.";
        // The key names must stay exactly as ApplyGcodeConfigLine compares them, since the
        // operator copies them into the file. An inch is 25.4 mm, so X2 then stands for 50.8 mm.
        case kErrInchProgram:
            return "Program je v palcích (G20 na řádku " + std::to_string(tmp) +
                   "), ale souřadnice se nepřepočítávají na milimetry." + kCrLf + kCrLf +
                   "Nastavte v souboru Gcode.gcfg NasobitelSouradnic='25,4' (posuvy v palcích za minutu také "
                   "NasobitelRychlosti='25,4') a načtěte soubor znova.";
        case kErrDegenerateArc:
            return "Oblouk na řádku " + std::to_string(tmp) +
                   " nelze provést: má nulový poloměr, střed v počátečním bodě nebo koncový bod mimo kružnici." +
                   kCrLf + kCrLf + "Střed I, J, K se čte jako poloha (při G91 vůči začátku oblouku)." + kCrLf +
                   "Program se středy vůči začátku oblouku potřebuje na začátku G91.1." + kCrLf +
                   "Opravte oblouk v NC souboru a načtěte soubor znova.";
        case kErrBadFeed:
            return "Neplatný posuv F na řádku " + std::to_string(tmp) + ": posuv musí být větší než 0.";
        case kErrNotText:
            return "Soubor " + fileName + " není textový soubor nebo má neznámé kódování." + kCrLf +
                   "Soubor zřejmě není NC program.";
        case kErrArcTooFine:
            return "Oblouk na řádku " + std::to_string(tmp) +
                   " nelze provést: je tak velký, že by se musel rozdělit na více než 1000000 úseků." + kCrLf +
                   kCrLf + "Zkontrolujte poloměr R nebo střed I, J, K a načtěte soubor znova.";
        case kErrNumberOutOfRange:
            return "Číslo na řádku " + std::to_string(tmp) + " je příliš velké, nelze s ním počítat." + kCrLf +
                   "Opravte ho v NC souboru a načtěte soubor znova.";
        // Also reached by the codes that are no errors: kLoadRunning would read "Neznámá chyba
        // -1".
        default:
            return "Neznámá chyba " + std::to_string(code);
    }
}

}  // namespace

std::string LoadErrorText(int32_t code, int32_t tmp, const std::string& fileName)
{
    return std::string("Chyba při načítání G-kódu") + kCrLf + Cause(code, tmp, fileName);
}

int LoadErrorHelp(int32_t code)
{
    // For the listed codes the help index equals the code. The others must not simply return
    // theirs: kErrCycleG83Q is 9, and help 9 already belongs to the Gcode.gcfg messages.
    switch (code) {
        case 1:
        case 2:
        case 3:
        case kErrMotionBeforeTool:
        case kErrToolRange:
        case kErrNoMotion:
            return code;
        default:
            return 0;
    }
}

}  // namespace mivora
