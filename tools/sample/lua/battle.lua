-- The battle of the armed scene: two raiders (vessels) come in from the left against the armed
-- bodies in front of the player. Each side guards a patrol area over the terrain and attacks the
-- names that begin with the other side's prefixes: the raiders "vessel", "vehicle" and
-- "building", the defenders "raider". The defending vessels attack on Vessel_AttackPatrol with
-- their turrets sent Vessel_AttackTurrets, the vehicle on Vehicle_AttackPatrol (its turret
-- "Turm1" aims for it), and the building's turret, once its enemy watch saw a vessel, on
-- Turret_ComplexAttack; the raiders attack as the vessels do, one of them with a primary target,
-- while their turrets first follow a defender or sweep on patrol. Every attack notification a
-- thread gets is logged as "attack: <kind> <path>" and counted by kind; an attack that found
-- nothing is answered with a patrol, after which the body goes back to its fight. Reads Setup
-- and Places, which the generator writes first; the acts call BattleStartUp.

-- Both areas reach from the ground below the player to above it.
local AREA_MIN_Z, AREA_MAX_Z = -45, 20
-- The defenders guard an area that reaches the raiders' approach, the raiders one around the
-- armed bodies only (the ordered bodies beyond it are no targets of theirs).
local DEFENDED_RADIUS, RAIDED_RADIUS = 90, 45
-- How far each side's sensors reach; the vehicle sees less far, so the raiders come into its
-- sight only after a while.
local DEFENDER_RANGE, VEHICLE_RANGE, RAIDER_RANGE, SENTRY_RANGE = 70, 45, 150, 80
-- A body whose attack found nothing patrols this long before it goes back to its fight; a
-- turret's patrol lasts as long.
local PATROL_SECONDS = 1.5

Battle = {
    counts = {},
    fights = {},
    answers = {},
    -- The notification kinds the battle's states log, count and answer (Battle.answers), in
    -- the order of the battle's line.
    kinds = {
        'Vessel_AttackOver',
        'Vessel_AttackOverride',
        'Vehicle_AttackOver',
        'Turret_ComplexAttackOver',
        'Turret_PatrolFinished',
        'Turret_FollowFinished',
        'Turret_TargetLost',
        'Turret_LeavingCastratedMode',
    },
}

