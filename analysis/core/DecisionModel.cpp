/*
 * Turns the description of each bar into a drum decision through a chain of weighted sums. The
 * inputs are gathered and clamped once, then the label's base energy, the silence and the lift are
 * worked out from them. Energy and restraint feed the fill chance and impact, and all of these
 * feed density and confidence, so the order of the steps matters. Bars are decided independently,
 * with no memory of the one before.
 */
#include "DecisionModel.h"
#include "../EngineMath.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums::core
{
namespace
{
    /** The bar's inputs, clamped where the decision reads them clamped. */
    struct Inputs
    {
        juce::String label;
        // Members are initialised in the order declared here: balance reads lo and tr, and the two
        // flags read pos and phr, so those must stay ahead of them.
        float loud, tr, lo, in, br, e, fr, pos, phr, ts, tsc, conf, balance;
        int32_t left;
        bool first, phraseEnd;

        // The phrase-end threshold of 0.74 selects the last bar of a four-bar phrase, but the last
        // two of an eight-bar one, at 6/7 and 1.
        explicit Inputs (const BarAnalysis& b)
            : label (tidySectionLabel (b.section)),
              loud (clamp01 (b.loudness)),
              tr (clamp01 (b.transientActivity)),
              lo (clamp01 (b.lowEndActivity)),
              in (clamp01 (b.intensity)),
              br (clamp01 (b.brightness)),
              e (b.sectionEnergy),
              fr (clamp01 (b.sectionFreshness)),
              pos (b.positionInSection),
              phr (b.phrasePosition),
              ts (b.transitionStrength),
              tsc (clamp01 (b.transitionStrength)),
              conf (clamp01 ((b.barConfidence + b.sectionConfidence + b.gridConfidence + b.labelConfidence) / 4.0f)),
              balance (1.0f - std::abs (lo - tr)),
              left (b.barsToSectionEnd),
              first (pos <= 0.01f),
              phraseEnd (phr >= 0.74f)
        {
        }

        bool is (const char* name) const { return label == name; }
        bool introOrOutro() const { return is ("intro") || is ("outro"); }
    };

    float labelBase (const Inputs& x)
    {
        // The position moves three labels along a slope: an intro climbs from 0.28 to 0.46, a
        // build from 0.48 to 0.78, and an outro sinks from 0.42 to 0.26. A plain verse or an
        // unknown label takes the closing 0.5.
        if (x.is ("intro"))
            return clamp01 (0.28f + 0.18f * x.pos);
        if (x.is ("build"))
            return clamp01 (0.48f + 0.30f * x.pos);
        if (x.is ("drop"))
            return 0.82f;
        if (x.is ("break"))
            return 0.22f;
        if (x.is ("outro"))
            return clamp01 (0.42f - 0.16f * x.pos);
        if (x.is ("verse-variant"))
            return 0.58f;
        return 0.5f;
    }

    /** How completely the drums should drop out: 0, 0.72 (fade) or 1. */
    float silence (const Inputs& x)
    {
        const bool quiet = x.loud <= 0.1f && x.lo <= 0.1f;
        const bool sparse = x.loud <= 0.12f && x.lo <= 0.08f && x.tr <= 0.28f;
        const bool still = x.e <= 0.18f && x.loud <= 0.08f && x.lo <= 0.06f && x.tr <= 0.18f && x.in <= 0.08f;
        // Below this confidence every branch returns 0, so an uncertain analysis never mutes the
        // drums.
        const bool confident = x.conf >= 0.46f;
        // Only intros and outros can fade; a break is either silenced fully or left playing.
        const float fade = x.introOrOutro() && x.loud <= 0.16f && x.lo <= 0.12f ? 0.72f : 0.0f;

        if (x.is ("break") || (x.introOrOutro() && x.e <= 0.22f))
        {
            if (still && x.br <= 0.08f)
                return confident ? 1.0f : 0.0f;
            if (! confident)
                return 0.0f;
            if (quiet || sparse)
                return 1.0f;
            if (still)
                return x.br <= 0.1f ? 1.0f : fade;
            return x.in <= 0.1f && x.br <= 0.1f ? 1.0f : fade;
        }

        // Reached by intros and outros with section energy above 0.22. With loudness 0.15 and low
        // end 0.11 such a bar is neither quiet nor sparse, and fades at 0.72.
        if (x.introOrOutro())
        {
            if (! confident)
                return 0.0f;
            return quiet || sparse ? 1.0f : fade;
        }

        return still && x.br <= 0.08f && confident ? 1.0f : 0.0f;
    }

    /** A section entry that should hit hard. */
    bool isLift (const Inputs& x)
    {
        const bool liftingLabel = x.is ("drop") || x.is ("build") || x.is ("verse") || x.is ("verse-variant");
        // The entry must be audible in loudness, low end and transients, and must also stand out
        // by its contrast or belong to a section of high energy.
        return liftingLabel && x.first && x.loud >= 0.42f && x.lo >= 0.24f && x.tr >= 0.24f && x.conf >= 0.5f
               && (x.ts >= 0.28f || x.e >= 0.65f);
    }
} // namespace

RenderDecision DecisionModel::decisionForBar (const BarAnalysis& bar, bool fallbackStructure, bool lowConfidence)
{
    const Inputs x (bar);
    const float base = labelBase (x);
    const float s = silence (x);
    const bool lift = isLift (x);

    RenderDecision d;
    d.bar = bar.bar;
    d.audioLoudness = x.loud;

    const float t = std::min (1.0f, 0.28f * base + 0.62f * clamp01 (x.e) + 0.1f * clamp01 (x.pos));
    d.targetEnergy = t;

    // Full silence alone adds 0.72, and shaky confidence adds 0.1. A lift caps the sum at 0.58, so
    // that a bright, intense entry is not held back.
    float r = std::min (1.0f, std::max (0.68f * x.br, 0.72f * x.in) + 0.12f * x.in + 0.1f * x.br + (x.conf < 0.55f ? 0.1f : 0.0f) + 0.72f * s);
    if (lift)
        r = std::min (r, 0.58f);
    d.restraint = r;

    d.novelty = clamp01 (0.25f * x.balance + 0.55f * x.fr + 0.1f * x.lo + 0.1f * x.tr);

    const float i = std::min (1.0f, 0.28f * clamp01 (x.pos) + 0.42f * x.tsc + (x.left <= 1 ? 0.18f : 0.0f) + (x.phr >= 0.65f ? 0.12f : 0.0f));
    d.transitionIntent = i;

    // The end of a section and the end of a phrase each raise the base, and together they give
    // 0.58. With transition 0.5, intent 0.79, restraint 0.4 and no silence, the chance becomes
    // 0.58 + 0.12 + 0.095 - 0.04, about 0.75.
    const float fillBase = x.left > 1 ? (x.phraseEnd ? 0.36f : 0.04f) : (x.phraseEnd ? 0.58f : 0.26f);
    const float f = clamp01 (fillBase + 0.24f * x.tsc + 0.12f * i - 0.1f * r - 0.35f * s);
    d.fillChance = f;

    // The transition's weight jumps at 0.55: a strength of 0.54 adds about 0.10, one of 0.55 about
    // 0.23.
    float accent = (x.first ? 0.42f : 0.0f) + (x.ts >= 0.55f ? 0.42f * x.tsc : 0.18f * x.tsc);
    if (x.phr > 0.2f)
        accent -= 0.18f;
    const float p = clamp01 ((lift ? 0.18f : 0.0f) + accent - 0.08f * r - 0.4f * s);
    d.impact = p;

    // The five positive weights add up to 1, so density reaches the top only when all of them do;
    // restraint and silence then pull it down.
    float density = clamp01 (0.2f * i + 0.5f * t + 0.15f * f + 0.12f * p + 0.03f * d.novelty - 0.22f * r - 0.62f * s);
    // The thresholds a lift has to pass put this floor at 0.55 or more, whatever the sum above
    // gave.
    if (lift)
        density = std::max (density, std::min (1.0f, 0.38f + 0.24f * x.loud + 0.18f * x.lo + 0.12f * x.tr + 0.12f * x.tsc));
    d.density = density;

    d.decisionGap = juce::jlimit (-1.0f, 1.0f, density - x.loud);

    const float phraseMark = std::min (1.0f, 0.55f + 0.2f * x.tsc + (x.phraseEnd || x.first ? 0.12f : 0.0f));
    // Section confidence counts twice, here and within the average of four. The fourth term
    // rewards a density close to the target energy, and both flags together cost 0.28.
    d.confidence = clamp01 (0.5f * x.conf
                            + 0.2f * clamp01 (bar.sectionConfidence)
                            + 0.15f * phraseMark
                            + 0.15f * std::max (0.0f, 1.0f - std::abs (t - density))
                            - (fallbackStructure ? 0.18f : 0.0f)
                            - (lowConfidence ? 0.1f : 0.0f));
    return d;
}

RenderPlan DecisionModel::buildPlan (const std::vector<BarAnalysis>& bars, bool fallbackStructure, bool lowConfidence)
{
    RenderPlan plan;
    plan.reserve (bars.size());
    for (const auto& bar : bars)
        plan.push_back (decisionForBar (bar, fallbackStructure, lowConfidence));
    return plan;
}
} // namespace korvane::drums::core
