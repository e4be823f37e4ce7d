/*
 * Checks the words of one source line in order and returns the first that must be refused, with
 * its code and a Czech reason, or nothing when all pass. G words go through RefusedG, M words are
 * also held against the codes set in the configuration, and P and Q depend on the G codes beside
 * them on the line. SplitFaultWhy gives the reasons for pieces that are not words at all.
 */
#include "nc/adapt_constructs.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace mivora {
namespace {

bool Is(double value, double code)
{
    return std::fabs(value - code) < 1e-9;
}

// G codes the dialect reads as common controls do, or that change nothing on this machine.
bool KnownG(double g)
{
    // G43 and G49 pass only without an H word, since RefusedG tests for H before it asks here.
    for (const double known : {0.0,  1.0,  2.0,  3.0,  4.0,  17.0, 18.0, 19.0, 20.0, 21.0, 40.0, 43.0, 49.0, 54.0,
                               61.0, 64.0, 80.0, 81.0, 82.0, 83.0, 85.0, 89.0, 90.0, 91.0, 90.1, 91.1, 94.0, 98.0})
        if (Is(g, known))
            return true;
    return false;
}

bool KnownM(int m, const RConfig& c)
{
    for (const int known : {0, 1, 2, 3, 5, 6, 7, 8, 9, 30})
        if (m == known)
            return true;
    // The configured laser and blow codes extend the fixed list, so the same M number can pass
    // with one configuration and be refused with another.
    return m == c.LaserOn || m == c.LaserOff || m == c.OfukOn || m == c.OfukOff;
}

std::optional<ConstructFault> RefusedG(const SourceLine& line, double g)
{
    // The specific reasons come before the KnownG test; otherwise G28 or G92 would get only the
    // general reason of an unknown code.
    const std::string code = "G" + CodeText(g);
    if (Is(g, 28) || Is(g, 30))
        return ConstructFault{code, "návrat do referenčního bodu řídicí jednotky, stanice by jela jinam"};
    if (Is(g, 53))
        return ConstructFault{code, "pohyb ve strojních souřadnicích"};
    if (Is(g, 92) || Is(g, 10))
        return ConstructFault{code, "posunutí nulového bodu v programu"};
    // The range takes G55 to G59 and also decimals such as G59.1. G54.1 lies below it and is
    // refused further down as unknown.
    if (g >= 54.5 && g < 59.5)
        return ConstructFault{code, "jiný nulový bod než G54, stanice má jen jeden"};
    if (Is(g, 93) || Is(g, 95))
        return ConstructFault{code, "posuv jinak než za minutu"};
    if (Is(g, 41) || Is(g, 42))
        return ConstructFault{code, "korekce rádiusu nástroje"};
    if ((Is(g, 43) || Is(g, 49)) && line.Has('H'))
        return ConstructFault{code + " H", "korekce délky nástroje z tabulky řídicí jednotky"};
    if ((Is(g, 2) || Is(g, 3)) && line.Has('P'))
        return ConstructFault{code + " P", "oblouk s počtem otáček P"};
    if (!KnownG(g))
        return ConstructFault{code, "kód, který stanice nezná"};
    return std::nullopt;
}

}  // namespace

std::string CodeText(double value)
{
    // One decimal is kept and a zero one is cut off: 91.1 stays "91.1", while 28 is printed as
    // "28.0" and becomes "28".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s;
}

std::string SplitFaultWhy(const std::string& construct)
{
    if (construct == "#" || construct == "[")
        return "proměnné a výrazy stanice nezná";
    if (construct == "$" || construct == "?")
        return "příkaz řídicí jednotce, ne pohyb";
    if (construct == "text")
        return "text, který není G-kódem";
    // isdigit is undefined for negative values, so the cast is needed where char is signed and the
    // text holds bytes above 127.
    if (!construct.empty() &&
        (std::isdigit(static_cast<unsigned char>(construct[0])) || construct[0] == '.' || construct[0] == '-'))
        return "číslo bez písmene slova, nelze určit, co znamená";
    return "znak, který G-kód stanice nezná";
}

std::optional<ConstructFault> RefusedConstruct(const SourceLine& line, const RConfig& config)
{
    for (const SourceWord& w : line.Words) {
        switch (w.Letter) {
            case 'G':
                if (auto fault = RefusedG(line, w.Value))
                    return fault;
                break;
            case 'M': {
                const int m = static_cast<int>(std::lround(w.Value));
                // M4, M98 and M99 are tested before the configuration is consulted, so they are
                // refused even if a configured code has the same number.
                if (m == 4)
                    return ConstructFault{"M4", "vřeteno proti směru hodinových ručiček"};
                if (m == 98 || m == 99)
                    return ConstructFault{"M" + std::to_string(m), "podprogram"};
                // The rounded number must equal the written one: M7.2 rounds to the known 7 but is
                // still refused, and reported as M7.2.
                if (!Is(w.Value, m) || !KnownM(m, config))
                    return ConstructFault{"M" + CodeText(w.Value), "kód, který stanice nezná"};
                break;
            }
            case 'T':
                // Only whole numbers from 1 to 64 pass, so T0 and T1.5 are both refused; the
                // message repeats the number as it was written.
                if (!Is(w.Value, std::round(w.Value)) || w.Value < 1 || w.Value > 64)
                    return ConstructFault{"T" + w.Number, "nástroj mimo povolený rozsah 1-64"};
                break;
            case 'O':
                return ConstructFault{"O", "podprogram nebo číslo programu"};
            case 'A':
            case 'B':
            case 'C':
                return ConstructFault{std::string(1, w.Letter), "rotační osa, stanice má jen X, Y, Z"};
            case 'F':
            case 'S':
            case 'X':
            case 'Y':
            case 'Z':
            case 'I':
            case 'J':
            case 'K':
            case 'R':
            case 'N':
                // These letters pass whatever their value; nothing here checks their numbers.
                break;
            case 'P':
                // P needs one of these G codes on its own line, in either order; one from an
                // earlier line does not count. With G2 or G3 the line is refused whichever word
                // comes first, only the reason differs.
                if (!(line.HasCode('G', 4) || line.HasCode('G', 82) || line.HasCode('G', 83) || line.HasCode('G', 89) ||
                      line.HasCode('G', 64)))
                    return ConstructFault{"P", "slovo P bez prodlevy, stanice by ho nečetla"};
                break;
            case 'Q':
                if (!line.HasCode('G', 83))
                    return ConstructFault{"Q", "slovo Q mimo cyklus G83"};
                break;
            default:
                return ConstructFault{std::string(1, w.Letter), "slovo, které stanice nezná"};
        }
    }
    return std::nullopt;
}

}  // namespace mivora
