// The real program, run headless in a fresh directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_keys.h"
#include "sample_run_figures.h"
#include "test_dir.h"
#include "tools_tga.h"
#include "tst_datagen.h"
#include "tst_runout.h"
#include "tst_spawn.h"

namespace
{

const char* const s_display =
    "[Display]\n{\n    Width = 640\n    Height = 480\n    Depth = 32\n    Texturecachesize = 24\n}\n";

const char* const s_sound = "[Sound]\n{\n    SoundOn = 1\n    NumOfChannels = 2\n    Rate = 44100\n    Bits = 16\n}\n";

// Stops a program that hangs, which the test then reads as exit status 137: only a hang takes
// that long (a start takes half a minute, minutes on a busy machine).
const char* const GUARD = "timeout -s KILL 1400 ";

// The shell command that runs the program in _dir, after _prefix (a command that runs it);
// standard output and error go to files there.
std::string ProgramCommand(const std::string& _dir, const std::string& _arguments, const std::string& _prefix)
{
    return "cd '" + _dir + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + _prefix + "'" + QV_PROGRAM + "' " +
           _arguments + " > stdout.txt 2> stderr.txt";
}

// A shell's wait status as the program's exit status; -1000 when it did not exit.
int ExitStatus(int _status) { return _status == -1 || !WIFEXITED(_status) ? -1000 : WEXITSTATUS(_status); }

// Runs the program in the current directory (see ProgramCommand).
int RunProgram(const std::string& _arguments, const std::string& _prefix = "")
{
    return ExitStatus(std::system(ProgramCommand(".", _arguments, _prefix).c_str()));
}

// The runs of one table's rows, each in a data directory of its own that holds a copy of one
// written scene. They run side by side: a start spends most of its time in the intro's twelve
// seconds, which take no longer when several programs share the processor, so a table costs
// about one start. Each directory is a TST_TempDir, which moves the working directory into
// itself and back out when it goes, so they go in the reverse order of their making.
class TST_RowRuns
{
public:
    ~TST_RowRuns()
    {
        while (!m_rows.empty())
            m_rows.pop_back();
    }
    // A row's directory, a copy of _scene, whose program runs after _prefix (a command that runs
    // it) with the key script "keys.txt" of that directory.
    TST_TempDir& AddCopyOf(const TST_TempDir& _scene, const std::string& _prefix)
    {
        m_rows.push_back({std::make_unique<TST_TempDir>(), _prefix});
        TST_TempDir& dir = *m_rows.back().dir;
        std::filesystem::copy(_scene.Path(), dir.Path(), std::filesystem::copy_options::recursive);
        return dir;
    }
    // Runs every row's program at once with _arguments and answers their exit statuses in order.
    std::vector<int> RunTogether(const std::string& _arguments) const
    {
        std::vector<pid_t> started;
        for (const Row& row : m_rows) {
            const std::string dir = row.dir->Path();
            const std::string command =
                ProgramCommand(dir, _arguments, "QV_KEY_SCRIPT='" + dir + "/keys.txt' " + row.prefix);
            const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
            pid_t pid = 0;
            const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ);
            started.push_back(spawned == 0 ? pid : -1);
        }
        std::vector<int> statuses;
        for (const pid_t pid : started) {
            int status = -1;
            if (pid > 0 && waitpid(pid, &status, 0) != pid)
                status = -1;
            statuses.push_back(pid > 0 ? ExitStatus(status) : -1000);
        }
        return statuses;
    }
    size_t Size() const { return m_rows.size(); }
    const TST_TempDir& operator[](size_t _row) const { return *m_rows[_row].dir; }

private:
    struct Row
    {
        std::unique_ptr<TST_TempDir> dir;
        std::string prefix;
    };
    std::vector<Row> m_rows;
};

std::string LastLine(std::string _text)
{
    while (!_text.empty() && (_text.back() == '\n' || _text.back() == '\r'))
        _text.pop_back();
    const size_t start = _text.rfind('\n');
    return start == std::string::npos ? _text : _text.substr(start + 1);
}

// The sample data of a scene of _seconds as the generator writes it, and the key script _keys.
// Answers false without the key script source, which only the test build has.
bool WriteDataAndKeys(TST_TempDir& _dir, const std::string& _keys, const std::string& _seconds = "1")
{
#ifdef QV_KEY_SCRIPT
    if (TST_WriteSample(_dir.Path(), "--scene-seconds " + _seconds) != 0)
        return false;
    _dir.Write("keys.txt", _keys);
    setenv("QV_KEY_SCRIPT", (std::string(_dir.Path()) + "/keys.txt").c_str(), 1);
    return true;
#else
    (void)_dir;
    (void)_keys;
    (void)_seconds;
    return false;
#endif
}

// The same with the display and sound configuration, and a key script that goes through the
// intro to the main page and leaves the program from there.
bool WriteDataAndLeavingKeys(TST_TempDir& _dir)
{
    if (!WriteDataAndKeys(_dir, std::string(TST_KEYS_INTRO) + TST_KEYS_EXIT))
        return false;
    _dir.Write("ini/display.des", s_display);
    _dir.Write("ini/sound.des", s_sound);
    return true;
}

// The scene that the rows of a table copy (TST_RowRuns::AddCopyOf), with a key script that
// starts a run, and leaves the program after it; each row's run has the key script of its own
// copy (TST_RowRuns).
bool WriteSceneForRows(TST_TempDir& _scene)
{
    const bool written =
        WriteDataAndKeys(_scene, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT);
    unsetenv("QV_KEY_SCRIPT");
    return written;
}

TEST(ProgramTest, RunsToANormalEndWithItsConfiguration)
{
    TST_TempDir dir;
    if (!WriteDataAndLeavingKeys(dir))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    EXPECT_EQ(0, RunProgram("-window")) << dir.Read("stderr.txt");
    unsetenv("QV_KEY_SCRIPT");
}

TEST(ProgramTest, MissingConfigurationStopsWithTheTextsAndAFailure)
{
    TST_TempDir dir;
    dir.Write("log.txt", "a line of the previous run\n");
    EXPECT_NE(0, RunProgram(""));
    // The first line a run logs replaces the previous run's log.
    EXPECT_EQ(std::string::npos, dir.Read("log.txt").find("previous run"));
    const std::string errors = dir.Read("stderr.txt");
    EXPECT_NE(std::string::npos, errors.find("Brisel_Renderer::ReadDisplayConfig() file not found")) << errors;
    EXPECT_NE(std::string::npos, errors.find("ini\\display.des")) << errors;
    EXPECT_EQ("[TERMINATION] Brisel_Renderer::ReadDisplayConfig() file not found ini\\display.des",
              LastLine(dir.Read("log.txt")));
}

TEST(ProgramTest, LogMemWritesOneLinePerAllocation)
{
    TST_TempDir dir;
    if (!WriteDataAndLeavingKeys(dir))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    EXPECT_EQ(0, RunProgram("-window -logmem")) << dir.Read("stderr.txt");
    unsetenv("QV_KEY_SCRIPT");
    ASSERT_TRUE(dir.Exists("logmem.txt"));
    std::istringstream text(dir.Read("logmem.txt"));
    std::string each;
    u32 lines = 0;
    while (std::getline(text, each)) {
        ++lines;
        // Each line must be exactly what "#%6d (%f): %8d [%9d] ()" prints for its own
        // numbers: the fields padded to their widths, an empty tag.
        int serial = 0, size = 0, inUse = 0;
        double seconds = 0;
        ASSERT_EQ(4, sscanf(each.c_str(), "#%d (%lf): %d [%d] ()", &serial, &seconds, &size, &inUse)) << each;
        char expected[128];
        snprintf(expected, sizeof(expected), "#%6d (%f): %8d [%9d] ()", serial, seconds, size, inUse);
        EXPECT_EQ(expected, each);
    }
    EXPECT_GT(lines, 0u);
}

