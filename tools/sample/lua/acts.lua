-- The director of the benchmark's scene: four acts over the run, the camera always on the move.
--
--   descent    the camera flies in low over the sea floor after the drone, a body that draws
--              nothing: its ribbon and bubbles show where it is, the debris bursting at its
--              head; it circles the standing emitter's column of bubbles and flies on;
--   patrol     the ordered bodies come: the patroller with its halo and flare, the escort with
--              its cone and light, the rover on its road; the mines wake and chase;
--   battle     the raiders come in; the player fights from its cockpit, the turrets wake,
--              torpedoes and buzzers fly, the weak vessel dies in debris, shrapnel and smoke,
--              the raiders destroy the strong vessel, the building and the escort (the
--              patroller lives to the end);
--   aftermath  the camera follows the other raider, circles the vehicle, which outlives the
--              fight, and backs away from the player.
--
-- Each shot names when it starts and how the camera moves through it: following a body while
-- it circles round it, looking from a body, watching one body from another, or flying a path
-- (at the shot's own speed where it names one).
-- A shot whose body is gone falls back to the player, so the camera never stands still; the log
-- tells each shot's start and every fall back (the scene's shots are chosen so that none does).
Acts = {}

-- Circles the followed body: degrees added to the follow angle every step.
local ORBIT = 0.9

-- The body at path, or nil when it is not (or no longer) there.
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

-- Every shot's bodies live through it, and each shot's body is there and in view from its first
-- frame, large enough to read (the whole scene's replay in the tests holds the fight's deaths
-- and measures every shot).
Acts.shots = {
    -- descent: along the loop over the floor, looking at the drone ahead with its bubbles; round
    -- the standing emitter while it blows; after the drone (the loop flown again would start
    -- from its first position, far behind it)
    { at = 0, fly = '/flight', lookAt = '/drone1' },
    { at = 7, follow = '/fountain', distance = 28, alpha = 30, beta = -20, orbit = ORBIT },
    { at = 13, follow = '/drone1', distance = 30, alpha = 0, beta = -12, orbit = ORBIT },
    -- patrol and encounter: the patroller, the escort, the woken mine chasing (close: a mine
    -- is small), the rover
    { at = Setup.patrolAt, follow = '/vessel3', distance = 22, alpha = 140, beta = -12, orbit = ORBIT },
    { at = Setup.patrolAt + 4, follow = '/vessel4', distance = 20, alpha = 100, beta = -8, orbit = -ORBIT },
    { at = Setup.patrolAt + 8, follow = '/mine1', distance = 7, alpha = 200, beta = -15, orbit = ORBIT },
    { at = Setup.patrolAt + 11.5, follow = '/vehicle2', distance = 18, alpha = 60, beta = -18, orbit = -ORBIT },
    -- battle: from the cockpit while its three guns fire, kill the weak vessel and the torpedo
    -- leaves; close behind the strong vessel, its buzzers ejected at the torpedo; behind the
    -- player; a raider; round the building under fire; the raider again from behind, fighting
    -- the vehicle (from the vehicle it is too far off to read)
    { at = Setup.battleAt, lookFrom = '/player1' },
    { at = Setup.battleAt + 3, follow = '/vessel2', distance = 16, alpha = 20, beta = -12, orbit = ORBIT },
    { at = Setup.battleAt + 5, follow = '/player1', distance = Setup.followDistance, alpha = 20, beta = -12, orbit = ORBIT },
    { at = Setup.battleAt + 9, follow = '/raider1', distance = 24, alpha = 160, beta = -12, orbit = -ORBIT },
    { at = Setup.battleAt + 13, follow = '/building1', distance = 40, alpha = 0, beta = -18, orbit = ORBIT },
    { at = Setup.battleAt + 17, follow = '/raider1', distance = 20, alpha = 30, beta = -14, orbit = ORBIT },
    -- aftermath: the other raider, the vehicle that outlives the fight, the departure: slowly
    -- back from the player, looking at it
    { at = Setup.aftermathAt, follow = '/raider2', distance = 30, alpha = 180, beta = -20, orbit = ORBIT },
    { at = Setup.aftermathAt + 10, follow = '/vehicle1', distance = 24, alpha = 90, beta = -28, orbit = ORBIT },
    { at = Setup.aftermathAt + 20, fly = '/departure', speed = 2, lookAt = '/player1' },
}

-- What a shot is and the body it is on, as its start line names them: a flight's subject is
-- the body it looks at (or its path), a watch's the body watched.
function Acts.Kind(shot)
    if shot.fly ~= nil then
        return 'fly', shot.lookAt or shot.fly
    elseif shot.follow ~= nil then
        return 'follow', shot.follow
    elseif shot.lookFrom ~= nil then
        return 'lookfrom', shot.lookFrom
    end
    return 'watch', shot.target
end

-- True when a body the shot names is gone.
function Acts.Gone(shot)
    for _, key in ipairs({ 'follow', 'lookFrom', 'watch', 'target', 'lookAt' }) do
        if shot[key] ~= nil and Alive(shot[key]) == nil then
            return true
        end
    end
    return false
end

-- Starts a shot; answers false when a body it names is gone.
function Acts.Start(shot)
    if Acts.Gone(shot) then
        return false
    end
    local camera = Nodes.camera
    if shot.fly ~= nil then
        Camera_Move(camera, Node_Find(nil, shot.fly), shot.speed or Setup.flightSpeed, 2, 2, 0, 1)
        if shot.lookAt ~= nil then
            Camera_MoveLookAt(camera, Alive(shot.lookAt))
        end
        return true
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

-- The thread's time in scene seconds to a tenth, as the shot lines write it.
local function Second(thread)
    return string.format('%g', math.floor(thread.time * 10 + 0.5) / 10)
end

-- The camera leaves a shot whose body is gone for the fallback, which the log tells: a scene
-- whose shots are right never writes that line.
function Acts.FallBack(thread, shot)
    local _, subject = Acts.Kind(shot)
    Script_Log('shot: ' .. Second(thread) .. ' falls back from ' .. subject .. ' to ' .. Acts.fallback.follow)
    thread.current = Acts.fallback
    Acts.Start(Acts.fallback)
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
        Thread_SetTimer(thread, Scene.STEP)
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
            local kind, subject = Acts.Kind(next)
            Script_Log('shot: ' .. Second(thread) .. ' ' .. kind .. ' ' .. subject)
            if not Acts.Start(next) then
                Acts.FallBack(thread, next)
            end
        end
        if thread.current ~= nil and thread.current ~= Acts.fallback and Acts.Gone(thread.current) then
            Acts.FallBack(thread, thread.current)
        end
        local shot = thread.current
        if shot ~= nil and shot.follow ~= nil then
            Camera_SetRelAlpha(Nodes.camera, shot.orbit)
        end
        thread.time = thread.time + Scene.STEP
        Thread_SetTimer(thread, Scene.STEP)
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
    Scene.pilot = Thread_Bind(Nodes.player1, Pilot)
end
