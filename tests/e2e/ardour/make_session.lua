-- Makes the producer's Ardour session headless (run by ardour7-lua):
--   ardour7-lua make_session.lua <parent folder> <name> <sample rate> <bpm> <beats per bar>
-- A stereo audio track "Song" with Groovesmith inserted on it, an empty MIDI track "Drums",
-- and one tempo and metre from the session's start. The song's region is added afterwards
-- (place_song.py): the headless interpreter cannot import audio files.
local parent, name = arg[1], arg[2]
local rate, bpm, beats = tonumber(arg[3]), tonumber(arg[4]), tonumber(arg[5])
assert(parent and name and rate and bpm and beats, "usage: make_session.lua <parent> <name> <rate> <bpm> <beats per bar>")

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no Dummy audio backend")
local session = create_session(parent .. "/" .. name, name, rate)
assert(session, "the session could not be created")

local songs = session:new_audio_track(2, 2, nil, 1, "Song", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true, false)
assert(songs:size() == 1, "no Song track")
local song = songs:front()
-- The colour Ardour gives the first track anyway, fixed because the driver finds the song's
-- waveform on the screen by it.
song:presentation_info_ptr():set_color(0xffaaaaff)

-- Found through VST3_PATH, after ardour-vst3-scanner has indexed the bundle.
local plugin = ARDOUR.LuaAPI.new_plugin(session, "Groovesmith", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Ardour does not know the Groovesmith VST3")
assert(song:add_processor_by_index(plugin, 0, nil, true), "Groovesmith could not be inserted on the Song track")

local midi = ARDOUR.DataType("midi")
local audio = ARDOUR.DataType("audio")
local drums = session:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(audio, 2), false,
    ARDOUR.PluginInfo(), nil, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(drums:size() == 1, "no Drums track")

local map = Temporal.TempoMap.fetch_writable()
map:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
map:set_meter(Temporal.Meter(beats, 4), Temporal.timepos_t(0))
Temporal.TempoMap.update(map)

session:save_state("", false, false, false, false, false)
print("made " .. session:path() .. ": " .. bpm .. " BPM " .. beats .. "/4 at " .. session:nominal_sample_rate() .. " Hz")
close_session()