// A script that cannot be played would leave the program waiting in the intro for keys that
// never come; a directory reads as empty, a pipe without a writer blocks an ordinary open, and a
// text whose line ends are CR alone is one bad line.
TEST(ProgramTest, AKeyScriptThatCannotBePlayedStopsWithTheReasonAndAFailure)
{
    TST_TempDir dir;
    if (!WriteDataAndLeavingKeys(dir))
        GTEST_SKIP() << "only the key-script build reads a key script";
    ASSERT_EQ(0, mkdir((dir.Path() + "/folder.txt").c_str(), 0755));
    ASSERT_EQ(0, mkfifo((dir.Path() + "/pipe.txt").c_str(), 0644));
    dir.Write("binary.txt", std::string("0.2 escape\n\0\n", 13));
    dir.Write("empty.txt", "");
    std::string crOnly = std::string(TST_KEYS_INTRO) + TST_KEYS_EXIT;
    for (char& each : crOnly)
        if (each == '\n')
            each = '\r';
    dir.Write("cr.txt", crOnly);
    const struct
    {
        const char* file;
        const char* why;
    } rows[] = {{"none.txt", "cannot be opened: No such file or directory"},
                {"folder.txt", "cannot be read: Is a directory"},
                {"pipe.txt", "cannot be read: not a regular file"},
                {"binary.txt", "is not a text of at most 65535 bytes"},
                {"empty.txt", "has no line that holds a key step"},
                {"cr.txt", "has no line that holds a key step (line 1: expected \"<seconds> <key>\" or \"flush\")"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = dir.Path() + "/" + row.file;
        setenv("QV_KEY_SCRIPT", path.c_str(), 1);
        // The script is read at start-up, long before this guard ends a program that waits.
        EXPECT_EQ(1, RunProgram("-window", "timeout -s KILL 300 "));
        const std::string errors = dir.Read("stderr.txt");
        EXPECT_NE(std::string::npos, errors.find("INP_KeyScript::LoadFromEnvironment(): key script \"" + path +
                                                 "\" (QV_KEY_SCRIPT) " + row.why + "\n"))
            << errors;
    }
    unsetenv("QV_KEY_SCRIPT");
}

// The results file's lines that tell how the run went: its warning, empty when there is none,
// and its frame count.
std::string ResultsWarningAndFrames(const TST_TempDir& _dir)
{
    std::istringstream text(_dir.Read("quorvex.txt"));
    std::string warning;
    std::string frames;
    for (std::string line; std::getline(text, line);) {
        if (line.find("WARNING") != std::string::npos)
            warning = line;
        if (line.compare(0, 10, "NUM FRAMES") == 0)
            frames = line;
    }
    return warning + "|" + frames;
}

// Escape leaves the setup page and is read by the menu: the run started after it must not take
// it for a break. Its one-second scene lasts 32 frames.
TEST(ProgramTest, EscapeThatLeftTheSetupPageDoesNotBreakTheRunAfterIt)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + "0.2 down\n0.2 return\n0.2 escape\n" + TST_KEYS_RUN +
                                   TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_EQ(0, status) << dir.Read("stderr.txt");
    EXPECT_EQ("|NUM FRAMES : 32", ResultsWarningAndFrames(dir));
}

// The run asks once a frame whether Escape is down; a key script's Escape goes down and up at
// once, before the frame's question, like a tap shorter than a frame. It comes at the run's
// first forward step of the clock (the clock is set back when the run starts), so the run
// breaks off long before its scene ends.
TEST(ProgramTest, AnEscapeTapShorterThanAFrameBreaksTheRun)
{
    TST_TempDir dir;
    // After the run the menu shows the main page, where Escape starts the outro and each further
    // one leaves a picture; had the run gone on, the first one would leave the results page.
    // The flush waits for the menu after the run.
    std::string keys = std::string(TST_KEYS_INTRO) + "0.2 return\n0.001 escape\nflush\n";
    for (int i = 0; i < 8; ++i)
        keys += "0.2 escape\n";
    if (!WriteDataAndKeys(dir, keys))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_EQ(0, status) << dir.Read("stderr.txt");
    const std::string results = ResultsWarningAndFrames(dir);
    EXPECT_EQ(0u, results.find(">>>> WARNING - RESULTS ARE INVALID DUE TO USER BREAK <<<<|NUM FRAMES : ")) << results;
    EXPECT_EQ(std::string::npos, results.find("|NUM FRAMES : 32")) << results;
}

// Starts the program headless in _dir (the shell execs it, so the process is the program's own),
// with the key script that WriteDataAndKeys named, and waits until its run has begun: it has
// logged its first camera line. Answers the process, or 0 (with the test failed and the program
// ended) when it ended before that or no run started within the guard's time.
pid_t StartUntilItsRun(const TST_TempDir& _dir)
{
    const std::string command = std::string("exec env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") + QV_PROGRAM +
                                "' -window > stdout.txt 2> stderr.txt";
    const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t program = 0;
    const int spawned = posix_spawn(&program, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_EQ(0, spawned);
    if (spawned != 0)
        return 0;
    // Only a hang takes this long: the guard of the other tests of the program.
    for (int poll = 0; poll < 1400 * 50; ++poll) {
        int status = 0;
        if (waitpid(program, &status, WNOHANG) != 0) {
            ADD_FAILURE() << "ended before its run: " << _dir.Read("stderr.txt");
            return 0;
        }
        if (_dir.Exists("log.txt") && _dir.Read("log.txt").find("[LOG] camera:") != std::string::npos)
            return program;
        usleep(20000);
    }
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    ADD_FAILURE() << "no run started";
    return 0;
}

// A close request during a run ends the program as from the menu, and the run writes no
// results: the previous results file stays as it was. SIGTERM is taken as a close request; it
// is sent once the run has logged its first camera line, and the scene is one that no run ends,
// so that the run cannot end before the signal comes however fast the machine.
TEST(ProgramTest, ARunEndedByACloseRequestLeavesThePreviousResultsFile)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + "0.2 return\n", TST_ENDLESS_SCENE_SECONDS))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const std::string previous = "the previous run's results\n";
    dir.Write("quorvex.txt", previous);
    const pid_t program = StartUntilItsRun(dir);
    ASSERT_NE(0, program);
    ASSERT_EQ(0, kill(program, SIGTERM));
    int status = 0;
    ASSERT_EQ(program, waitpid(program, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status)) << dir.Read("stderr.txt");
    EXPECT_EQ(previous, dir.Read("quorvex.txt"));
}

// The scene's nodes never come when its script does not load, and the run stops on the first
// one missed: standard error must say first which script line is at fault.
TEST(ProgramTest, AScenarioScriptThatDoesNotLoadIsNamedFirstWithItsLine)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    dir.Write("map/kovra1/script/quorvex.sco", "-- the scene, with a typing error\n"
                                               "function __StartUp()\n"
                                               "    local camera = = 1\n"
                                               "end\n");
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_NE(0, status);
    EXPECT_NE(137, status) << "the program did not stop by itself";
    const std::string line = "[SCRIPTERROR] script \"map\\kovra1\\script\\quorvex.sco\" returned \"LUA_ERRSYNTAX\" "
                             "after loading: map\\kovra1\\script\\quorvex.sco:3: unexpected symbol near '='";
    const std::string errors = dir.Read("stderr.txt");
    EXPECT_EQ(0u, errors.find(line + "\n")) << errors;
    EXPECT_LT(line.size() + 1, errors.size()) << "the fatal error's texts follow";
    const std::string log = dir.Read("log.txt");
    EXPECT_LT(log.find(line + "\n"), log.find("[TERMINATION]")) << log;
}

// Appends Lua to the scenario script that the generator wrote; answers the number of the line
// before the first one appended, so that a test can name the lines it plants.
size_t AppendToScenario(const TST_TempDir& _dir, const std::string& _lua)
{
    const std::string name = "map/kovra1/script/quorvex.sco";
    std::string text = _dir.Read(name);
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    const size_t lines = (size_t)std::count(text.begin(), text.end(), '\n');
    _dir.Write(name, text + _lua);
    return lines;
}

