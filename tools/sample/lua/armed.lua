-- The armed scene: "/player1" a player with its cockpit, launchers and three guns, two vessels
-- ahead of it (the nearer with a weak shield), a vehicle with its turret "Turm1" and wheels and
-- an attackable building with a turret on the ground, and a trigger; the pilot that plays the
-- player's inputs from Setup.pilotInputs (scene second, command, pressed, value) and the probe
-- that counts what the fight makes. Reads Setup and Places, which the generator writes first;
-- the battle (battle.lua) gives the armed bodies their orders.

-- What the armed scene makes, after the scene's nodes entered the simulation: the player's
-- weapons, the bodies where Places puts them, and their switches, sent as a mission script
-- sends them.
-- The player's weapons, by their names in the weapon table.
PlayerWeapons = { 'vendetta1', 'flak', 'sizzler' }

function ArmedStartUp()
    Armed = {}
    Game_SetPlayer(Scene.root, '/player1')
    for _, weapon in ipairs(PlayerWeapons) do
        Player_AddWeapon(Nodes.player1, weapon)
    end
    Armed.vessel1 = Scene.Enter(Scene.root, 'NOD_Vessel', 'vessel1', Setup.files.vessel1, Places.vessel1)
    Armed.vessel2 = Scene.Enter(Scene.root, 'NOD_Vessel', 'vessel2', Setup.files.vessel2, Places.vessel2)
    Armed.vehicle1 = Scene.Enter(Scene.root, 'NOD_Vehicle', 'vehicle1', Setup.files.vehicle1, Places.vehicle1)
    Armed.building1 = Scene.Enter(Scene.root, 'NOD_Generic', 'building1', Setup.files.building1, Places.building1)
    Armed.trigger1 = Scene.Enter(Scene.root, 'NOD_Trigger', 'trigger1')
    for _, vessel in ipairs({ Armed.vessel1, Armed.vessel2 }) do
        Scene.Switches(vessel, 'Vessel')
        Vessel_NonCollideAvoid(vessel, Armed.building1, Armed.vehicle1)
    end
    Scene.Switches(Armed.vehicle1, 'Vehicle')
    Vehicle_NonCollideAvoid(Armed.vehicle1, Armed.building1, Armed.vessel1)
    for _, turret in ipairs({ '/vessel1/turret', '/vessel2/turret', '/vehicle1/Turm1', '/building1/turret' }) do
        Turret_SetAngleArea(Node_Find(nil, turret), 30, -10, 45)
    end
end

-- The pilot plays every input whose time has come, once per simulation step.
Pilot = {
    BeginPlay = function(thread)
        thread.time = 0
        thread.next = 1
        Thread_SetTimer(thread, Scene.STEP)
    end,
    Timer = function(thread)
        thread.time = thread.time + Scene.STEP
        local inputs = Setup.pilotInputs
        while inputs[thread.next] ~= nil and inputs[thread.next][1] <= thread.time + 0.001 do
            local input = inputs[thread.next]
            Player_Input(thread.node, input[2], input[3], input[4])
            thread.next = thread.next + 1
        end
        Thread_SetTimer(thread, Scene.STEP)
    end,
}

