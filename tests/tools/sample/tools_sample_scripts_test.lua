-- The Lua of the sample scripts' tests (tools_sample_scripts_test.cpp), which puts it around the
-- scene's script or into the scene's start-up.

-- The handler check. Before the script (HandlerCheck.Watch): every engine function is a stub
-- that answers 0, and the maker of thread states (Scene.State) is watched: each state it makes
-- is kept with the handlers it was given (notification kinds are the keys with an
-- underscore), each of which notes when it runs, and with the parts it was given. After the
-- script (HandlerCheck.Missing): each made state's handler of each kind it was given, and of
-- each kind one of its parts answers (part.answers), is called with a thread; the answer lists
-- the handlers never reached, as "missing: <state>.<kind> ..." (the state by its global name).
HandlerCheck = { made = {}, reached = {} }

-- The maker make, keeping what it makes.
function HandlerCheck.Watched(make)
    return function(given, ...)
        local handlers = {}
        for kind, handler in pairs(given) do
            if string.find(kind, '_') and type(handler) == 'function' then
                handlers[kind] = handler
                given[kind] = function(...)
                    HandlerCheck.reached[handler] = true
                    return handler(...)
                end
            end
        end
        local state = make(given, ...)
        local made = HandlerCheck.made
        made[#made + 1] = { state = state, handlers = handlers, parts = { ... } }
        return state
    end
end

function HandlerCheck.Watch()
    setmetatable(_G, {
        __index = function(_, name)
            if type(name) == 'string' and string.find(name, '^%u%a*_%u') then
                return function() return 0 end
            end
        end,
        __newindex = function(globals, name, value)
            if name == 'Scene' then
                setmetatable(value, { __newindex = function(scene, key, v)
                    if key == 'State' then
                        v = HandlerCheck.Watched(v)
                    end
                    rawset(scene, key, v)
                end })
            end
            rawset(globals, name, value)
        end,
    })
end

function HandlerCheck.Missing()
    local reached = HandlerCheck.reached
    -- Each part's answers (once per part), noted when they run.
    local answers = {}
    for _, made in ipairs(HandlerCheck.made) do
        for _, part in ipairs(made.parts) do
            if part.answers ~= nil and answers[part] == nil then
                answers[part] = {}
                for kind, answer in pairs(part.answers) do
                    answers[part][kind] = answer
                    part.answers[kind] = function(...)
                        reached[answer] = true
                        return answer(...)
                    end
                end
            end
        end
    end
    local missing = 'missing:'
    for _, made in ipairs(HandlerCheck.made) do
        local name = '?'
        for global, value in pairs(_G) do
            if value == made.state then
                name = global
            end
        end
        local expected = {}
        for kind, handler in pairs(made.handlers) do
            expected[kind] = handler
        end
        for _, part in ipairs(made.parts) do
            for kind, answer in pairs(answers[part] or {}) do
                expected[kind] = answer
            end
        end
        for kind, handler in pairs(expected) do
            reached[handler] = nil
            if type(made.state[kind]) == 'function' then
                pcall(made.state[kind], { node = 0 }, 1)
            end
            if not reached[handler] then
                missing = missing .. ' ' .. name .. '.' .. kind
            end
        end
    end
    return missing
end

-- The fall-back scene, run last by the scene's start-up (FallBack.StartUp): the director's
-- shots are two of its own, one following the weak vessel, then one watching the strong vessel
-- from the vehicle, and a thread takes each shot's body's shield away half a second into the
-- shot (FallBack.kills), so that the body dies during it.
FallBack = {
    shots = {
        { at = 0, follow = '/vessel1', distance = 20, alpha = 0, beta = -12, orbit = 0.9 },
        { at = 1, watch = '/vehicle1', target = '/vessel2', from = { 8, -20, 8 }, to = { 0, 0, 0 } },
    },
    kills = { { at = 0.5, body = '/vessel1' }, { at = 1.5, body = '/vessel2' } },
}

FallBack.Killer = {
    BeginPlay = function(thread)
        for _, kill in ipairs(FallBack.kills) do
            Thread_SetTimer(thread, kill.at, function()
                Body_SetKineticShield(Node_Find(nil, kill.body), -1, 0)
            end)
        end
    end,
}

function FallBack.StartUp()
    Acts.shots = FallBack.shots
    Scene.killer = Thread_Bind(Scene.root, FallBack.Killer)
end