const char* const SCENARIO = "map\\kovra1\\script\\quorvex.sco";

// The scene's nodes are made in the script's start-up: when it fails, the run stops on the first
// node missed, and standard error must first say which script line failed.
TEST(ProgramTest, AnErrorInTheScenarioStartUpIsNamedWithItsLineBeforeTheFatalError)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const size_t before = AppendToScenario(dir, "function __StartUp()\n    error('planted')\nend\n");
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_NE(0, status);
    EXPECT_NE(137, status) << "the program did not stop by itself";
    const std::string line = std::string("[SCRIPTERROR] script \"") + SCENARIO +
                             "\" error in __StartUp() function: " + SCENARIO + ":" + std::to_string(before + 2) +
                             " [Lua function: __StartUp]: planted";
    const std::string errors = dir.Read("stderr.txt");
    EXPECT_EQ(0u, errors.find(line + "\n")) << errors;
    EXPECT_NE(std::string::npos, errors.find("player1 not found", line.size())) << errors;
}

// A start-up that keeps tables until a pool is empty stops with the pool's fatal error, as it
// did; standard error first says that the script ran out of memory, and on which line.
TEST(ProgramTest, AScenarioOutOfMemoryIsNamedWithItsLineBeforeThePoolsFatalError)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const size_t before = AppendToScenario(dir, "function __StartUp()\n"
                                                "    local kept = {}\n"
                                                "    while true do\n"
                                                "        kept[#kept + 1] = { 1 }\n"
                                                "    end\n"
                                                "end\n");
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_NE(0, status);
    EXPECT_NE(137, status) << "the program did not stop by itself";
    const std::string line = std::string("[SCRIPTERROR] a script ran out of memory at ") + SCENARIO + ":" +
                             std::to_string(before + 4) + " with ";
    const std::string errors = dir.Read("stderr.txt");
    EXPECT_EQ(0u, errors.find(line)) << errors;
    EXPECT_NE(std::string::npos, errors.find("SE_AllocateSegment()", line.size())) << errors;
    EXPECT_NE(std::string::npos, errors.find("out of segments [", line.size())) << errors;
    EXPECT_EQ(std::string::npos, errors.find(line, 1)) << "once";
}

// The path of the first file called _name under the data directory, relative to it.
std::string FindDataFile(const TST_TempDir& _dir, const std::string& _name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(_dir.Path()))
        if (entry.path().filename() == _name)
            return std::filesystem::relative(entry.path(), _dir.Path()).string();
    return "";
}

// The sample's terrain description with _change made to its text.
void ChangeTerrain(const TST_TempDir& _dir, const std::function<void(std::string&)>& _change)
{
    const std::string name = FindDataFile(_dir, "terrain.des");
    ASSERT_FALSE(name.empty());
    std::string text = _dir.Read(name);
    _change(text);
    _dir.Write(name, text);
}

void SetKey(std::string& _text, const std::string& _key, const std::string& _value)
{
    const size_t at = _text.find(_key + " = ");
    ASSERT_NE(std::string::npos, at) << _key;
    const size_t end = _text.find('\n', at);
    _text.replace(at, end - at, _key + " = " + _value);
}

// The number of the scenario's line that holds _text.
size_t ScenarioLineOf(const TST_TempDir& _dir, const std::string& _text)
{
    const std::string text = _dir.Read("map/kovra1/script/quorvex.sco");
    const size_t at = text.find(_text);
    EXPECT_NE(std::string::npos, at) << _text;
    return (size_t)std::count(text.begin(), text.begin() + (std::ptrdiff_t)std::min(at, text.size()), '\n') + 1;
}

// What follows the line of a file that the scenario's command _command at its line _line reads.
std::string InTheCommand(const std::string& _command, size_t _line)
{
    return ", in the script command " + _command + " at " + SCENARIO + ":" + std::to_string(_line);
}

// A description that does not parse stops the program with the fatal error that names only the
// file; standard error must first say which line and what stands there, then which script
// command read the file and on which line of the script.
TEST(ProgramTest, ADescriptionThatDoesNotParseNamesItsLineBeforeTheFatalError)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const std::string name = "vfx/terrain/sample/terrain.des";
    std::string text = dir.Read(name);
    const size_t at = text.find("NumOfLines = ");
    ASSERT_NE(std::string::npos, at) << text;
    const size_t end = text.find('\n', at);
    text.replace(at, end - at, "NumOfLines = 1e9");
    dir.Write(name, text);
    const size_t line = (size_t)std::count(text.begin(), text.begin() + (std::ptrdiff_t)at, '\n') + 1;
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_NE(0, status);
    EXPECT_NE(137, status) << "the program did not stop by itself";
    const std::string file = "vfx\\terrain\\sample\\terrain.des";
    const std::string first =
        "DES_File::Open() \"" + file + "\" line " + std::to_string(line) + ": parse error at \"1e9\"\n";
    const std::string stopped = "stopped while reading \"" + file + "\"" +
                                InTheCommand("Terrain_LoadTerrain", ScenarioLineOf(dir, "Terrain_LoadTerrain(")) + "\n";
    EXPECT_EQ(first + stopped + "DES_File::Open() root is NULL: " + file + "\n", dir.Read("stderr.txt"));
}

// Counts that the limits admit but the pools cannot serve stop with the pool's fatal error, as
// they did; standard error first names what the program was doing, the innermost: the terrain's
// description and the count that made what ran out (none for the tile types' own maps, which
// their height field sizes, however many tile types there are), the description that a node made
// by the script was reading (each followed by the script's command that reads it), or the
// script's line and the command that ran there.
TEST(ProgramTest, APoolThatRunsOutIsNamedBeforeItsFatalError)
{
    const std::string terrain = "a pool ran out of memory while reading \"vfx\\terrain\\sample\\terrain.des\"";
    static const char* const LOAD = "Terrain_LoadTerrain(";
    const struct
    {
        const char* what;
        std::function<size_t(TST_TempDir&)> change;  // answers the line before the scenario's changes
        std::function<std::string(size_t)> line;     // the first line of standard error
        const char* size;                            // the pool's segment size
    } rows[] = {
        {"the terrain's extra maps",
         [](TST_TempDir& _dir) {
             ChangeTerrain(_dir, [](std::string& _text) { SetKey(_text, "NumOfTriangulationMaps", "4096"); });
             return ScenarioLineOf(_dir, LOAD);
         },
         [&](size_t _line) {
             return terrain + ", whose \"NumOfTriangulationMaps\" is 4096" + InTheCommand("Terrain_LoadTerrain", _line);
         },
         "512"},
        {"the terrain's tile types",
         [](TST_TempDir& _dir) {
             ChangeTerrain(_dir, [](std::string& _text) {
                 const size_t first = _text.find("    [Tile0]");
                 const size_t end = _text.find("    }\n", first) + 6;
                 const std::string tile = _text.substr(first, end - first);
                 std::string more;
                 for (int i = 1; i < 2000; ++i) {
                     std::string copy = tile;
                     copy.replace(copy.find("Tile0"), 5, "Tile" + std::to_string(i));
                     more += copy;
                 }
                 _text.insert(end, more);
                 SetKey(_text, "NumOfTiles", "2000");
             });
             return ScenarioLineOf(_dir, LOAD);
         },
         [&](size_t _line) { return terrain + InTheCommand("Terrain_LoadTerrain", _line); }, "512"},
        {"the scenario's debris",
         [](TST_TempDir& _dir) {
             AppendToScenario(_dir, "Setup.debrisCount = 10000000\n");
             return ScenarioLineOf(_dir, "Node_ParseIniFile(debris, Setup.files.debris)");
         },
         [](size_t _line) {
             return "a pool ran out of memory while reading \"vfx\\osd\\debris\\deb_small2.osd\"" +
                    InTheCommand("Node_ParseIniFile", _line);
         },
         "128"},
        {"a script loop that makes nodes",
         [](TST_TempDir& _dir) {
             return AppendToScenario(_dir, "function ExtraStartUp()\n"
                                           "    for i = 1, 10000000 do\n"
                                           "        Node_CreateNode(nil, 'NOD_Node', 'n' .. i)\n"
                                           "    end\n"
                                           "end\n");
         },
         [](size_t _before) {
             return std::string("[SCRIPTERROR] a script ran out of memory at ") + SCENARIO + ":" +
                    std::to_string(_before + 3) + " calling Node_CreateNode";
         },
         "256"},
    };
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    TST_RowRuns runs;
    std::vector<size_t> before;
    for (const auto& row : rows) {
        before.push_back(row.change(runs.AddCopyOf(scene, GUARD)));
    }
    const std::vector<int> statuses = runs.RunTogether("-window");
    for (size_t i = 0; i < runs.Size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.what);
        const TST_TempDir& dir = runs[i];
        EXPECT_NE(0, statuses[i]);
        EXPECT_NE(137, statuses[i]) << "the program did not stop by itself";
        const std::string line = row.line(before[i]) + "\n";
        const std::string fatal = std::string("out of segments [") + row.size + "]";
        EXPECT_EQ(line + "SE_AllocateSegment(): " + fatal + "\n", dir.Read("stderr.txt"));
        const std::string log = dir.Read("log.txt");
        EXPECT_NE(std::string::npos, log.find(line + "[TERMINATION] SE_AllocateSegment() " + fatal)) << log;
    }
}

