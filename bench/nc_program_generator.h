/*
 * Builds an NC program as one string from a seeded random walk. Generate writes the header, the
 * tool blocks and the end, and fills each block by calling Step, which picks a move that appends
 * its own text through Format and Line. The moves share x_, y_ and z_ as the current tool
 * position, so each starts where the last one ended. The random engine runs on between calls, so a
 * second Generate on the same object gives a different program.
 */
#pragma once
// Writes CAM-like NC programs for the load benchmark: three tools, each started by a tool
// change and a complete first rapid; then 85 % short G1 moves with X, Y and Z, 10 % arcs
// with absolute I and J, 5 % rapids (retract, travel, plunge). Deterministic for a seed.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace mivora::bench {

class NcProgramGenerator {
public:
    explicit NcProgramGenerator(unsigned seed = 1) : random_(seed) {}

    // The program text with about `lines` lines.
    std::string Generate(long lines)
    {
        text_.clear();
        text_.reserve(static_cast<size_t>(lines) * 30);
        Line("%");
        Line("(Mivora benchmark program)");
        Line("G90 G17");
        const long perTool = lines / 3;
        for (int tool = 1; tool <= 3; ++tool) {
            Format("T%d (fréza %d mm)", tool, tool * 2);
            Line("M6");
            Line("S18000 M3");
            x_ = Uniform(20, 180);
            y_ = Uniform(20, 170);
            z_ = 5;
            Format("G0 X%.3f Y%.3f Z%.3f", x_, y_, z_);
            Line("G1 Z-1.000 F300");
            z_ = -1;
            // Six lines of each block are fixed, so 100 lines give 33 per tool and 27 steps. A
            // rapid writes three lines, which makes the text somewhat longer than asked; below 21
            // lines no step runs.
            for (long i = 0; i < perTool - 6; ++i)
                Step();
            Line("G0 Z5.000");
            z_ = 5;
        }
        Line("M5");
        Line("M30");
        Line("%");
        return text_;
    }

private:
    void Step()
    {
        const double pick = Uniform(0, 1);
        if (pick < 0.85)
            ShortMove();
        else if (pick < 0.95)
            ArcMove();
        else
            Rapid();
    }

    void ShortMove()
    {
        const double angle = Uniform(0, 2 * M_PI);
        const double length = Uniform(0.05, 0.8);
        x_ = Keep(x_ + length * std::cos(angle), 10, 190);
        y_ = Keep(y_ + length * std::sin(angle), 10, 180);
        z_ = Keep(z_ + Uniform(-0.02, 0.02), -3, -0.5);
        Format("G1 X%.3f Y%.3f Z%.3f", x_, y_, z_);
    }

    void ArcMove()
    {
        const double radius = Uniform(1, 10);
        const double toCentre = Uniform(0, 2 * M_PI);
        double cx = x_ + radius * std::cos(toCentre);
        double cy = y_ + radius * std::sin(toCentre);
        // The whole circle must fit the bounds, or the centre moves to the opposite side of the
        // tool. From X 12 with radius 10 a centre at X 2 fails, and the mirrored one at 22 spans
        // 12 to 32.
        if (cx - radius < 5 || cx + radius > 195 || cy - radius < 5 || cy + radius > 185) {
            cx = x_ - radius * std::cos(toCentre);
            cy = y_ - radius * std::sin(toCentre);
        }
        const double start = std::atan2(y_ - cy, x_ - cx);
        // The sign gives the direction: a negative sweep runs clockwise and becomes G2.
        const double sweep = Uniform(0.3, 2.5) * (Uniform(0, 1) < 0.5 ? -1 : 1);
        x_ = cx + radius * std::cos(start + sweep);
        y_ = cy + radius * std::sin(start + sweep);
        Format("G%d X%.3f Y%.3f I%.3f J%.3f", sweep < 0 ? 2 : 3, x_, y_, cx, cy);
    }

    void Rapid()
    {
        Line("G0 Z5.000");
        x_ = Keep(x_ + Uniform(-20, 20), 10, 190);
        y_ = Keep(y_ + Uniform(-20, 20), 10, 180);
        Format("G0 X%.3f Y%.3f", x_, y_);
        // The plunge ends at -1 whatever the depth was before, and later short moves drift from
        // there.
        z_ = -1;
        Format("G1 Z%.3f F300", z_);
    }

    static double Keep(double v, double low, double high)
    {
        // Reflects a value at the bound it passed: 192 with a high bound of 190 becomes 188.
        return v < low ? low + (low - v) : v > high ? high - (v - high) : v;
    }
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

    template <typename... Args>
    void Format(const char* format, Args... args)
    {
        char line[128];
        std::snprintf(line, sizeof line, format, args...);
        Line(line);
    }
    void Line(const char* line)
    {
        text_ += line;
        text_ += '\n';
    }

    std::mt19937 random_;
    std::string text_;
    double x_ = 0, y_ = 0, z_ = 0;
};

}  // namespace mivora::bench
