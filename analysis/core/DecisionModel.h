#pragma once

#include "TrackModel.h"

#include <vector>

namespace korvane::drums::core
{
/** Decides bar by bar how the drums should behave: the energy to aim for,
    how much to hold back, how likely a fill or an impact is, how dense the
    part should be and how sure the decision is. */
class DecisionModel
{
public:
    DecisionModel() = delete;

    static RenderDecision decisionForBar (const BarAnalysis& bar, bool fallbackStructure, bool lowConfidence);

    /** One decision per bar, in bar order. */
    static RenderPlan buildPlan (const std::vector<BarAnalysis>& bars, bool fallbackStructure, bool lowConfidence);
};
} // namespace korvane::drums::core
