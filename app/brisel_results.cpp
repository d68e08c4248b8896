// The run's measurements as the user sees them: the head-up display's statistics lines, the
// result record the results page shows and the results file "quorvex.txt".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app.h"
#include "brisel_programdata.h"
#include "brisel_renderer.h"
#include "brisel_state_benchmark.h"
#include "hud_statistic.h"
#include "nod_hud.h"
#include "nod_node.h"
#include "os_clock.h"
#include "os_fatal.h"
#include "os_write.h"

namespace
{

// The name that WriteResults hands to Brisel_WriteResultsFile; the text is first written to a
// temporary file, which then takes this name's place.
const char* const RESULTS_FILE = "quorvex.txt";

// __DATE__ is filled in by the preprocessor, so the banner names the day the program was compiled,
// not the day of the run.
const char* const BANNER = "HALVANE - QUORVEX V2.1 BENCHMARK (BUILD " __DATE__ ")";
const char* const DASHES = "------------------------------------------------------------";
// Each warning line is paired with one run mark in the table in Brisel_WriteResultsFile; a marked
// run prints its line under the banner.
const char* const USER_BREAK_WARNING = ">>>> WARNING - RESULTS ARE INVALID DUE TO USER BREAK <<<<";
const char* const FATAL_ERROR_WARNING = ">>>> WARNING - RESULTS ARE INVALID DUE TO FATAL ERROR <<<<";
const char* const FOCUS_CHANGE_WARNING = ">>>> WARNING - RESULTS ARE INVALID DUE TO FOCUS CHANGE <<<<";
const char* const PROCESS_STOP_WARNING = ">>>> WARNING - RESULTS ARE INVALID DUE TO PROCESS STOP <<<<";
const char* const PLANKTON_OFF_WARNING = ">>>> WARNING - RESULTS ARE INVALID DUE TO PLANKTON OFF <<<<";
const char* const PROGRAM_PAGE = "More about Quorvex: see the Ostrel Development web page of the program.";
const char* const FAMILY_PAGE = "More about Halvane: see the Ostrel Development web page of the series.";

}  // namespace

// Both the head-up display and the results read their figures here, so either can ask at any time;
// the renderer's statistics are taken as shown at the current real time.
Brisel_Statistics Brisel_GetRunStatistics()
{
    // Get() is null before Create makes the renderer and after Destroy deletes it.
    if (Brisel_Renderer::Get() != nullptr)
        return Brisel_ShownStatistics(Brisel_Renderer::Get()->GetStatistics(), (f32)OS_Time());
    Brisel_Statistics zero;
    zero.minPolygonsPerFrame = 0;
    zero.minPolygonsPerSecond = 0;
    zero.minFps = 0.0f;
    zero.maxFps = 0.0f;
    return zero;
}

