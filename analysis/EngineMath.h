#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

namespace korvane::drums
{
// The shared numeric rules of the engine. Every place that rounds, clamps a
// control or hashes a text goes through these, so results never depend on
// which file happened to implement the rule.

/** Rounds half away from zero (2.5 -> 3, -2.5 -> -3). */
inline int roundHalfAway (double value) noexcept
{
    return (int) (value < 0.0 ? -std::floor (-value + 0.5) : std::floor (value + 0.5));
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
