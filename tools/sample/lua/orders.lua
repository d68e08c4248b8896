-- The ordered scene beside the fight: the patroller, the escort and the rover under orders, the
-- watchers, the mine keeper and the story teller. Every notification a thread of these bodies
-- gets is logged as "order: <kind> <node> <arguments>" and counted by kind; the order that
-- follows it is sent from its handler. Reads Setup, which the generator writes first; the
-- start-up that makes the bodies is generated after it.
Orders = {
    counts = {},
    -- The notification kinds the orders' line counts, in its order.
    kinds = {
        'Vessel_PatrolFinished',
        'Vessel_GotoPosReached',
        'Vessel_GotoArrived',
        'Vessel_EscortPosReached',
        'Vessel_EscortOverride',
        'Vessel_EscapeToPositionFinished',
        'Vehicle_PatrolOverride',
        'Vehicle_ParkPatrolFinished',
        'Vehicle_GotoPosReached',
        'Vehicle_GotoArrived',
        'Trigger_EnterPresence',
        'Body_EnemyArrivalPatrol',
        'Body_EnemyArrival',
        'Body_ObjectDestroyed',
    },
}

-- One log line per notification: its kind, the node of the thread and the arguments (names as
-- they are, nodes by their names, numbers rounded to two places).
function Orders.Note(kind, thread, ...)
    Orders.counts[kind] = (Orders.counts[kind] or 0) + 1
    local text = 'order: ' .. kind .. ' ' .. Node_GetName(thread.node)
    for i = 1, select('#', ...) do
        local value = select(i, ...)
        if type(value) == 'number' then
            text = text .. ' ' .. string.format('%.2f', value)
        elseif type(value) == 'string' then
            text = text .. ' ' .. value
        elseif value ~= nil and Script_IsNodeRefValid(value) == 1 then
            text = text .. ' ' .. (Node_GetName(value) or '?')
        else
            text = text .. ' -'
        end
    end
    Script_Log(text)
end
-- A state whose handlers log and count every kind, then run the state's own follow-up.
function Orders.State(followUps)
    local state = { BeginPlay = followUps.BeginPlay, Timer = followUps.Timer }
    for _, kind in ipairs(Orders.kinds) do
        local followUp = followUps[kind]
        state[kind] = function(thread, ...)
            Orders.Note(kind, thread, ...)
            if followUp ~= nil then
                followUp(thread, ...)
            end
        end
    end
    return state
end
-- The patroller: a patrol of the area, the route whole, back from its last position to its
-- first, a sink towards the deep position, then a brake.
Patroller = Orders.State({
    BeginPlay = function(thread)
        Vessel_Patrol(thread.node, '/patrol1', 0, 0.3, 0.4, 0.1, 20, 1.0, 1.2, 1)
    end,
    Vessel_PatrolFinished = function(thread)
        Vessel_GotoFromTo(thread.node, '/route1', 'p1', 'p0', 1, 2)
    end,
    Vessel_GotoArrived = function(thread)
        thread.walks = (thread.walks or 0) + 1
        if thread.walks == 1 then
            Vessel_Sink(thread.node, '/deep', 1)
        else
            Vessel_Stop(thread.node, 1)
        end
    end,
    Vessel_SinkFinished = function(thread)
        Vessel_Goto(thread.node, '/route1', 1, 2)
    end,
})
-- The escort keeps station beside the patroller, then breaks away from the player towards the
-- haven and stops there facing the route's first position.
Escort = Orders.State({
    BeginPlay = function(thread)
        Vessel_Escort(thread.node, Node_Find(nil, '/vessel3'), MAT_Vector3(12, -8, 2), 15)
    end,
    Vessel_EscortPosReached = function(thread)
        Vessel_EscapeToPosSim(thread.node, '/haven', '/player1', '', '')
    end,
    Vessel_EscapeToPositionFinished = function(thread)
        Vessel_StopWithHeading(thread.node, '/route1', 'p0')
    end,
})
-- The rover drives the road from its second position, patrols its area until its timer parks
-- it, and stops.
Rover = Orders.State({
    BeginPlay = function(thread)
        Vehicle_GotoFromPosition(thread.node, '/road1', 'q1', 1, 2)
    end,
    Vehicle_GotoArrived = function(thread)
        Vehicle_Patrol(thread.node, '/patrol2', 0.5, 0.2, 30, 2, 0)
        Thread_SetTimer(thread, 1.0)
    end,
    Timer = function(thread)
        Vehicle_ParkPatrol(thread.node, '/patrol2')
    end,
    Vehicle_ParkPatrolFinished = function(thread)
        Vehicle_Stop(thread.node)
    end,
})
-- The watchers: the trigger, the weak vessel's shot and shield reports, the building's turret
-- watching for vessels, which then goes to its fight; they report their attacks as the
-- battle's fighters do.
Watcher = Battle.Watch(Orders.State({
    Body_EnemyArrival = function(thread)
        Battle.Fight(thread.node)
    end,
}))
-- The mine keeper switches the first mine on again after a while (the start-up switched it off).
MineKeeper = {
    Timer = function(thread)
        Mine_Activate(Orders.mine1)
        Script_Log('order: mine1 active ' .. Mine_IsActive(Orders.mine1))
    end,
}
-- The story teller logs one sentence of the dialog per Setup.sentenceSeconds.
Teller = {
    BeginPlay = function(thread)
        thread.next = 0
        Thread_SetTimer(thread, 0.5)
    end,
    Timer = function(thread)
        if thread.next < Dialog_GetNumOfSentences(Orders.dialog1) then
            Script_Log(Dialog_GetActor(Orders.dialog1, thread.next) .. ': ' .. Dialog_GetSentenceText(Orders.dialog1, thread.next))
            thread.next = thread.next + 1
            Thread_SetTimer(thread, Setup.sentenceSeconds)
        end
    end,
}

-- The end timer's line: "orders: <kind> <count> ...".
function Orders.Log()
    local text = 'orders:'
    for _, kind in ipairs(Orders.kinds) do
        text = text .. ' ' .. kind .. ' ' .. (Orders.counts[kind] or 0)
    end
    Script_Log(text)
end
