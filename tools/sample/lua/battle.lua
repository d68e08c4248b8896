-- The battle of the armed scene: raiders against the armed bodies, each side attacking the
-- other's names. Every attack notification a thread gets is logged as "attack: <kind> <path>"
-- and counted by kind; an attack that found nothing is answered with a patrol (Setup.patrolSeconds
-- long), after which the body goes back to its fight. Reads Setup, which the generator writes
-- first; the start-up that makes the raiders and gives the orders is generated after it.
Battle = {
    counts = {},
    fights = {},
    answers = {},
    -- The notification kinds the battle's line counts, in its order.
    kinds = {
        'Vessel_AttackOverride',
        'Vehicle_AttackOver',
        'Turret_ComplexAttackOver',
        'Turret_PatrolFinished',
        'Turret_FollowFinished',
        'Turret_TargetLost',
        'Turret_LeavingCastratedMode',
    },
}

-- One log line per notification: its kind and the path of the thread's node.
function Battle.Note(kind, thread)
    Battle.counts[kind] = (Battle.counts[kind] or 0) + 1
    Script_Log('attack: ' .. kind .. ' ' .. Node_GetPath(thread.node))
end
-- The fight of the node, by its path: its attack (again).
function Battle.Fight(node)
    local fight = Battle.fights[Node_GetPath(node)]
    if fight ~= nil then
        fight(node)
    end
end
-- An attack that found nothing: a patrol of the side's area, then the fight again. A turret's
-- patrol ends by itself; its end, a follow's end and a lost target lead to the fight.
function Battle.Rearm(thread)
    Thread_SetTimer(thread, Setup.patrolSeconds, function(t) Battle.Fight(t.node) end)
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
    Turret_Patrol(thread.node, Setup.patrolSeconds)
end
Battle.answers.Turret_PatrolFinished = function(thread) Battle.Fight(thread.node) end
Battle.answers.Turret_FollowFinished = Battle.answers.Turret_PatrolFinished
Battle.answers.Turret_TargetLost = Battle.answers.Turret_PatrolFinished
-- Adds to a state a handler per kind that logs, counts and answers, before the state's own.
function Battle.Watch(state)
    for _, kind in ipairs(Battle.kinds) do
        local own = state[kind]
        state[kind] = function(thread, ...)
            Battle.Note(kind, thread)
            local answer = Battle.answers[kind]
            if answer ~= nil then
                answer(thread, ...)
            end
            if own ~= nil then
                own(thread, ...)
            end
        end
    end
    return state
end
Fighter = Battle.Watch({})
Raider = Battle.Watch({ Body_KinShieldBarrierReached = Battle.BreakOff })

-- The end timer's line: "battle: <kind> <count> ... shots S torpedoes T".
function Battle.Log()
    local text = 'battle:'
    for _, kind in ipairs(Battle.kinds) do
        text = text .. ' ' .. kind .. ' ' .. (Battle.counts[kind] or 0)
    end
    Script_Log(text .. ' shots ' .. ArmedProbe.shots .. ' torpedoes ' .. ArmedProbe.torpedoes)
end
