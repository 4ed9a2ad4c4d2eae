#pragma once

#include <array>
#include <cstddef>

// The window's fixed layout on its 900 x 500 canvas, in editor pixels. The editor places its
// components from these rows and the artwork generator draws the background's frames from
// the same rows, so the two always line up.
namespace EditorLayout
{
struct Box
{
    int x, y, w, h;
};

inline constexpr int kWidth = 900;
inline constexpr int kHeight = 500;

// clang-format off
inline constexpr Box kStyleLabel       { kWidth - 208, 116,  82,  24 };
inline constexpr Box kStyleBox         { kWidth - 127, 112, 104,  32 };
inline constexpr Box kScanButton       {          515,  33, 104,  30 };
inline constexpr Box kSettingsButton   { kWidth -  28,  15,  18,  17 };
inline constexpr Box kStatusLed        {          486,  45,   7,   7 };
inline constexpr Box kMidiDragTarget   { kWidth - 209, 196,  62,  62 };
inline constexpr Box kRegenerateButton { kWidth - 127, 212, 104,  31 };
inline constexpr Box kSaveMidiButton   { kWidth - 127, 248, 104,  24 };
inline constexpr std::array<Box, 3> kPresetButtons {{
                                         {         585, 439,  13,  13 },
                                         {         604, 439,  13,  13 },
                                         {         623, 439,  13,  13 } }};
inline constexpr Box kSavePresetButton {          644, 439,  13,  13 };
inline constexpr Box kSpectrogramView  {           12, 121, 446, 156 };
inline constexpr Box kSpiderChartView  {          494, 111, 146, 146 };
inline constexpr Box kFlowStateView    { kWidth - 228, 289, 216, 166 };
inline constexpr Box kInfoLabel        {           15, 466, 870,  24 };

// The six knobs SPACE ... FILLS: the slider and, above it, its name.
inline constexpr std::array<int, 6> kControlX { 42, 144, 242, 341, 442, 540 };
inline constexpr int kSliderY = 338, kSliderW = 88, kSliderH = 98;
inline constexpr int kControlLabelY = 314, kControlLabelH = 16;

// Texts painted straight onto the background.
inline constexpr Box kTitleText        {  15,  14, 390, 36 };
inline constexpr Box kSubtitleText     {  15,  49, 270, 20 };
inline constexpr Box kSpectrogramTitle {  15,  96, 440, 22 };
inline constexpr Box kBehaviourTitle   {  15, 296, 200, 22 };
// clang-format on

inline constexpr Box slider (int i) { return { kControlX[(size_t) i], kSliderY, kSliderW, kSliderH }; }
inline constexpr Box controlLabel (int i) { return { kControlX[(size_t) i], kControlLabelY, kSliderW, kControlLabelH }; }
} // namespace EditorLayout
