-- Ardour Lua DSP script: a MIDI generator for the host checks that holds one
-- note (its "Note" control) for as long as the transport rolls.
ardour {
    ["type"]    = "dsp",
    name        = "DULO Held Note",
    category    = "Utility",
    license     = "GPL",
    author      = "DULO",
    description = [[Sends a note-on when the transport starts rolling and its note-off when it stops.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

function dsp_params ()
    return { { type = "input", name = "Note", min = 0, max = 127, default = 69, integer = true } }
end

local sounding = nil

function dsp_run (_, _, _)
    assert (type (midiout) == "table")
    local rolling = Session:transport_rolling ()
    if rolling and not sounding then
        sounding = math.floor (CtrlPorts:array ()[1])
        midiout[1] = { time = 1, data = { 0x90, sounding, 100 } }
    elseif sounding and not rolling then
        midiout[1] = { time = 1, data = { 0x80, sounding, 0 } }
        sounding = nil
    end
end
