#pragma once

#include "../SongModel.h"

#include <cstdint>
#include <vector>

namespace korvane::drums::core
{
/** Trust in an analysis outcome, computed from its two quality flags. */
struct AnalysisConfidence
{
    float analysisConfidence = 0.0f;
    float sectionConfidence = 0.0f;
    float gridConfidence = 0.0f;
    float labelConfidence = 0.0f;
};

/** A section as the core sees it. */
struct TrackSection
{
    juce::String label;
    int32_t startBar = 0;
    int32_t endBar = 1;
    float energy = 0.0f;
    float confidence = 0.0f;
};

/** One bar of the song: its section, place, audio character and confidences. */
struct BarAnalysis
{
    int32_t bar = 0;
    juce::String section;
    float sectionEnergy = 0.0f;
    float loudness = 0.0f;
    float transientActivity = 0.0f;
    float lowEndActivity = 0.0f;
    float intensity = 0.0f;
    float brightness = 0.0f;
    float positionInSection = 0.0f;
    float phrasePosition = 0.0f;
    int32_t barsToSectionEnd = 0;
    float transitionStrength = 0.0f;
    uint32_t sectionKey = 0;
    float sectionFreshness = 0.0f;
    float barConfidence = 0.0f;
    float sectionConfidence = 0.0f;
    float gridConfidence = 0.0f;
    float labelConfidence = 0.0f;
};

/** How the drums should behave in one bar. */
struct RenderDecision
{
    int32_t bar = 0;
    float targetEnergy = 0.0f;
    float transitionIntent = 0.0f;
    float novelty = 0.0f;
    float restraint = 0.0f;
    float fillChance = 0.0f;
    float impact = 0.0f;
    float density = 0.0f;
    float audioLoudness = 0.0f;
    float decisionGap = 0.0f;
    float confidence = 0.0f;
};

/** One decision per bar, in bar order. */
using RenderPlan = std::vector<RenderDecision>;

/** The core's model of one analysed song. */
struct TrackModel
{
    double durationSeconds = 0.0;
    int32_t barCount = 0;
    MusicalContext context;
    bool fallbackStructure = false;
    bool lowConfidence = false;
    AnalysisConfidence confidence;
    std::vector<TrackSection> sections;
    std::vector<BarAnalysis> bars;
    RenderPlan plan;
};
} // namespace korvane::drums::core
