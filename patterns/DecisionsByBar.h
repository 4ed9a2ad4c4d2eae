#pragma once

#include "../analysis/core/TrackModel.h"

#include <map>

namespace korvane::drums::detail
{
/** The plan's decisions keyed by bar number. A plan may name a bar twice;
    the refinement passes all read the later decision, so it replaces the earlier. */
inline std::map<int32_t, core::RenderDecision> decisionsByBar (const core::RenderPlan& plan)
{
    std::map<int32_t, core::RenderDecision> byBar;
    for (const auto& decision : plan)
        byBar[decision.bar] = decision;
    return byBar;
}
} // namespace korvane::drums::detail
