/*
 * Tests for the script node: each test sends it bind, unbind, timer and load messages, drives its
 * heartbeat at chosen simulation times and queues events from other nodes. It then checks the
 * thread and timer lists, the log, standard error, Lua globals and byte counts. The fixture
 * helpers wrap one message round trip each: Send hands a message to a script node's
 * ProcessMessage, and the helper reads and deletes the reply. The node classes in the anonymous
 * namespace send or queue events while a message is being handled, so re-entrant delivery and
 * queue growth can be reached. Most tests bind a thread first, then set timers or send events,
 * then call Beat; Beat sets the time before the heartbeat runs.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mem_alloc.h"
#include "nod_script_fixture.h"
#include "os_path.h"
#include "tst_runout.h"

namespace
{
// Caption that ProcessThreadMessage gives its fatal errors, both for a thread id out of range and
// for a full queue; the queue tests compare against it.
const char* const DELIVERY = "NOD_Script::ProcessThreadMessage()";

// Counts its heartbeats; on Node_EnterSimulation hands an event straight to another node's
// thread (an unqueued event from inside a script's command).
class TST_Relay : public NOD_Node
{
public:
    // Counting before the base heartbeat lets the collection test show that a script node never
    // beats the sons added under it.
    void HeartBeat() override
    {
        ++m_beats;
        NOD_Node::HeartBeat();
    }
    NOD_Message* ProcessMessage(NOD_Message* _message) override
    {
        // Only with m_sender set does the relay act; otherwise Node_EnterSimulation takes the base
        // path like any other message.
        if (_message->GetType() == NOD_Node_EnterSimulation::ID && m_sender != nullptr) {
            delete _message;
            // Flag 0 delivers at once rather than queueing, so the other script's handler runs
            // while the calling script's command is still on the stack; any reply is deleted here,
            // and returning nullptr means this node gives none.
            delete m_sender->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("relayed")), 0);
            return nullptr;
        }
        return NOD_Node::ProcessMessage(_message);
    }
    // Heartbeats seen so far; stays 0 when the parent never beats its sons.
    s32 m_beats = 0;
    // Node whose thread gets the relayed event; the test sets it after construction.
    NOD_Node* m_sender = nullptr;
};

// A message outside the engine's pools; deleting it through NOD_Message frees it here.
class TST_HeapMessage : public NOD_Message
{
public:
    // The id only selects which thread-message type the script node treats this as; the message
    // carries no arguments.
    explicit TST_HeapMessage(u32 _id) : NOD_Message(_id) {}
    // malloc and free keep these messages off the engine's message pool, so more of them can exist
    // than the pool holds and the queue's own limit can be reached.
    static void* operator new(size_t _size) { return std::malloc(_size); }
    static void operator delete(void* _data) noexcept { std::free(_data); }
};

// On Node_EnterSimulation queues EVENTS events "b0", "b1" ... to its own thread.
class TST_Burst : public NOD_Node
{
public:
    enum
    {
        // Number of events queued per burst; the queue test builds the expected names b0 to b19
        // from it.
        EVENTS = 20
    };
    NOD_Message* ProcessMessage(NOD_Message* _message) override
    {
        // Every other message keeps the base node's handling, so only Node_EnterSimulation
        // triggers the burst.
        if (_message->GetType() != NOD_Node_EnterSimulation::ID)
            return NOD_Node::ProcessMessage(_message);
        delete _message;
        for (s32 i = 0; i < EVENTS; ++i) {
            const std::string name = "b" + std::to_string(i);
            // Flag 1 queues to this node's own thread while the script's delivery loop is running,
            // so these 20 events are appended after everything already queued and are delivered in
            // that same loop.
            SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name(name.c_str())), 1);
        }
        return nullptr;
    }
};
}  // namespace

class NodScriptTest : public TST_ScriptFixture
{
protected:
    // A null _script means the fixture's own script node; Bind, SetTimer, Beat, SetScript and
    // CheckLists pick their target the same way.
    NOD_Message* Send(NOD_Message* _message, NOD_Script* _script = nullptr)
    {
        return (_script != nullptr ? _script : m_script)->ProcessMessage(_message);
    }
    // Turns a reply into its s32, taking ownership: the reply is always deleted, and a missing
    // reply reads as -99 so it cannot be mistaken for the -1 of a refused bind.
    s32 ReplyS32(NOD_Message* _reply)
    {
        s32 value = -99;
        if (_reply != nullptr)
            NOD_Script_BindThread::ReadReply(_reply, &value);  // SetTimer's reply is the same s32
        delete _reply;
        return value;
    }
    // Answers the thread record the node now occupies, or -1 when the bind is refused, as for a
    // null node.
    s32 Bind(NOD_Node* _node) { return ReplyS32(Send(NOD_Script_BindThread::Create(_node))); }
    // The reply is deleted unread; illegal ids are reported through the log or as fatal errors,
    // not through the reply.
    void UnBind(s32 _thread) { delete Send(NOD_Script_UnBindThread::Create(_thread, nullptr)); }
    // Answers the timer record's index, which StopTimer and GetTimerFireTime take.
    s32 SetTimer(s32 _thread, f32 _delay) { return ReplyS32(Send(NOD_Script_SetTimer::Create(_thread, _delay))); }
    void StopTimer(s32 _thread, s32 _timer) { delete Send(NOD_Script_StopTimer::Create(_thread, _timer)); }
    // Step runs first, so the heartbeat compares timer fire times against _time; callers pass
    // absolute times, e.g. 0.05 then 0.1, not increments.
    void Beat(f32 _time, NOD_Script* _script = nullptr)
    {
        Step(_time);
        (_script != nullptr ? _script : m_script)->HeartBeat();
    }
    // _name is given without extension; the load adds .sco, as every error message shows, e.g.
    // "missions\\Mission" reads "missions\\Mission.sco".
    void SetScript(const char* _name, NOD_Script* _script = nullptr)
    {
        delete Send(NOD_Script_SetScript::Create(SIM_ClassName(_name)), _script);
    }

    // Every thread record is on exactly one list, every free record is empty, and every timer
    // is free or on the list of exactly one active thread. Answers the active threads in order.
    std::vector<s32> CheckLists(NOD_Script* _script = nullptr)
    {
        // Only reads the lists through the script's getters; nothing is changed, so it can run
        // between any two steps of a test.
        const NOD_Script* script = _script != nullptr ? _script : m_script;
        // One counter per record; after the three walks each must be exactly 1, so a record on
        // both lists, or on none, fails.
        std::vector<s32> threadSeen(NOD_Script::MAX_THREADS, 0);
        std::vector<s32> timerSeen(NOD_Script::MAX_TIMERS, 0);
        std::vector<s32> active;
        // Each walk stops after about 128 steps, so a cycle in a list ends the walk with a count
        // above 1 instead of hanging the test.
        for (s32 t = script->GetActiveThreadHead(); t != -1 && active.size() <= 128; t = script->GetThreadNext(t)) {
            active.push_back(t);
            ++threadSeen[t];
            // Timers are counted only under active threads; a timer hanging off a free record is
            // caught by the check on GetThreadFirstTimer below.
            for (s32 m = script->GetThreadFirstTimer(t), n = 0; m != -1 && n <= 128; m = script->GetTimerNext(m), ++n)
                ++timerSeen[m];
        }
        s32 count = 0;
        // A free record must carry neither a node nor a timer list, or a later bind would inherit
        // them.
        for (s32 t = script->GetFreeThreadHead(); t != -1 && count <= 128; t = script->GetThreadNext(t), ++count) {
            ++threadSeen[t];
            EXPECT_EQ(nullptr, script->GetThreadNode(t)) << t;
            EXPECT_EQ(-1, script->GetThreadFirstTimer(t)) << t;
        }
        count = 0;
        // Free timers link through the same next field as the timers on a thread's list.
        for (s32 m = script->GetFreeTimerHead(); m != -1 && count <= 128; m = script->GetTimerNext(m), ++count)
            ++timerSeen[m];
        for (s32 i = 0; i < NOD_Script::MAX_THREADS; ++i)
            EXPECT_EQ(1, threadSeen[i]) << "thread " << i;
        for (s32 i = 0; i < NOD_Script::MAX_TIMERS; ++i)
            EXPECT_EQ(1, timerSeen[i]) << "timer " << i;
        // The active order is the order the heartbeat visits threads in, e.g. {1, 0} once record 0
        // is freed and reused.
        return active;
    }

    // Handlers that write down what the node calls.
    void Record()
    {
        // The glue calls __BeginPlay(thread) and __Timer(thread, timer); each call appends a mark
        // to the global order, e.g. "B0 T0:3 " for BeginPlay of thread 0, then timer 3 of that
        // thread.
        ASSERT_EQ(0, Run("order = ''\n"
                         "function __BeginPlay(t) order = order .. 'B' .. t .. ' ' end\n"
                         "function __Timer(t, id) order = order .. 'T' .. t .. ':' .. id .. ' ' end"));
    }
};

TEST_F(NodScriptTest, ConstructionStopsCleanlyWithoutAWorkingGlueLibrary)
{
    // Warm up whatever grows once, so that the byte count below compares like with like.
    delete NOD_Node::CreateNode("nod_script", "warm");
    // Each row pairs the glue library's text with the tail of the fatal message its failed load
    // must give; the message prefix is built in the loop.
    const struct
    {
        const char* glue;    // null: no file
        const char* status;  // and Lua's message
    } rows[] = {
        {nullptr, "LUA_ERRFILE\" after loading: cannot read dat\\script\\lib\\glue.sco: No such file or directory"},
        {"x = = 1", "LUA_ERRSYNTAX\" after loading: dat\\script\\lib\\glue.sco:1: unexpected symbol near '='"},
        {"error('no glue')",
         "LUA_ERRRUN\" after loading: dat\\script\\lib\\glue.sco:1 [main function: (null)]: no glue"}};
    // All three rows must fail the construction alike: no glue file, glue with bad syntax, glue
    // that raises an error while running.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Removing the file first means each row starts without it; std::remove's failure on a
        // missing file does not matter here.
        std::remove("dat/script/lib/glue.sco");
        if (row.glue != nullptr)
            m_dir.Write("dat/script/lib/glue.sco", row.glue);
        // The resolver caches the changed directory listing once; that is not the node's.
        char resolved[256];
        // Resolving the path once here lets the resolver cache the new listing before the byte
        // count, so only the node's own allocations are compared.
        OS_ResolvePath("dat\\script\\lib\\glue.sco", resolved, sizeof(resolved));
        // Taken after the warm-up and the path resolution, so that an equal count afterwards means
        // the failed construction freed everything it took.
        const u32 before = MEM_GetBytesInUse();
        EXPECT_FATAL(
            NOD_Node::CreateNode("nod_script", "broken"), "ERROR",
            (std::string("[SCRIPTERROR] script \"dat\\script\\lib\\glue.sco\" returned \"") + row.status).c_str());
        // A failed construction must not leak: its Lua state and buffers are gone by the time the
        // fatal error returns.
        EXPECT_EQ(before, MEM_GetBytesInUse());
        // The current script node and block are restored even though the construction ended in a
        // fatal error.
        EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptNode());
        EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptBlock());
    }
}

TEST_F(NodScriptTest, SetScriptLoadsRunsAndStartsTheScript)
{
    // Each row gives the script text, every log line its load must write, and the value __StartUp
    // leaves in the global started ("" when it never ran).
    const struct
    {
        const char* text;
        std::vector<std::string> lines;
        const char* started;
    } rows[] = {
        {"function __StartUp() started = Node_GetName(nil) end", {}, "script"},
        {"a = 1", {"[SCRIPTERROR] script \"missions\\Mission.sco\" no __StartUp() function defined"}, ""},
        {"__StartUp = 5", {"[SCRIPTERROR] script \"missions\\Mission.sco\" no __StartUp() function defined"}, ""},
        {"x = = 1",
         {"[SCRIPTERROR] script \"missions\\Mission.sco\" returned \"LUA_ERRSYNTAX\" after loading: "
          "missions\\Mission.sco:1: unexpected symbol near '='"},
         ""},
        {"a = 1\nb = 2\nif then c = 3 end\n",
         {"[SCRIPTERROR] script \"missions\\Mission.sco\" returned \"LUA_ERRSYNTAX\" after loading: "
          "missions\\Mission.sco:3: unexpected symbol near 'then'"},
         ""},
        {"error('boom', 0)",
         {"[SCRIPTERROR] missions\\Mission.sco:1 [main function: (null)]: boom",
          "[SCRIPTERROR] script \"missions\\Mission.sco\" returned \"LUA_ERRRUN\" after loading: "
          "missions\\Mission.sco:1 [main function: (null)]: boom"},
         ""},
        {"function __StartUp() started = 'half' error('late', 0) end",
         {"[SCRIPTERROR] missions\\Mission.sco:1 [Lua function: __StartUp]: late",
          "[SCRIPTERROR] script \"missions\\Mission.sco\" error in __StartUp() function: "
          "missions\\Mission.sco:1 [Lua function: __StartUp]: late"},
         "half"},
    };
    // All rows load into the same script node and Lua state, so each row first clears what the
    // previous row defined.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Written as Missions/mission.SCO but loaded as missions\Mission: the load finds the file
        // despite the differing case and separators, and keeps the requested name.
        m_dir.Write("Missions/mission.SCO", row.text);
        // Without clearing __StartUp, a row whose text defines none would still find the previous
        // row's function.
        ASSERT_EQ(0, Run("started = nil __StartUp = nil"));
        ClearLog();
        // Capturing standard error around the load alone means the errors string holds only what
        // SetScript wrote.
        testing::internal::CaptureStderr();
        SetScript("missions\\Mission");
        const std::string errors = testing::internal::GetCapturedStderr();
        // The name is kept even when the load fails.
        EXPECT_STREQ("missions\\Mission", m_script->GetScriptName().GetName());
        EXPECT_EQ(row.lines, LogLines());
        // A script that did not start says why on standard error as well, once: the scene fails
        // later for want of its nodes, and that must not be the first thing the user reads.
        EXPECT_EQ(row.lines.empty() ? "" : row.lines.back() + "\n", errors);
        // Text reads "" for a nil global; the last row shows that whatever __StartUp did before
        // its error stays done.
        EXPECT_EQ(row.started, Text("started"));
        // Restored on every way out, a failed load included.
        EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptNode());
        EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptBlock());
    }
    // The script stays loaded without __StartUp: its definitions are there.
    m_dir.Write("dat/kept.sco", "function Kept() return 7 end");
    // Cleared again so the kept script really has no __StartUp of its own.
    ASSERT_EQ(0, Run("__StartUp = nil"));
    testing::internal::CaptureStderr();
    SetScript("dat/kept");
    EXPECT_EQ("[SCRIPTERROR] script \"dat/kept.sco\" no __StartUp() function defined\n",
              testing::internal::GetCapturedStderr());
    // Kept is callable from the node's state afterwards, so a load that ends without __StartUp
    // still keeps its definitions.
    ASSERT_EQ(0, Run("kept = Kept()"));
    EXPECT_EQ(7, Number("kept"));
    // A file that is missing is a fatal error with the file as its caption, unlike a file that
    // loads badly, which is only logged.
    EXPECT_FATAL(SetScript("nothing"), "nothing.sco", "ERROR: FILE NOT FOUND");
    EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptNode());
}

// Every script error that ends a start-up or a thread's call reaches standard error as one line
// that names the script's position once: where the scene stops for it, and where the run goes on
// without the rest of the handler.
TEST_F(NodScriptTest, ScriptErrorsReachStandardErrorOnceWithTheirLine)
{
    // How far each row runs after the load; BEAT and EVENT need the thread that the start-up in
    // bind creates.
    enum Then
    {
        LOAD,   // the load and start-up alone
        BEAT,   // then a heartbeat (BeginPlay, timers)
        EVENT,  // then a queued event and a heartbeat
    };
    // Each start-up binds the node "a" in the state Scene.
    const std::string bind =
        "function __StartUp()\n  Thread_SetTimer(Thread_Bind(Node_Find(nil, '/a'), Scene), 0.05)\nend\n";
    // Each row: a label, the script text, how far to run, and the single line standard error must
    // hold, without its "[SCRIPTERROR] " prefix.
    const struct
    {
        const char* what;
        std::string script;
        Then then;
        std::string line;
    } rows[] = {
        {"syntax error", "a = 1\nif then end\n", LOAD,
         "script \"missions\\mission.sco\" returned \"LUA_ERRSYNTAX\" after loading: missions\\mission.sco:2: "
         "unexpected symbol near 'then'"},
        {"error while loading", "a = 1\nerror('at load')\n", LOAD,
         "script \"missions\\mission.sco\" returned \"LUA_ERRRUN\" after loading: missions\\mission.sco:2 "
         "[main function: (null)]: at load"},
        {"error in __StartUp", "function __StartUp()\n  local x = 1\n  error('in start-up')\nend\n", LOAD,
         "script \"missions\\mission.sco\" error in __StartUp() function: missions\\mission.sco:3 "
         "[Lua function: __StartUp]: in start-up"},
        {"no __StartUp", "a = 1\n", LOAD, "script \"missions\\mission.sco\" no __StartUp() function defined"},
        {"error in a timer", "Scene = { Timer = function(thread)\n  error('in timer')\nend }\n" + bind, BEAT,
         "script \"missions\\mission.sco\" a thread returned error in 'Time' function: missions\\mission.sco:2 "
         "[Lua function: handler]: in timer"},
        {"error in BeginPlay", "Scene = {}\nfunction Scene.BeginPlay(thread)\n  return string.rep()\nend\n" + bind,
         BEAT,
         "script \"missions\\mission.sco\" a thread returned error in 'BeginPlay' function: missions\\mission.sco:3 "
         "[Lua function: handler]: bad argument #1 to 'rep' (string expected, got no value)"},
        {"error in a state function",
         "Scene = {}\nfunction Scene.Vessel_GotoArrived(thread, name)\n  local x = nil .. name\nend\n" + bind, EVENT,
         "script \"missions\\mission.sco\" returned \"LUA_ERRRUN\" in function \"Vessel_GotoArrived\": "
         "missions\\mission.sco:3 "
         "[Lua function: (null)]: attempt to concatenate a nil value"},
        {"error in __GetStateFunction",
         "Scene = {}\nfunction __GetStateFunction(id, name)\n  error('no state for ' .. name)\nend\n" + bind, EVENT,
         "script \"missions\\mission.sco\" returned \"LUA_ERRRUN\" in __GetStateFunction: missions\\mission.sco:3 "
         "[Lua function: __GetStateFunction]: no state for Vessel_GotoArrived"},
        // error() with a value that is no text: where it was raised, and what the value was.
        {"error() in __StartUp", "function __StartUp()\n  local x = 1\n  error()\nend\n", LOAD,
         "script \"missions\\mission.sco\" error in __StartUp() function: missions\\mission.sco:3 "
         "[Lua function: __StartUp]: (error object is a nil value)"},
        {"error(nil) while loading", "a = 1\nerror(nil)\n", LOAD,
         "script \"missions\\mission.sco\" returned \"LUA_ERRRUN\" after loading: missions\\mission.sco:2 "
         "[main function: (null)]: (error object is a nil value)"},
        {"error({}) in __StartUp", "function __StartUp()\n  error({ code = 1 })\nend\n", LOAD,
         "script \"missions\\mission.sco\" error in __StartUp() function: missions\\mission.sco:2 "
         "[Lua function: __StartUp]: (error object is a table value)"},
        {"error(number) in __StartUp", "function __StartUp()\n\n  error(42)\nend\n", LOAD,
         "script \"missions\\mission.sco\" error in __StartUp() function: missions\\mission.sco:3 "
         "[Lua function: __StartUp]: 42"},
        {"error(number, 0) in a timer", "Scene = { Timer = function(thread)\n  error(7.5, 0)\nend }\n" + bind, BEAT,
         "script \"missions\\mission.sco\" a thread returned error in 'Time' function: missions\\mission.sco:2 "
         "[Lua function: handler]: (error object is a number value: 7.5)"},
        {"error() in BeginPlay", "Scene = {}\nfunction Scene.BeginPlay(thread)\n  error()\nend\n" + bind, BEAT,
         "script \"missions\\mission.sco\" a thread returned error in 'BeginPlay' function: missions\\mission.sco:3 "
         "[Lua function: handler]: (error object is a nil value)"},
        {"error(table) in a state function",
         "Scene = {}\nfunction Scene.Vessel_GotoArrived(thread, name)\n  error({})\nend\n" + bind, EVENT,
         "script \"missions\\mission.sco\" returned \"LUA_ERRRUN\" in function \"Vessel_GotoArrived\": "
         "missions\\mission.sco:3 "
         "[Lua function: (null)]: (error object is a table value)"},
        {"error(boolean) in __GetStateFunction",
         "Scene = {}\nfunction __GetStateFunction(id, name)\n  error(false)\nend\n" + bind, EVENT,
         "script \"missions\\mission.sco\" returned \"LUA_ERRRUN\" in __GetStateFunction: missions\\mission.sco:3 "
         "[Lua function: __GetStateFunction]: (error object is a boolean value: false)"},
        {"error(text) in a state function",
         "Scene = {}\nfunction Scene.Vessel_GotoArrived(thread, name)\n  error('no ' .. name)\nend\n" + bind, EVENT,
         "script \"missions\\mission.sco\" returned \"LUA_ERRRUN\" in function \"Vessel_GotoArrived\": "
         "missions\\mission.sco:3 "
         "[Lua function: (null)]: no p"},
    };
    // Each row gets a new node "a" and a new script node, so no Lua state or binding carries over
    // from the previous row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_dir.Write("missions/mission.sco", row.script);
        // Time goes back to 0, so the 0.05 s timer set by the start-up fires at the Beat(0.05)
        // below.
        Step(0.0f);
        NOD_Node* a = NewNode("a");
        NOD_Script* script = NewScript("runner");
        testing::internal::CaptureStderr();
        // With a script given, SetScript sends the load to that node and not to the fixture's own.
        SetScript("missions\\mission", script);
        if (row.then == EVENT)
            delete a->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("p")), 1);
        // LOAD rows stop here: their error comes from the load or from __StartUp.
        if (row.then != LOAD)
            Beat(0.05f, script);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string line = "[SCRIPTERROR] " + row.line;
        // Exactly one line: the summary line, not the Lua error that precedes it in the log.
        EXPECT_EQ(line + "\n", errors);
        // The script's position once, and no frame of the C function that raised the error.
        EXPECT_EQ(std::string::npos, errors.find("[C"));
        // The script's position may appear once at most; the syntax and no-__StartUp rows carry
        // none beyond the file name, so they skip this check.
        const size_t position = errors.find("missions\\mission.sco:");
        if (position != std::string::npos) {
            EXPECT_EQ(std::string::npos, errors.find("missions\\mission.sco:", position + 1));
        }
        const std::vector<std::string> log = LogLines();
        // The same line also reaches the log, next to any others there.
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), line));
        for (const std::string& entry : log)
            EXPECT_EQ(std::string::npos, entry.find("[C")) << entry;
        // The script goes before the node it bound, and the log is cleared so the next row's lines
        // are counted alone.
        delete script;
        delete a;
        ClearLog();
    }
}

// A script that runs out of memory is named with its line ahead of what follows: a script that
// keeps tables until a pool is empty stops with the pool's fatal error; a block that its state
// does not get ends the start-up or the handler with Lua's memory error, whose line names the
// script by its file.
TEST_F(NodScriptTest, AScriptOutOfMemoryIsNamedWithItsLineAheadOfWhatFollows)
{
    const std::string keep = "  kept = {}\n  while true do\n    kept[#kept + 1] = { 1 }\n  end\n";
    // Lines, indented by the prefix, that ask for a block the Lua state is refused, so the failure
    // is Lua's memory error, not the pool's.
    const std::string refused = TST_LuaBlockAboveTheLargest("  ");
    // Closes the Timer function and the Scene table, then binds /a in Scene with a 0.05 s timer,
    // so the Timer handler runs at the first beat.
    const std::string timer =
        "end }\nfunction __StartUp()\n  Thread_SetTimer(Thread_Bind(Node_Find(nil, '/a'), Scene), 0.05)\nend\n";
    const struct
    {
        const char* what;
        std::string script;
        u32 beat;
        const char* position;
        const char* then;  // the line after it; none: the pool's fatal error
    } rows[] = {
        {"a pool, while loading", "a = 1\n" + keep, 0, "missions\\mission.sco:4", nullptr},
        {"a pool, in __StartUp", "function __StartUp()\n" + keep + "end\n", 0, "missions\\mission.sco:4", nullptr},
        {"a pool, in a timer", "Scene = { Timer = function(thread)\n" + keep + timer, 1, "missions\\mission.sco:4",
         nullptr},
        {"a block, in __StartUp", "function __StartUp()\n" + refused + "end\n", 0, "missions\\mission.sco:3",
         "script \"missions\\mission.sco\" error in __StartUp() function: not enough memory"},
        {"a block, in a timer", "Scene = { Timer = function(thread)\n" + refused + timer, 1, "missions\\mission.sco:3",
         "script \"missions\\mission.sco\" a thread returned error in 'Time' function: not enough memory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_dir.Write("missions/mission.sco", row.script);
        Step(0.0f);
        NOD_Node* a = NewNode("a");
        NOD_Script* script = NewScript("runner");
        // Taken after the script node exists, so the drop checked below is due to deleting it,
        // along with its state.
        const u32 before = MEM_GetBytesInUse();
        testing::internal::CaptureStderr();
        // TST_FatalOf runs the load and the beat and records any fatal error; its caption stays ""
        // when none is raised, as in the block rows.
        const TST_Fatal fatal = TST_FatalOf([&] {
            SetScript("missions\\mission", script);
            if (row.beat)
                Beat(0.05f, script);
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string line = std::string("[SCRIPTERROR] a script ran out of memory at ") + row.position + " with ";
        // rfind with position 0 only matches at the start, so this checks that standard error
        // begins with the position line.
        EXPECT_EQ(0u, errors.rfind(line, 0)) << errors;
        // Index just past the first newline: the end of the position line and the start of
        // anything after it.
        const size_t next = errors.find('\n') + 1;
        // The byte count in the middle of the line varies, so only the text around it is compared.
        EXPECT_EQ(" bytes in its Lua state\n", errors.substr(errors.find(" bytes"), next - errors.find(" bytes")));
        if (row.then == nullptr) {
            // The pool's fatal error stays as it is.
            EXPECT_EQ("SE_AllocateSegment()", fatal.caption);
            EXPECT_EQ(0u, fatal.message.rfind("out of segments [", 0)) << fatal.message;
            // For a pool the fatal error is all that follows, so standard error holds the position
            // line alone.
            EXPECT_EQ(errors.size(), next) << "once, and nothing else: " << errors;
        } else {
            EXPECT_EQ("", fatal.caption);
            // For a refused block the run goes on, and the usual start-up or thread error line
            // follows, naming the file.
            EXPECT_EQ(std::string("[SCRIPTERROR] ") + row.then + "\n", errors.substr(next)) << errors;
        }
        const std::vector<std::string> log = LogLines();
        // The position line, without its newline, is in the log as well.
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), errors.substr(0, next - 1)));
        delete script;
        delete a;
        if (row.then == nullptr) {
            // Deleting the script node must free the tables the script kept, so fewer bytes are in
            // use than before it was created.
            EXPECT_GT(before, MEM_GetBytesInUse());  // the kept tables went with the state
        }
        ClearLog();
    }
}

TEST_F(NodScriptTest, BindingAndUnbindingKeepBothListsProper)
{
    NOD_Node* a = NewNode("a");
    NOD_Node* b = NewNode("b");
    NOD_Node* c = NewNode("c");
    ClearLog();
    // A null node is refused with a log line, and the free list is left as it was, its head still
    // record 0.
    EXPECT_EQ(-1, Bind(nullptr));
    EXPECT_EQ(std::vector<std::string>({"NOD_Script::PM_BindThread() node is NULL"}), LogLines());
    EXPECT_EQ(0, m_script->GetFreeThreadHead());
    EXPECT_EQ(std::vector<s32>(), CheckLists());

    // Records are handed out from the free list's head, so the first two binds get 0 and 1.
    EXPECT_EQ(0, Bind(a));
    EXPECT_EQ(1, Bind(b));
    EXPECT_EQ(m_script, a->GetScriptNode());
    EXPECT_EQ(1, b->GetThreadId());
    // A new thread is flagged to get its BeginPlay call on the next heartbeat.
    EXPECT_EQ((u32)NOD_Script::THREAD_BEGIN_PLAY, m_script->GetThreadFlags(1));
    // Record 0 leaves the active list and goes back to the free list, so only thread 1 stays
    // active.
    UnBind(0);
    EXPECT_EQ(std::vector<s32>({1}), CheckLists());
    EXPECT_EQ(nullptr, a->GetScriptNode());  // the node lets go with its record
    EXPECT_EQ(-1, a->GetThreadId());
    // The freed record comes back first and goes to the end of the active list.
    EXPECT_EQ(0, Bind(c));
    // The reused record 0 is appended after 1, so heartbeats visit threads in the order they were
    // bound.
    EXPECT_EQ(std::vector<s32>({1, 0}), CheckLists());
    EXPECT_EQ(c, m_script->GetThreadNode(0));

    ClearLog();
    // An id in range whose record is free (5), ids past the end (200) and -1 are each logged and
    // leave both lists as they were.
    UnBind(5);
    UnBind(200);
    UnBind(-1);
    EXPECT_EQ(std::vector<std::string>(3, "[SCRIPTERROR] UnBindThread called with illegal threadid"), LogLines());
    EXPECT_EQ(std::vector<s32>({1, 0}), CheckLists());

    // Binding the same node again and again still takes a new record each time; this fills records
    // 2 to 127, so MAX_THREADS is 128.
    for (s32 i = 2; i < NOD_Script::MAX_THREADS; ++i)
        ASSERT_EQ(i, Bind(a));
    EXPECT_EQ(127, a->GetThreadId());  // the last binding names the node's thread
    // With no free record left, another bind is a fatal error, not a -1 reply.
    EXPECT_FATAL(Bind(b), "NOD_Script::PM_BindThread()", "maximum number of threads reached");
    for (s32 i = 0; i < NOD_Script::MAX_THREADS; ++i)
        UnBind(i);
    EXPECT_EQ(std::vector<s32>(), CheckLists());
    // An unbind with no thread bound at all is fatal, whereas with threads bound an unknown id was
    // only logged.
    EXPECT_FATAL(UnBind(0), "NOD_Script::PM_UnBindThread()", "no thread is currently bound");
}

TEST_F(NodScriptTest, AnUnboundNodesEventsNeverReachTheRecordsNextThread)
{
    NOD_Node* old = NewNode("old");
    NOD_Node* heir = NewNode("heir");
    ASSERT_EQ(0, Run("got = ''\n"
                     "Idle = {}\n"
                     "function Idle.Vessel_GotoArrived(thread, name)\n"
                     "  got = got .. name .. '@' .. Node_GetName(thread.node) .. ' '\n"
                     "end\n"
                     "first = Thread_Bind(Node_Find(nil, '/old'), Idle)"));
    // Queued while old is still bound; it stays in the queue across the unbind.
    old->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("queued")), 1);
    // The freed record is reused at once by heir, so an event tagged with that record number could
    // reach the wrong node.
    ASSERT_EQ(0, Run("Thread_UnBind(first) second = Thread_Bind(Node_Find(nil, '/heir'), Idle)\n"
                     "reused = tostring(second.id == first.id)"));
    ASSERT_EQ("true", String("reused"));
    EXPECT_FALSE(old->IsThreadBound());
    EXPECT_EQ(-1, old->GetThreadId());

    ClearLog();
    // An unbound node's direct send is dropped with no reply and no log line.
    EXPECT_EQ(nullptr, old->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("direct")), 0));
    // A queued send from an unbound node is refused before it is queued, so the count below stays
    // 1.
    old->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("late")), 1);
    heir->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("own")), 0);
    EXPECT_EQ(1u, m_script->GetQueuedEventCount());  // only the one queued before the unbind
    // The event queued before the unbind is dropped with a NULL-node log line rather than handed
    // to heir, which now holds the same record.
    Beat(0.05f);
    EXPECT_EQ(0u, m_script->GetQueuedEventCount());
    // Only heir's direct event ran, and it ran as soon as it was sent, with heir as thread.node.
    EXPECT_EQ("own@heir ", String("got"));
    EXPECT_EQ(
        std::vector<std::string>(
            {"[SCRIPTERROR] script \"script\" - threadmessage \"Vessel_GotoArrived\" has been sended to NULL node"}),
        LogLines());

    // A node bound again since keeps its newer binding when the older record is unbound.
    NOD_Node* twice = NewNode("twice");
    const s32 earlier = Bind(twice);
    const s32 later = Bind(twice);
    // Unbinding the older record leaves the node's newer binding in place: its script node and
    // thread id stay those of the later bind.
    UnBind(earlier);
    EXPECT_EQ(m_script, twice->GetScriptNode());
    EXPECT_EQ(later, twice->GetThreadId());
    UnBind(later);
    EXPECT_FALSE(twice->IsThreadBound());
    CheckLists();
}

TEST_F(NodScriptTest, TimersFireInOrderAfterBeginPlay)
{
    const s32 thread = Bind(NewNode("a"));
    Record();
    // Timers are numbered from the free timer list, so the first four on a fresh script get 0 to
    // 3.
    EXPECT_EQ(0, SetTimer(thread, 1.0f));
    EXPECT_EQ(1, SetTimer(thread, 1.0f));  // same fire time: after the first
    EXPECT_EQ(2, SetTimer(thread, 0.5f));
    EXPECT_EQ(3, SetTimer(thread, 0.0f));  // the simulation step at least
    // A zero delay is raised to the simulation step: set at time 0, it fires at 0.05.
    EXPECT_EQ(0.05f, m_script->GetTimerFireTime(3));
    // The first beat only calls BeginPlay; no timer is due at 0.
    Beat(0.0f);
    EXPECT_EQ("B0 ", String("order"));
    Beat(0.05f);
    EXPECT_EQ("B0 T0:3 ", String("order"));
    // Timer 2 fires at 0.5; at 1.0 timers 0 and 1 fire in the order they were set.
    Beat(0.5f);  // fire time equal to the time: fires
    Beat(1.0f);
    EXPECT_EQ("B0 T0:3 T0:2 T0:0 T0:1 ", String("order"));
    // Fired timers go back to the free list, so only the thread itself is left active.
    EXPECT_EQ(std::vector<s32>({0}), CheckLists());

    // Too small and non-finite delays all count as the step.
    for (f32 delay : {-5.0f, 0.01f, NAN, INFINITY, -INFINITY}) {
        const s32 timer = SetTimer(thread, delay);
        ASSERT_GE(timer, 0) << delay;
        // At time 1.0, delays of -5, 0.01, NaN and both infinities all give 1.0 + 0.05.
        EXPECT_EQ(1.0f + 0.05f, m_script->GetTimerFireTime(timer)) << delay;
    }
    // All five fire in this beat and are freed, so the thread has no timer left.
    Beat(1.0f + 0.05f);
    EXPECT_EQ(-1, m_script->GetThreadFirstTimer(thread));

    // BeginPlay of a new thread comes before its timers, once.
    ASSERT_EQ(0, Run("order = ''"));
    // Thread 0's BeginPlay already ran, so only the new thread 1 gets one here.
    const s32 second = Bind(NewNode("b"));
    const s32 timer = SetTimer(second, 0.05f);
    // The timer, set at 1.05 for 1.1, fires in the same beat as the thread's BeginPlay, after it;
    // the beat at 1.2 adds nothing.
    Beat(1.1f);
    Beat(1.2f);
    EXPECT_EQ("B1 T1:" + std::to_string(timer) + " ", String("order"));
    CheckLists();
}

TEST_F(NodScriptTest, StoppingAndExhaustingTimers)
{
    const s32 first = Bind(NewNode("a"));
    const s32 second = Bind(NewNode("b"));
    SetTimer(first, 1.0f);
    SetTimer(first, 2.0f);
    // The second thread's timer comes from the same pool, after timers 0 and 1.
    const s32 other = SetTimer(second, 1.0f);
    // Stopping a timer through a thread that does not own it, or with an out-of-range id, leaves
    // every list unchanged.
    StopTimer(first, other);  // a timer of another thread: nothing
    StopTimer(first, 500);
    StopTimer(first, -2);
    EXPECT_EQ(0, m_script->GetThreadFirstTimer(first));
    EXPECT_EQ(1, m_script->GetTimerNext(0));
    // Removing the head timer makes timer 1 the head of the thread's list.
    StopTimer(first, 0);
    EXPECT_EQ(1, m_script->GetThreadFirstTimer(first));
    // Timer -1 stops every timer of the thread, while the other thread's timer stays.
    StopTimer(first, -1);
    EXPECT_EQ(-1, m_script->GetThreadFirstTimer(first));
    EXPECT_EQ(other, m_script->GetThreadFirstTimer(second));
    CheckLists();

    ClearLog();
    // From a script, an illegal thread id is logged along with the script's position and returns
    // nothing, so a stays nil.
    ASSERT_EQ(0, Run("a = Script_SetTimer(nil, 99, 1)\nScript_StopTimer(nil, 50, 0)"));
    EXPECT_EQ(std::vector<std::string>({"[SCRIPTERROR] SetTimer called with illegal threadid",
                                        "[SCRIPTERROR] test - main function \"(null)\" [0] - line 1",
                                        "[SCRIPTERROR] StopTimer called with illegal threadid",
                                        "[SCRIPTERROR] test - main function \"(null)\" [0] - line 2"}),
              LogLines());
    EXPECT_EQ("", Text("a"));

    // Together with the second thread's timer, this loop uses all MAX_TIMERS records.
    for (s32 i = 1; i < NOD_Script::MAX_TIMERS; ++i)
        ASSERT_GE(SetTimer(first, 1.0f), 0);
    ClearLog();
    // A timer set when none is free is logged, with no position line, and gives nil.
    ASSERT_EQ(0, Run("full = Script_SetTimer(nil, 0, 1)"));
    EXPECT_EQ(std::vector<std::string>({"[SCRIPTERROR] Maximum number of timers reached"}), LogLines());
    EXPECT_EQ("", Text("full"));
    CheckLists();
}

TEST_F(NodScriptTest, AFiredTimerMayBeSetAgainInItsOwnCall)
{
    const s32 thread = Bind(NewNode("a"));
    const s32 timer = SetTimer(thread, 0.05f);
    // Each __Timer call sets a timer again on the same thread and keeps the id it gets.
    ASSERT_EQ(0, Run("again = {} function __Timer(t, id) again[#again + 1] = Script_SetTimer(nil, t, 0.05) end"));
    Beat(0.05f);
    Beat(0.1f);
    // Both fires got the same id back, so a timer's record is freed before __Timer runs and can be
    // taken again during that call.
    EXPECT_EQ(0, Run("first, second = again[1], again[2]"));
    EXPECT_EQ(timer, Number("first"));
    EXPECT_EQ(timer, Number("second"));
    CheckLists();
}

TEST_F(NodScriptTest, TheThreadWalkSurvivesBindingAndUnbindingInsideTheCalls)
{
    NOD_Node* a = NewNode("a");
    NewNode("b");
    NewNode("c");
    NewNode("d");
    ASSERT_EQ(
        0, Run("a, b, c, d = Node_Find(nil, '/a'), Node_Find(nil, '/b'), Node_Find(nil, '/c'), Node_Find(nil, '/d')\n"
               "order = ''\n"
               "function __BeginPlay(t) order = order .. 'B' .. t .. ' ' end\n"
               "function __Timer(t, id)\n"
               "  order = order .. 'T' .. t .. ' '\n"
               "  if t == 0 then Script_UnBindThread(nil, 0, a) Script_BindThread(nil, d) end\n"
               "  if t == 1 then Script_UnBindThread(nil, 2, c) end\n"
               "end"));
    // a, b and c become threads 0, 1 and 2, in that order on the active list.
    ASSERT_EQ(0, Run("Script_BindThread(nil, a) Script_BindThread(nil, b) Script_BindThread(nil, c)"));
    for (s32 thread = 0; thread < 3; ++thread)
        SetTimer(thread, 0.05f);
    Beat(0.05f);
    // Thread 0 unbinds itself and its record comes back for d at the end; thread 1 unbinds
    // thread 2 before the walk reaches it. The walk goes on with thread 1 and ends with d.
    EXPECT_EQ("B0 T0 B1 T1 B0 ", String("order"));
    // Record 2 went to the free list and record 0 now holds d, after 1.
    EXPECT_EQ(std::vector<s32>({1, 0}), CheckLists());

    // A thread that unbinds itself in __BeginPlay: the next one is still visited.
    ASSERT_EQ(0, Run("order = ''\n"
                     "function __BeginPlay(t)\n"
                     "  order = order .. 'B' .. t .. ' '\n"
                     "  if t == 2 then Script_UnBindThread(nil, 2, a) end\n"
                     "end"));
    // Two more binds of a take records 2 and 3, appended after 1 and 0.
    EXPECT_EQ(2, Bind(a));
    EXPECT_EQ(3, Bind(a));
    // Threads 1 and 0 already had BeginPlay, so only the two new threads appear; thread 2 unbinds
    // itself during its own BeginPlay.
    Beat(0.1f);
    EXPECT_EQ("B2 B3 ", String("order"));
    // Record 2 is free again, and thread 3 kept its place after 0.
    EXPECT_EQ(std::vector<s32>({1, 0, 3}), CheckLists());
}

TEST_F(NodScriptTest, QueuedEventsWaitForTheHeartBeatInOrderHoweverMany)
{
    // A burst node queues 20 events of its own while the first queued event is delivered; the
    // same loop delivers them after the others.
    NOD_Node* boat = NewNode("boat");
    // The burst node queues its own events when Node_EnterSimulation reaches it; the Idle handler
    // sends it that message on the event named go.
    TST_Burst* burst = new TST_Burst();
    burst->SetName("burst");
    m_root->AddSon(burst);
    ASSERT_EQ(0, Run("arrived = ''\n"
                     "Idle = {}\n"
                     "function Idle.Vessel_GotoArrived(thread, name)\n"
                     "  arrived = arrived .. name .. ','\n"
                     "  if name == 'go' then Node_EnterSimulation(Node_Find(nil, '/burst')) end\n"
                     "end\n"
                     "Thread_Bind(Node_Find(nil, '/boat'), Idle)\n"
                     "Thread_Bind(Node_Find(nil, '/burst'), Idle)"));
    // Queues one event from boat, which expects no reply for a queued send, and returns its name
    // with the comma the handler appends.
    auto queue = [&](const std::string& _name) {
        EXPECT_EQ(nullptr, boat->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name(_name.c_str())), 1));
        return _name + ",";
    };
    // Rows: events queued before a heartbeat, and the room the queue has after it. 16 fit
    // inline; the second row starts past the read position the first left, so its growth
    // unwraps the ring; the room stays once grown.
    const struct
    {
        // Events boat queues before the beat.
        s32 events;
        s32 burstAfter;  // the burst follows the event of this number, -1 none
        u32 capacity;
    } rows[] = {{16, -1, 16u}, {10, -1, 16u}, {200, 7, 256u}, {3, -1, 256u}};
    // Each row beats one simulation step later, so the times only ever grow.
    f32 time = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.events);
        ASSERT_EQ(0, Run("arrived = ''"));
        std::string expected;
        std::string later;
        for (s32 i = 0; i < row.events; ++i)
            expected += queue(i == row.burstAfter ? std::string("go") : "p" + std::to_string(i));
        if (row.burstAfter >= 0)
            for (s32 i = 0; i < TST_Burst::EVENTS; ++i)
                later += "b" + std::to_string(i) + ",";
        EXPECT_EQ((u32)row.events, m_script->GetQueuedEventCount());
        EXPECT_EQ("", String("arrived"));
        // Row 3: go is event 7, so its burst is queued partway through delivery; all 200 boat
        // events come first, then b0 to b19, and 220 queued events need a capacity of 256.
        time += SIM_STEP;
        Beat(time);
        EXPECT_EQ(expected + later, String("arrived"));
        EXPECT_EQ(0u, m_script->GetQueuedEventCount());
        // Once grown, the capacity is kept even when the queue is empty and later rows queue only
        // a few events.
        EXPECT_EQ(row.capacity, m_script->GetEventCapacity());
    }

    // Thread ids of 128 (one past the last record) and -1 are fatal errors, whichever flag is
    // passed.
    EXPECT_FATAL(m_script->ProcessThreadMessage(NOD_Vessel_GotoArrived::Create(SIM_Name("x")), 0, 128), DELIVERY,
                 "illegal thread ID");
    EXPECT_FATAL(m_script->ProcessThreadMessage(NOD_Vessel_GotoArrived::Create(SIM_Name("x")), 1, -1), DELIVERY,
                 "illegal thread ID");
}

TEST_F(NodScriptTest, ARunawayScriptStopsAtTheQueuesLimit)
{
    // The message pool holds fewer messages than the queue may: these come from the C heap.
    NOD_Node* boat = NewNode("boat");
    const s32 thread = Bind(boat);
    // Queued straight through ProcessThreadMessage with flag 1; each heap message counts as one
    // event.
    for (s32 i = 0; i < NOD_Script::MAX_EVENTS; ++i)
        m_script->ProcessThreadMessage(new TST_HeapMessage(NOD_Vessel_GotoArrived::ID), 1, thread);
    EXPECT_EQ((u32)NOD_Script::MAX_EVENTS, m_script->GetQueuedEventCount());
    // One event past MAX_EVENTS is a fatal error; the count stays at MAX_EVENTS, so the refused
    // event was not queued.
    EXPECT_FATAL(boat->SendToThread(new TST_HeapMessage(NOD_Vessel_GotoArrived::ID), 1), DELIVERY,
                 "ThreadMessageStack is full");
    EXPECT_EQ((u32)NOD_Script::MAX_EVENTS, m_script->GetQueuedEventCount());
    // The refused event and the queued ones are freed (the leak checker sees any that is not).
}

TEST_F(NodScriptTest, QueuedEventsAreDeletedWithTheScriptNode)
{
    NOD_Node* boat = NewNode("boat");
    // The warm-up keeps one-time growth out of the byte comparison below.
    delete NOD_Node::CreateNode("nod_script", "warm");
    const u32 before = MEM_GetBytesInUse();
    NOD_Script* doomed = NewScript("doomed");
    const s32 thread = Bind(boat);
    EXPECT_EQ(0, thread);
    // Binding boat on the doomed node moves boat's binding there, so its queued events go to
    // doomed and not to the fixture's script.
    delete Send(NOD_Script_BindThread::Create(boat), doomed);
    for (s32 i = 0; i < 3; ++i)
        boat->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("p")), 1);
    EXPECT_EQ(3u, doomed->GetQueuedEventCount());
    // Deleting the script node deletes the three queued events with it.
    delete doomed;
    EXPECT_EQ(before, MEM_GetBytesInUse());
    // The node lets go of the deleted script node, so it does not point to freed memory.
    EXPECT_EQ(nullptr, boat->GetScriptNode());
}

TEST_F(NodScriptTest, DeliveryOutcomes)
{
    NOD_Node* boat = NewNode("boat");
    NOD_Node* gone = NewNode("gone");
    ASSERT_EQ(0,
              Run("Idle = {}\n"
                  "function Idle.Vessel_GotoArrived(thread, name) got = name .. '@' .. Node_GetName(thread.node) end\n"
                  "function Idle.Vessel_GotoPosReached(thread) error('handler fails', 0) end\n"
                  "function Idle.Body_GetKineticShield(thread, which) asked = which return answer end\n"
                  "boat = Thread_Bind(Node_Find(nil, '/boat'), Idle)\n"
                  "gone = Thread_Bind(Node_Find(nil, '/gone'), Idle)"));
    // Deleting the node leaves record 1 bound to no node; delivery to it is the NULL-node case
    // below.
    delete gone;
    const struct
    {
        const char* setup;
        NOD_Message* event;
        s32 thread;
        std::vector<std::string> lines;
        bool replied;
    } rows[] = {
        {"", NOD_Vessel_GotoArrived::Create(SIM_Name("path")), 0, {}, false},
        // A state without a handler drops the event silently.
        {"", NOD_Vessel_GotoStop::Create(), 0, {}, false},
        {"",
         NOD_Vessel_GotoPosReached::Create(SIM_Name("p"), SIM_Name("q")),
         0,
         {"[SCRIPTERROR] test:3 [Lua function: (null)]: handler fails",
          "[SCRIPTERROR] script \"script\" returned \"LUA_ERRRUN\" in function \"Vessel_GotoPosReached\": "
          "test:3 [Lua function: (null)]: handler fails"},
         false},
        {"answer = 0.5", NOD_Body_GetKineticShield::Create((s8)-1), 0, {}, true},
        {"answer = 'abc'",
         NOD_Body_GetKineticShield::Create((s8)-1),
         0,
         {"[SCRIPTERROR] Body_GetKineticShield expects a number as argument 1"},
         false},
        {"",
         NOD_Vessel_GotoArrived::Create(SIM_Name("path")),
         1,
         {"[SCRIPTERROR] script \"script\" - threadmessage \"Vessel_GotoArrived\" has been sended to NULL node"},
         false},
        {"",
         NOD_Vessel_GotoArrived::Create(SIM_Name("path")),
         7,
         {"[SCRIPTERROR] script \"script\" - threadmessage \"Vessel_GotoArrived\" has been sended to NULL node"},
         false},
        {"",
         new NOD_Message(9002),
         0,
         {"[SCRIPTERROR] script \"script\" could not find prototype for message with id 9002"},
         false},
        {"function __GetStateFunction() error('no state', 0) end",
         NOD_Vessel_GotoArrived::Create(SIM_Name("path")),
         0,
         {"[SCRIPTERROR] test:1 [Lua function: __GetStateFunction]: no state",
          "[SCRIPTERROR] script \"script\" returned \"LUA_ERRRUN\" in __GetStateFunction: "
          "test:1 [Lua function: __GetStateFunction]: no state"},
         false},
        {"function __GetStateFunction() return 1, {} end",
         NOD_Vessel_GotoArrived::Create(SIM_Name("path")),
         0,
         {},
         false},
        {"function __GetStateFunction() return print, 1 end",
         NOD_Vessel_GotoArrived::Create(SIM_Name("path")),
         0,
         {},
         false},
    };
    // The glue's own __GetStateFunction is saved, so each row can restore it before replacing it.
    ASSERT_EQ(0, Run("glueStateFunction = __GetStateFunction"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setup + std::to_string(row.event->GetType()));
        ASSERT_EQ(0, Run("__GetStateFunction = glueStateFunction"));
        ASSERT_EQ(0, Run(std::string("got = nil ") + row.setup));
        const u32 id = row.event->GetType();
        ClearLog();
        testing::internal::CaptureStderr();
        // Flag 0 delivers at once; ProcessThreadMessage takes the event, and the test deletes only
        // the reply.
        NOD_Message* reply = m_script->ProcessThreadMessage(row.event, 0, row.thread);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(row.lines, LogLines());
        // A call that failed is reported on standard error as well; a refused event is not.
        const bool failed = !row.lines.empty() && row.lines.back().find("returned \"LUA_ERRRUN\"") != std::string::npos;
        EXPECT_EQ(failed ? row.lines.back() + "\n" : "", errors);
        EXPECT_EQ(row.replied, reply != nullptr);
        // Only the 0.5 answer gives a reply: it has the event's type, carries the number, and the
        // handler saw the s8 argument -1.
        if (reply != nullptr) {
            EXPECT_EQ(id, reply->GetType());
            f32 value = 0.0f;
            NOD_Body_GetKineticShield::ReadReply(reply, &value);
            EXPECT_EQ(0.5f, value);
            EXPECT_EQ(-1, Number("asked"));
        }
        delete reply;
    }
    ASSERT_EQ(0, Run("__GetStateFunction = glueStateFunction got = nil"));
    delete m_script->ProcessThreadMessage(NOD_Vessel_GotoArrived::Create(SIM_Name("path")), 0, 0);
    EXPECT_EQ("path@boat", String("got"));

    // Out-arguments of a queued event have nobody to read them.
    ASSERT_EQ(0, Run("answer = 2"));
    // Queued with flag 1, so the answer has nowhere to go.
    boat->SendToThread(NOD_Body_GetKineticShield::Create((s8)3), 1);
    ClearLog();
    Beat(0.05f);
    // The heartbeat logs that the queued event has out parameters, with the message's type number
    // in the line.
    EXPECT_EQ(std::vector<std::string>(
                  {"[SCRIPTERROR] an asynchronous thread message of type '1009' seems to have out parameters"}),
              LogLines());

    // The trace of both directions names the thread's node.
    ASSERT_EQ(0, Run("answer = 0.25 Script_SnoopOn()"));
    ClearLog();
    delete m_script->ProcessThreadMessage(NOD_Body_GetKineticShield::Create((s8)-2), 0, 0);
    // The first line shows the argument -2; the second shows the returned 0.25 with three
    // decimals.
    EXPECT_EQ(
        std::vector<std::string>({"[T2E] boat: Body_GetKineticShield(-2)", "[T2E] boat: Body_GetKineticShield(0.250)"}),
        LogLines());
}

TEST_F(NodScriptTest, EveryEntryTargetsItsOwnScriptNode)
{
    NOD_Script* beta = NewScript("beta");
    NOD_Node* a = NewNode("a");
    NOD_Node* b = NewNode("b");
    TST_Relay* relay = new TST_Relay();
    relay->SetName("relay");
    m_root->AddSon(relay);
    relay->m_sender = b;
    // who records the node the handler runs on and a vector component, so it shows whether the
    // handler runs on its own node.
    const char* setup = "State = {}\n"
                        "function State.Vessel_GotoArrived(thread, name)\n"
                        "  who = Node_GetName(nil) .. ':' .. name .. ':' .. MAT_Vector3(1, 2, 3).Y\n"
                        "end\n";
    // Thread a is bound in the fixture's script node; b is bound in beta's state with the same
    // handler.
    ASSERT_EQ(0, Run(std::string(setup) + "Thread_Bind(Node_Find(nil, '/a'), State)"));
    ASSERT_EQ(0, Run(std::string(setup) + "Thread_Bind(Node_Find(nil, '/b'), State)", beta));

    // Queued: the first node ran its threads, then the second delivers its queue.
    b->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("queued")), 1);
    // The fixture's script is beaten first with the event still queued in beta, so current-node
    // state left behind by that beat would show up in beta's handler.
    Beat(0.05f, m_script);
    Beat(0.05f, beta);
    EXPECT_EQ("beta:queued:2", String("who", beta));
    EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptNode());

    // At once, from inside the first node's script: the second node's handler targets the
    // second node, and the first script goes on with its own node and state.
    ASSERT_EQ(0, Run("Node_EnterSimulation(Node_Find(nil, '/relay')) after = Node_GetName(nil) .. ':' .. "
                     "MAT_Vector3(4, 5, 6).Z"));
    // Inside a command of the fixture's script, the relay makes beta handle b's event at once;
    // beta still names itself, and the calling script then reads its own node name, script, and Z
    // = 6.
    EXPECT_EQ("beta:relayed:2", String("who", beta));
    EXPECT_EQ("script:6", String("after"));

    // A failed load leaves nothing behind.
    m_dir.Write("broken.sco", "x = = 1");
    // The broken load is only logged; afterwards no script node is current.
    SetScript("broken");
    EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptNode());
    // The failed load left the earlier State table and the binding of a in place, so this queued
    // event still reaches the handler.
    a->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("late")), 1);
    Beat(0.1f, m_script);
    // The handler from before the failed load runs, naming the fixture's own node.
    EXPECT_EQ("script:late:2", String("who"));
}

TEST_F(NodScriptTest, FullCollectionAtMostEveryTwoSeconds)
{
    TST_Relay* son = new TST_Relay();
    son->SetName("son");
    // The son is a TST_Relay, so m_beats shows whether the script node beats it.
    m_script->AddSon(son);
    // The collector is stopped, so only the heartbeat's full collection frees the garbage.
    ASSERT_EQ(0, Run("collectgarbage('stop') junk = {} for i = 1, 2000 do junk[i] = { i } end junk = nil"));
    // Bytes the state holds, uncollected garbage included, after the collector was stopped.
    const u64 dirty = LUA_GetStateBytes(m_script->GetLuaState());
    // At 2.0 s exactly, no more than 2 s have passed, so the full collection does not run yet.
    Beat(2.0f);  // not more than 2 s since the construction
    EXPECT_EQ(dirty, LUA_GetStateBytes(m_script->GetLuaState()));
    Beat(2.5f);
    const u64 clean = LUA_GetStateBytes(m_script->GetLuaState());
    // 2000 tables of at least 32 bytes each were freed, so the clean count is lower by more than
    // 64000.
    EXPECT_LT(clean + 2000u * 32u, dirty);
    ASSERT_EQ(0, Run("collectgarbage('stop') junk = {} for i = 1, 2000 do junk[i] = { i } end junk = nil"));
    const u64 again = LUA_GetStateBytes(m_script->GetLuaState());
    // 2.0 s after the collection at 2.5 is not enough; only more than 2 s starts the next one.
    Beat(4.5f);  // exactly 2 s later: not yet
    EXPECT_EQ(again, LUA_GetStateBytes(m_script->GetLuaState()));
    // At 4.75 more than 2 s have passed since the collection at 2.5, so the garbage goes.
    Beat(4.75f);
    EXPECT_LT(LUA_GetStateBytes(m_script->GetLuaState()), again);
    // The script node does not run its sons.
    EXPECT_EQ(0, son->m_beats);
}

TEST_F(NodScriptTest, TheGlueLibraryDispatchesToTheThreadsState)
{
    NOD_Node* boat = NewNode("boat");
    // Patrol's BeginPlay sets a timer for 0.25 s with its own handler that switches the thread to
    // Attack, a timer for 0.5 s without one, which then goes to the state's Timer, and a third one
    // that it stops at once.
    ASSERT_EQ(
        0,
        Run("log = ''\n"
            "Patrol, Attack = {}, {}\n"
            "function Patrol.BeginPlay(thread)\n"
            "  log = log .. 'begin' .. thread.id .. ' '\n"
            "  Thread_SetTimer(thread, 0.25, function(t, id) log = log .. 'handler ' Thread_SetState(t, Attack) end)\n"
            "  Thread_SetTimer(thread, 0.5)\n"
            "  Thread_StopTimer(thread, Thread_SetTimer(thread, 0.25, function() log = log .. 'stopped ' end))\n"
            "end\n"
            "function Patrol.Vessel_GotoArrived(thread, name) log = log .. 'patrol:' .. name .. ' ' end\n"
            "function Attack.Vessel_GotoArrived(thread, name) log = log .. 'attack:' .. name .. ' ' end\n"
            "function Attack.Vessel_GotoStop(thread) Node_SetName(nil, 'fifteen_chars_x') end\n"
            "function Attack.Timer(thread, id) log = log .. 'timer ' Thread_UnBind(thread) end\n"
            "boat = Thread_Bind(Node_Find(nil, '/boat'), Patrol)"));
    // At 0.25 BeginPlay runs and sets its timers, due at 0.5 and 0.75; the stopped timer never
    // logs.
    Beat(0.25f);
    boat->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("p1")), 1);
    // p1 is handled at 0.375 by Patrol, the state in force.
    Beat(0.375f);
    // The 0.25 s timer fires through its own handler, which switches the state to Attack.
    Beat(0.5f);
    boat->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("p2")), 1);
    Beat(0.625f);
    // p2 arrives after the switch, so Attack handles it.
    EXPECT_EQ("begin0 patrol:p1 handler attack:p2 ", String("log"));
    // A fatal error inside an event handler reaches the heartbeat's caller.
    boat->SendToThread(NOD_Vessel_GotoStop::Create(), 1);
    // The name Attack.Vessel_GotoStop sets is refused by SIM_Name as too long; that fatal error
    // passes out through Beat instead of being kept in the script.
    EXPECT_FATAL(Beat(0.7f), "SIM_Name::SetName() : name too long", "fifteen_chars_x");
    EXPECT_EQ(nullptr, NOD_Script::GetCurrentScriptNode());
    // The 0.5 s timer has no handler, so Attack.Timer runs and unbinds the thread.
    Beat(0.75f);
    EXPECT_EQ("begin0 patrol:p1 handler attack:p2 timer ", String("log"));
    // With the only thread unbound, both lists are empty of active records.
    EXPECT_EQ(std::vector<s32>(), CheckLists());
    // Unbound, the node's events no longer reach the script node at all.
    EXPECT_FALSE(boat->IsThreadBound());
    ClearLog();
    boat->SendToThread(NOD_Vessel_GotoArrived::Create(SIM_Name("p3")), 1);
    // An unbound node's queued event is refused before it is queued, so the count stays 0 and the
    // beat logs nothing.
    EXPECT_EQ(0u, m_script->GetQueuedEventCount());
    Beat(0.8f);
    EXPECT_EQ(std::vector<std::string>(), LogLines());
    EXPECT_EQ("begin0 patrol:p1 handler attack:p2 timer ", String("log"));
}