// Builds the whole text in memory first, then hands it to OS_ReplaceWhole in one call; answers 1
// when the file took its name, 0 otherwise.
u32 Brisel_WriteResultsFile(const char* _name, const Brisel_Statistics& _statistics, f64 _seconds,
                            const Brisel_RunMarks& _marks)
{
    const Brisel_DisplaySettings& display = Brisel_GetProgramData().display;
    std::string text;
    text += BANNER;
    text += "\n";
    text += DASHES;
    text += "\n\n";
    // A fatal error hides the user-break line, since both can be set for the same run; for
    // example, userBreak, fatalError and planktonOff all set print the fatal and plankton lines,
    // in that order.
    const struct
    {
        u32 marked;
        const char* line;
    } warnings[] = {{_marks.fatalError, FATAL_ERROR_WARNING},
                    {!_marks.fatalError && _marks.userBreak, USER_BREAK_WARNING},
                    {_marks.focusChanged, FOCUS_CHANGE_WARNING},
                    {_marks.stopped, PROCESS_STOP_WARNING},
                    {_marks.planktonOff, PLANKTON_OFF_WARNING}};
    for (const auto& warning : warnings) {
        if (warning.marked) {
            text += warning.line;
            text += "\n";
        }
    }
    text += "\n";
    text += OS_Format("RESOLUTION : %dx%dx%d\n", display.width, display.height, display.depth);
    // A value of 0 or 1 prints NONE; 4 prints "4 SAMPLE".
    text +=
        display.fsaaSamples > 1 ? OS_Format("FSAA       : %d SAMPLE\n", display.fsaaSamples) : "FSAA       : NONE\n";
    text += display.pixelShaders ? "PIXELSHADER: YES\n" : "PIXELSHADER: NO\n";
    text += OS_Format("TEXTURE    : %dMB\n", display.textureMegabytes);
    text += OS_Format("SECONDS    : %.2f \n", _seconds);
    // The counters are unsigned but print as the signed values they always were.
    text += OS_Format("NUM FRAMES : %d\n", (s32)_statistics.numFrames);
    text += OS_Format("NUM POLYS  : %d\n", (s32)_statistics.numPolygons);
    text += OS_Format("MIN POLY/F : %d\n", (s32)_statistics.minPolygonsPerFrame);
    text += OS_Format("MAX POLY/F : %d\n", (s32)_statistics.maxPolygonsPerFrame);
    text += OS_Format("MIN POLY/S : %d\n", (s32)_statistics.minPolygonsPerSecond);
    text += OS_Format("MAX POLY/S : %d\n", (s32)_statistics.maxPolygonsPerSecond);
    text += OS_Format("MIN FPS    : %.1f\n", (f64)_statistics.minFps);
    text += OS_Format("MAX FPS    : %.1f\n", (f64)_statistics.maxFps);
    text += OS_Format("AVG FPS    : %.1f\n", (f64)_statistics.avgFps);
    text += "\nThank you for using Quorvex.\n\n";
    text += PROGRAM_PAGE;
    text += "\n\n";
    text += FAMILY_PAGE;
    text += "\n";

    // Whole or not at all: a file cut by a full disk or a file-size limit would pass for figures.
    const OS_Replacement replaced = OS_ReplaceWhole(_name, text.c_str());
    const char* const temporary = replaced.temporary;
    // DONE is the only success case: _name now holds the new text.
    if (replaced.failed == OS_Replacement::DONE)
        return 1;
    // The user must learn that the figures were not kept, with the reason: standard error too.
    std::string line = "Brisel_State_Benchmark::Leave(): results file ";
    // The message names the stage that failed: making the temporary, filling it, or moving it onto
    // _name.
    if (replaced.failed == OS_Replacement::CREATE)
        line += OS_Format("\"%s\" cannot be created: %s", temporary, strerror(replaced.error));
    else if (replaced.failed == OS_Replacement::WRITE)
        line += OS_Format("\"%s\" not fully written: %s", temporary, strerror(replaced.error));
    else
        line += OS_Format("\"%s\" cannot take the place of \"%s\": %s", temporary, _name, strerror(replaced.error));
    // After CREATE there is no temporary, so only the other two stages report whether the partly
    // written temporary could be removed.
    if (replaced.failed != OS_Replacement::CREATE) {
        line += replaced.removeError == 0
                    ? OS_Format("; \"%s\" is removed", temporary)
                    : OS_Format("; \"%s\" cannot be removed: %s", temporary, strerror(replaced.removeError));
    }
    line += OS_Format("; \"%s\" stays as it was", _name);
    // Goes to the log and to standard error, so a user who only watches the console still learns
    // of it.
    OS_LogError(line.c_str());
    return 0;
}

