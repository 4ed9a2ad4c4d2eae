#include "DrumPreview.h"

#include "FluidSynthApi.h"
#include "analysis/CaptureFileReader.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace korvane::preview
{
namespace
{
    /** The FluidSynth functions the preview uses, taken from the system's library when first
        needed: linking it would make every run of the tool (and the release archive) need
        FluidSynth and the sound servers, SDL and GLib it links to. */
    class FluidSynth
    {
    public:
        static FluidSynth& get()
        {
            static FluidSynth library;
            return library;
        }

        /** Why the library cannot be used; empty when it can. */
        juce::String problem;
        /** FluidSynth's last error message, as it logged it. */
        juce::String lastError;

        decltype (&::new_fluid_settings) newSettings = nullptr;
        decltype (&::delete_fluid_settings) deleteSettings = nullptr;
        decltype (&::fluid_settings_setnum) setNumber = nullptr;
        decltype (&::fluid_settings_setint) setInteger = nullptr;
        decltype (&::new_fluid_synth) newSynth = nullptr;
        decltype (&::delete_fluid_synth) deleteSynth = nullptr;
        decltype (&::fluid_synth_sfload) loadSoundfont = nullptr;
        decltype (&::fluid_synth_noteon) noteOn = nullptr;
        decltype (&::fluid_synth_noteoff) noteOff = nullptr;
        decltype (&::fluid_synth_cc) controller = nullptr;
        decltype (&::fluid_synth_program_change) programChange = nullptr;
        decltype (&::fluid_synth_pitch_bend) pitchBend = nullptr;
        decltype (&::fluid_synth_channel_pressure) channelPressure = nullptr;
        decltype (&::fluid_synth_key_pressure) keyPressure = nullptr;
        decltype (&::fluid_synth_write_float) writeFloat = nullptr;
        decltype (&::fluid_synth_get_active_voice_count) activeVoices = nullptr;
        decltype (&::fluid_set_log_function) setLogFunction = nullptr;
        decltype (&::fluid_is_soundfont) isSoundfont = nullptr;

    private:
        static constexpr const char* kLibrary = "libfluidsynth.so.3";

        FluidSynth()
        {
            handle = ::dlopen (kLibrary, RTLD_NOW | RTLD_LOCAL);

            if (handle == nullptr)
            {
                problem = "the preview needs FluidSynth, and " + juce::String (kLibrary) + " cannot be loaded ("
                          + juce::String (juce::CharPointer_UTF8 (::dlerror())) + "): install libfluidsynth3";
                return;
            }

            bool complete = true;
            const auto take = [&] (auto& function, const char* name)
            {
                function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (::dlsym (handle, name));
                complete = complete && function != nullptr;
            };

            take (newSettings, "new_fluid_settings");
            take (deleteSettings, "delete_fluid_settings");
            take (setNumber, "fluid_settings_setnum");
            take (setInteger, "fluid_settings_setint");
            take (newSynth, "new_fluid_synth");
            take (deleteSynth, "delete_fluid_synth");
            take (loadSoundfont, "fluid_synth_sfload");
            take (noteOn, "fluid_synth_noteon");
            take (noteOff, "fluid_synth_noteoff");
            take (controller, "fluid_synth_cc");
            take (programChange, "fluid_synth_program_change");
            take (pitchBend, "fluid_synth_pitch_bend");
            take (channelPressure, "fluid_synth_channel_pressure");
            take (keyPressure, "fluid_synth_key_pressure");
            take (writeFloat, "fluid_synth_write_float");
            take (activeVoices, "fluid_synth_get_active_voice_count");
            take (setLogFunction, "fluid_set_log_function");
            take (isSoundfont, "fluid_is_soundfont");

            if (! complete)
            {
                problem = juce::String (kLibrary) + " lacks functions the preview needs: install FluidSynth 2";
                return;
            }

            // FluidSynth would print to standard error; its errors go into the tool's own
            // messages instead, and the rest is of no use to the user.
            for (const int level : { fluidsynth::panic, fluidsynth::error, fluidsynth::warning, fluidsynth::information, fluidsynth::debug })
                setLogFunction (level, &FluidSynth::log, this);

            // So do the GLib messages of the DLS reader FluidSynth tries a file on when its own
            // SoundFont reader fails (GLib came in with FluidSynth).
            if (auto* glib = ::dlopen ("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD))
            {
                using LogHandler = void (*) (const char*, int, const char*, void*);
                using SetDefaultHandler = LogHandler (*) (LogHandler, void*);

                if (auto setDefault = reinterpret_cast<SetDefaultHandler> (::dlsym (glib, "g_log_set_default_handler")))
                    setDefault ([] (const char*, int, const char*, void*) {}, nullptr);

                ::dlclose (glib);
            }
        }

        static void log (int level, const char* message, void* data)
        {
            if (level == fluidsynth::panic || level == fluidsynth::error)
                static_cast<FluidSynth*> (data)->lastError = juce::String (juce::CharPointer_UTF8 (message));
        }

        void* handle = nullptr;
    };

    /** One synthesiser with the soundfont loaded, at one rate. */
    class Synth
    {
    public:
        Synth (const juce::File& soundfont, double sampleRate) : fluid (FluidSynth::get())
        {
            if (fluid.problem.isNotEmpty())
            {
                problem = fluid.problem;
                return;
            }

            settings = fluid.newSettings();
            // FluidSynth takes 8 to 96 kHz; the caller keeps to that.
            if (settings == nullptr || fluid.setNumber (settings, "synth.sample-rate", sampleRate) != fluidsynth::ok)
            {
                problem = "FluidSynth cannot run at " + juce::String (sampleRate) + " Hz";
                return;
            }

            fluid.setInteger (settings, "synth.reverb.active", 0);
            fluid.setInteger (settings, "synth.chorus.active", 0);
            // Only the samples of the instruments in use are read, not the whole soundfont.
            fluid.setInteger (settings, "synth.dynamic-sample-loading", 1);
            synth = fluid.newSynth (settings);

            if (synth == nullptr)
            {
                problem = "FluidSynth cannot start a synthesiser";
                return;
            }

            const auto path = soundfont.getFullPathName();
            const auto hint = ": give --soundfont a General MIDI SoundFont 2 file (.sf2)";

            // Anything else FluidSynth would hand to its DLS reader, which prints its
            // complaints to standard error instead of returning them.
            if (! fluid.isSoundfont (path.toRawUTF8()))
            {
                problem = "FluidSynth cannot load the soundfont " + path + ": it is not a SoundFont 2 file" + hint;
                return;
            }

            fluid.lastError = {};

            if (fluid.loadSoundfont (synth, path.toRawUTF8(), 1) == fluidsynth::failed)
                problem = "FluidSynth cannot load the soundfont " + path
                          + (fluid.lastError.isNotEmpty() ? " (" + fluid.lastError + ")" : juce::String()) + hint;
        }

        ~Synth()
        {
            if (synth != nullptr)
                fluid.deleteSynth (synth);

            if (settings != nullptr)
                fluid.deleteSettings (settings);
        }

        void send (const juce::MidiMessage& message)
        {
            const int channel = message.getChannel() - 1;

            if (message.isNoteOn())
                fluid.noteOn (synth, channel, message.getNoteNumber(), message.getVelocity());
            else if (message.isNoteOff())
                fluid.noteOff (synth, channel, message.getNoteNumber());
            else if (message.isController())
                fluid.controller (synth, channel, message.getControllerNumber(), message.getControllerValue());
            else if (message.isProgramChange())
                fluid.programChange (synth, channel, message.getProgramChangeNumber());
            else if (message.isPitchWheel())
                fluid.pitchBend (synth, channel, message.getPitchWheelValue());
            else if (message.isChannelPressure())
                fluid.channelPressure (synth, channel, message.getChannelPressureValue());
            else if (message.isAftertouch())
                fluid.keyPressure (synth, channel, message.getNoteNumber(), message.getAfterTouchValue());
        }

        void write (float* left, float* right, int samples)
        {
            fluid.writeFloat (synth, samples, left, 0, 1, right, 0, 1);
        }

        bool sounding() { return fluid.activeVoices (synth) > 0; }

        juce::String problem;

    private:
        FluidSynth& fluid;
        fluid_settings_t* settings = nullptr;
        fluid_synth_t* synth = nullptr;
    };

    /** FluidSynth starts events only at the start of one of its 64-sample blocks. */
    constexpr int kSynthBlock = 64;
    constexpr double kHighestSynthRate = 96000.0;
    /** How long the last notes may ring after the last event. */
    constexpr double kLongestTailSeconds = 5.0;

    /** The MIDI file's events of every track, timed in seconds and in the order they sound. */
    bool readEvents (const juce::MemoryBlock& midiFile, std::vector<juce::MidiMessage>& events)
    {
        juce::MidiFile file;
        juce::MemoryInputStream stream (midiFile, false);

        if (! file.readFrom (stream))
            return false;

        file.convertTimestampTicksToSeconds();

        for (int track = 0; track < file.getNumTracks(); ++track)
            for (const auto* event : *file.getTrack (track))
                events.push_back (event->message);

        // A note that ends as the same note starts again ends first, or it would cut the new one short.
        std::stable_sort (events.begin(), events.end(), [] (const juce::MidiMessage& a, const juce::MidiMessage& b)
                          { return a.getTimeStamp() != b.getTimeStamp() ? a.getTimeStamp() < b.getTimeStamp()
                                                                        : a.isNoteOff() && ! b.isNoteOff(); });
        return true;
    }

    /** Sends each event to the synth at the block step nearest its time, rendering up to it
        into `rendered`, then lets the last notes ring out. Returns the samples rendered. */
    int playEvents (Synth& synth, const std::vector<juce::MidiMessage>& events, double synthRate, juce::AudioBuffer<float>& rendered)
    {
        const int length = rendered.getNumSamples();
        int written = 0;

        const auto renderTo = [&] (int end)
        {
            end = juce::jmin (end, length);

            if (end > written)
                synth.write (rendered.getWritePointer (0, written), rendered.getWritePointer (1, written), end - written);

            written = juce::jmax (written, end);
        };

        for (const auto& event : events)
        {
            const auto sample = std::llround (event.getTimeStamp() * synthRate);
            const auto step = juce::jmin ((juce::int64) length, std::llround ((double) sample / kSynthBlock) * kSynthBlock);

            if (step >= length)
                break;

            renderTo ((int) step);
            synth.send (event);
        }

        // Whole blocks from here on, so the last notes ring out and then it stops.
        do
            renderTo (written + 16 * kSynthBlock);
        while (written < length && synth.sounding());

        return written;
    }

    /** The `available` samples from `lead` on, stretched by `factor` back to the output rate
        (linearly between rendered samples), `outputLength` of them. */
    juce::AudioBuffer<float> stretch (const juce::AudioBuffer<float>& rendered, int lead, int available, int factor, int outputLength)
    {
        juce::AudioBuffer<float> audio (2, outputLength);

        for (int c = 0; c < 2; ++c)
        {
            const auto* in = rendered.getReadPointer (c) + lead;
            auto* out = audio.getWritePointer (c);

            for (int i = 0; i < outputLength; ++i)
            {
                const int at = i / factor;
                const float between = (float) (i % factor) / (float) factor;
                const float next = at + 1 < available ? in[at + 1] : 0.0f;
                out[i] = in[at] + (next - in[at]) * between;
            }
        }

        return audio;
    }
    /** 20 minutes at 48 kHz: the song, the drums and the mix are held in memory at once. */
    constexpr juce::int64 kLongestSongSamples = 20 * 60 * 48000;
} // namespace

juce::String DrumPreview::soundfontFileProblem (const juce::File& soundfont)
{
    const auto hint = ": install fluid-soundfont-gm or give --soundfont FILE";

    if (soundfont.isDirectory())
        return "no soundfont at " + soundfont.getFullPathName() + ", only a folder" + hint;

    if (! soundfont.existsAsFile())
        return "no soundfont at " + soundfont.getFullPathName() + hint;

    if (::access (soundfont.getFullPathName().toRawUTF8(), R_OK) != 0)
        return "the soundfont " + soundfont.getFullPathName() + " cannot be read: " + juce::String (juce::CharPointer_UTF8 (std::strerror (errno)));

    return {};
}

juce::String DrumPreview::checkSoundfont (const juce::File& soundfont)
{
    if (auto problem = soundfontFileProblem (soundfont); problem.isNotEmpty())
        return problem;

    return Synth (soundfont, 44100.0).problem;
}

DrumPreview::Rendering DrumPreview::render (const juce::MemoryBlock& midiFile, double sampleRate, const juce::File& soundfont, int maxSamples)
{
    Rendering rendering;
    std::vector<juce::MidiMessage> events;

    if (! readEvents (midiFile, events))
    {
        rendering.error = "the MIDI file cannot be read back";
        return rendering;
    }

    // Above FluidSynth's highest rate the drums are rendered at a whole fraction of the rate
    // and stretched back up, so each rendered sample lands on an output sample.
    const int factor = (int) std::ceil (sampleRate / kHighestSynthRate);
    const double synthRate = sampleRate / factor;
    Synth synth (soundfont, synthRate);

    if (synth.problem.isNotEmpty())
    {
        rendering.error = synth.problem;
        return rendering;
    }

    // FluidSynth holds every voice back by the soundfont default's delay of 2^-10 s, counted
    // in whole blocks: none below 65.5 kHz, one block from there. That much is dropped from
    // the front, so notes sound at their times at every rate.
    const int lead = kSynthBlock * (int) (synthRate * std::exp2 (-10.0) / kSynthBlock);
    const auto lastEvent = events.empty() ? 0.0 : events.back().getTimeStamp();
    const auto length = lead + (int) juce::jmin ((juce::int64) maxSamples / factor + 1, (juce::int64) std::ceil ((lastEvent + kLongestTailSeconds) * synthRate) + kSynthBlock);
    juce::AudioBuffer<float> rendered (2, length);
    rendered.clear();
    const int written = playEvents (synth, events, synthRate, rendered);

    const int available = juce::jmax (0, written - lead);
    const int outputLength = (int) juce::jmin ((juce::int64) juce::jmax (0, maxSamples), (juce::int64) available * factor);
    rendering.audio = stretch (rendered, lead, available, factor, outputLength);
    return rendering;
}

juce::AudioBuffer<float> DrumPreview::mix (const juce::AudioBuffer<float>& song, const juce::AudioBuffer<float>& drums, int offset)
{
    const int length = song.getNumSamples();
    juce::AudioBuffer<float> mixed (2, length);

    for (int c = 0; c < 2; ++c)
        mixed.copyFrom (c, 0, song, juce::jmin (c, song.getNumChannels() - 1), 0, length);

    // Drums that start before the song (a negative offset) are heard from the song's start.
    const int skipped = juce::jlimit (0, drums.getNumSamples(), -offset);
    offset = juce::jlimit (0, length, offset);
    const int overlap = juce::jmin (drums.getNumSamples() - skipped, length - offset);

    if (overlap <= 0 || drums.getNumChannels() == 0)
        return mixed;

    const auto songLevel = juce::jmax (mixed.getRMSLevel (0, offset, overlap), mixed.getRMSLevel (1, offset, overlap));
    const auto drumsLevel = juce::jmax (drums.getRMSLevel (0, skipped, overlap), drums.getRMSLevel (juce::jmin (1, drums.getNumChannels() - 1), skipped, overlap));

    if (drumsLevel <= 0.0f)
        return mixed;

    // Levelled by loudness over the stretch they share, not by peaks: drum hits are short,
    // and drums as loud at their peaks as the song would sit far below it.
    const auto gain = juce::Decibels::decibelsToGain (kDrumsBelowSongDecibels) * (songLevel > 0.0f ? songLevel : 0.1f) / drumsLevel;

    for (int c = 0; c < 2; ++c)
        mixed.addFrom (c, offset, drums, juce::jmin (c, drums.getNumChannels() - 1), skipped, overlap, gain);

    if (const auto peak = mixed.getMagnitude (0, length); peak > kCeiling)
        mixed.applyGain (kCeiling / peak);

    return mixed;
}

juce::String DrumPreview::readSong (const juce::File& song, juce::int64 length, juce::AudioBuffer<float>& audio)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto stream = song.createInputStream();
    std::unique_ptr<juce::AudioFormatReader> reader (stream == nullptr ? nullptr : formats.createReaderFor (drums::CaptureFileReader::guardedStream (std::move (stream))));

    if (reader == nullptr || reader->numChannels == 0)
        return "cannot read the song again for the preview";

    if (length > kLongestSongSamples)
        return "the song is too long for a preview, which is made for up to "
               + juce::String (kLongestSongSamples) + " samples a channel (20 minutes at 48 kHz)";

    const auto channels = (int) reader->numChannels;
    audio.setSize (2, (int) length);
    audio.clear();
    juce::AudioBuffer<float> chunk (channels, 65536);

    for (juce::int64 position = 0; position < length; position += chunk.getNumSamples())
    {
        const auto n = (int) juce::jmin ((juce::int64) chunk.getNumSamples(), length - position);
        chunk.clear();

        if (! reader->read (chunk.getArrayOfWritePointers(), channels, position, n))
            return "cannot read the song again for the preview";

        const auto at = (int) position;

        if (channels == 2)
        {
            audio.copyFrom (0, at, chunk, 0, 0, n);
            audio.copyFrom (1, at, chunk, 1, 0, n);
            continue;
        }

        // As the player hears it: one channel alone, or every channel mixed down to one.
        const float gain = 1.0f / (float) channels;

        for (int c = 0; c < channels; ++c)
            audio.addFrom (0, at, chunk, c, 0, n, channels == 1 ? 1.0f : gain);

        audio.copyFrom (1, at, audio, 0, at, n);
    }

    return {};
}

juce::MemoryBlock DrumPreview::wavBytes (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();
    return bytes;
}

juce::String DrumPreview::make (const juce::File& song,
                                const player::PlayedSong& played,
                                const juce::MemoryBlock& midiFile,
                                const juce::File& soundfont,
                                juce::MemoryBlock& wav)
{
    juce::AudioBuffer<float> audio;

    if (auto problem = readSong (song, played.songSamples, audio); problem.isNotEmpty())
        return problem;

    // The MIDI file's first tick is a whole number of samples from the file's start: a block
    // into it, or a bar line before it, whose drums up to the file's start are left out.
    const auto offset = (int) juce::jlimit (-played.songSamples, played.songSamples, std::llround (played.startSeconds * played.sampleRate));
    const auto drums = render (midiFile, played.sampleRate, soundfont, audio.getNumSamples() - offset);

    if (drums.error.isNotEmpty())
        return drums.error;

    wav = wavBytes (mix (audio, drums.audio, offset), played.sampleRate);
    return wav.isEmpty() ? juce::String ("cannot make a WAV file at " + juce::String (played.sampleRate) + " Hz") : juce::String();
}
} // namespace korvane::preview