-- One log line per notification (its kind and the path of the thread's node), counted by kind,
-- then the battle's answer to it; a state made with the battle among its parts (Scene.State)
-- hears every kind of Battle.kinds here before its own handler.
function Battle.Note(kind, thread, ...)
    Battle.counts[kind] = (Battle.counts[kind] or 0) + 1
    Script_Log('attack: ' .. kind .. ' ' .. Node_GetPath(thread.node))
    local answer = Battle.answers[kind]
    if answer ~= nil then
        answer(thread, ...)
    end
end
-- The fight of the node, by its path: its attack (again).
function Battle.Fight(node)
    local fight = Battle.fights[Node_GetPath(node)]
    if fight ~= nil then
        fight(node)
    end
end
-- An attack that found nothing: a patrol of the side's area (PATROL_SECONDS long), then the
-- fight again. A turret's patrol ends by itself; its end, a follow's end and a lost target lead
-- to the fight.
function Battle.Rearm(thread)
    Thread_SetTimer(thread, PATROL_SECONDS, function(t) Battle.Fight(t.node) end)
end
Battle.answers.Vessel_AttackOver = function(thread)
    Vessel_Patrol(thread.node, Battle.areas[Node_GetPath(thread.node)], 0.5, 0.2, 0.3, 0.1, 30, 1, 0, 1)
    Battle.Rearm(thread)
end
Battle.answers.Vehicle_AttackOver = function(thread)
    Vehicle_Patrol(thread.node, Battle.areas[Node_GetPath(thread.node)], 0.2, 0.1, 30, 1, 0)
    Battle.Rearm(thread)
end
-- A raider whose weakest shield face fell below half breaks off: it patrols its area, which
-- ends its attack.
function Battle.BreakOff(thread)
    Script_Log('attack: breaks off ' .. Node_GetPath(thread.node))
    Vessel_Patrol(thread.node, '/field2', 0.5, 0.2, 0.3, 0.1, 30, 1, 0, 1)
end
Battle.answers.Turret_ComplexAttackOver = function(thread)
    Turret_Patrol(thread.node, PATROL_SECONDS)
end
Battle.answers.Turret_PatrolFinished = function(thread) Battle.Fight(thread.node) end
Battle.answers.Turret_FollowFinished = Battle.answers.Turret_PatrolFinished
Battle.answers.Turret_TargetLost = Battle.answers.Turret_PatrolFinished
Fighter = Scene.State({}, Battle)
Raider = Scene.State({ Body_KinShieldBarrierReached = Battle.BreakOff }, Battle)

-- The end timer's line: "battle: <kind> <count> ... shots S torpedoes T".
function Battle.Log()
    local text = 'battle:'
    for _, kind in ipairs(Battle.kinds) do
        text = text .. ' ' .. kind .. ' ' .. (Battle.counts[kind] or 0)
    end
    Script_Log(text .. ' shots ' .. ArmedProbe.shots .. ' torpedoes ' .. ArmedProbe.torpedoes)
end

-- The raiders, the areas, who guards which, the fights, the threads and the first orders.
function BattleStartUp()
    Scene.Area('field1', Places.field1, DEFENDED_RADIUS, AREA_MIN_Z, AREA_MAX_Z)
    Scene.Area('field2', Places.field2, RAIDED_RADIUS, AREA_MIN_Z, AREA_MAX_Z)
    for _, name in ipairs({ 'raider1', 'raider2' }) do
        Battle[name] = Scene.Enter(Scene.root, 'NOD_Vessel', name, Setup.files.raider, Places[name])
        Scene.Switches(Battle[name], 'Vessel')
        Turret_SetAngleArea(Node_Find(nil, '/' .. name .. '/turret'), 60, -10, 45)
    end
    Turret_SetAngleArea(Node_Find(nil, '/building1/turret'), 170, -10, 45)
    Battle.areas = { ['/vessel1'] = '/field1', ['/vessel2'] = '/field1', ['/vehicle1'] = '/field1',
        ['/raider1'] = '/field2', ['/raider2'] = '/field2' }
    local function Defend(node)
        Vessel_AttackPatrol(node, DEFENDER_RANGE, 'raider', '', '', '', '/field1')
        Vessel_AttackTurrets(node, 'tur', 'raider', '', '', '')
    end
    local function Raid(node)
        Vessel_AttackPatrol(node, RAIDER_RANGE, 'vessel', 'vehicle', 'building', '', '/field2')
    end
    -- A raider's turret sends its raider's turrets the raider's targets.
    local function RaidTurrets(turret)
        local path = Node_GetPath(turret)
        Vessel_AttackTurrets(Node_Find(nil, string.sub(path, 1, string.find(path, '/', 2) - 1)), 'tur', 'vessel',
                             'vehicle', 'building', '')
    end
    Battle.fights['/vessel1'] = Defend
    Battle.fights['/vessel2'] = Defend
    Battle.fights['/vehicle1'] = function(node)
        Vehicle_AttackPatrol(node, VEHICLE_RANGE, 'raider', '', '', '', '/field1')
    end
    Battle.fights['/building1/turret'] = function(node)
        Turret_ComplexAttack(node, SENTRY_RANGE, 'raider', '', '', '')
    end
    Battle.fights['/raider1'] = function(node)
        Raid(node)
        Vessel_SetPrimaryTarget(node, Node_Find(nil, '/vessel2'))
    end
    Battle.fights['/raider2'] = Raid
    Battle.fights['/raider1/turret'] = RaidTurrets
    Battle.fights['/raider2/turret'] = RaidTurrets
    -- The threads; vessel1 and the building's turret keep the watcher's thread of the ordered
    -- scene, which answers as the fighters do.
    Battle.threads = {}
    for _, path in ipairs({ '/vessel2', '/vehicle1', '/vessel1/turret', '/vessel2/turret', '/raider1/turret',
                            '/raider2/turret' }) do
        Battle.threads[#Battle.threads + 1] = Thread_Bind(Node_Find(nil, path), Fighter)
    end
    for _, raider in ipairs({ Battle.raider1, Battle.raider2 }) do
        Battle.threads[#Battle.threads + 1] = Thread_Bind(raider, Raider)
        Body_ActivateShieldGuard(raider)
        Body_RequestKinInfo(raider, 0.5)
    end
    -- The first orders: the bodies fight at once; the raiders' turrets first follow the weak
    -- vessel until it is gone, or sweep on a patrol; the building's turret fights once its watch
    -- saw a vessel.
    for _, path in ipairs({ '/vessel1', '/vessel2', '/vehicle1', '/raider1', '/raider2' }) do
        Battle.Fight(Node_Find(nil, path))
    end
    Turret_Follow(Node_Find(nil, '/raider1/turret'), Armed.vessel1, 0)
    Turret_Follow(Node_Find(nil, '/raider2/turret'), Armed.vessel2, PATROL_SECONDS)
end