// Fills the program data's result record for the results page, then writes the file; it reads
// statistics, marks and seconds once, so the record and the file agree.
void Brisel_State_Benchmark::WriteResults()
{
    const Brisel_Statistics statistics = Brisel_GetRunStatistics();
    const Brisel_RunMarks marks = GetMarks();
    const f64 seconds = GetRunSeconds();
    Brisel_ResultRecord& record = Brisel_GetProgramData().result;
    // A run that was broken off or stopped by a fatal error keeps no figures: the record goes back
    // to its defaults and is flagged only as a user break. The fatal case is flagged this way too.
    if (marks.userBreak || marks.fatalError) {
        record = Brisel_ResultRecord();
        record.userBreak = 1;
    } else {
        // Every figure is kept under the marks of a focus change, a stop or the plankton off.
        const Brisel_DisplaySettings& display = Brisel_GetProgramData().display;
        record.width = display.width;
        record.height = display.height;
        record.depth = display.depth;
        record.fsaaSamples = display.fsaaSamples;
        record.textureMegabytes = display.textureMegabytes;
        record.pixelShaders = display.pixelShaders;
        record.seconds = (f32)seconds;
        record.frames = statistics.numFrames;
        record.polygons = statistics.numPolygons;
        record.minPolygonsPerFrame = statistics.minPolygonsPerFrame;
        record.maxPolygonsPerFrame = statistics.maxPolygonsPerFrame;
        record.minPolygonsPerSecond = statistics.minPolygonsPerSecond;
        record.maxPolygonsPerSecond = statistics.maxPolygonsPerSecond;
        record.minFps = statistics.minFps;
        record.maxFps = statistics.maxFps;
        record.avgFps = statistics.avgFps;
        record.userBreak = 0;
        record.focusChanged = marks.focusChanged;
        record.stopped = marks.stopped;
        record.planktonOff = marks.planktonOff;
    }
    // The run ends as usual and the results page shows its figures, but the program must not
    // report success for a run whose figures are lost.
    if (!Brisel_WriteResultsFile(RESULTS_FILE, statistics, seconds, marks))
        Brisel_ResultsUnsaved = 1;
}

// Refreshes the text panel at most once per real second.
void Brisel_State_Benchmark::UpdateHud()
{
    // For example, with the last update at 3.2 s, a call at 3.9 s returns here and a call at 4.2 s
    // updates. Since m_lastHudUpdate starts at 0, the first update comes one second into the
    // clock.
    if (m_lastHudUpdate + 1.0f > (f32)OS_Time())
        return;
    m_lastHudUpdate = (f32)OS_Time();
    NOD_Node* root = NOD_Node::GetRoot();
    // With no root, no "/hud" node or no statistics panel, there is nothing to update.
    NOD_Hud* hud = root != nullptr ? NOD_Hud::DynamicCast(root->Find(SIM_Path("/hud"))) : nullptr;
    HUD_Statistic* panel = hud != nullptr ? hud->GetStatistic() : nullptr;
    if (panel == nullptr)
        return;
    const Brisel_Statistics statistics = Brisel_GetRunStatistics();
    // The panel skips the lines it has no room for.
    panel->SetLine(0, "QUORVEX V2.1");
    panel->SetLine(1, OS_Format("ACT PPF : %d", (s32)statistics.polygonsThisFrame));
    panel->SetLine(2, OS_Format("MIN PPF : %d", (s32)statistics.minPolygonsPerFrame));
    panel->SetLine(3, OS_Format("MAX PPF : %d", (s32)statistics.maxPolygonsPerFrame));
    panel->SetLine(4, OS_Format("ACT PPS : %d", (s32)statistics.polygonsPerSecond));
    panel->SetLine(5, OS_Format("MIN PPS : %d", (s32)statistics.minPolygonsPerSecond));
    panel->SetLine(6, OS_Format("MAX PPS : %d", (s32)statistics.maxPolygonsPerSecond));
    panel->SetLine(7, OS_Format("ACT FPS : %.1f", (f64)statistics.fps));
    panel->SetLine(8, OS_Format("MIN FPS : %.1f", (f64)statistics.minFps));
    panel->SetLine(9, OS_Format("MAX FPS : %.1f", (f64)statistics.maxFps));
    panel->SetLine(10, OS_Format("AVG FPS : %.1f", (f64)statistics.avgFps));
}
