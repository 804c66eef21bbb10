-- Plays DULO headless in Ardour, run by ardour7-lua in one of three modes:
--   ardour7-lua session.lua play   <LV2|VST3> <plug-in> <new session folder> <export folder> <MIDI note> <seconds>
--   ardour7-lua session.lua create <LV2|VST3> <plug-in> <new session folder> <scenario file> <view file> <MIDI note>
--   ardour7-lua session.lua reopen <LV2|VST3> <plug-in> <session folder> <export folder> <view file> <seconds>
-- Dummy backend with 8192-sample buffers (smaller ones corrupt Ardour 7.3's
-- heap on export), 48 kHz, one MIDI track named DULO: the "DULO Held Note"
-- generator, then DULO. Exports go through the "DULO float WAV" preset as
-- dulo.wav and cover the first <seconds>.
-- play: a new session, exported.
-- create: a new session; the scenario's program chosen as a host preset; the
-- host's view of every DULO parameter written to the view file; the
-- scenario's edits made through the host's controls; the session saved.
-- reopen: the saved session loaded in this new process, exported (the host
-- plays it), the host's view written to the view file, the session saved
-- again.
-- The scenario file's first line is "program <preset label>", each further
-- line "<key> <value in the host's units>". A view file has a line
-- "<key> <value>" per parameter. The key of a parameter is its name for
-- VST3 and its identifier for LV2.
-- Any failed step raises a Lua error, so ardour7-lua exits non-zero.
local mode, format, plugin, session_dir = arg[1], arg[2], arg[3], arg[4]
local rate = 48000

-- Lets the engine run a few cycles, so that what the plug-in reports reaches
-- the host.
local function settle ()
    ARDOUR.LuaAPI.usleep (2000000)
end

local function start_engine ()
    assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no Dummy backend")
    assert (AudioEngine:set_buffer_size (8192) == 0, "cannot set the buffer size")
end

local function new_session (note)
    start_engine ()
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
end

-- DULO's insert on the DULO track, after the generator.
local function dulo_insert ()
    local track = Session:route_by_name ("DULO")
    assert (not track:isnil (), "no DULO track")
    local synth = track:nth_plugin (1)
    local ptype = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    assert (not synth:isnil () and synth:to_insert ():plugin (0):get_info ().type == ptype,
        "the track does not hold the " .. format .. " plug-in after the generator")
    return synth:to_insert ()
end

local function export (export_dir, seconds)
    local job = Session:simple_export ()
    job:set_name ("dulo")
    job:set_folder (export_dir)
    job:set_range (0, seconds * rate)
    assert (job:set_preset ("3e6fcbb0-2d4f-4f0b-9b1e-5a8d2c7f0d15"), "no DULO float WAV export preset")
    assert (job:check_outputs (), "the session has nothing to export")
    assert (job:run_export (), "the export failed")
    print ("exported " .. seconds .. " s")
end

local function save ()
    assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
end

-- The host's control of each DULO parameter, by key: LV2 parameters are
-- plug-in properties named "property-<URI>:<identifier>", VST3 parameters
-- plug-in controls named after the parameter (Bypass is not DULO's).
local function controls (insert)
    local found = {}
    local automatable = insert:to_automatable ()
    for param in automatable:all_automatable_params ():iter () do
        local control = automatable:automation_control (param, false)
        local name = control:name ()
        local property = name:match ("^property%-.+:(p%x+)$")
        if format == "LV2" and property then
            found[property] = control
        elseif format == "VST3" and param:type () == ARDOUR.AutomationType.PluginAutomation and name ~= "Bypass" then
            found[name] = control
        end
    end
    return found
end

local function write_view (insert, path)
    local file = assert (io.open (path, "w"))
    for key, control in pairs (controls (insert)) do
        file:write (key, " ", string.format ("%.9g", control:get_value ()), "\n")
    end
    file:close ()
end

local function choose_and_edit (scenario, view_file)
    local insert = dulo_insert ()
    local lines = io.lines (scenario)
    local label = assert (lines ():match ("^program (.+)$"), "the scenario names no program")
    local preset = insert:plugin (0):preset_by_label (label)
    assert (preset and preset.valid, "no preset " .. label)
    assert (insert:plugin (0):load_preset (preset), "cannot load the preset " .. label)
    settle ()
    write_view (insert, view_file)

    local found = controls (insert)
    for line in lines do
        local key, value = line:match ("^(%S+) (%S+)$")
        assert (key and found[key], "no control for the scenario line " .. line)
        found[key]:set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
    end
    settle ()
    print ("chose " .. label .. " and made the scenario's edits")
end

if mode == "play" then
    local export_dir, note, seconds = arg[5], tonumber (arg[6]), tonumber (arg[7])
    new_session (note)
    local track = Session:route_by_name ("DULO")
    print ("track: " .. track:nth_plugin (0):name () .. " -> " .. dulo_insert ():name () .. " (" .. format .. ")")
    export (export_dir, seconds)
elseif mode == "create" then
    local scenario, view_file, note = arg[5], arg[6], tonumber (arg[7])
    new_session (note)
    choose_and_edit (scenario, view_file)
    save ()
    print ("saved " .. session_dir)
elseif mode == "reopen" then
    local export_dir, view_file, seconds = arg[5], arg[6], tonumber (arg[7])
    start_engine ()
    assert (load_session (session_dir, "dulo"), "cannot load the session")
    settle ()
    export (export_dir, seconds)
    settle ()
    write_view (dulo_insert (), view_file)
    save ()
    print ("saved " .. session_dir .. " again")
else
    error ("unknown mode " .. tostring (mode))
end
