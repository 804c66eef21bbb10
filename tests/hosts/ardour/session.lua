-- Plays DULO headless and exports it, run by ardour7-lua:
--   ardour7-lua session.lua <LV2|VST3> <plug-in URI or name> <new session folder> <export folder> <MIDI note> <seconds>
-- Dummy backend with 8192-sample buffers (smaller ones corrupt Ardour 7.3's
-- heap on export), 48 kHz, one MIDI track: the "DULO Held Note" generator,
-- then DULO; exports the first <seconds> through the "DULO float WAV" preset
-- as dulo.wav. Any failed step raises a Lua error, so ardour7-lua exits non-zero.
local format, plugin, session_dir, export_dir = arg[1], arg[2], arg[3], arg[4]
local note, seconds = tonumber (arg[5]), tonumber (arg[6])
local rate = 48000

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy backend")
assert (AudioEngine:set_buffer_size (8192) == 0, "cannot set the buffer size")
assert (create_session (session_dir, "dulo", rate), "cannot create the session")
assert (Session:get_block_size () == 8192, "the engine runs " .. Session:get_block_size () .. "-sample buffers")

local ptype = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local info = ARDOUR.LuaAPI.new_plugin_info (plugin, ptype)
assert (not info:isnil (), "Ardour does not know the " .. format .. " plug-in " .. plugin)

local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local stereo = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
local tracks = Session:new_midi_track (midi, stereo, true, info, nil, nil, 1, "DULO",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert (tracks:size () == 1, "cannot add a MIDI track with " .. plugin)
local track = tracks:front ()

local notes = ARDOUR.LuaAPI.new_luaproc (Session, "DULO Held Note")
assert (not notes:isnil (), "no note generator")
assert (ARDOUR.LuaAPI.set_processor_param (notes, 0, note), "cannot set the note")
assert (track:add_processor_by_index (notes, 0, nil, true) == 0, "cannot add the note generator")

local synth = track:nth_plugin (1)
assert (not synth:isnil () and synth:to_insert ():plugin (0):get_info ().type == ptype,
    "the track does not hold the " .. format .. " plug-in after the generator")
print ("track: " .. track:nth_plugin (0):name () .. " -> " .. synth:name () .. " (" .. format .. ")")

local export = Session:simple_export ()
export:set_name ("dulo")
export:set_folder (export_dir)
export:set_range (0, seconds * rate)
assert (export:set_preset ("3e6fcbb0-2d4f-4f0b-9b1e-5a8d2c7f0d15"), "no DULO float WAV export preset")
assert (export:check_outputs (), "the session has nothing to export")
assert (export:run_export (), "the export failed")
print ("exported " .. seconds .. " s")
