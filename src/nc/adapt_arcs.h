#pragma once
// How a program of another sender means its arc centres I, J, K: as positions (the
// dialect's reading) or relative to the arc's start (as if G91.1 stood at the top). Each arc
// is tried both ways; the file decides only where its arcs leave no doubt.
#include <array>
#include <string>
#include <vector>

namespace mivora {

class ArcCentreVotes {
public:
    // One centre-form arc from start to end in the plane (17, 18, 19), its centre words as
    // given (in mm; absent words 0 and not given).
    void Add(int line, int plane, const std::array<double, 3>& start, const std::array<double, 3>& end,
             const std::array<double, 3>& centreWords, const std::array<bool, 3>& given);

    enum class Reading { Dialect, Relative, Refused };
    struct Decision {
        Reading How = Reading::Dialect;
        int Line = 0;     // of the arc that decides a refusal
        std::string Why;  // Czech
    };
    // Relative only when every arc fits that reading and some arc fits it alone; an arc that
    // fits both readings at different centres, with no arc that tells, is refused.
    Decision Decide() const;

private:
    struct Arc {
        int Line = 0;
        bool Absolute = false;
        bool Relative = false;
        bool Same = false;  // both readings give one centre
    };
    std::vector<Arc> arcs_;
};

}  // namespace mivora
