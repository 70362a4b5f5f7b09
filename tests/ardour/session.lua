-- Drives Ardour headless (ardour7-lua, the "None (Dummy)" backend): a session with the LV2 on a
-- track, Ardour's controls read, some set, the session saved, closed, loaded again and read again,
-- one lane put in Touch, then every lane in Play and back in Manual.
-- What Ardour shows is printed ("ardour ..." lines); the phases are written into the spy's log
-- ("== ..." lines) so that what the plug-in said can be told apart per phase.
--
-- QM_ARDOUR_STEP     "create" (a new session, the LV2 inserted, values set, saved) or "reload"
--                    (the saved session loaded in a fresh process, as a user reopens it)
-- QM_ARDOUR_SESSION  the session's folder (must not exist yet for "create")
-- QM_LV2_SPY_LOG     the spy's log
-- QM_LV2_URI         the plug-in's URI

local step = assert(os.getenv("QM_ARDOUR_STEP"), "QM_ARDOUR_STEP")
local folder = assert(os.getenv("QM_ARDOUR_SESSION"), "QM_ARDOUR_SESSION")
local logPath = assert(os.getenv("QM_LV2_SPY_LOG"), "QM_LV2_SPY_LOG")
local uri = assert(os.getenv("QM_LV2_URI"), "QM_LV2_URI")
local name = "lv2values"
-- Ardour's AutomationType for an LV2 property (not exported to Lua by name).
local PluginPropertyAutomation = 8

-- Values a user might set, each away from its default (the names are the properties' own). Only
-- the output level changes the level of the low sine that the dummy backend plays: the sound
-- after the reload is measured against the sound before the save.
local wanted = {
    hfGain = 6.0,
    hfFreq = 12.0,
    hfBell = 1.0,
    lmfQ = 25.0,
    lfFreq = 200.0,
    output = -12.0,
}

local function mark(text)
    local f = assert(io.open(logPath, "a"))
    f:write("== " .. text .. "\n")
    f:close()
    print("== " .. text)
end

-- Long enough for many process cycles of the dummy backend, short enough to keep the run quick.
local function settle()
    ARDOUR.LuaAPI.usleep(400000)
end

local function theInsert(session)
    for r in session:get_routes():iter() do
        local i = 0
        while true do
            local proc = r:nth_plugin(i)
            if proc:isnil() then
                break
            end
            local pi = proc:to_insert()
            if not pi:isnil() and pi:plugin(0):unique_id() == uri then
                return pi
            end
            i = i + 1
        end
    end
    return nil
end

-- Ardour makes one control per LV2 property, keyed by the property's URID.
local function propertyControls(pi)
    local found = {}
    for id = 1, 4096 do
        local c = pi:to_automatable():automation_control(
            Evoral.Parameter(PluginPropertyAutomation, 0, id), false)
        if not c:isnil() then
            local short = c:name():match(":([%w_]+)$") or c:name()
            found[#found + 1] = {name = short, control = c}
        end
    end
    return found
end

local function show(pi, phase)
    local controls = propertyControls(pi)
    print(string.format("ardour %s: %d property controls", phase, #controls))
    for _, e in ipairs(controls) do
        local d = e.control:desc()
        print(string.format("ardour %s %s %.9g (range %.9g to %.9g, default %.9g)", phase, e.name,
            e.control:get_value(), d.lower, d.upper, d.normal))
    end
    return controls
end

-- A steady sine into every capture port, so that what the plug-in does to it can be measured.
-- Each port's frequency is fixed (a third of an octave apart): the "Sine Wave" device picks one
-- at random in each process, up to 9.6 kHz, where the high band set here lifts it.
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend:set_device_name("Sine Wave 1K, 1/3 Oct") == 0, "the dummy backend has no sine")

if step == "create" then
    local session = create_session(folder, name, 48000)
    assert(session, "no session")
    mark("insert")
    local tracks = session:new_audio_track(2, 2, nil, 1, "EQ", ARDOUR.PresentationInfo.max_order,
        ARDOUR.TrackMode.Normal, true, false)
    -- The track plays its input, stopped as it is: the plug-in hears the sine.
    tracks:front():to_track():monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
        PBD.GroupControlDisposition.NoGroup)
    local proc = ARDOUR.LuaAPI.new_plugin(session, uri, ARDOUR.PluginType.LV2, "")
    assert(not proc:isnil(), "the LV2 did not load")
    assert(tracks:front():add_processor_by_index(proc, 0, nil, true) == 0, "the LV2 was not inserted")
    settle()
    mark("idle")
    settle()
    mark("inserted")
    local pi = theInsert(session)
    local controls = show(pi, "inserted")

    mark("set")
    for _, e in ipairs(controls) do
        local v = wanted[e.name]
        if v ~= nil then
            e.control:set_value(v, PBD.GroupControlDisposition.NoGroup)
            print(string.format("ardour set %s %.9g", e.name, v))
        end
    end
    settle()
    mark("set-idle")
    settle()
    show(pi, "set")

    mark("save")
    assert(session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
    close_session()
    mark("closed")
else
    mark("load")
    local session = load_session(folder, name)
    assert(session, "the session did not load")
    settle()
    mark("loaded-idle")
    settle()
    mark("loaded")
    local pi = theInsert(session)
    assert(pi, "the reloaded session has no LV2")
    show(pi, "loaded")
    -- As a user switching a lane to Touch: Ardour plays what its control holds.
    mark("touch")
    for _, e in ipairs(propertyControls(pi)) do
        if e.name == "hfGain" then
            e.control:set_automation_state(ARDOUR.AutoState.Touch)
            print("ardour touch hfGain")
        end
    end
    settle()
    -- As a user setting every lane to Play, with no automation recorded, and back to Manual (Off).
    for _, state in ipairs({"Play", "Off"}) do
        mark(state:lower())
        for _, e in ipairs(propertyControls(pi)) do
            e.control:set_automation_state(ARDOUR.AutoState[state])
        end
        print("ardour every lane " .. state)
        settle()
    end
    show(pi, "manual")
    close_session()
    mark("closed")
end
