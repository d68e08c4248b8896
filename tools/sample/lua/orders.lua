-- The ordered scene beside the fight: two more vessels and a vehicle that patrol, park, walk
-- paths, escort, escape, stop and sink; the trigger's and the bodies' watches; two mines in the
-- patrol's way (one switched off and on again, one that chases and bursts into debris); glows
-- under the moving bodies; and a little story told from a sentence file. Every notification a
-- thread of these bodies gets is logged as "order: <kind> <node> <arguments>" and counted by
-- kind; the order that follows it is sent from its handler. Reads Setup and Places, which the
-- generator writes first; the acts call OrdersStartUp after ArmedStartUp.
Orders = {
    counts = {},
    -- The notification kinds the orders' line counts, in its order.
    kinds = {
        'Vessel_PatrolFinished',
        'Vessel_GotoPosReached',
        'Vessel_GotoArrived',
        'Vessel_SinkFinished',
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
-- they are, nodes by their names, numbers rounded to two places); a state made with the orders
-- among its parts (Scene.State) hears every kind of Orders.kinds here before its own handler.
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
-- The patroller: a patrol of the area, the route whole, back from its last position to its
-- first, a sink towards the deep position, then a brake.
Patroller = Scene.State({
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
}, Orders)
-- The escort keeps station beside the patroller, then breaks away from the player towards the
-- haven and stops there facing the route's first position.
Escort = Scene.State({
    BeginPlay = function(thread)
        Vessel_Escort(thread.node, Node_Find(nil, '/vessel3'), MAT_Vector3(12, -8, 2), 15)
    end,
    Vessel_EscortPosReached = function(thread)
        Vessel_EscapeToPosSim(thread.node, '/haven', '/player1', '', '')
    end,
    Vessel_EscapeToPositionFinished = function(thread)
        Vessel_StopWithHeading(thread.node, '/route1', 'p0')
    end,
}, Orders)
-- The rover drives the road from its second position, patrols its area until its timer parks
-- it, and stops.
Rover = Scene.State({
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
}, Orders)
-- The watchers: the trigger, the weak vessel's shot and shield reports, the building's turret
-- watching for vessels, which then goes to its fight; they report their attacks as the
-- battle's fighters do.
Watcher = Scene.State({
    Body_EnemyArrival = function(thread)
        Battle.Fight(thread.node)
    end,
}, Orders, Battle)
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

-- What the ordered scene makes: its paths, positions and areas, the bodies and their switches,
-- the glows, the mines, the watches, the story, and the threads.
function OrdersStartUp()
    Orders.root = Scene.root
    Orders.route1 = Scene.Enter(Scene.root, 'nod_path', 'route1')
    Scene.Points(Orders.route1, 'p', Places.route1, 5)
    Scene.Position(Scene.root, 'deep', Places.deep, 2)
    Orders.road1 = Scene.Enter(Scene.root, 'nod_path', 'road1')
    Scene.Points(Orders.road1, 'q', Places.road1, 8)
    Scene.Position(Scene.root, 'haven', Places.haven, 15)
    Orders.patrol1 = Scene.Area('patrol1', Places.patrol1, 110, -15, 15)
    Orders.patrol2 = Scene.Area('patrol2', Places.patrol2, 30, -60, 60)
    Orders.vessel3 = Scene.Enter(Scene.root, 'NOD_Vessel', 'vessel3', Setup.files.vessel3, Places.vessel3)
    Orders.vessel4 = Scene.Enter(Scene.root, 'NOD_Vessel', 'vessel4', Setup.files.vessel4, Places.vessel4)
    Orders.vehicle2 = Scene.Enter(Scene.root, 'NOD_Vehicle', 'vehicle2', Setup.files.vehicle2, Places.vehicle2)
    Scene.Switches(Orders.vessel3, 'Vessel')
    Scene.Switches(Orders.vessel4, 'Vessel')
    Scene.Switches(Orders.vehicle2, 'Vehicle', false)
    -- Glows: a halo with its own sphere and a flare on the patroller, a halo on the rover's box,
    -- a cone and a light on the escort.
    Orders.halo1 = Scene.Enter(Orders.vessel3, 'NOD_Halo', 'halo1', Setup.files.halo)
    Orders.flare1 = Scene.Enter(Orders.vessel3, 'NOD_Flare', 'flare1', Setup.files.flare)
    Orders.halo2 = Scene.Enter(Orders.vehicle2, 'NOD_Halo', 'halo2', Setup.files.haloBox)
    Orders.cone1 = Scene.Enter(Orders.vessel4, 'NOD_Cone', 'cone1', Setup.files.cone)
    Orders.light1 = Scene.Enter(Orders.vessel4, 'NOD_Light', 'light1', Setup.files.light)
    -- Mines in the patrol's way, the first switched off.
    Orders.mine1 = Scene.Enter(Scene.root, 'NOD_Mine', 'mine1', Setup.files.mine, Places.mine1)
    Orders.mine2 = Scene.Enter(Scene.root, 'NOD_Mine', 'mine2', Setup.files.mine, Places.mine2)
    Mine_Deactivate(Orders.mine1)
    Script_Log('order: mine1 active ' .. Mine_IsActive(Orders.mine1))
    -- Watches.
    Body_SetPosition(Armed.trigger1, Scene.Vector(Places.trigger1))
    Trigger_SetPresenceSphere(Armed.trigger1, 25)
    Trigger_ActivateSensor(Armed.trigger1, 1, 0, 0)
    Trigger_SetInterestList(Armed.trigger1, 'vessel', 'vehicle', 'mine', '')
    Body_InformEnemyPatrol(Orders.vessel3, 150, 'player', '', '', '', '/patrol1')
    Body_ActivateShieldGuard(Armed.vessel1)
    Orders.sentry = Node_Find(nil, '/building1/turret')
    Body_InformEnemies(Orders.sentry, 150, 'vessel', '', '', '')
    -- The story's people and places, and its dialog.
    Orders.station1 = Scene.Enter(Scene.root, 'NOD_Story_Station', 'station1')
    Station_SetStationNumber(Orders.station1, 3)
    Orders.room1 = Scene.Enter(Scene.root, 'NOD_Story_Room', 'room1')
    Room_SetRoomNumber(Orders.room1, 7)
    for i, name in ipairs({ 'Maren', 'Toller' }) do
        local character = Scene.Enter(Scene.root, 'NOD_Story_Character', 'character' .. i)
        Orders['character' .. i] = character
        Character_SetCharacterNumber(character, i - 1)
        Character_SetCharacterName(character, name)
    end
    Script_Log('story: ' .. Character_GetCharacterName(Orders.character1) .. ' and ' ..
               Character_GetCharacterName(Orders.character2) .. ' at station ' ..
               Station_GetStationNumber(Orders.station1) .. ' room ' .. Room_GetRoomNumber(Orders.room1))
    Orders.dialog1 = Scene.Enter(Scene.root, 'NOD_Story_Dialog', 'dialog1')
    Dialog_SetSentenceFile(Orders.dialog1, Setup.files.story)
    -- The threads.
    Orders.threads = {
        Thread_Bind(Orders.vessel3, Patroller), Thread_Bind(Orders.vessel4, Escort),
        Thread_Bind(Orders.vehicle2, Rover), Thread_Bind(Armed.trigger1, Watcher),
        Thread_Bind(Armed.vessel1, Watcher),
        Thread_Bind(Orders.sentry, Watcher),
        Thread_Bind(Orders.mine2, Watcher),
    }
    Orders.keeper = Thread_Bind(Orders.mine1, MineKeeper)
    Thread_SetTimer(Orders.keeper, 2.5)
    Orders.teller = Thread_Bind(Orders.dialog1, Teller)
end