// _file of the data directory with its first _from replaced by _to.
void ReplaceInFile(const TST_TempDir& _dir, const std::string& _file, const std::string& _from, const std::string& _to)
{
    std::string text = _dir.Read(_file);
    const size_t at = text.find(_from);
    ASSERT_NE(std::string::npos, at) << _from;
    text.replace(at, _from.size(), _to);
    _dir.Write(_file, text);
}

// A reader's own refusal stops the program with its texts as they were; standard error and the
// log first name the file it was reading, the script command that read it and the script's line.
// The sample scene is written once and copied for each row; each run stops in the scene's
// start-up.
TEST(ProgramTest, AReadersRefusalIsNamedWithItsFileAndScriptLineBeforeTheFatalError)
{
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const std::string terrain = "vfx/terrain/sample/terrain.des";
    const std::string player = "vfx/osd/player/player.osd";
    const char* const LOAD = "Terrain_LoadTerrain(";
    const char* const PARSE = "Node_ParseIniFile(Nodes.player1";
    const char* const GRID = "MRT_Terrain::LoadTerrain()";
    const struct
    {
        const char* what;
        std::function<void(const TST_TempDir&)> change;
        std::string file;     // as the line names it
        const char* command;  // the script's line that calls it, and the command's name
        std::string caption;
        std::string message;
    } rows[] = {
        {"a grid row too short",
         [&](const TST_TempDir& _dir) { ReplaceInFile(_dir, terrain, "Line0 = \"0 0\"", "Line0 = \"0\""); }, terrain,
         LOAD, "no enough number in grid data line.", GRID},
        {"a grid row too long",
         [&](const TST_TempDir& _dir) { ReplaceInFile(_dir, terrain, "Line1 = \"0 0\"", "Line1 = \"0 0 0\""); },
         terrain, LOAD, "grid data linestring not terminated properly (0).", GRID},
        {"a tile index out of range",
         [&](const TST_TempDir& _dir) { ReplaceInFile(_dir, terrain, "Line1 = \"0 0\"", "Line1 = \"0 1\""); }, terrain,
         LOAD, "data in line out of defined tile numbers (0...n-1).", GRID},
        {"a 16-bit height field",
         [](const TST_TempDir& _dir) {
             ASSERT_EQ(1u, TOOL_WriteTGA(_dir.Path() + "/vfx/terrain/sample/height.tga",
                                         TOOL_MakeTGA(33, 33, 16, TOOL_Color555(128, 128, 128))));
         },
         "vfx/terrain/sample/height.tga", LOAD, "GFX_PictureTGA::ReadData_BGRA8888()",
         "555 to bgra8888 conversion not supported"},
        // The texts name the file already; the line adds the command and the script's line.
        {"an unknown class",
         [&](const TST_TempDir& _dir) {
             ReplaceInFile(_dir, player, "NameCLA = \"NOD_Cockpit\"", "NameCLA = \"NOD_Nothing\"");
         },
         player, PARSE, "NOD_Node::LoadSons()",
         "unknown class \"NOD_Nothing\" in des file \"vfx\\osd\\player\\player.osd\" for node \"cockpit\""},
        {"a value out of range",
         [&](const TST_TempDir& _dir) {
             ReplaceInFile(_dir, player, "DamagePropagationRatio = 1.0", "DamagePropagationRatio = 1.5");
         },
         player, PARSE, "SHL_Shield::Parse", "DamagaPropagationRatio out of range (0..1)"},
    };
    TST_RowRuns runs;
    for (const auto& row : rows) {
        row.change(runs.AddCopyOf(scene, GUARD));
    }
    const std::vector<int> statuses = runs.RunTogether("-window");
    for (size_t i = 0; i < runs.Size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.what);
        const TST_TempDir& dir = runs[i];
        EXPECT_EQ(1, statuses[i]) << dir.Read("stderr.txt");
        std::string file = row.file;
        std::replace(file.begin(), file.end(), '/', '\\');
        const std::string command = std::string(row.command).substr(0, std::string(row.command).find('('));
        const std::string line =
            "stopped while reading \"" + file + "\"" + InTheCommand(command, ScenarioLineOf(dir, row.command)) + "\n";
        EXPECT_EQ(line + row.caption + ": " + row.message + "\n", dir.Read("stderr.txt"));
        const std::string log = dir.Read("log.txt");
        EXPECT_NE(std::string::npos, log.find(line + "[TERMINATION] " + row.caption + " " + row.message)) << log;
    }
}

// The command that runs the program with the C heap refusing every block above _megabytes, in a
// build under AddressSanitizer (its allocator refuses them then, as a full heap would, and says
// so in "asan.log" rather than on standard error); empty where there is no such build, and the
// rows that need it are skipped.
std::string HeapLimit(int _megabytes)
{
#if defined(__SANITIZE_ADDRESS__)
    const bool refuses = true;
#elif defined(__has_feature)
    const bool refuses = __has_feature(address_sanitizer);
#else
    const bool refuses = false;
#endif
    if (!refuses)
        return "";
    const char* options = getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS='") + (options != nullptr ? options : "") +
           ":allocator_may_return_null=1:log_path=asan.log:max_allocation_size_mb=" + std::to_string(_megabytes) + "' ";
}

