// The figures of the sample scene's runs: the whole scene's (the generator's full output, 90
// seconds), which both the program's end-to-end run and the undrawn replay of the same run
// assert, and its first ten seconds', which the end-to-end test asserts: the results file's
// pinned counts, the log's probe and story lines, the director's shot lines and the armed
// bodies' deaths; and how both pick those lines out of the log. A change to what the scene
// draws, to what its end timer counts or to how its fight goes changes them: pin them again
// from a real run of the program then.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "brisel_state_benchmark.h"
#include "os_types.h"

// The figures every machine writes for a run of the sample scene with the end-to-end test's
// setup (pixel shaders off: the pixel-shader paths draw a different number of polygons). The
// scene's timer ends the game at its length in scene time; the frames until the run sees it
// count too.
struct TST_RunFigures
{
    const char* seconds;  // the scene's length, as the generator's option takes it
    const char* frames;
    const char* polygons;
    const char* minPolygons;
    const char* maxPolygons;
    // The scene's probes and its story, in the order the log writes them: the story's people
    // and places and the dialog's sentences (once the patrol has come), then the end timer's
    // lines: the emitters released under "/garbage" (by the debris and the fight) and the most
    // sons that node held at once; the fight's bullets, launched bodies (torpedoes, buzzers, hit
    // bursts), debris and shrapnel, and the armed bodies gone; the ordered bodies' notifications
    // by kind; the battle's attack notifications by kind, the computer-driven guns' rounds and
    // the torpedoes the computer-driven vessels launched.
    std::vector<std::string> probes;
    // The director's shots, each as it logs its start ("[LOG] shot: <second> <kind> <subject>"),
    // in the order they play: every shot of its table, none fallen back.
    std::vector<std::string> shots;

    // The frames of the run, as a number.
    s32 FrameCount() const
    {
        const std::string line = frames;
        return std::stoi(line.substr(line.find(':') + 1));
    }
};

// A run that never ends is stopped one second of frames past the frames its scene has: the
// frames it may play, and what a whole-scene test that stopped it says.
inline s32 TST_FrameLimit(s32 _sceneFrames)
{
    return _sceneFrames + (s32)std::lround(1.0 / Brisel_State_Benchmark::FRAME_STEP);
}
inline std::string TST_NotEnded(s32 _frames, s32 _sceneFrames)
{
    return "the run has not ended after " + std::to_string(_frames) + " frames (the scene has " +
           std::to_string(_sceneFrames) + ")";
}

// How the log's lines start that the figures hold: the probes' and the story's, and the shots'.
inline const std::vector<std::string> TST_PROBE_PREFIXES = {
    "[LOG] effects:", "[LOG] armed:", "[LOG] orders:", "[LOG] battle:", "[LOG] story:", "[LOG] Maren:", "[LOG] Toller:",
};
inline const std::vector<std::string> TST_SHOT_PREFIXES = {"[LOG] shot:"};

// The lines of the log text _log that start with one of _prefixes, in order.
inline std::vector<std::string> TST_LinesStarting(const std::string& _log, const std::vector<std::string>& _prefixes)
{
    std::vector<std::string> lines;
    std::istringstream text(_log);
    for (std::string line; std::getline(text, line);)
        for (const std::string& prefix : _prefixes)
            if (line.compare(0, prefix.size(), prefix) == 0) {
                lines.push_back(line);
                break;
            }
    return lines;
}

