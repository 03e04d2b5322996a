#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

// Pitch ratios placed on a stream's sample positions (the middles of the stretches they were
// measured on), newest last: between two places the ratio moves linearly, before the first and
// after the last it holds. A shifter that holds the voice reads it to give each stretch of voice
// the ratio meant for it, rather than the one in force when the stretch came in.
class PitchTrack final
{
public:
    static constexpr int capacity = 8;

    void clear() noexcept { count = 0; }
    bool isEmpty() const noexcept { return count == 0; }

    // Places must come in rising order; the oldest point goes when the track is full.
    void add (double position, double ratio) noexcept
    {
        if (count == capacity)
        {
            std::copy (points.begin() + 1, points.end(), points.begin());
            --count;
        }
        points[static_cast<size_t> (count++)] = {position, ratio};
    }

    double ratioAt (double position, double fallback) const noexcept
    {
        if (count == 0)
            return fallback;
        if (position <= points[0].position)
            return points[0].ratio;
        for (int i = 1; i < count; ++i)
        {
            const auto& a = points[static_cast<size_t> (i - 1)];
            const auto& b = points[static_cast<size_t> (i)];
            if (position < b.position)
                return a.ratio + (b.ratio - a.ratio) * (position - a.position) / (b.position - a.position);
        }
        return points[static_cast<size_t> (count - 1)].ratio;
    }

    // The straight piece of the track that holds position: the ratio at `from` and its slope,
    // good until `until`. Reading along it costs a product per sample rather than a search.
    struct Piece
    {
        double from = 0.0;
        double until = 0.0;
        double ratio = 1.0;
        double slope = 0.0;

        double ratioAt (double position) const noexcept { return ratio + slope * (position - from); }
    };

    Piece pieceAt (double position, double fallback) const noexcept
    {
        constexpr double never = 1.0e300;
        if (count == 0)
            return {position, never, fallback, 0.0};
        if (position < points[0].position)
            return {position, points[0].position, points[0].ratio, 0.0};
        for (int i = 1; i < count; ++i)
        {
            const auto& a = points[static_cast<size_t> (i - 1)];
            const auto& b = points[static_cast<size_t> (i)];
            if (position < b.position)
                return {a.position, b.position, a.ratio, (b.ratio - a.ratio) / (b.position - a.position)};
        }
        return {position, never, points[static_cast<size_t> (count - 1)].ratio, 0.0};
    }

private:
    struct Point
    {
        double position = 0.0;
        double ratio = 1.0;
    };
    std::array<Point, capacity> points{};
    int count = 0;
};
