#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

/** Continues a 32-bit FNV-1a hash over the UTF-8 bytes of more text:
    fnv1a (b, fnv1a (a)) == fnv1a (a + b), so a prefix many texts share is hashed once. */
inline uint32_t fnv1a (const juce::String& text, uint32_t hash) noexcept
{
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= (uint32_t) (uint8_t) *p;
        hash *= 16777619u;
    }
    return hash;
}

/** 32-bit FNV-1a over the UTF-8 bytes of a text. */
inline uint32_t fnv1a (const juce::String& text) noexcept
{
    return fnv1a (text, 2166136261u);
}

/** A number as hash texts write it: fixed notation with exactly four decimals, rounded
    from the exact binary value of the double with ties to the even last digit
    (0.625 -> "0.6250", 0.03125 -> "0.0312", 1 -> "1.0000"). Done in integer arithmetic
    so the text, and every hash built from it, cannot depend on the C library's
    formatting or the current rounding mode. */
inline juce::String fixedFourDecimals (double value)
{
    if (std::isnan (value))
        return "nan";
    if (std::isinf (value))
        return value < 0.0 ? "-inf" : "inf";

    // |value| = mantissa * 2^(exponent - 53) exactly, and 10^4 = 625 * 2^4, so
    // |value| * 10^4 = mantissa * 625 * 2^shift with mantissa * 625 below 2^63.
    int exponent = 0;
    const double fraction = std::frexp (std::abs (value), &exponent);
    const auto scaled = (uint64_t) std::ldexp (fraction, 53) * 625u;
    const int shift = exponent - 53 + 4;

    juce::BigInteger units; // |value| in ten-thousandths, rounded
    if (shift >= 0)
    {
        units = juce::BigInteger ((juce::int64) scaled);
        units <<= shift;
    }
    else if (shift > -64)
    {
        const int drop = -shift;
        auto quotient = scaled >> drop;
        const auto remainder = scaled & ((uint64_t { 1 } << drop) - 1u);
        const auto half = uint64_t { 1 } << (drop - 1);
        if (remainder > half || (remainder == half && (quotient & 1u) != 0))
            ++quotient;
        units = juce::BigInteger ((juce::int64) quotient);
    }
    // otherwise |value| * 10^4 is below 2^63 * 2^-64, under half a unit: it rounds to zero

    const auto digits = units.toString (10, 5);
    const auto text = digits.dropLastCharacters (4) + "." + digits.getLastCharacters (4);
    return value < 0.0 && ! units.isZero() ? "-" + text : text;
}

namespace detail
{
    /** ln of mantissa * 2^exponent, mantissa in [0.5, 1): the series both logarithms below share. */
    inline float logOfParts (float mantissa, int exponent) noexcept
    {
        // Branch-free, so a loop of them can run in vector registers (times one is exact).
        const int small = mantissa < 0.70710678f ? 1 : 0;
        mantissa = mantissa * (float) (1 + small);
        exponent = exponent - small;

        const float t = (mantissa - 1.0f) / (mantissa + 1.0f);
        const float t2 = t * t;
        const float series = 2.0f + t2 * (0.66666667f + t2 * (0.4f + t2 * 0.28571429f));
        return t * series + (float) exponent * 0.69314718f;
    }

    /** frexp's answer for a normal float, read from its bits. */
    inline float mantissaOfNormal (float x, int& exponent) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &x, sizeof (bits));
        exponent = (int) ((bits >> 23) & 0xffu) - 126;
        bits = (bits & 0x807fffffu) | 0x3f000000u;
        float mantissa = 0.0f;
        std::memcpy (&mantissa, &bits, sizeof (mantissa));
        return mantissa;
    }
} // namespace detail

/** ln x for x > 0 in a fixed sequence of float operations: the same on every machine, unlike
    a library's, which picks its code by the processor. Accurate to about one part in ten
    million. ln m = 2 atanh t with t = (m - 1) / (m + 1), |t| < 0.172. */
inline float naturalLog (float x) noexcept
{
    int exponent = 0;
    const float mantissa = std::isnormal (x) ? detail::mantissaOfNormal (x, exponent) : std::frexp (x, &exponent);
    return detail::logOfParts (mantissa, exponent);
}

/** naturalLog of each of `count` values, all at least 1, into `logs`: the same results, a
    loop the compiler can run several values at a time. Any value that is not finite goes
    through naturalLog itself. */
inline void naturalLogsOfAtLeastOne (const float* values, float* logs, int count) noexcept
{
    int notFinite = 0;

    for (int i = 0; i < count; ++i)
    {
        int exponent = 0;
        const float mantissa = detail::mantissaOfNormal (values[i], exponent);
        logs[i] = detail::logOfParts (mantissa, exponent);
        notFinite |= values[i] <= 3.40282347e+38f ? 0 : 1;
    }

    if (notFinite != 0)
        for (int i = 0; i < count; ++i)
            logs[i] = naturalLog (values[i]);
}
/** The largest of `start` and `map (values[i])` for i < count; a NaN among the mapped values is
    passed over (`start` must not be one). Kept in eight
    running maxima, which the compiler can hold in vector registers: the largest is the same
    whatever order the values are met in. */
template <typename Value, typename Map>
Value largestOf (const Value* values, size_t count, Value start, Map map) noexcept
{
    constexpr size_t lanes = 8;
    Value largest[lanes];
    std::fill (largest, largest + lanes, start);
    size_t i = 0;

    for (; i + lanes <= count; i += lanes)
        for (size_t j = 0; j < lanes; ++j)
        {
            const Value v = map (values[i + j]);
            largest[j] = v > largest[j] ? v : largest[j];
        }

    for (; i < count; ++i)
        largest[0] = std::max (largest[0], map (values[i]));

    Value result = start;

    for (const auto v : largest)
        result = std::max (result, v);

    return result;
}
} // namespace korvane::drums
