/*
 * Builds, once, the weight table that sincRead uses: 16 Kaiser-windowed sinc taps for each of 256
 * phases of the fraction between samples. Each phase stores its weights and the difference to the
 * next phase's weights, so weightsAt can interpolate linearly within a phase. The weights are
 * worked out in double and stored as float.
 */
#include "dsp/blocks/SincRead.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::sincRead
{
namespace
{
constexpr double cutoff = 0.45;
constexpr double beta = 8.0;
constexpr double pi = 3.14159265358979323846;

// A power series for I0, each term built from the last: (x/2)^2k / (k!)^2.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// One phase's weights, normalised so that a constant reads as itself.
void weightsFor (double fraction, std::array<double, taps>& out) noexcept
{
    double sum = 0.0;
    for (int k = 0; k < taps; ++k)
    {
        // d is the tap's distance from the read point. At fraction 0, tap 7 sits at d = 0 and tap
        // 15 at d = 8, where x = 1 and the window reaches its edge.
        const double d = k - tapsBefore - fraction;
        const double x = d / (taps / 2);
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / besselI0 (beta);
        const double a = 2.0 * cutoff * d * pi;
        out[(size_t)k] = 2.0 * cutoff * (d == 0.0 ? 1.0 : std::sin (a) / a) * window;
        sum += out[(size_t)k];
    }
    for (auto& w : out)
        w /= sum;
}

Table make() noexcept
{
    Table t{};
    std::array<double, taps> current{}, next{};
    weightsFor (0.0, current);
    for (int p = 0; p < phases; ++p)
    {
        // When p is the last phase, this is fraction 1, the first phase shifted one sample, so the
        // last phase's steps also lead somewhere continuous.
        weightsFor ((double)(p + 1) / phases, next);
        for (int k = 0; k < taps; ++k)
        {
            t.weights[p * taps + k] = (float)current[(size_t)k];
            t.steps[p * taps + k] = (float)(next[(size_t)k] - current[(size_t)k]);
        }
        current = next;
    }
    return t;
}
} // namespace

const Table& table() noexcept
{
    static const Table made = make();
    return made;
}
} // namespace dsp::sincRead
