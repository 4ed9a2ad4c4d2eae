/*
 * Pins down the arithmetic by which DecisionModel turns one BarAnalysis into the energy,
 * restraint, density, fill and confidence values of a decision. Two helpers supply opposite
 * extremes, a loud section entry and a near-silent bar in mid-section, and the tests alter copies
 * of them to isolate one rule at a time. The two flags after the bar are fallback structure and
 * low confidence, in that order. Restraint ties much of it together: it lowers the fill chance,
 * and once high enough it goes with a density of zero.
 */
#include "analysis/core/DecisionModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using korvane::drums::core::BarAnalysis;
using korvane::drums::core::DecisionModel;

namespace
{
/** The first bar of a loud "drop" entry, as in the decision model's worked example. */
BarAnalysis loudDropEntry()
{
    BarAnalysis b;
    b.bar = 16;
    b.section = "drop";
    b.sectionEnergy = 0.8f;
    b.loudness = 0.8f;
    b.transientActivity = 0.5f;
    b.lowEndActivity = 0.5f;
    b.intensity = 0.6f;
    b.brightness = 0.4f;
    // Position 0 together with the strong boundary (0.4) and the loud section (0.8) makes this bar
    // a lift, which has its own limits on restraint and density.
    b.positionInSection = 0.0f;
    b.phrasePosition = 0.0f;
    b.barsToSectionEnd = 7;
    b.transitionStrength = 0.4f;
    b.sectionFreshness = 0.5f;
    b.barConfidence = 0.85f;
    b.sectionConfidence = 0.78f;
    b.gridConfidence = 0.86f;
    b.labelConfidence = 0.62f;
    return b;
}

/** A bar in the middle of a near-silent section. */
BarAnalysis nearSilentBar (const char* section, float confidence)
{
    // Activity, intensity and transition strength are not set here, so the silence cases also
    // depend on how BarAnalysis initialises them.
    BarAnalysis b;
    b.bar = 3;
    b.section = section;
    b.sectionEnergy = 0.1f;
    b.loudness = 0.05f;
    b.positionInSection = 0.5f;
    b.phrasePosition = 0.33f;
    b.barsToSectionEnd = 4;
    b.sectionFreshness = 0.8f;
    // One value for all four confidences lets a case cross the confidence threshold without
    // depending on how they are weighted.
    b.barConfidence = b.sectionConfidence = b.gridConfidence = b.labelConfidence = confidence;
    return b;
}
} // namespace

TEST (DecisionModel, WorkedExampleOfALoudDropEntry)
{
    const auto d = DecisionModel::decisionForBar (loudDropEntry(), false, false);
    EXPECT_EQ (d.bar, 16);
    // The drop's energy base of 0.82 contributes 0.28 * 0.82 = 0.2296, leaving 0.496 = 0.62 * 0.8.
    EXPECT_FLOAT_EQ (d.targetEnergy, 0.7256f);
    EXPECT_FLOAT_EQ (d.transitionIntent, 0.168f);
    EXPECT_FLOAT_EQ (d.novelty, 0.625f);
    EXPECT_FLOAT_EQ (d.restraint, 0.544f);
    // 0.136 + 0.12 * 0.168 - 0.1 * 0.544 = 0.10176, from the intent and restraint above.
    EXPECT_FLOAT_EQ (d.fillChance, 0.10176f);
    EXPECT_FLOAT_EQ (d.impact, 0.62848f);
    // This is the floor for a lift. The gap below is density minus loudness, 0.77 - 0.8 = -0.03.
    EXPECT_FLOAT_EQ (d.density, 0.77f);
    EXPECT_FLOAT_EQ (d.audioLoudness, 0.8f);
    // A difference of two values near 0.8: its precision is that of 0.8, not of 0.03.
    EXPECT_NEAR (d.decisionGap, -0.03f, 1e-7f);
    EXPECT_FLOAT_EQ (d.confidence, 0.80059f);
}

