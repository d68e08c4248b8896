// The benchmark-run state: one run of the scenario script, frame by frame at a fixed scene
// time, measured in real time.
//
// Enter creates the run objects in a fixed order (the resource caches, the sound manager, the
// renderer with its display, the spawner, the simulation driver), shows the loading picture, builds
// the scene around the script and starts the run: it resets the three clocks and the statistics, so
// that loading costs no run time. Within the second after a device reset, when the display draws
// nothing (a run begun just after the focus came back), the run starts instead at the first
// HeartBeat after that second; until then each HeartBeat flips the display (which ends that second)
// and plays nothing, so that the run's figures are those of a run begun later. Each HeartBeat is
// one frame: the simulation steps of 0.05 s up to the run clock, the frame clock at the run clock,
// the head-up display, the rendered frame, then the run clock 1/30 s on. Escape (tested first) or
// the script's end of the game makes HeartBeat return a new menu state, a run that has not started
// included. Leave writes the result record and the results file "quorvex.txt", then destroys the
// run objects in reverse order; the destructor destroys them too when Leave did not run, and they
// are destroyed once either way. A fatal error during creation leaves a half-built run: Leave and
// the teardown skip what does not exist. One thread.
// Test builds (QV_KEY_SCRIPT) stop a run that does not end: with the environment variable
// QV_FRAME_LIMIT set to a frame count, a run that has drawn that many frames and is not over
// is a fatal error, "the run has not ended after <n> frames (QV_FRAME_LIMIT)"; a value that is
// no whole number from 1 to 10000000 is fatal at Enter. PlayUndrawn counts no frames.
#pragma once

#include "app_state.h"
#include "os_types.h"

struct Brisel_Statistics;

// What befell a run besides its figures; each one marks the results with a warning line of its
// own.
struct Brisel_RunMarks
{
    u32 userBreak = 0;     // broken off with Escape
    u32 fatalError = 0;    // stopped by a fatal error
    u32 focusChanged = 0;  // another window had the focus during the run
    u32 stopped = 0;       // the process was stopped and continued during the run
    u32 planktonOff = 0;   // a frame of the run was drawn with the plankton switched off
};

class Brisel_State_Benchmark : public Brisel_State
{
public:
    // Copies _script (null: no script) into a pooled buffer.
    explicit Brisel_State_Benchmark(const char* _script);
    // Frees the copy and destroys the run objects unless Leave did.
    ~Brisel_State_Benchmark() override;
    Brisel_State_Benchmark(const Brisel_State_Benchmark&) = delete;
    Brisel_State_Benchmark& operator=(const Brisel_State_Benchmark&) = delete;

    void Enter() override;
    Brisel_State* HeartBeat() override;
    void Leave() override;

    // Once per real second: the eleven statistics lines of the head-up display's text panel.
    void UpdateHud();
    // Plays the frames until the run clock has reached _seconds as HeartBeat does, without
    // drawing them, updating the head-up display or the sound: the scene stands where a played
    // run's would. Stops early when the game is over. Tests reach a late moment of a run with it.
    void PlayUndrawn(f64 _seconds);
    // One frame of PlayUndrawn: the scene at the run clock (the frame clock there), then the run
    // clock on; the run starts first if it has not (it waits for no display). Answers 0 and plays
    // nothing once the game is over. Tests read every frame of a run with it.
    u32 PlayUndrawnFrame();

    // The seconds since the run began: the run's clock once it has started (the scene built and
    // the display drawing), before that the time since Enter.
    f64 GetRunSeconds() const;
    // The marks the results of the run would get if it were left now.
    Brisel_RunMarks GetMarks() const;

    const char* GetScriptPath() const { return m_scriptPath; }
    f64 GetRunClock() const { return m_runClock; }
    u32 IsUserBreak() const { return m_userBreak; }
    u32 IsTornDown() const { return m_tornDown; }

    // The run's one scene-time step per frame.
    static constexpr f64 FRAME_STEP = 1.0 / 30.0;

private:
    void Create(const char* _script);
    // The clocks at 0 and the statistics reset: the run's first frame comes next.
    void StartRun();
    void Destroy();
    // The result record and the results file, from the statistics measured so far.
    void WriteResults();
    // Both scene clocks at time 0 with the simulation step.
    static void ResetSceneClocks();
    // One simulation step as the run takes it.
    static void Step();
    // The frame clock at the run clock.
    void SetFrameClock();
    // The simulation steps until its clock reaches the run clock, then the frame clock set:
    // the scene as the frame at the run clock shows it.
    void CatchUp();

    char* m_scriptPath = nullptr;
    u32 m_tornDown = 0;
    f64 m_runClock = 0.0;
    f32 m_lastHudUpdate = 0.0f;
    u32 m_userBreak = 0;
    s32 m_drawnFrames = 0;  // the frames HeartBeat drew in this run
    s32 m_frameLimit = 0;   // test builds: 0, or the frames a run may draw without ending
    // The real clock is set to 0 at Enter, after the simulation is made and once the run starts:
    // what it read before that last time, and whether the run has started.
    f64 m_loadingSeconds = 0.0;
    u32 m_clockStarted = 0;
    u32 m_focusLossesAtEnter = 0;
    u32 m_continuesAtEnter = 0;
    u32 m_planktonOff = 0;  // a frame of this run was drawn with the plankton switched off
};

// The renderer's statistics as they are shown now (Brisel_ShownStatistics), all zero while no
// renderer exists.
Brisel_Statistics Brisel_GetRunStatistics();
// The results file _name of a run from the statistics, its _seconds and the display settings,
// with one warning line under the banner for each mark. The file is replaced whole or not at all:
// the text goes to "<_name>.new", which then takes _name's place. Answers 0 when that fails, with
// one line that names the file, the system's reason and what became of the files in the log and
// on standard error; _name then holds what it held before and "<_name>.new" is removed.
u32 Brisel_WriteResultsFile(const char* _name, const Brisel_Statistics& _statistics, f64 _seconds,
                            const Brisel_RunMarks& _marks);