// A block that the scenario's Lua state does not get ends its start-up or its handler with Lua's
// memory error, as before; standard error first says where, as a pool that runs out does. A
// memory error that the script catches itself is no failure: nothing is said, the run goes on.
TEST(ProgramTest, ARefusedBlockIsNamedWithItsScriptLineAtStartUpAsInAHandler)
{
    const std::string concat = TST_LuaBlockAboveTheLargest("    ");
    const std::string heapLimit = HeapLimit(12);
    const struct
    {
        const char* what;
        std::string lua;
        const char* then;  // the line that follows; null: nothing is said
        bool stops;
        size_t line;            // the line named, after the scenario's own
        bool refusedByTheHeap;  // by the C heap, which only a sanitizer build can be made to do
    } rows[] = {
        {"at start-up", "function __StartUp()\n" + concat + "end\n", "error in __StartUp() function: not enough memory",
         true, 3, false},
        {"in a handler",
         "function ExtraStartUp()\n    Thread_SetTimer(Thread_Bind(Scene.root, { Timer = function(thread)\n" + concat +
             "    end }), 0.5)\nend\n",
         "a thread returned error in 'Time' function: not enough memory", false, 4, false},
        {"by the C heap, at start-up", "function __StartUp()\n    local s = string.rep('x', 33554432)\nend\n",
         "error in __StartUp() function: not enough memory", true, 2, true},
        {"caught by the script",
         "function ExtraStartUp()\n    local ok = pcall(function()\n" + concat + "    end)\nend\n", nullptr, false, 0,
         false},
    };
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    TST_RowRuns runs;
    std::vector<size_t> before;
    std::vector<size_t> played;  // the rows run
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].refusedByTheHeap && heapLimit.empty())
            continue;
        const TST_TempDir& dir = runs.AddCopyOf(scene, std::string(rows[i].refusedByTheHeap ? heapLimit : "") + GUARD);
        before.push_back(AppendToScenario(dir, rows[i].lua));
        played.push_back(i);
    }
    const std::vector<int> statuses = runs.RunTogether("-window");
    for (size_t i = 0; i < runs.Size(); ++i) {
        const auto& row = rows[played[i]];
        SCOPED_TRACE(row.what);
        const TST_TempDir& dir = runs[i];
        EXPECT_NE(137, statuses[i]) << "the program did not stop by itself";
        EXPECT_EQ(row.stops, statuses[i] != 0) << statuses[i];
        const std::string errors = dir.Read("stderr.txt");
        if (row.then == nullptr) {
            EXPECT_EQ("", errors);
            continue;
        }
        const std::string line = std::string("[SCRIPTERROR] a script ran out of memory at ") + SCENARIO + ":" +
                                 std::to_string(before[i] + row.line) + " with ";
        EXPECT_EQ(0u, errors.find(line)) << errors;
        const size_t next = errors.find('\n') + 1;
        EXPECT_NE(std::string::npos, errors.rfind(" bytes in its Lua state\n", next)) << errors;
        const std::string then = std::string("[SCRIPTERROR] script \"") + SCENARIO + "\" " + row.then + "\n";
        EXPECT_EQ(0u, errors.compare(next, then.size(), then)) << errors;
        if (!row.stops) {
            EXPECT_EQ(errors.size(), next + then.size()) << errors;
        }
    }
}

// A block that the program cannot go on without and that the C heap refuses stops it with the
// fatal error of what wanted the block, as before; standard error and the log first name what the
// program was doing, as for a pool that runs out: here the terrain's height field, read for the
// script's command.
TEST(ProgramTest, ABlockTheCHeapRefusesIsNamedBeforeItsFatalError)
{
    const std::string heapLimit = HeapLimit(12);
    if (heapLimit.empty())
        GTEST_SKIP() << "only a sanitizer build can have the C heap refuse a block";
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    // 2049 x 2049 samples: the picture's 16 MB load array is the first block above the limit.
    const std::string field = FindDataFile(dir, "height.tga");
    ASSERT_FALSE(field.empty());
    ASSERT_EQ(1u, TOOL_WriteTGA(dir.Path() + "/" + field, TOOL_MakeTGA(2049, 2049, 24, 0x00808080u)));
    const int status = RunProgram("-window", heapLimit + GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_NE(0, status);
    EXPECT_NE(137, status) << "the program did not stop by itself";
    const std::string line =
        "a block of 16793604 bytes was refused while reading \"vfx\\terrain\\sample\\height.tga\"" +
        InTheCommand("Terrain_LoadTerrain", ScenarioLineOf(dir, "Terrain_LoadTerrain(")) + "\n";
    const std::string fatal = "couldn't allocate temporairy load array (out of memory).";
    EXPECT_EQ(line + fatal + ": void TileData::LoadFromTGA_24()\n", dir.Read("stderr.txt"));
    const std::string log = dir.Read("log.txt");
    EXPECT_NE(std::string::npos, log.find(line + "[TERMINATION] " + fatal)) << log;
}

// A start-up whose timer fails half-way through the one-second scene; its error is on the fourth
// line.
const char* const TIMER_ERROR = "function ExtraStartUp()\n"
                                "    Thread_SetTimer(Thread_Bind(Scene.root, {\n"
                                "        Timer = function(thread)\n"
                                "            error('planted in a timer')\n"
                                "        end,\n"
                                "    }), 0.5)\n"
                                "end\n";

// A handler that fails during the run ends its own call only: the run goes on to its end and
// its results, and standard error names the line.
TEST(ProgramTest, AnErrorInAScriptTimerIsNamedWithItsLineAndTheRunGoesOn)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const size_t before = AppendToScenario(dir, TIMER_ERROR);
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_EQ(0, status) << dir.Read("stderr.txt");
    const std::string line = std::string("[SCRIPTERROR] script \"") + SCENARIO +
                             "\" a thread returned error in 'Time' function: " + SCENARIO + ":" +
                             std::to_string(before + 4) + " [Lua function: handler]: planted in a timer";
    EXPECT_EQ(line + "\n", dir.Read("stderr.txt"));
    ASSERT_TRUE(dir.Exists("quorvex.txt"));
    const std::string results = dir.Read("quorvex.txt");
    EXPECT_NE(std::string::npos, results.find("AVG FPS")) << results;
    EXPECT_EQ(std::string::npos, results.find("INVALID")) << results;
}

// Starts the program with "-window" (and _switch, if given) in _dir as from a terminal
// (TST_SpawnAsFromATerminal, which the descriptors and the limit go to), in the test's environment
// with the variables _set (NAME=value) set and those named _cleared left out. Answers its pid, 0
// when it could not be started.
pid_t StartProgramWith(const TST_TempDir& _dir, const std::vector<std::string>& _set,
                       const std::vector<std::string>& _cleared, int _standardError = -1, const char* _switch = nullptr,
                       int _standardOutput = -1, TST_SpawnLimit _limit = {})
{
    std::vector<std::string> variables = _set;
    std::vector<std::string> left = _cleared;
    for (const std::string& each : _set)
        left.push_back(each.substr(0, each.find('=')));
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string each = *variable;
        if (std::find(left.begin(), left.end(), each.substr(0, each.find('='))) == left.end())
            variables.push_back(each);
    }
    std::vector<char*> env;
    for (std::string& each : variables)
        env.push_back(each.data());
    env.push_back(nullptr);
    const char* const argv[] = {QV_PROGRAM, "-window", _switch, nullptr};
    pid_t program = 0;
    const int spawned =
        TST_SpawnAsFromATerminal(&program, _dir.Path(), argv, env.data(), _standardError, _standardOutput, _limit);
    return spawned == 0 ? program : 0;
}

// The same headless, with the key script "keys.txt" there.
pid_t StartProgram(const TST_TempDir& _dir, int _standardError = -1, const char* _switch = nullptr,
                   int _standardOutput = -1, TST_SpawnLimit _limit = {})
{
    const std::string keys = "QV_KEY_SCRIPT=" + _dir.Path() + "/keys.txt";
    return StartProgramWith(_dir, {keys, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, {}, _standardError,
                            _switch, _standardOutput, _limit);
}

// The guard's time in polls of a tenth of a second, which only a hang takes (a start takes half a
// minute, minutes on a busy machine).
const int GUARD_POLLS = 14000;
// A program that a signal asks to end ends within seconds, under the sanitizers on a busy machine
// too: one still running 90 seconds after it goes on running.
const int SIGNALLED_POLLS = 900;

// Polls _done every tenth of a second; false when it still fails after _polls polls.
bool PollUntil(const std::function<bool()>& _done, int _polls = GUARD_POLLS)
{
    for (int poll = 0; poll < _polls; ++poll) {
        if (_done())
            return true;
        usleep(100000);
    }
    return false;
}

// The wait status of _program once it has ended; SIGKILL ends it first when it does not end by
// itself within _polls polls (the status then says SIGKILL).
int WaitForProgram(pid_t _program, int _polls = GUARD_POLLS)
{
    int status = 0;
    if (!PollUntil([&] { return waitpid(_program, &status, WNOHANG) == _program; }, _polls)) {
        kill(_program, SIGKILL);
        waitpid(_program, &status, 0);
    }
    return status;
}

// The same for a program just sent a signal that ends it: the test fails, saying so, when it is
// still running SIGNALLED_POLLS after it.
int WaitForSignalledProgram(pid_t _program)
{
    const int status = WaitForProgram(_program, SIGNALLED_POLLS);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        ADD_FAILURE() << "still running " << SIGNALLED_POLLS / 10 << " s after the signal: ended with SIGKILL";
    return status;
}

// With standard error a pipe whose reader has gone, the program's first line there no longer
// ends it (SIGPIPE): the write fails, the log says so, and the run goes on to its results.
TEST(ProgramTest, AStandardErrorWhoseReaderHasGoneIsSaidInTheLogAndTheRunGoesOn)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    unsetenv("QV_KEY_SCRIPT");
    AppendToScenario(dir, TIMER_ERROR);  // a line for standard error
    int broken[2];
    ASSERT_EQ(0, pipe(broken));
    close(broken[0]);
    const pid_t program = StartProgram(dir, broken[1]);
    close(broken[1]);
    ASSERT_NE(0, program);
    const int status = WaitForProgram(program);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    const std::string log = dir.Read("log.txt");
    EXPECT_NE(std::string::npos, log.find("OS_PrintError(): standard error cannot be written: Broken pipe;")) << log;
    EXPECT_NE(std::string::npos, log.find("planted in a timer")) << log;
    ASSERT_TRUE(dir.Exists("quorvex.txt"));
    EXPECT_NE(std::string::npos, dir.Read("quorvex.txt").find("AVG FPS"));
}