TEST (DecisionModel, LiftCapsRestraintAndFloorsDensity)
{
    // Heavy restraint (bright, intense, doubtful) on a lift: capped at 0.58.
    auto lift = loudDropEntry();
    lift.brightness = 1.0f;
    lift.intensity = 1.0f;
    EXPECT_FLOAT_EQ (DecisionModel::decisionForBar (lift, false, false).restraint, 0.58f);

    // The same bar one bar into the section is no lift: restraint is uncapped, density unfloored.
    auto inside = lift;
    // Only the position changes, so any difference from the bar above comes from losing the lift.
    inside.positionInSection = 1.0f / 7.0f;
    const auto d = DecisionModel::decisionForBar (inside, false, false);
    EXPECT_GT (d.restraint, 0.58f);
    EXPECT_LT (d.density, 0.77f);

    // A lift needs a strong boundary or a loud section.
    auto weak = loudDropEntry();
    // Both have to come down, as either one alone would keep the lift. Loudness stays at 0.8, so a
    // loud section is judged by sectionEnergy.
    weak.transitionStrength = 0.2f;
    weak.sectionEnergy = 0.6f;
    EXPECT_LT (DecisionModel::decisionForBar (weak, false, false).density, 0.77f);
}

TEST (DecisionModel, SilenceDependsOnLabelStillnessAndConfidence)
{
    // The two middling break rows bracket the confidence threshold between 0.45 and 0.47. A verse
    // must also be dark: a brightness of 0.09 is enough to keep its drums playing.
    const struct
    {
        const char* section;
        float confidence, brightness;
        bool silenced;
    } cases[] = {
        { "break", 0.8f, 0.0f, true },
        { "break", 0.47f, 0.0f, true },
        { "break", 0.45f, 0.0f, false }, // not confident: the drums keep playing
        { "intro", 0.8f, 0.0f, true },
        { "outro", 0.8f, 0.0f, true },
        { "verse", 0.8f, 0.0f, true }, // still, dark and confident
        { "verse", 0.8f, 0.09f, false }, // not dark enough
        { "verse", 0.4f, 0.0f, false },
        { "drop", 0.8f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        auto bar = nearSilentBar (c.section, c.confidence);
        bar.brightness = c.brightness;
        const auto d = DecisionModel::decisionForBar (bar, false, false);
        SCOPED_TRACE (std::string (c.section) + " " + std::to_string (c.confidence) + " " + std::to_string (c.brightness));
        if (c.silenced)
        {
            // Density must be exactly zero, not merely small, once restraint is this high. The
            // bars sit at position 0.5, so the lift's density floor does not come into play.
            EXPECT_GE (d.restraint, 0.72f);
            EXPECT_EQ (d.density, 0.0f);
        }
        else
        {
            EXPECT_LT (d.restraint, 0.72f);
            EXPECT_GT (d.density, 0.0f);
        }
    }
}

TEST (DecisionModel, QuietIntroFadesRatherThanStops)
{
    // An intro above the low-energy line that is quiet but not quiet enough to stop: S = 0.72.
    auto bar = nearSilentBar ("intro", 0.8f);
    bar.sectionEnergy = 0.3f;
    bar.loudness = 0.15f;
    bar.lowEndActivity = 0.11f;
    const auto d = DecisionModel::decisionForBar (bar, false, false);
    // 0.72 * 0.72 = 0.5184, short of the 0.72 restraint that the silenced bars above reach, so the
    // intro is thinned out rather than stopped.
    EXPECT_FLOAT_EQ (d.restraint, std::min (1.0f, 0.72f * 0.72f));

    bar.loudness = 0.2f; // too loud to fade
    EXPECT_FLOAT_EQ (DecisionModel::decisionForBar (bar, false, false).restraint, 0.0f);
}

TEST (DecisionModel, LabelSetsTheEnergyBase)
{
    // With no section energy and mid-section, target energy is 0.28 B + 0.05.
    const std::pair<const char*, float> cases[] = {
        { "intro", 0.37f },
        { "build", 0.63f },
        { "drop", 0.82f },
        { "break", 0.22f },
        { "outro", 0.34f },
        { "verse-variant", 0.58f },
        { " Verse Variant ", 0.58f }, // read tidied
        { "verse", 0.5f },
        { "bridge", 0.5f },
    };

    for (auto [section, base] : cases)
    {
        // Bridge has no base of its own here and shares the verse's 0.5. For an intro the sum is
        // 0.28 * 0.37 + 0.05 = 0.1536.
        auto bar = nearSilentBar (section, 0.3f);
        bar.sectionEnergy = 0.0f;
        bar.positionInSection = 0.5f;
        EXPECT_FLOAT_EQ (DecisionModel::decisionForBar (bar, false, false).targetEnergy, 0.28f * base + 0.05f) << section;
    }
}

TEST (DecisionModel, FillChanceRisesTowardsTheSectionEnd)
{
    // A late phrase position adds 0.32, already in full at 0.74, and the last two bars of a
    // section add 0.22. Together they give 0.04 + 0.32 + 0.22 = 0.58.
    const struct
    {
        int barsToEnd;
        float phrase;
        float fillBase;
    } cases[] = {
        { 5, 0.0f, 0.04f },
        { 5, 0.74f, 0.36f },
        { 1, 0.0f, 0.26f },
        { 0, 1.0f, 0.58f },
    };

    for (const auto& c : cases)
    {
        auto bar = nearSilentBar ("verse", 0.8f);
        bar.sectionEnergy = 0.5f;
        bar.barsToSectionEnd = c.barsToEnd;
        bar.phrasePosition = c.phrase;
        const auto d = DecisionModel::decisionForBar (bar, false, false);
        // Intent and restraint are taken from the decision itself, so this checks the base and the
        // two weights but not how those values arise.
        EXPECT_FLOAT_EQ (d.fillChance, c.fillBase + 0.12f * d.transitionIntent - 0.1f * d.restraint) << c.barsToEnd << " " << c.phrase;
    }
}

TEST (DecisionModel, QualityFlagsLowerConfidence)
{
    auto bar = loudDropEntry();
    // High inputs leave room for the deductions; near zero the lower bound would swallow part of
    // them. The two add up: 0.18 + 0.1 = 0.28.
    bar.barConfidence = bar.sectionConfidence = bar.gridConfidence = bar.labelConfidence = 0.9f;
    const float clean = DecisionModel::decisionForBar (bar, false, false).confidence;
    EXPECT_FLOAT_EQ (DecisionModel::decisionForBar (bar, true, false).confidence, clean - 0.18f);
    EXPECT_FLOAT_EQ (DecisionModel::decisionForBar (bar, false, true).confidence, clean - 0.1f);
    EXPECT_FLOAT_EQ (DecisionModel::decisionForBar (bar, true, true).confidence, clean - 0.28f);

    bar.barConfidence = bar.sectionConfidence = bar.gridConfidence = bar.labelConfidence = 0.0f;
    EXPECT_GE (DecisionModel::decisionForBar (bar, true, true).confidence, 0.0f);
}

TEST (DecisionModel, PlanHasOneDecisionPerBarInOrder)
{
    std::vector<BarAnalysis> bars;
    for (int i = 0; i < 5; ++i)
    {
        auto b = loudDropEntry();
        b.bar = i;
        // Positions run 0, 0.25, 0.5, 0.75, 1, so the bars differ from each other and the first
        // alone is a lift.
        b.positionInSection = (float) i / 4.0f;
        bars.push_back (b);
    }

    const auto plan = DecisionModel::buildPlan (bars, true, false);
    ASSERT_EQ (plan.size(), 5u);
    for (size_t i = 0; i < plan.size(); ++i)
    {
        EXPECT_EQ (plan[i].bar, (int) i);
        // The plan must pass the flags on unchanged and give each bar the decision it would get by
        // itself.
        EXPECT_EQ (plan[i].density, DecisionModel::decisionForBar (bars[i], true, false).density);
    }
}

TEST (DecisionModel, NonFiniteInputsGiveFiniteDecisions)
{
    auto bar = loudDropEntry();
    // NaN compares false with everything, so a clamp built from plain comparisons can let it
    // through, and from there it would spread into every value computed from loudness. The
    // infinity and the -3 test the ordinary limits above and below.
    bar.loudness = std::numeric_limits<float>::quiet_NaN();
    bar.transitionStrength = std::numeric_limits<float>::infinity();
    bar.sectionFreshness = -3.0f;
    const auto d = DecisionModel::decisionForBar (bar, false, false);
    for (float v : { d.targetEnergy, d.transitionIntent, d.novelty, d.restraint, d.fillChance, d.impact, d.density, d.decisionGap, d.confidence })
        EXPECT_TRUE (std::isfinite (v));
}
