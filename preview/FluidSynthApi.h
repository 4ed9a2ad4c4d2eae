#pragma once

// The part of FluidSynth 2's C interface the drum preview uses. The preview loads the library
// only when a preview is asked for (DrumPreview.cpp), so building the tool needs neither
// FluidSynth's library nor its headers, and the packages they bring. These declarations are
// the library's own: tests/preview/FluidSynthApiTest.cpp compiles them beside its header.
extern "C"
{
    typedef struct _fluid_hashtable_t fluid_settings_t;
    typedef struct _fluid_synth_t fluid_synth_t;
    typedef void (*fluid_log_function_t) (int level, const char* message, void* data);

    fluid_settings_t* new_fluid_settings (void);
    void delete_fluid_settings (fluid_settings_t* settings);
    int fluid_settings_setnum (fluid_settings_t* settings, const char* name, double val);
    int fluid_settings_setint (fluid_settings_t* settings, const char* name, int val);

    fluid_synth_t* new_fluid_synth (fluid_settings_t* settings);
    void delete_fluid_synth (fluid_synth_t* synth);
    int fluid_synth_sfload (fluid_synth_t* synth, const char* filename, int reset_presets);
    int fluid_synth_noteon (fluid_synth_t* synth, int chan, int key, int vel);
    int fluid_synth_noteoff (fluid_synth_t* synth, int chan, int key);
    int fluid_synth_cc (fluid_synth_t* synth, int chan, int ctrl, int val);
    int fluid_synth_program_change (fluid_synth_t* synth, int chan, int program);
    int fluid_synth_pitch_bend (fluid_synth_t* synth, int chan, int val);
    int fluid_synth_channel_pressure (fluid_synth_t* synth, int chan, int val);
    int fluid_synth_key_pressure (fluid_synth_t* synth, int chan, int key, int val);
    int fluid_synth_write_float (fluid_synth_t* synth, int len, void* lout, int loff, int lincr, void* rout, int roff, int rincr);
    int fluid_synth_get_active_voice_count (fluid_synth_t* synth);

    fluid_log_function_t fluid_set_log_function (int level, fluid_log_function_t fun, void* data);
    int fluid_is_soundfont (const char* filename);
}

namespace korvane::preview::fluidsynth
{
/** What the functions return. */
constexpr int ok = 0;
constexpr int failed = -1;

/** The levels FluidSynth logs at, most severe first. */
enum LogLevel : int
{
    panic,
    error,
    warning,
    information,
    debug
};
} // namespace korvane::preview::fluidsynth