// A scenario whose script prints, with standard output a pipe whose reader has gone or a file at
// the file-size limit (ulimit -f): what the script printed is still held when the run has ended
// (standard output is then no terminal), and goes out while SIGPIPE and SIGXFSZ are still ignored,
// so that the run, which ended well, ends with status 0, not by either signal (141 or 153); the log
// says that standard output could not take it, and why. Side by side.
TEST(ProgramTest, AStandardOutputThatCannotTakeWhatAScriptPrintedIsSaidInTheLogAndTheStatusStaysZero)
{
    const struct
    {
        const char* what;
        bool limited;  // a file at the limit, else a pipe
        const char* reason;
    } rows[] = {{"a pipe whose reader has gone", false, "Broken pipe"},
                {"a file at the file-size limit", true, "File too large"}};
    const rlim_t LIMIT = 1 << 20;  // far above what the log and the results file take
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    AppendToScenario(scene, "function ExtraStartUp()\n    print('printed by the scenario')\nend\n");
    TST_RowRuns runs;
    std::vector<int> outputs;
    for (const auto& row : rows) {
        const TST_TempDir& dir = runs.AddCopyOf(scene, "");
        int output = -1;
        if (row.limited) {
            output = open((dir.Path() + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            ASSERT_NE(-1, output);
            ASSERT_EQ(0, ftruncate(output, (off_t)LIMIT));
        } else {
            int ends[2];
            ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
            close(ends[0]);
            output = ends[1];
        }
        outputs.push_back(output);
    }
    std::vector<pid_t> programs;
    for (size_t i = 0; i < runs.Size(); ++i) {
        const TST_SpawnLimit limit = rows[i].limited ? TST_SpawnLimit{RLIMIT_FSIZE, LIMIT} : TST_SpawnLimit{};
        programs.push_back(StartProgram(runs[i], -1, nullptr, outputs[i], limit));
        close(outputs[i]);
    }
    for (size_t i = 0; i < runs.Size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        ASSERT_NE(0, programs[i]);
        const int status = WaitForProgram(programs[i]);
        const std::string log = runs[i].Read("log.txt");
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << runs[i].Read("stderr.txt");
        EXPECT_NE(std::string::npos,
                  log.find(std::string("\nOS_WinMain(): standard output cannot be written: ") + rows[i].reason +
                           "; what the scripts printed that it still held is lost\n"))
            << log;
        EXPECT_NE(std::string::npos, runs[i].Read("quorvex.txt").find("AVG FPS"));
    }
}

// A scenario start-up that never returns: SIGTERM or SIGINT stops the script and ends the
// program as a signal does (status 0, the previous results file left as it was, no script
// error said), whatever the script does: a loop, one that catches its stop with its own pcall
// and loops on, a loop in a coroutine whose resumer catches the stop and loops, a loop whose
// error function (xpcall's, _ERRORMESSAGE) loops. A start-up that sits in one C call that does
// not return (a pattern match that would take years) is ended by a second signal at once, as
// that signal's default action ends a program. The signals are sent once the script has logged
// that it loops; the second until the program has ended (two that come together count once).
TEST(ProgramTest, ASignalStopsAScriptThatDoesNotReturnAndASecondOneEndsTheProgramAtOnce)
{
    struct Row
    {
        const char* what;
        int signal;
        const char* loop;
        bool again;               // signals until the program has ended
        const char* before = "";  // the scenario's own lines ahead of the start-up
    };
    const Row rows[] = {
        {"SIGTERM", SIGTERM, "    while true do end\n", false},
        {"SIGINT", SIGINT, "    while true do end\n", false},
        {"SIGTERM to a loop that catches its stop", SIGTERM,
         "    while true do pcall(function() while true do end end) end\n", false},
        {"SIGTERM to a loop in a coroutine whose resumer catches the stop", SIGTERM,
         "    local loop = coroutine.wrap(function() while true do end end)\n    while true do pcall(loop) end\n",
         false},
        {"SIGTERM to a loop whose xpcall's error function loops", SIGTERM,
         "    xpcall(function() while true do end end, function() while true do end end)\n", false},
        {"SIGTERM to a loop under the scenario's own _ERRORMESSAGE, which loops", SIGTERM, "    while true do end\n",
         false, "_ERRORMESSAGE = function() while true do end end\n"},
        {"a second SIGTERM to a C call that does not return", SIGTERM,
         "    string.find(string.rep('a', 100), string.rep('.-', 12) .. 'b')\n", true},
    };
    const char* const LOOPING = "the start-up loops now";
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const std::string previous = "the previous run's results\n";
    TST_RowRuns runs;
    // The programs not yet reaped; a failed assertion ends the rest, which would loop for ever.
    struct Programs
    {
        std::vector<pid_t> pids;
        ~Programs()
        {
            for (const pid_t pid : pids) {
                if (pid > 0 && kill(pid, SIGKILL) == 0)
                    waitpid(pid, nullptr, 0);
            }
        }
    } programs;
    for (const Row& row : rows) {
        TST_TempDir& dir = runs.AddCopyOf(scene, "");
        AppendToScenario(dir, std::string(row.before) + "function ExtraStartUp()\n    Script_Log('" + LOOPING + "')\n" +
                                  row.loop + "end\n");
        dir.Write("quorvex.txt", previous);
        programs.pids.push_back(StartProgram(dir));
    }
    for (size_t i = 0; i < runs.Size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        const TST_TempDir& dir = runs[i];
        pid_t& program = programs.pids[i];
        ASSERT_NE(0, program);
        int status = 0;
        const auto ended = [&] {
            if (program > 0 && waitpid(program, &status, WNOHANG) == program)
                program = 0;
            return program == 0;
        };
        PollUntil([&] {
            return ended() || (dir.Exists("log.txt") && dir.Read("log.txt").find(LOOPING) != std::string::npos);
        });
        ASSERT_FALSE(ended()) << "ended before the signal: " << dir.Read("stderr.txt");
        ASSERT_EQ(0, kill(program, row.signal));
        if (row.again)
            PollUntil([&] { return ended() || kill(program, row.signal) != 0; }, SIGNALLED_POLLS);
        if (!ended()) {
            status = WaitForSignalledProgram(program);
            program = 0;
        }
        const std::string log = dir.Read("log.txt");
        if (row.again) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(row.signal, WTERMSIG(status)) << "the shell's status is 128 + the signal's number";
            EXPECT_EQ('\n', log.back()) << "the log holds whole lines";
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            EXPECT_EQ(0, WEXITSTATUS(status));
            EXPECT_EQ("", dir.Read("stderr.txt"));
            EXPECT_EQ(std::string::npos, log.find("[SCRIPTERROR]")) << log;
            EXPECT_EQ(std::string::npos, log.find("[TERMINATION]")) << log;
        }
        EXPECT_EQ(previous, dir.Read("quorvex.txt"));
    }
}

// A signal that comes in a run's loading, before the scenario's script state is made, stops the
// start-up at its first instruction though nothing ran to stop when it came: one SIGTERM ends the
// program as a signal does (status 0, the previous results kept, nothing said) and the start-up,
// which would loop for ever, logs nothing. The program is held (SIGSTOP) as soon as the allocation
// log says the loading has begun, and signalled there only where it has not yet begun to build the
// scene graph, which makes the state; a row that comes too late runs again.
TEST(ProgramTest, ASignalInTheRunsLoadingStopsTheStartUpAtItsFirstInstruction)
{
    const char* const LOOPING = "the start-up loops now";
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    AppendToScenario(scene, std::string("function ExtraStartUp()\n    Script_Log('") + LOOPING +
                                "')\n    while true do end\nend\n");
    const std::string previous = "the previous run's results\n";
    TST_RowRuns runs;
    bool heldInTime = false;
    for (int attempt = 0; attempt < 3 && !heldInTime; ++attempt) {
        const TST_TempDir& dir = runs.AddCopyOf(scene, "");
        dir.Write("quorvex.txt", previous);
        const pid_t program = StartProgram(dir, -1, "-logmem");
        ASSERT_NE(0, program);
        // The allocation log grows long: it is read on from where the last look ended.
        std::string allocations;
        const auto readOn = [&] {
            std::ifstream file(dir.Path() + "/logmem.txt", std::ios::binary);
            file.seekg((std::streamoff)allocations.size());
            allocations.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        };
        int status = 0;
        bool ended = false;
        for (int poll = 0; poll < 1400000 && !ended; ++poll) {
            readOn();
            if (allocations.find("INFO: creating brisel cache") != std::string::npos)
                break;
            ended = waitpid(program, &status, WNOHANG) == program;
            usleep(1000);
        }
        ASSERT_FALSE(ended) << "ended before its run: " << dir.Read("stderr.txt");
        ASSERT_EQ(0, kill(program, SIGSTOP));
        ASSERT_TRUE(PollUntil([&] { return TST_ProcessState(program) == 'T'; }));
        readOn();
        heldInTime = allocations.find("INFO: creating brisel scene graph") == std::string::npos;
        if (heldInTime)
            ASSERT_EQ(0, kill(program, SIGTERM));
        else
            ASSERT_EQ(0, kill(program, SIGKILL));
        ASSERT_EQ(0, kill(program, SIGCONT));
        status = heldInTime ? WaitForSignalledProgram(program) : WaitForProgram(program);
        if (!heldInTime)
            continue;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_EQ("", dir.Read("stderr.txt"));
        const std::string log = dir.Read("log.txt");
        EXPECT_EQ(std::string::npos, log.find(LOOPING)) << "the start-up stops at its first instruction";
        EXPECT_EQ(std::string::npos, log.find("[SCRIPTERROR]")) << log;
        EXPECT_EQ(std::string::npos, log.find("[TERMINATION]")) << log;
        EXPECT_EQ(previous, dir.Read("quorvex.txt"));
    }
    EXPECT_TRUE(heldInTime) << "the program built its scene graph before it was held, three times";
}

// A pipe put in place of the log while the program runs, as one follows a log with `mkfifo log.txt;
// cat log.txt`: the program never opens it, so it never waits for a reader and writes nothing into
// it; the log's failure line says so once, and the run goes on to its results. The pipes come once
// the program has written its first lines, long before its run's (the intro's pictures take twelve
// seconds), and their reader is held open all along: the program's lines would reach it.
TEST(ProgramTest, APipeInPlaceOfTheLogIsRefusedWithoutWaitingAndTheRunWritesItsResults)
{
    const struct
    {
        const char* what;
        const char* logSwitch;
        std::vector<std::string> pipes;  // the logs a pipe takes the place of
    } rows[] = {
        {"log.txt", nullptr, {"log.txt"}},
        {"log.txt and logmem.txt (-logmem)", "-logmem", {"log.txt", "logmem.txt"}},
    };
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    TST_RowRuns runs;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A program that ended before its logs became pipes proves nothing: on a starved machine
        // it can; then the row runs again.
        bool pipesCameWhileRunning = false;
        for (int attempt = 0; attempt < 3 && !pipesCameWhileRunning; ++attempt) {
            const TST_TempDir& dir = runs.AddCopyOf(scene, "");
            const pid_t program = StartProgram(dir, -1, row.logSwitch);
            ASSERT_NE(0, program);
            std::vector<int> readers;
            for (const std::string& log : row.pipes) {
                ASSERT_TRUE(PollUntil([&] { return !dir.Read(log).empty(); })) << log;
                // Made beside it, then put in its place in one step.
                const std::string pipe = dir.Path() + "/" + log + ".pipe";
                ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
                readers.push_back(open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                ASSERT_EQ(0, rename(pipe.c_str(), (dir.Path() + "/" + log).c_str()));
            }
            int early = 0;
            pipesCameWhileRunning = waitpid(program, &early, WNOHANG) == 0;
            const int status = pipesCameWhileRunning ? WaitForProgram(program) : early;
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            EXPECT_EQ(0, WEXITSTATUS(status)) << dir.Read("stderr.txt");
            EXPECT_NE(std::string::npos, dir.Read("quorvex.txt").find("NUM FRAMES")) << dir.Read("stderr.txt");
            if (!pipesCameWhileRunning) {
                for (const int each : readers)
                    close(each);
                continue;
            }
            const std::string errors = dir.Read("stderr.txt");
            const std::string log = "OS_Log(): \"log.txt\" cannot be written: not a regular file; the log loses its "
                                    "lines until one can be written again\n";
            if (row.pipes.size() == 1) {
                EXPECT_EQ(log, errors);
            } else {
                EXPECT_EQ(0u, errors.find(log)) << errors;
                EXPECT_EQ(std::string::npos, errors.find(log, 1)) << errors;
                const std::string memory = "\"logmem.txt\" cannot be written: not a regular file; the allocation log "
                                           "loses its lines until one can be written again\n";
                EXPECT_NE(std::string::npos, errors.find(memory)) << errors;
                EXPECT_EQ(errors.find(memory), errors.rfind(memory)) << errors;
            }
            for (size_t i = 0; i < row.pipes.size(); ++i) {
                const std::string& each = row.pipes[i];
                struct stat there = {};
                EXPECT_TRUE(stat((dir.Path() + "/" + each).c_str(), &there) == 0 && S_ISFIFO(there.st_mode)) << each;
                char taken[64];
                EXPECT_GE(0, read(readers[i], taken, sizeof(taken))) << each << " took lines";
                close(readers[i]);
            }
        }
        EXPECT_TRUE(pipesCameWhileRunning) << "the program ended before its logs became pipes, three times";
    }
}

// An archive file or a mesh that is there but cannot be read stops the program as a missing file
// does, named first with the system's reason: the archive when it is opened, at the start (its
// intro pictures are then missing), a mesh when a run loads it. A pipe never makes it wait.
TEST(ProgramTest, AnArchiveOrAMeshThatCannotBeReadIsNamedWithTheReasonBeforeTheFatalError)
{
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    const std::string cockpit = FindDataFile(scene, "cockpit.msh");
    ASSERT_FALSE(cockpit.empty());
    std::string cockpitName = cockpit;
    std::replace(cockpitName.begin(), cockpitName.end(), '/', '\\');
    const std::string intro = "gfx\\picture\\intro\\intro_01.tga: ERROR: FILE NOT FOUND\n";
    const struct
    {
        const char* what;
        std::string file;  // what is put in place
        bool pipe;         // a pipe, else a folder
        std::string errors;
    } rows[] = {
        {"the archive's index a folder", "dorim.hdr", false,
         "OS_Archive::Open() \"dorim.hdr\": cannot read file: Is a directory\n" + intro},
        {"the archive's data a pipe", "dorim.dat", true,
         "OS_Archive::Open() \"dorim.dat\": cannot read file: not a regular file\n" + intro},
        {"a mesh a folder", cockpit, false,
         "CON_Cache::Allocate() \"" + cockpitName + "\": cannot read file: Is a directory\n"},
    };
    TST_RowRuns runs;
    for (const auto& row : rows) {
        TST_TempDir& dir = runs.AddCopyOf(scene, GUARD);
        const std::string path = dir.Path() + "/" + row.file;
        ASSERT_EQ(0, unlink(path.c_str()));
        if (row.pipe) {
            ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
        } else {
            dir.Write(row.file + "/inside", "x");
        }
    }
    const std::vector<int> statuses = runs.RunTogether("-window");
    for (size_t i = 0; i < runs.Size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const TST_TempDir& dir = runs[i];
        EXPECT_EQ(1, statuses[i]) << dir.Read("stderr.txt");
        const std::string errors = dir.Read("stderr.txt");
        EXPECT_EQ(0u, errors.find(rows[i].errors)) << errors;
        EXPECT_NE(std::string::npos, dir.Read("log.txt").find(rows[i].errors.substr(0, rows[i].errors.find('\n') + 1)));
    }
}

// The run ends and the results page shows its figures, but a run whose figures were lost must
// not report success.
TEST(ProgramTest, AResultsFileThatCannotBeWrittenIsNamedAndTheExitStatusIsAFailure)
{
    TST_TempDir dir;
    if (!WriteDataAndKeys(dir, std::string(TST_KEYS_INTRO) + TST_KEYS_RUN + TST_KEYS_CONTINUE + TST_KEYS_EXIT))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    ASSERT_EQ(0, mkdir((dir.Path() + "/quorvex.txt").c_str(), 0755));
    const int status = RunProgram("-window", GUARD);
    unsetenv("QV_KEY_SCRIPT");
    EXPECT_EQ(1, status) << dir.Read("stderr.txt");
    // The new file is the program's own: its process number in its name.
    const std::string errors = dir.Read("stderr.txt");
    std::smatch found;
    ASSERT_TRUE(std::regex_match(
        errors, found,
        std::regex("Brisel_State_Benchmark::Leave\\(\\): results file \"(quorvex\\.txt\\.[0-9]+\\.new)\" "
                   "cannot take the place of \"quorvex\\.txt\": Is a directory; \"\\1\" is "
                   "removed; \"quorvex\\.txt\" stays as it was\n")))
        << errors;
    EXPECT_NE(std::string::npos, dir.Read("log.txt").find(errors));
    EXPECT_EQ(std::string::npos, dir.Read("log.txt").find("[TERMINATION]"));
    EXPECT_FALSE(dir.Exists(found[1].str()));
}

// The start-up surroundings: closed standard descriptors, and no display to show on.

// A prefix that runs the program with the standard descriptor _descriptor closed (after the
// redirections of ProgramCommand, which apply to the shell around it).
std::string WithClosed(int _descriptor)
{
    return std::string(GUARD) + "sh -c 'exec \"$0\" \"$@\" " + std::to_string(_descriptor) + ">&-' ";
}

TEST(ProgramTest, AClosedStandardDescriptorTakesNoFileOfTheProgram)
{
    TST_TempDir scene;
    if (!WriteSceneForRows(scene))
        GTEST_SKIP() << "the program waits for keys in its menu: only the key-script build drives it";
    // Standard input and output closed: a run to its end as usual (the archive, opened first,
    // would otherwise take their numbers, and a line for standard output would fail). Standard
    // error closed: a display configuration that does not parse, whose fatal error the log still
    // says; every line for standard error reaches the null device, none goes into a file the
    // program opened (the log would say that standard error cannot be written).
    TST_RowRuns runs;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        TST_TempDir& dir = runs.AddCopyOf(scene, WithClosed(descriptor));
        if (descriptor == 2)
            dir.Write("ini/display.des", "[Display]\n{\n    Width = \n}\n");
    }
    const std::vector<int> statuses = runs.RunTogether("-window");
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        SCOPED_TRACE("descriptor " + std::to_string(descriptor) + " closed");
        const TST_TempDir& dir = runs[descriptor];
        const std::string log = dir.Read("log.txt");
        EXPECT_EQ(std::string::npos, log.find("standard error cannot be written")) << log;
        if (descriptor < 2) {
            EXPECT_EQ(0, statuses[descriptor]) << dir.Read("stderr.txt");
            EXPECT_NE(std::string::npos, dir.Read("quorvex.txt").find("NUM FRAMES"));
            continue;
        }
        EXPECT_EQ(1, statuses[descriptor]);
        EXPECT_EQ("", dir.Read("stderr.txt"));
        const std::string line = "DES_File::Open() \"ini\\display.des\" line 4: parse error at \"}\"\n";
        EXPECT_EQ(line + "[TERMINATION] DES_File::Open() root is NULL ini\\display.des\n\n", log);
    }
}