-- The probe walks the tree every step: bullets by their prototypes' names (the mortar rounds of
-- the computer-driven guns among them), debris and shrapnel ("deb" nodes); each count grows by
-- what appeared since the step before. A root son without a name is named when first seen:
-- "debris" when it has sons (the spawner's debris, with their emitters), else (a torpedo, a
-- buzzer or a hit's burst) "launched", or "torpedo" when the armed body nearest to it is a
-- computer-driven vessel and it appeared about as far from that vessel as the vessels' torpedo
-- launchers are, ahead of the bow. The armed bodies not among the root's sons are gone.
ArmedProbe = { bullets = 0, launched = 0, debris = 0, gone = 0, shots = 0, torpedoes = 0,
    last = { bullets = 0, debris = 0, shots = 0 },
    bulletNames = { doommortar = 1, flak = 1, plasmagatlin = 1, sizzler = 1, vendettagat = 1, vendetta = 1 },
    -- The armed bodies that can go (the player stays), by name in bodyNames; the bodies a
    -- launched body may be nearest to are the player and these.
    armedBodies = { 'vehicle1', 'building1', 'vessel1', 'vessel2', 'raider1', 'raider2' },
    bodyNames = {},
    bodies = { 'player1' },
    launchers = { vessel1 = 1, vessel2 = 1, raider1 = 1, raider2 = 1 } }
for _, name in ipairs(ArmedProbe.armedBodies) do
    ArmedProbe.bodyNames[name] = 1
    ArmedProbe.bodies[#ArmedProbe.bodies + 1] = name
end
function ArmedProbe.Name(node)
    if Node_GetNumOfSons(node) > 0 then
        Node_SetName(node, 'debris')
        return
    end
    local at = Body_GetPosition(node)
    local nearest, distance = nil, nil
    for _, name in ipairs(ArmedProbe.bodies) do
        local body = Node_Find(nil, '/' .. name)
        if Script_IsNodeRefValid(body) == 1 then
            local p = Body_GetPosition(body)
            local d = math.sqrt((p.X - at.X) ^ 2 + (p.Y - at.Y) ^ 2 + (p.Z - at.Z) ^ 2)
            if distance == nil or d < distance then
                nearest, distance = name, d
            end
        end
    end
    ArmedProbe.launched = ArmedProbe.launched + 1
    if nearest ~= nil and ArmedProbe.launchers[nearest] ~= nil and distance > Setup.torpedoAhead - 1 and distance < Setup.torpedoAhead + 5 then
        ArmedProbe.torpedoes = ArmedProbe.torpedoes + 1
        Node_SetName(node, 'torpedo')
    else
        Node_SetName(node, 'launched')
    end
end
function ArmedProbe.Walk(node, counts, top)
    for i = 0, (Node_GetNumOfSons(node) or 0) - 1 do
        local son = Node_GetSon(node, i)
        local name = son and Node_GetName(son)
        if son ~= nil and top and name == '' then
            ArmedProbe.Name(son)
            name = Node_GetName(son)
        end
        if name == nil then
            name = ''
        end
        if top and ArmedProbe.bodyNames[name] ~= nil then
            counts.bodies = counts.bodies + 1
        elseif ArmedProbe.bulletNames[name] ~= nil then
            counts.bullets = counts.bullets + 1
            if name == 'doommortar' then
                counts.shots = counts.shots + 1
            end
        elseif string.sub(name, 1, 3) == 'deb' then
            counts.debris = counts.debris + 1
        end
        if son ~= nil then
            ArmedProbe.Walk(son, counts, false)
        end
    end
end
ArmedProber = {
    BeginPlay = function(thread)
        Thread_SetTimer(thread, Scene.STEP)
    end,
    Timer = function(thread)
        local counts = { bullets = 0, debris = 0, shots = 0, bodies = 0 }
        ArmedProbe.Walk(Scene.root, counts, true)
        for _, kind in ipairs({'bullets', 'debris', 'shots'}) do
            if counts[kind] > ArmedProbe.last[kind] then
                ArmedProbe[kind] = ArmedProbe[kind] + counts[kind] - ArmedProbe.last[kind]
            end
            ArmedProbe.last[kind] = counts[kind]
        end
        ArmedProbe.gone = #ArmedProbe.armedBodies - counts.bodies
        Thread_SetTimer(thread, Scene.STEP)
    end,
}

-- The end timer's line: "armed: bullets B launched L debris D gone G".
function ArmedProbe.Log()
    Script_Log('armed: bullets ' .. ArmedProbe.bullets .. ' launched ' .. ArmedProbe.launched .. ' debris ' ..
               ArmedProbe.debris .. ' gone ' .. ArmedProbe.gone)
end
