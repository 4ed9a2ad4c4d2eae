// What the tempo box takes, how it shows a tempo, and the values kept in the settings.

#include "standalone/TempoSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace korvane::standalone;

struct TypedTempo
{
    const char* typed;
    /** Null when the text is no tempo at all. */
    const char* shown;
    double bpm; // 0 for AUTO
};

// clang-format off
const TypedTempo kTypedTempos[] {
    // typed        shown         BPM
    { "AUTO",       "AUTO",       0.0 },
    { " auto ",     "AUTO",       0.0 },
    { "",           "AUTO",       0.0 },
    { "120",        "120 BPM",    120.0 },
    { " 97.5 ",     "97.5 BPM",   97.5 },
    { "128 BPM",    "128 BPM",    128.0 },
    { "140bpm",     "140 BPM",    140.0 },
    { "97.456",     "97.46 BPM",  97.46 },   // the box shows two decimals, and that is the tempo
    { "120.",       "120 BPM",    120.0 },
    { "20",         "20 BPM",     20.0 },
    { "300",        "300 BPM",    300.0 },
    { "19.99",      nullptr,      0.0 },
    { "300.01",     nullptr,      0.0 },
    { "0",          nullptr,      0.0 },
    { "-96",        nullptr,      0.0 },
    { "1e2",        nullptr,      0.0 },
    { "inf",        nullptr,      0.0 },
    { "12.5.3",     nullptr,      0.0 },
    { "BPM",        nullptr,      0.0 },
    { ".",          nullptr,      0.0 },
    { "automatic",  nullptr,      0.0 },
};
// clang-format on

TEST (TempoSettings, TheTempoBoxTakesAutoOrATempoAndShowsWhatItTook)
{
    for (const auto& row : kTypedTempos)
    {
        SCOPED_TRACE (std::string ("typed \"") + row.typed + "\"");
        const auto tempo = parseTempo (row.typed);

        if (row.shown == nullptr)
        {
            EXPECT_FALSE (tempo.has_value());
            continue;
        }

        ASSERT_TRUE (tempo.has_value());
        EXPECT_EQ (tempo->automatic, row.bpm == 0.0);
        EXPECT_EQ (tempo->bpm, row.bpm);
        EXPECT_EQ (tempoText (*tempo), row.shown);
        // What the box shows reads back as the same tempo.
        EXPECT_EQ (parseTempo (tempoText (*tempo)), tempo);
    }
}

struct SavedValues
{
    const char* tempo; // null: never saved
    const char* metre;
    Tempo expectedTempo;
    Metre expectedMetre;
};

// clang-format off
const SavedValues kSavedValues[] {
    // tempo      metre    read back
    { "96 BPM",   "6/8",   { false, 96.0 },  { 6, 8 } },
    { "AUTO",     "12/8",  { true, 0.0 },    { 12, 8 } },
    { "133.25",   "2/4",   { false, 133.25 },{ 2, 4 } },
    { nullptr,    nullptr, { true, 0.0 },    { 4, 4 } },
    { "fast",     "4/3",   { true, 0.0 },    { 4, 4 } },
    { "500 BPM",  "6/8 ",  { true, 0.0 },    { 6, 8 } },
    { "",         "13/8",  { true, 0.0 },    { 4, 4 } },
};
// clang-format on

TEST (TempoSettings, SavedValuesComeBackAndWhatCannotBeReadIsAutoInFourFour)
{
    for (const auto& row : kSavedValues)
    {
        SCOPED_TRACE (std::string ("tempo ") + (row.tempo != nullptr ? row.tempo : "(none)") + ", metre " + (row.metre != nullptr ? row.metre : "(none)"));
        juce::PropertySet settings;

        if (row.tempo != nullptr)
            settings.setValue ("tempo", row.tempo);

        if (row.metre != nullptr)
            settings.setValue ("metre", row.metre);

        const auto loaded = loadTempoSettings (settings);
        EXPECT_EQ (loaded.tempo, row.expectedTempo);
        EXPECT_EQ (loaded.metre, row.expectedMetre);

        // Saved again, they read back unchanged.
        juce::PropertySet again;
        saveTempoSettings (again, loaded);
        const auto reloaded = loadTempoSettings (again);
        EXPECT_EQ (reloaded.tempo, loaded.tempo);
        EXPECT_EQ (reloaded.metre, loaded.metre);
    }
}
} // namespace