// Without a display the program stops before it reads anything, saying in one line which display it
// tried and SDL's reason; DISPLAY naming a display that is not there, empty, and unset. Nothing
// else SDL could show on is left in the environment: a Wayland compositor (WAYLAND_DISPLAY, or its
// default socket in XDG_RUNTIME_DIR), the console's graphics (only with the DRM master, which a
// running desktop holds), the drivers that show nothing (SDL_VIDEODRIVER).
TEST(ProgramTest, NoDisplayStopsAtOnceNamingTheDisplayAndSdlsReason)
{
    const struct
    {
        const char* name;
        const char* display;  // the variable as it is set, null for unset
        const char* line;
    } rows[] = {
        {"a display that is not there", "DISPLAY=:99999",
         "Error: no display could be opened on the X display \":99999\" (DISPLAY): x11 not available"},
        {"empty", "DISPLAY=", "Error: no display could be opened: DISPLAY is empty: x11 not available"},
        {"unset", nullptr, "Error: no display could be opened: DISPLAY is not set: x11 not available"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TST_TempDir dir;
        std::vector<std::string> set = {"SDL_AUDIODRIVER=dummy", "SDL_KMSDRM_REQUIRE_DRM_MASTER=1"};
        if (row.display != nullptr)
            set.push_back(row.display);
        const pid_t program = StartProgramWith(
            dir, set, {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"});
        ASSERT_NE(0, program);

        // A program that finds a display after all goes on to read its configuration, which is
        // not there, or fails to open its window: either is said at once, and then its box waits.
        auto foundADisplay = [&] {
            std::istringstream said(dir.Read("stderr.txt") + dir.Read("log.txt"));
            for (std::string each; std::getline(said, each);)
                if (each.compare(0, 13, "[TERMINATION]") == 0 ||
                    (each.compare(0, 7, "Error: ") == 0 &&
                     each.compare(0, 33, "Error: no display could be opened") != 0))
                    return true;
            return false;
        };
        int status = 0;
        bool found = false;
        const bool ended =
            PollUntil([&] { return waitpid(program, &status, WNOHANG) == program || (found = foundADisplay()); });
        if (found || !ended) {
            kill(program, SIGKILL);
            waitpid(program, &status, 0);
            ADD_FAILURE() << (found ? "the program found a display to show on\n" : "the program did not end\n")
                          << dir.Read("stderr.txt") << dir.Read("log.txt");
            continue;
        }
        const std::string line = std::string(row.line) + "\n";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(std::string::npos, dir.Read("stderr.txt").find(line)) << dir.Read("stderr.txt");
        // Before anything else: no intro, no configuration read.
        EXPECT_EQ(line, dir.Read("log.txt"));
    }
}

}  // namespace
