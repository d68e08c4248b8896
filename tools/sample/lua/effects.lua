-- The effects in the camera's view: a drone flying the camera's loop ahead of it with a ribbon
-- and bubbles, a standing emitter a thread starts, thickens, narrows and stops, debris that waits
-- outside the simulation until one at a time goes under the drone and bursts, and a probe that
-- counts the emitters the debris released under "/garbage". Reads Flight (the loop's positions)
-- and Setup (speeds, times and, in Setup.files, the files the nodes read), which the generator
-- writes first; scene.lua's start-up makes the drone and calls EffectsStartUp.

-- The point d units along the closed loop, drop units lower.
function FlightPoint(d, drop)
    local n = #Flight
    if Flight.length == nil then
        Flight.length = 0
        for i = 1, n do
            local a, b = Flight[i], Flight[math.fmod(i, n) + 1]
            Flight[i].l = math.sqrt((b[1] - a[1]) ^ 2 + (b[2] - a[2]) ^ 2 + (b[3] - a[3]) ^ 2)
            Flight.length = Flight.length + Flight[i].l
        end
    end
    d = d - math.floor(d / Flight.length) * Flight.length
    for i = 1, n do
        local a, b = Flight[i], Flight[math.fmod(i, n) + 1]
        if d <= a.l or i == n then
            local t = d / a.l
            return MAT_Vector3(a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t,
                               a[3] + (b[3] - a[3]) * t - drop)
        end
        d = d - a.l
    end
end

-- How far along the loop the drone flies ahead of the camera: near enough for its bubbles to
-- read.
local DRONE_AHEAD = 30

Drone = {
    BeginPlay = function(thread)
        thread.along = DRONE_AHEAD
        Thread_SetTimer(thread, Scene.STEP)
    end,
    Timer = function(thread)
        thread.along = thread.along + Scene.STEP * Setup.flightSpeed
        Body_SetPosition(thread.node, FlightPoint(thread.along, 6))
        Thread_SetTimer(thread, Scene.STEP)
    end,
}

Fountain = {
    BeginPlay = function(thread)
        thread.step = 0
        Thread_SetTimer(thread, Setup.fountainSteps[1])
    end,
    Timer = function(thread)
        thread.step = thread.step + 1
        if thread.step == 1 then
            ParticleEmitter_Start(thread.node)
            Thread_SetTimer(thread, Setup.fountainSteps[2])
        elseif thread.step == 2 then
            ParticleEmitter_SetPPS(thread.node, 60)
            Thread_SetTimer(thread, Setup.fountainSteps[3])
        elseif thread.step == 3 then
            ParticleEmitter_SetCone(thread.node, Effects.fountainAt, MAT_Vector3(0, 0, 0), 30, 0)
            Thread_SetTimer(thread, Setup.fountainSteps[4])
        else
            ParticleEmitter_Stop(thread.node)
        end
    end,
}

Launcher = {
    BeginPlay = function(thread)
        Thread_SetTimer(thread, 0.5)
    end,
    Timer = function(thread)
        local debris = Effects.debris[Effects.next]
        Effects.next = Effects.next + 1
        if debris ~= nil then
            Node_AddSon(Nodes.drone1, debris)
            Node_EnterSimulation(debris)
            Thread_SetTimer(thread, Setup.debrisInterval)
        end
    end,
}

Probe = { released = 0, most = 0, last = 0 }
Prober = {
    BeginPlay = function(thread)
        Thread_SetTimer(thread, Scene.STEP)
    end,
    Timer = function(thread)
        local count = Node_GetNumOfSons(Node_Find(nil, '/garbage'))
        if count > Probe.last then
            Probe.released = Probe.released + count - Probe.last
        end
        Probe.last = count
        Probe.most = math.max(Probe.most, count)
        Thread_SetTimer(thread, Scene.STEP)
    end,
}
-- The end timer's line: "effects: released R garbage G".
function Probe.Log()
    Script_Log('effects: released ' .. Probe.released .. ' garbage ' .. Probe.most)
end

-- What the start-up makes for the effects, after the scene's nodes entered the simulation.
function EffectsStartUp()
    Effects = { debris = {}, next = 1 }
    Body_SetPosition(Nodes.drone1, FlightPoint(DRONE_AHEAD, 6))
    local trail = Node_CreateNode(nil, 'NOD_Trail', 'trail')
    Node_ParseIniFile(trail, Setup.files.trail)
    Node_AddSon(Nodes.drone1, trail)
    Node_EnterSimulation(trail)
    local bubbles = Node_CreateNode(nil, 'NOD_ParticleEmitter', 'bubbles')
    Node_ParseIniFile(bubbles, Setup.files.bubbles)
    Node_AddSon(Nodes.drone1, bubbles)
    Node_EnterSimulation(bubbles)
    Scene.droneMover = Thread_Bind(Nodes.drone1, Drone)
    Effects.fountainAt = FlightPoint(Setup.fountainAlong, 25)
    Effects.fountain = Node_CreateNode(nil, 'NOD_ParticleEmitter', 'fountain')
    Node_ParseIniFile(Effects.fountain, Setup.files.fountain)
    Node_AddSon(Scene.root, Effects.fountain)
    Body_SetPosition(Effects.fountain, Effects.fountainAt)
    Node_EnterSimulation(Effects.fountain)
    Scene.fountainDriver = Thread_Bind(Effects.fountain, Fountain)
    Effects.holder = Node_CreateNode(nil, 'NOD_Node', 'holder')
    Node_AddSon(Scene.root, Effects.holder)
    for i = 1, Setup.debrisCount do
        local debris = Node_CreateNode(nil, 'NOD_Debris', 'deb' .. i)
        Node_ParseIniFile(debris, Setup.files.debris)
        Node_AddSon(Effects.holder, debris)
        Effects.debris[i] = debris
    end
    Scene.launcher = Thread_Bind(Nodes.drone1, Launcher)
    Scene.prober = Thread_Bind(Scene.root, Prober)
end
