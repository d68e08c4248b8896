-- The scene the script node builds through the message catalogue. Reads what the generator
-- writes before it: Setup (which parts the scene has, times, speeds, numbers and, in
-- Setup.files, the files the nodes read), Flight (the camera's loop) and Places (where the
-- bodies, positions and areas stand). The parts' sources (effects, armed, battle, orders, acts)
-- follow it and make their nodes with the helpers below.
--
-- The start-up makes the terrain, the player "/player1", the camera "/camera" and its loop
-- "/flight", the plants, plankton and light rays (kept in Nodes); every node it made enters the
-- simulation in the order made. The camera flies the loop, or follows the player when there is
-- no loop; the player moves by Setup.playerVelocity once per simulation step (Scene.STEP) when
-- it has one. Then come the effects, the director of the armed scene's acts, the end timer, the
-- fog, the caustics and the textures.
Scene = {}

-- The simulation's step in seconds (the engine's own, which the threads that act once a step
-- must match).
Scene.STEP = 0.05

-- The nodes the start-up makes under the root: by name, and in the order made (Nodes[1], ...),
-- which is the order they enter the simulation in.
Nodes = {}

-- A node of the class under the root, named, kept in Nodes.
local function Make(class, name)
    local node = Node_CreateNode(nil, class, name)
    Node_AddSon(Scene.root, node)
    Nodes[name] = node
    Nodes[#Nodes + 1] = node
    return node
end

-- The vector of a place ({ x, y, z }).
function Scene.Vector(p)
    return MAT_Vector3(p[1], p[2], p[3])
end

-- A node of the class under father, named, placed at the place at and described by the file
-- when they are given, and entered at once.
function Scene.Enter(father, class, name, file, at)
    local node = Node_CreateNode(nil, class, name)
    Node_AddSon(father, node)
    if at ~= nil then
        Body_SetPosition(node, Scene.Vector(at))
    end
    if file ~= nil then
        Node_ParseIniFile(node, file)
    end
    Node_EnterSimulation(node)
    return node
end

-- A position under father, named, with its radius when one is given.
function Scene.Position(father, name, at, radius)
    local point = Node_CreateNode(nil, 'nod_position', name)
    Position_SetPosition(point, Scene.Vector(at))
    if radius ~= nil then
        Position_SetRadius(point, radius)
    end
    Node_AddSon(father, point)
end

-- The positions of a path, named prefix .. 0, prefix .. 1, ...
function Scene.Points(path, prefix, points, radius)
    for i, at in ipairs(points) do
        Scene.Position(path, prefix .. (i - 1), at, radius)
    end
end

-- A patrol area under the root, entered, around the centre, reaching from minZ to maxZ.
function Scene.Area(name, centre, radius, minZ, maxZ)
    local area = Scene.Enter(Scene.root, 'NOD_PatrolArea', name)
    PatrolArea_SetPosition(area, Scene.Vector(centre))
    PatrolArea_SetRadius(area, radius)
    PatrolArea_SetMinZ(area, minZ)
    PatrolArea_SetMaxZ(area, maxZ)
    return area
end

-- The collision and avoidance switches of a vessel or a vehicle (kind 'Vessel' or 'Vehicle'),
-- all on, as a mission script sends them; objects false leaves the avoidance of objects off.
function Scene.Switches(node, kind, objects)
    _G[kind .. '_CollisionObjects'](node, 1)
    _G[kind .. '_CollisionTerrain'](node, 1)
    if objects ~= false then
        _G[kind .. '_AvoidanceObjects'](node, 1)
    end
    _G[kind .. '_AvoidanceTerrain'](node, 1)
end

-- A thread's state: the handlers given (BeginPlay, Timer, notifications); every notification
-- kind a part watches (part.kinds) goes first to that part (part.Note(kind, thread, ...), which
-- logs, counts and may answer it), then to the state's own handler of it, if any. The parts'
-- kinds do not overlap. Every state with notification handlers is made here.
function Scene.State(handlers, ...)
    local state = {}
    for key, handler in pairs(handlers) do
        state[key] = handler
    end
    for _, part in ipairs({ ... }) do
        for _, kind in ipairs(part.kinds) do
            local own = state[kind]
            state[kind] = function(thread, ...)
                part.Note(kind, thread, ...)
                if own ~= nil then
                    own(thread, ...)
                end
            end
        end
    end
    return state
end

-- The player moves by its velocity once per simulation step (a timer of one step).
Mover = {
    BeginPlay = function(thread)
        thread.position = Scene.Vector(Places.player1)
        Thread_SetTimer(thread, Scene.STEP)
    end,
    Timer = function(thread)
        local p, v, step = thread.position, Setup.playerVelocity, Scene.STEP
        thread.position = MAT_Vector3(p.X + step * v[1], p.Y + step * v[2], p.Z + step * v[3])
        Body_SetPosition(thread.node, thread.position)
        Scene.moves = (Scene.moves or 0) + 1
        Thread_SetTimer(thread, Scene.STEP)
    end,
}

-- The end of the game: a timer of a thread bound to the root, which first logs the probes' lines.
Ender = {
    Timer = function(thread)
        if Setup.effects then
            Probe.Log()
        end
        if Setup.armed then
            ArmedProbe.Log()
            Orders.Log()
            Battle.Log()
        end
        Game_EndGame(Scene.root)
    end,
}

-- A path node under the root with one position per point; it enters with the scene's nodes.
local function Path(name, points)
    Scene.Points(Make('nod_path', name), 'p', points)
end

function __StartUp()
    -- Seeded before anything is made, so that every random choice is the same in every run.
    if Setup.seed ~= nil then
        math.randomseed(Setup.seed)
    end
    Scene.root = Node_Find(nil, '/')
    if Setup.terrain ~= nil then
        Terrain_LoadTerrain(Make('nod_terrain', 'terrain'), Setup.terrain)
    end
    if Places.player1 ~= nil then
        Make(Setup.armed and 'NOD_Player' or 'nod_body', 'player1')
        Body_SetPosition(Nodes.player1, Scene.Vector(Places.player1))
        if Setup.armed then
            Node_ParseIniFile(Nodes.player1, Setup.files.player)
        end
    end
    if Setup.camera then
        Camera_SetBackPlane(Make('nod_camera', 'camera'), Setup.backPlane)
    end
    if Setup.flies then
        Path('flight', Flight)
    end
    if Places.departure ~= nil then
        Path('departure', Places.departure)
    end
    if Setup.plants ~= nil then
        Node_ParseIniFile(Make('nod_fx_plant', 'plants'), Setup.plants)
    end
    if Setup.plankton then
        Make('nod_plankton', 'plankton')
    end
    if Setup.rays then
        Make('nod_raysystem', 'rays')
    end
    if Setup.effects then
        Make('nod_body', 'drone1')
    end
    -- Every node made above enters the simulation, in the order made.
    for _, node in ipairs(Nodes) do
        Node_EnterSimulation(node)
    end
    if Setup.flies then
        Camera_Move(Nodes.camera, Nodes.flight, Setup.flightSpeed, 2, 2, 0, 1)
    elseif Setup.camera and Places.player1 ~= nil then
        Camera_Follow(Nodes.camera, '/player1', Setup.followDistance, Setup.followAlpha, Setup.followBeta)
    end
    if Setup.playerVelocity ~= nil then
        Scene.mover = Thread_Bind(Nodes.player1, Mover)
    end
    if Setup.effects then
        EffectsStartUp()
    end
    -- The director builds the armed scene when its acts come.
    if Setup.armed then
        Scene.director = Thread_Bind(Scene.root, Director)
    end
    if Setup.endSeconds > 0 then
        Scene.ender = Thread_Bind(Scene.root, Ender)
        Thread_SetTimer(Scene.ender, Setup.endSeconds)
    end
    if Setup.fog ~= nil then
        Game_LoadFog(Scene.root, Setup.fog)
    end
    if Setup.caustics ~= nil then
        Game_SetCausticTerrain(Scene.root, Setup.caustics[1], Setup.caustics[2])
        Game_SetCausticObject(Scene.root, Setup.caustics[1], Setup.caustics[2])
    end
    Game_LoadTextures(Scene.root)
    -- What the caller of the generator adds (tests add their own checks).
    if ExtraStartUp ~= nil then
        ExtraStartUp()
    end
end