// The whole scene: the flight in, the patrol, the battle and the aftermath.
inline const TST_RunFigures TST_SAMPLE_RUN = {
    "90",
    "NUM FRAMES : 2702",
    "NUM POLYS  : 67160158",
    "MIN POLY/F : 2252",
    "MAX POLY/F : 33178",
    {
        "[LOG] story: Maren and Toller at station 3 room 7",
        "[LOG] Maren: The patrol is out. Two boats and the crawler.",
        "[LOG] Toller: Mines are in their way. One of them is asleep.",
        "[LOG] Maren: Wake it when they pass. Keep the other one hungry.",
        "[LOG] Toller: Station three, room seven. I will be listening.",
        "[LOG] effects: released 187 garbage 66",
        "[LOG] armed: bullets 62 launched 64 debris 48 gone 4",
        "[LOG] orders: Vessel_PatrolFinished 1 Vessel_GotoPosReached 3 Vessel_GotoArrived 2 Vessel_SinkFinished 1 "
        "Vessel_EscortPosReached 1 Vessel_EscortOverride 1 Vessel_EscapeToPositionFinished 1 "
        "Vehicle_PatrolOverride 1 Vehicle_ParkPatrolFinished 1 Vehicle_GotoPosReached 1 Vehicle_GotoArrived 1 "
        "Trigger_EnterPresence 3 Body_EnemyArrivalPatrol 1 Body_EnemyArrival 1 Body_ObjectDestroyed 1",
        "[LOG] battle: Vessel_AttackOver 15 Vessel_AttackOverride 1 Vehicle_AttackOver 25 Turret_ComplexAttackOver 0 "
        "Turret_PatrolFinished 0 Turret_FollowFinished 1 Turret_TargetLost 1 Turret_LeavingCastratedMode 16 "
        "shots 55 torpedoes 8",
    },
    {
        "[LOG] shot: 0 fly /drone1",
        "[LOG] shot: 7 follow /fountain",
        "[LOG] shot: 13 follow /drone1",
        "[LOG] shot: 20 follow /vessel3",
        "[LOG] shot: 24 follow /vessel4",
        "[LOG] shot: 28 follow /mine1",
        "[LOG] shot: 31.5 follow /vehicle2",
        "[LOG] shot: 34 lookfrom /player1",
        "[LOG] shot: 37 follow /vessel2",
        "[LOG] shot: 39 follow /player1",
        "[LOG] shot: 43 follow /raider1",
        "[LOG] shot: 47 follow /building1",
        "[LOG] shot: 51 follow /raider1",
        "[LOG] shot: 58 follow /raider2",
        "[LOG] shot: 68 follow /vehicle1",
        "[LOG] shot: 78 fly /player1",
    },
};

// The scene's first ten seconds, the flight in over the sea floor alone, which the end-to-end
// test runs twice from one start: nothing is ordered or fought yet, but every count of the end
// timer's lines is there.
inline const TST_RunFigures TST_SHORT_RUN = {
    "10",
    "NUM FRAMES : 302",
    "NUM POLYS  : 6502476",
    "MIN POLY/F : 2252",
    "MAX POLY/F : 23350",
    {
        "[LOG] effects: released 7 garbage 3",
        "[LOG] armed: bullets 0 launched 0 debris 0 gone 0",
        "[LOG] orders: Vessel_PatrolFinished 0 Vessel_GotoPosReached 0 Vessel_GotoArrived 0 Vessel_SinkFinished 0 "
        "Vessel_EscortPosReached 0 Vessel_EscortOverride 0 Vessel_EscapeToPositionFinished 0 "
        "Vehicle_PatrolOverride 0 Vehicle_ParkPatrolFinished 0 Vehicle_GotoPosReached 0 Vehicle_GotoArrived 0 "
        "Trigger_EnterPresence 0 Body_EnemyArrivalPatrol 0 Body_EnemyArrival 0 Body_ObjectDestroyed 0",
        "[LOG] battle: Vessel_AttackOver 0 Vessel_AttackOverride 0 Vehicle_AttackOver 0 Turret_ComplexAttackOver 0 "
        "Turret_PatrolFinished 0 Turret_FollowFinished 0 Turret_TargetLost 0 Turret_LeavingCastratedMode 0 "
        "shots 0 torpedoes 0",
    },
    {
        "[LOG] shot: 0 fly /drone1",
        "[LOG] shot: 7 follow /fountain",
    },
};

// The scene's first three seconds run with the menu's own setup (pixel shaders on, 24 MB of
// textures), as the tests under an X server run it: the results file's counts when every frame
// draws. Those tests check the counts alone; the probes and shots are the end-to-end test's.
inline const TST_RunFigures TST_WINDOW_RUN = {
    "3", "NUM FRAMES : 93", "NUM POLYS  : 1648674", "MIN POLY/F : 2252", "MAX POLY/F : 19990", {}, {},
};

// The length of a scene whose run no test sees end, however fast the machine: the generator's
// longest. A test that stops a run from outside plays it, so that the run cannot end first.
inline const char* const TST_ENDLESS_SCENE_SECONDS = "100000";

// An armed body of the sample scene and the scene second its node is gone (the first frame
// without it), or TST_LIVES when it stays to the end.
struct TST_Death
{
    const char* path;
    f32 second;
};
inline constexpr f32 TST_LIVES = -1.0f;

// The deaths' times of the whole scene's fight, each to the frame.
inline const TST_Death TST_SAMPLE_DEATHS[] = {
    {"/mine2", 21.17f},      {"/mine1", 33.47f},      {"/vessel1", 34.2f},      {"/vessel2", 39.4f},
    {"/building1", 51.57f},  {"/vessel4", 65.17f},    {"/raider1", 81.43f},     {"/player1", TST_LIVES},
    {"/vessel3", TST_LIVES}, {"/raider2", TST_LIVES}, {"/vehicle1", TST_LIVES}, {"/vehicle2", TST_LIVES},
};
