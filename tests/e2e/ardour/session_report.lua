-- Prints a saved session as Ardour reads it (run by ardour7-lua):
--   ardour7-lua session_report.lua <session folder> <name>
-- One line for the tempo and metre at the start, one for each region on each track, with its
-- start as bar|beat|tick and in seconds.
local folder, name = arg[1], arg[2]
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no Dummy audio backend")
local session = load_session(folder, name)
assert(session, "Ardour cannot load " .. folder)

local map = Temporal.TempoMap.read()
local start = Temporal.timepos_t(0)
print(string.format("tempo bpm=%g metre=%d/%d", map:tempo_at(start):note_types_per_minute(),
    map:meter_at(start):divisions_per_bar(), map:meter_at(start):note_value()))

local rate = session:nominal_sample_rate()
for route in session:get_tracks():iter() do
    for region in route:to_track():playlist():region_list():iter() do
        local bbt = map:bbt_at(region:position())
        print(string.format("region track=%s name=%s start=%d|%d|%d seconds=%.6f length=%.6f", route:name(),
            region:name(), bbt.bars, bbt.beats, bbt.ticks, region:position():samples() / rate,
            region:length():samples() / rate))
    end
end
close_session()
