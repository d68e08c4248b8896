-- The director of the benchmark's scene: four acts over the run, the camera always on the move.
--
--   descent    the camera flies in low over the sea floor behind the drone (its ribbon and
--              bubbles), past the standing emitter and the debris bursting under the drone;
--   patrol     the ordered bodies come: the patroller with its halo and flare, the escort with
--              its cone and light, the rover on its road; the mines wake and chase;
--   battle     the raiders come in; the player fights from its cockpit, the turrets wake,
--              torpedoes and buzzers fly, the weak vessel dies in debris, shrapnel and smoke;
--   aftermath  a raider breaks off and escapes, the wrecks sink, the camera leaves the field.
--
-- Each shot names when it starts and how the camera moves through it: following a body while
-- it circles round it, looking from a body, watching one body from another, or flying a path
-- (at the shot's own speed where it names one).
-- A shot whose body is gone falls back to the player, so the camera never stands still.
Acts = {}

-- Circles the followed body: degrees added to the follow angle every step.
local ORBIT = 0.9

-- The body at _path, or nil when it is not (or no longer) there.
local function Alive(path)
    if path == nil then
        return nil
    end
    local node = Node_Find(nil, path)
    if node ~= nil and Script_IsNodeRefValid(node) == 1 then
        return node
    end
    return nil
end

Acts.shots = {
    -- descent: along the loop over the floor, looking at the drone ahead
    { at = 0, fly = '/flight', lookAt = '/drone1' },
    -- patrol and encounter
    { at = Setup.patrolAt, follow = '/vessel3', distance = 22, alpha = 140, beta = -12, orbit = ORBIT },
    { at = Setup.patrolAt + 5, follow = '/vessel4', distance = 20, alpha = 100, beta = -8, orbit = -ORBIT },
    { at = Setup.patrolAt + 9, follow = '/vehicle2', distance = 18, alpha = 60, beta = -18, orbit = -ORBIT },
    { at = Setup.patrolAt + 13, follow = '/mine2', distance = 26, alpha = 200, beta = -20, orbit = ORBIT },
    -- battle
    { at = Setup.battleAt, lookFrom = '/player1' },
    { at = Setup.battleAt + 5, follow = '/player1', distance = Setup.followDistance, alpha = 20, beta = -12, orbit = ORBIT },
    { at = Setup.battleAt + 9, follow = '/raider1', distance = 24, alpha = 160, beta = -12, orbit = -ORBIT },
    { at = Setup.battleAt + 14, watch = '/vessel2', target = '/vessel1', from = { 8, -20, 8 }, to = { 0, 0, 0 } },
    { at = Setup.battleAt + 19, follow = '/building1', distance = 40, alpha = 0, beta = -18, orbit = ORBIT },
    -- escape and aftermath
    { at = Setup.aftermathAt, follow = '/raider2', distance = 26, alpha = 180, beta = -10, orbit = ORBIT },
    { at = Setup.aftermathAt + 10, follow = '/vessel2', distance = 30, alpha = 90, beta = -8, orbit = ORBIT },
    { at = Setup.aftermathAt + 20, fly = '/departure', speed = 10, lookAt = '/player1' },
}

-- Starts a shot; answers false when its body is gone.
function Acts.Start(shot)
    local camera = Scene.camera
    if shot.fly ~= nil then
        Camera_Move(camera, Node_Find(nil, shot.fly), shot.speed or Setup.flightSpeed, 2, 2, 0, 1)
        local lookAt = Alive(shot.lookAt)
        if lookAt ~= nil then
            Camera_MoveLookAt(camera, lookAt)
        end
        return true
    end
    local body = shot.follow or shot.lookFrom or shot.watch
    if Alive(body) == nil or (shot.target ~= nil and Alive(shot.target) == nil) then
        return false
    end
    if shot.follow ~= nil then
        Camera_Follow(camera, shot.follow, shot.distance, shot.alpha, shot.beta)
    elseif shot.lookFrom ~= nil then
        Camera_LookFrom(camera, shot.lookFrom)
    else
        Camera_Watch(camera, shot.watch, shot.target, MAT_Vector3(shot.from[1], shot.from[2], shot.from[3]),
                     MAT_Vector3(shot.to[1], shot.to[2], shot.to[3]), 1)
    end
    return true
end

-- The act's events, by the scene second they happen at.
Acts.events = {
    { at = Setup.patrolAt, run = function() Acts.Patrol() end },
    { at = Setup.battleAt, run = function() Acts.Battle() end },
}

Director = {
    BeginPlay = function(thread)
        thread.time = 0
        thread.shot = 0
        thread.event = 1
        Thread_SetTimer(thread, 0.05)
    end,
    Timer = function(thread)
        local event = Acts.events[thread.event]
        while event ~= nil and event.at <= thread.time + 0.001 do
            event.run()
            thread.event = thread.event + 1
            event = Acts.events[thread.event]
        end
        local next = Acts.shots[thread.shot + 1]
        if next ~= nil and next.at <= thread.time + 0.001 then
            thread.shot = thread.shot + 1
            thread.current = next
            if not Acts.Start(next) then
                thread.current = Acts.fallback
                Acts.Start(Acts.fallback)
            end
        end
        local shot = thread.current
        if shot ~= nil and shot.follow ~= nil then
            if Alive(shot.follow) == nil then
                thread.current = Acts.fallback
                Acts.Start(Acts.fallback)
            else
                Camera_SetRelAlpha(Scene.camera, shot.orbit)
            end
        end
        thread.time = thread.time + 0.05
        Thread_SetTimer(thread, 0.05)
    end,
}
Acts.fallback = { follow = '/player1', distance = 35, alpha = 0, beta = -15, orbit = ORBIT }

-- The patrol comes: the armed bodies, the ordered scene, and their textures.
function Acts.Patrol()
    ArmedStartUp()
    Scene.armedProber = Thread_Bind(Scene.root, ArmedProber)
    OrdersStartUp()
    Game_LoadTextures(Scene.root)
end

-- The raiders come and the player starts its fight.
function Acts.Battle()
    BattleStartUp()
    Game_LoadTextures(Scene.root)
    Scene.pilot = Thread_Bind(Scene.player1, Pilot)
end
