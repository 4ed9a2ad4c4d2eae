// The preview declares the FluidSynth functions it loads itself (preview/FluidSynthApi.h). Here
// they meet the installed header: a declaration that differs from the library's own is a
// conflicting declaration of a C function, and this file stops compiling.
#include <fluidsynth.h>

#include "preview/FluidSynthApi.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
static_assert (std::is_same_v<fluid_settings_t*, decltype (new_fluid_settings())>);
static_assert (std::is_same_v<fluid_log_function_t, decltype (fluid_set_log_function (0, nullptr, nullptr))>);

TEST (FluidSynthApi, ConstantsAreTheLibrarys)
{
    using namespace korvane::preview;
    EXPECT_EQ (FLUID_OK, fluidsynth::ok);
    EXPECT_EQ (FLUID_FAILED, fluidsynth::failed);

    const int ours[] = { fluidsynth::panic, fluidsynth::error, fluidsynth::warning, fluidsynth::information, fluidsynth::debug };
    const int theirs[] = { FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG };

    for (size_t i = 0; i < std::size (ours); ++i)
        EXPECT_EQ (theirs[i], ours[i]) << "level " << i;
}
} // namespace
