#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace korvane::drums
{
// The shared numeric rules of the engine. Every place that rounds, clamps a
// control or hashes a text goes through these, so results never depend on
// which file happened to implement the rule.

/** Rounds half away from zero (2.5 -> 3, -2.5 -> -3), saturating at the
    ends of the 64-bit range (NaN gives 0) so that no input is undefined. */
inline int64_t roundHalfAway64 (double value) noexcept
{
    if (! (value == value))
        return 0;
    // std::round is exact half-away rounding; adding 0.5 and flooring is not
    // (0.49999999999999994 + 0.5 already rounds up to 1).
    const double rounded = std::round (value);
    if (rounded >= 9223372036854775807.0)
        return INT64_MAX;
    if (rounded <= -9223372036854775808.0)
        return INT64_MIN;
    return (int64_t) rounded;
}

/** Rounds half away from zero (2.5 -> 3, -2.5 -> -3), saturating at the ends of the int range. */
inline int roundHalfAway (double value) noexcept
{
    const int64_t rounded = roundHalfAway64 (value);
    return (int) (rounded > INT32_MAX ? INT32_MAX : (rounded < INT32_MIN ? INT32_MIN : rounded));
}

inline int roundHalfAway (float value) noexcept
{
    return roundHalfAway ((double) value);
}

/** Clamps to 0..1; negative or non-finite values give 0. */
inline float clamp01 (float value) noexcept
{
    if (! std::isfinite (value) || value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

/** A 0..10 control as the engine reads it: clamped to 0..10, divided by 10. */
inline float controlUnit (float control) noexcept
{
    const float clamped = std::isfinite (control) ? juce::jlimit (0.0f, 10.0f, control) : 0.0f;
    return clamped / 10.0f;
}

/** The percentile rule of the analysis: the element of an ascending series
    at the index nearest to (n - 1) * q, computed in single precision. The
    series must not be empty. */
inline float percentileOfSorted (const std::vector<float>& sorted, float q) noexcept
{
    const int last = (int) sorted.size() - 1;
    const float position = (float) last * q;
    return sorted[(size_t) juce::jlimit (0, last, roundHalfAway (position))];
}

/** 32-bit FNV-1a over the UTF-8 bytes of a text. */
inline uint32_t fnv1a (const juce::String& text) noexcept
{
    uint32_t hash = 2166136261u;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= (uint32_t) (uint8_t) *p;
        hash *= 16777619u;
    }
    return hash;
}
} // namespace korvane::drums
