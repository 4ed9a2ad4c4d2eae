#include "DecisionPreviewFixtures.h"

using namespace patterns_test;
using namespace refinement_test;
using korvane::drums::DrumPatternEngine;

namespace
{
struct Section
{
    const char* label;
    int start, end;
    float energy;
};

/** One decision per bar, by letter: q quiet, r resuming, m moderate, L a loud lift, - none. */
RenderPlan planFor (const std::string& letters)
{
    RenderPlan plan;
    for (int i = 0; i < (int) letters.size(); ++i)
    {
        switch (letters[(size_t) i])
        {
            case 'q':
                plan.push_back (decision (i).density (0.05f).loud (0.05f).restraint (0.75f));
                break;
            case 'r':
                plan.push_back (decision (i).density (0.5f).loud (0.3f));
                break;
            case 'm':
                plan.push_back (decision (i).density (0.3f).loud (0.3f));
                break;
            case 'L':
                plan.push_back (decision (i).density (0.6f).loud (0.5f));
                break;
            default:
                break;
        }
    }
    return plan;
}

/** Runs the pass over one kick per bar and shows each bar as x (playing) or . (cleared). */
std::string play (std::initializer_list<Section> sections, const std::string& letters)
{
    std::vector<GeneratedBar> bars;
    for (const auto& s : sections)
        for (int i = s.start; i < s.end; ++i)
            bars.push_back (bar (i, s.label, s.start, s.end, { ev ("kick", 0, 100) }, s.energy));

    DrumPatternEngine::applyCommittedRestraint (bars, planFor (letters));

    std::string shown;
    for (const auto& b : bars)
        shown += b.events.empty() ? '.' : 'x';
    return shown;
}
} // namespace

TEST (GrooveContinuityRestraint, WhichBarsWantSilenceDependsOnTheSection)
{
    struct Case
    {
        const char* label;
        float energy, conf, density, loud, restraint;
        bool silent;
    };
    const Case cases[] = {
        { "intro", 0.5f, 0.8f, 0.14f, 0.16f, 0.7f, true },
        { "intro", 0.5f, 0.8f, 0.14f, 0.16f, 0.69f, false },
        { "intro", 0.5f, 0.8f, 0.06f, 0.16f, 0.3f, true },
        { "break", 0.5f, 0.8f, 0.06f, 0.18f, 0.3f, true },
        { "break", 0.5f, 0.8f, 0.06f, 0.19f, 0.3f, false },
        { "break", 0.5f, 0.49f, 0.0f, 0.0f, 1.0f, false }, // never without confidence
        { "outro", 0.3f, 0.8f, 0.14f, 0.16f, 0.3f, true },
        { "outro", 0.31f, 0.8f, 0.14f, 0.16f, 0.3f, false },
        { "outro", 0.3f, 0.8f, 0.18f, 0.18f, 0.3f, true },
        { "outro", 0.31f, 0.8f, 0.18f, 0.18f, 0.3f, false },
        { "verse", 0.2f, 0.8f, 0.1f, 0.1f, 0.7f, true },
        { "verse", 0.21f, 0.8f, 0.1f, 0.1f, 0.7f, false },
        { "verse", 0.2f, 0.8f, 0.1f, 0.1f, 0.69f, false },
        { "Chorus", 0.2f, 0.8f, 0.1f, 0.11f, 0.7f, false },
    };
    for (const auto& c : cases)
    {
        std::vector<GeneratedBar> bars { bar (1, c.label, 0, 4, { ev ("kick", 0, 100) }, c.energy) };
        DrumPatternEngine::applyCommittedRestraint (bars, { decision (1).conf (c.conf).density (c.density).loud (c.loud).restraint (c.restraint) });
        EXPECT_EQ (bars[0].events.empty(), c.silent) << c.label << " energy " << c.energy << " density " << c.density << " loud " << c.loud << " restraint " << c.restraint;
    }
}

TEST (GrooveContinuityRestraint, ADropOutLastsUntilTheMusicIsBackForTwoBars)
{
    EXPECT_EQ (play ({ { "break", 0, 8, 0.2f } }, "qqrrmmmm"), "...xxxxx");
    // A moderate bar between two loud ones starts the count again.
    EXPECT_EQ (play ({ { "break", 0, 8, 0.2f } }, "qrmrrmmm"), "....xxxx");
    // Bars without a decision are left alone and do not break the count.
    EXPECT_EQ (play ({ { "break", 0, 4, 0.2f } }, "q-rr"), ".x.x");
    EXPECT_EQ (play ({ { "break", 0, 4, 0.2f } }, ""), "xxxx");
}

TEST (GrooveContinuityRestraint, AnOutroThatFallsSilentStaysSilentToTheEnd)
{
    EXPECT_EQ (play ({ { "verse", 0, 4, 0.6f }, { "outro", 4, 10, 0.3f } }, "mmmmmmqqrq"), "xxxxxx....");
}

TEST (GrooveContinuityRestraint, ANewSectionOrALiftEntryEndsTheDropOut)
{
    EXPECT_EQ (play ({ { "break", 0, 4, 0.2f }, { "verse", 4, 8, 0.4f } }, "qqqqmmmm"), "....xxxx");
    EXPECT_EQ (play ({ { "break", 0, 4, 0.2f }, { "drop", 4, 8, 0.8f } }, "qqqqLmmm"), "....xxxx");
    // A new section that wants silence itself stays out.
    EXPECT_EQ (play ({ { "break", 0, 2, 0.2f }, { "intro", 2, 4, 0.2f }, { "verse", 4, 6, 0.4f } }, "qqqqmm"), "....xx");
    // Without a section change, moderate bars do not end it.
    EXPECT_EQ (play ({ { "break", 0, 8, 0.2f } }, "qqqqmmmm"), "........");
}
