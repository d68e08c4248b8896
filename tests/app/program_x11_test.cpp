// The real program under an X server of its own (Xvfb, with the fonts of the fatal error's box):
// the test is another X client, which takes the focus and gives it back, and presses keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sample_run_figures.h"
#include "test_dir.h"
#include "tools_tga.h"
#include "tst_datagen.h"
#include "tst_spawn.h"

#ifdef QV_X11
// Last: Xlib's macros (None, Status, Bool) would reach into the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

extern char** environ;

namespace
{

// Only a hang takes this long: a start takes half a minute under the sanitizers, minutes on a
// busy machine.
const double HANG = 900.0;
// What the program does after a signal is its resume, then phase 3: this bound only tells that
// from a program that waits for the focus, which never comes back (the resume typically takes a
// tenth of a second, seconds under the sanitizers on a busy machine).
const double SIGNAL_SEEN = 300.0;
// Its exit after that: shutting the devices and SDL down, and the sanitizers' leak check.
const double EXIT = 300.0;
// How often a key meant for the menu is pressed again until the menu has taken it: keys that
// come before the menu has emptied its keyboard on entering are lost.
const std::chrono::milliseconds PRESS_AGAIN(500);

// The most processor time a second that the program may use while another client has the focus.
const double MOST_PROCESSOR_AWAY = 0.25;

// The log's lines of the keyboard's part of a pause and of a resume.
const char* const PAUSED = "keyboard unacquired";
const char* const RESUMED = "keyboard acquired";

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point _start) { return std::chrono::duration<double>(Clock::now() - _start).count(); }

// Asks _ready every 50 ms until it answers true or _seconds have passed; answers its last answer.
bool WaitFor(const std::function<bool()>& _ready, double _seconds)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        if (_ready())
            return true;
        if (SecondsSince(start) > _seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The processor time a process has used, in seconds; -1 once it is gone.
double ProcessorSeconds(pid_t _pid)
{
    const std::string stat = TST_ProcessStat(_pid);
    if (stat.empty())
        return -1.0;
    std::istringstream fields(stat);
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {  // field 3 is the state
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return (double)(user + system) / (double)sysconf(_SC_CLK_TCK);
}

// How many lines of the file are exactly _line, or with _prefix, start with it.
int LinesOf(const std::string& _path, const std::string& _line, bool _prefix = false)
{
    std::ifstream file(_path);
    int count = 0;
    for (std::string each; std::getline(file, each);)
        count += (_prefix ? each.compare(0, _line.size(), _line) == 0 : each == _line) ? 1 : 0;
    return count;
}

// Every run logs this line at its first frame, once the display draws.
const char* const FIRST_FRAME = "[LOG] camera: 0 ";

// The value of a results file's line, as "NUM POLYS  : 551456" gives it; -1 when it is missing.
long long ResultsFigure(const std::string& _results, const std::string& _name)
{
    const size_t at = _results.find(_name);
    if (at == std::string::npos)
        return -1;
    const size_t colon = _results.find(':', at);
    return colon == std::string::npos ? -1 : atoll(_results.c_str() + colon + 1);
}

// The sample data of a scene of _seconds in _dir; its intro pictures are plain magenta, so that
// the window tells when the menu comes after them.
void WriteSample(const TST_TempDir& _dir, const std::string& _seconds)
{
    ASSERT_EQ(0, TST_WriteSample(_dir.Path(), "--scene-seconds " + _seconds)) << _dir.Read("datagen.txt");
    ASSERT_EQ(0, mkdir((_dir.Path() + "/gfx/picture").c_str(), 0755));
    ASSERT_EQ(0, mkdir((_dir.Path() + "/gfx/picture/intro").c_str(), 0755));
    for (const char* name : {"intro_01.tga", "intro_02.tga", "intro_03.tga"})
        ASSERT_EQ(1u,
                  TOOL_WriteTGA(_dir.Path() + "/gfx/picture/intro/" + name, TOOL_MakeTGA(640, 480, 24, 0x00FF00FFu)));
}

#ifdef QV_X11

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

class ProgramX11Test : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!TST_OnPath("Xvfb"))
            GTEST_SKIP() << "no Xvfb on the PATH: tools/setup.sh installs it (package xvfb)";
        StartServer();
    }

    void TearDown() override
    {
        if (m_program > 0) {
            kill(m_program, SIGKILL);
            waitpid(m_program, nullptr, 0);
        }
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
    }

    // Xvfb on a display number it finds free, which it writes to the pipe once it is ready;
    // without the X extension _disabled when one is named.
    void StartServer(const char* _disabled = nullptr)
    {
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        const std::string fd = std::to_string(ready[1]);
        // Without a disabled extension the list ends at its first null.
        const char* const extension = _disabled != nullptr ? "-extension" : nullptr;
        const char* const argv[] = {"Xvfb", "-displayfd",  fd.c_str(), "-nolisten", "tcp",  "-screen",
                                    "0",    "1024x768x24", extension,  _disabled,   nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        ASSERT_EQ(0, spawned) << strerror(spawned);
        std::string number;
        pollfd wait = {ready[0], POLLIN, 0};
        char each = 0;
        while (poll(&wait, 1, 60000) == 1 && read(ready[0], &each, 1) == 1 && each != '\n')
            number += each;
        close(ready[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        m_name = ":" + number;
        m_display = XOpenDisplay(m_name.c_str());
        ASSERT_NE(nullptr, m_display) << m_name;
        XSetErrorHandler(IgnoreErrors);  // a window may go while the test asks about it
    }

    // The fixture's server ended, the test's own connection closed first (Xlib would end the test
    // on a lost one).
    void EndServer()
    {
        XCloseDisplay(m_display);
        m_display = nullptr;
        m_other = 0;
        ASSERT_EQ(0, kill(m_server, SIGTERM));
        waitpid(m_server, nullptr, 0);
        m_server = 0;
    }

    // The fixture's server replaced by one without the X extension _disabled.
    void RestartServerWithout(const char* _disabled)
    {
        ASSERT_NO_FATAL_FAILURE(EndServer());
        StartServer(_disabled);
    }

    // The program in _dir, on this server, without a key script, under _descriptors (ulimit -n)
    // when that is given; SIGINT and SIGTERM have their default actions whatever the test
    // inherited.
    void StartProgram(const TST_TempDir& _dir, const char* _arguments, rlim_t _descriptors = 0)
    {
        std::vector<std::string> variables;
        for (char** each = environ; *each != nullptr; ++each) {
            const std::string variable = *each;
            const std::string name = variable.substr(0, variable.find('='));
            if (name != "DISPLAY" && name != "SDL_VIDEODRIVER" && name != "SDL_AUDIODRIVER" && name != "QV_KEY_SCRIPT")
                variables.push_back(variable);
        }
        variables.push_back("DISPLAY=" + m_name);
        variables.push_back("SDL_VIDEODRIVER=x11");
        variables.push_back("SDL_AUDIODRIVER=dummy");
#ifdef QV_SANITIZE
        if (_descriptors > 0) {
            // The sanitizers need descriptors of their own: UBSan reads a vtable through a pipe to
            // check an object's type, and takes every object for one of an invalid type when no
            // descriptor is left; LSan lists the threads through /proc at the exit, and dies when
            // it cannot. Neither is the program's fault under a limit that leaves it none. The
            // options go to the program whether or not this process was given any.
            _dir.Write("ubsan.supp", "vptr:*\n");
            const std::string added[][2] = {{"ASAN_OPTIONS=", "detect_leaks=0"},
                                            {"UBSAN_OPTIONS=", "suppressions=" + _dir.Path() + "/ubsan.supp"}};
            for (const auto& each : added) {
                const std::string& name = each[0];
                const auto given = std::find_if(variables.begin(), variables.end(), [&](const std::string& _variable) {
                    return _variable.rfind(name, 0) == 0;
                });
                if (given == variables.end())
                    variables.push_back(name + each[1]);
                else
                    *given += ":" + each[1];
            }
        }
#endif
        std::vector<char*> env;
        for (std::string& each : variables)
            env.push_back(each.data());
        env.push_back(nullptr);
        const char* const argv[] = {QV_PROGRAM, _arguments, nullptr};

        const TST_SpawnLimit limit = _descriptors > 0 ? TST_SpawnLimit{RLIMIT_NOFILE, _descriptors} : TST_SpawnLimit{};
        const int spawned = TST_SpawnAsFromATerminal(&m_program, _dir.Path(), argv, env.data(), -1, -1, limit);
        ASSERT_EQ(0, spawned) << strerror(spawned);
    }

    // The exit status of the program once it has ended by itself within _seconds; -1 when it did
    // not (it is then ended).
    int ProgramStatus(double _seconds)
    {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(m_program, &status, WNOHANG) == m_program; }, _seconds);
        if (!ended) {
            kill(m_program, SIGKILL);
            waitpid(m_program, nullptr, 0);
        }
        m_program = 0;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<Window> TopWindows()
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> windows;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) != 0) {
            windows.assign(children, children + count);
            XFree(children);
        }
        return windows;
    }

    bool Viewable(Window _window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, _window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    // The program's window, shown (SDL names its process on it); 0 when it never comes.
    Window ProgramWindow()
    {
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Window found = 0;
        WaitFor(
            [&] {
                for (Window each : TopWindows()) {
                    Atom type = 0;
                    int format = 0;
                    unsigned long items = 0, after = 0;
                    unsigned char* value = nullptr;
                    if (XGetWindowProperty(m_display, each, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                           &after, &value) == Success &&
                        value != nullptr) {
                        const long pid = items == 1 ? *reinterpret_cast<long*>(value) : 0;
                        XFree(value);
                        if (pid == m_program && Viewable(each))
                            found = each;
                    }
                }
                return found != 0;
            },
            HANG);
        return found;
    }

    // A shown top-level window named _name; 0 when there is none.
    Window NamedWindow(const std::string& _name)
    {
        for (Window each : TopWindows()) {
            XTextProperty name = {};
            const bool same = XGetWMName(m_display, each, &name) != 0 && name.value != nullptr &&
                              std::string(reinterpret_cast<const char*>(name.value), name.nitems) == _name;
            if (name.value != nullptr)
                XFree(name.value);
            if (same && Viewable(each))
                return each;
        }
        return 0;
    }

    // A shown message box (SDL marks its window a dialog), whoever shows it; 0 when there is none.
    Window BoxWindow()
    {
        const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        for (Window each : TopWindows()) {
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(m_display, each, type, 0, 1, False, XA_ATOM, &actual, &format, &items, &after,
                                   &value) != Success ||
                value == nullptr)
                continue;
            const bool isDialog = items == 1 && *reinterpret_cast<Atom*>(value) == dialog;
            XFree(value);
            if (isDialog && Viewable(each))
                return each;
        }
        return 0;
    }

    // The colour at the middle of the program's 640x480 picture.
    unsigned long MiddlePixel(Window _window)
    {
        XImage* image = XGetImage(m_display, _window, 320, 240, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

    bool ShowsTheIntro(Window _window)
    {
        const unsigned long pixel = MiddlePixel(_window);
        return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 60 && (pixel & 0xFF) > 200;
    }

    // Waits for the menu: the plain intro pictures, then something else.
    bool WaitForTheMenu(Window _window)
    {
        return WaitFor([&] { return ShowsTheIntro(_window); }, HANG) &&
               WaitFor([&] { return !ShowsTheIntro(_window); }, HANG);
    }

    // The program with the sample scene of _seconds in _dir, past its menu in a run that has
    // begun: the run logs where its camera is from its first frame on. _window: its window.
    void StartARun(const TST_TempDir& _dir, const std::string& _seconds, Window* _window)
    {
        ASSERT_NO_FATAL_FAILURE(WriteSample(_dir, _seconds));
        ASSERT_NO_FATAL_FAILURE(StartProgram(_dir, "-window"));
        *_window = ProgramWindow();
        ASSERT_NE(0u, *_window) << _dir.Read("stderr.txt");
        ASSERT_TRUE(WaitForTheMenu(*_window)) << _dir.Read("stderr.txt");
        ASSERT_NO_FATAL_FAILURE(StartTheNextRun(_dir, *_window));
    }

    // Return on the menu's main page until a run has begun: its first frame logs where the
    // camera is.
    void StartTheNextRun(const TST_TempDir& _dir, Window _window)
    {
        const std::string log = _dir.Path() + "/log.txt";
        const int runs = LinesOf(log, FIRST_FRAME, true);
        ASSERT_TRUE(WaitFor(
            [&] {
                PressReturn(_window);
                return WaitFor([&] { return LinesOf(log, FIRST_FRAME, true) > runs; },
                               std::chrono::duration<double>(PRESS_AGAIN).count());
            },
            HANG))
            << _dir.Read("stderr.txt");
    }

    // The results file once a run has written one other than _before.
    std::string NextResults(const TST_TempDir& _dir, const std::string& _before)
    {
        std::string results;
        WaitFor(
            [&] {
                results = _dir.Read("quorvex.txt");
                return results != _before && results.find("AVG FPS") != std::string::npos;
            },
            HANG);
        return results;
    }

    // Whether the log has more lines _line than _before within _seconds.
    static bool LogsMore(const std::string& _log, const char* _line, int _before, double _seconds)
    {
        return WaitFor([&] { return LinesOf(_log, _line) > _before; }, _seconds);
    }

    // Another client takes the focus, and the program pauses.
    void Pause(const std::string& _log)
    {
        const int pauses = LinesOf(_log, PAUSED);
        ASSERT_NO_FATAL_FAILURE(TakeTheFocus());
        ASSERT_TRUE(LogsMore(_log, PAUSED, pauses, HANG)) << "no pause";
    }

    // While another client has the focus, the program waits for events. The measure is the
    // processor time that the program's threads use over two seconds or more: waiting, it uses a
    // few hundredths of a second a second (the wake-ups of its event wait and of the sound
    // thread), which a busy machine does not raise and a machine several times slower keeps well
    // under the bound; a program that goes on running uses a whole processor where it has one,
    // and about half of one on a machine with twice as many busy processes as processors.
    void ExpectNextToNoProcessorTime()
    {
        const double before = ProcessorSeconds(m_program);
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double used = ProcessorSeconds(m_program) - before;
        const double seconds = SecondsSince(start);
        EXPECT_LT(used, MOST_PROCESSOR_AWAY * seconds)
            << used << " processor seconds in " << seconds << " s while another client had the focus";
        RecordProperty("ProcessorSecondsASecondAway", std::to_string(used / seconds));
    }

    // The signal ends the program in the background: it resumes its devices for phase 3 at once,
    // and exits with 0.
    void EndsWithZeroBy(int _signal, const TST_TempDir& _dir)
    {
        const std::string log = _dir.Path() + "/log.txt";
        const int resumes = LinesOf(log, RESUMED);
        ASSERT_EQ(0, kill(m_program, _signal));
        const Clock::time_point sent = Clock::now();
        EXPECT_TRUE(LogsMore(log, RESUMED, resumes, SIGNAL_SEEN))
            << (_signal == SIGINT ? "SIGINT" : "SIGTERM") << " not seen while another client had the focus";
        RecordProperty("SecondsToSeeTheSignal", std::to_string(SecondsSince(sent)));
        EXPECT_EQ(0, ProgramStatus(EXIT)) << _dir.Read("stderr.txt");
        RecordProperty("SecondsToTheExit", std::to_string(SecondsSince(sent)));
    }

    // Another client's window takes the focus, as a click on another program would.
    void TakeTheFocus()
    {
        if (m_other == 0) {
            m_other = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 700, 10, 100, 100, 0, 0, 0);
            XMapWindow(m_display, m_other);
            XSync(m_display, False);
            ASSERT_TRUE(WaitFor([&] { return Viewable(m_other); }, HANG));
        }
        XSetInputFocus(m_display, m_other, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
    }

    void GiveTheFocus(Window _window)
    {
        XSetInputFocus(m_display, _window, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
    }

    void PressReturn(Window _window) { PressKey(_window, XK_Return); }

    // _keysym goes down and up at once in _window.
    void PressKey(Window _window, KeySym _keysym)
    {
        XKeyEvent key = {};
        key.display = m_display;
        key.window = _window;
        key.root = DefaultRootWindow(m_display);
        key.time = CurrentTime;
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(m_display, _keysym);
        for (const int type : {KeyPress, KeyRelease}) {
            key.type = type;
            XEvent event = {};
            event.xkey = key;
            XSendEvent(m_display, _window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XSync(m_display, False);
    }

    pid_t m_server = 0;
    pid_t m_program = 0;
    std::string m_name;
    Display* m_display = nullptr;
    Window m_other = 0;
};

// The focus goes to another client in the menu, where the program waits without using the
// processor, and comes back. Return starts a run of the three-second scene at once, most often
// within the second after the focus's return in which the display draws nothing: the run waits
// for it and draws as a run without a focus change does, its figures are the scene's and it is
// not marked. (Whether the run begins within that second depends on how fast the machine
// loads; what it shows does not. The benchmark run's tests pin that second on a clock of their
// own.) Then, on the results page, the focus goes away again, and SIGTERM ends the program with
// 0 and leaves the results file.
TEST_F(ProgramX11Test, ARunBegunAsTheFocusComesBackDrawsEveryFrameThenSigtermEndsTheMenuInTheBackground)
{
    TST_TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteSample(dir, TST_WINDOW_RUN.seconds));
    const std::string log = dir.Path() + "/log.txt";
    ASSERT_NO_FATAL_FAILURE(StartProgram(dir, "-window"));
    const Window window = ProgramWindow();
    ASSERT_NE(0u, window) << dir.Read("stderr.txt");
    ASSERT_TRUE(WaitForTheMenu(window)) << dir.Read("stderr.txt");

    ASSERT_NO_FATAL_FAILURE(Pause(log)) << dir.Read("stderr.txt");
    ExpectNextToNoProcessorTime();
    const int resumes = LinesOf(log, RESUMED);
    GiveTheFocus(window);
    ASSERT_TRUE(LogsMore(log, RESUMED, resumes, HANG)) << "no resume\n" << dir.Read("stderr.txt");
    PressReturn(window);
    ASSERT_TRUE(WaitFor([&] { return dir.Read("quorvex.txt").find("AVG FPS") != std::string::npos; }, HANG))
        << dir.Read("stderr.txt");

    ASSERT_NO_FATAL_FAILURE(Pause(log)) << dir.Read("stderr.txt");
    const std::string results = dir.Read("quorvex.txt");  // whole: the menu shows its page
    // An undrawn frame would leave MIN POLY/F at 0 and NUM POLYS short.
    for (const char* pinned :
         {TST_WINDOW_RUN.frames, TST_WINDOW_RUN.polygons, TST_WINDOW_RUN.minPolygons, TST_WINDOW_RUN.maxPolygons}) {
        const std::string name = std::string(pinned).substr(0, 10);
        EXPECT_EQ(ResultsFigure(pinned, name), ResultsFigure(results, name)) << name << "\n" << results;
    }
    EXPECT_EQ(std::string::npos, results.find("WARNING")) << results;
    ASSERT_NO_FATAL_FAILURE(EndsWithZeroBy(SIGTERM, dir));
    EXPECT_EQ(results, dir.Read("quorvex.txt"));
}

// Two runs of one program start, each broken off with Escape. During the first the focus goes to
// another client and comes back, then the process is stopped (as by Ctrl+Z) and continued; during
// the second the focus goes away and comes back again. Each results file says what came over its
// own run, each mark with a warning line of its own, over the figures of the frames it played:
// the second focus loss marks the second run as the first marked the first, and the first run's
// stop does not mark the second. SIGTERM then ends the menu with 0. The scene is one that no run
// ends, so that no run can end before what the test does to it.
TEST_F(ProgramX11Test, EachRunIsMarkedForTheFocusLossesAndStopsOfItsOwnWithEveryFigure)
{
    TST_TempDir dir;
    const std::string log = dir.Path() + "/log.txt";
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(StartARun(dir, TST_ENDLESS_SCENE_SECONDS, &window));
    ASSERT_NO_FATAL_FAILURE(Pause(log)) << dir.Read("stderr.txt");
    int resumes = LinesOf(log, RESUMED);
    GiveTheFocus(window);
    ASSERT_TRUE(LogsMore(log, RESUMED, resumes, HANG)) << "no resume";
    ASSERT_EQ(0, kill(m_program, SIGSTOP));
    ASSERT_TRUE(WaitFor([&] { return TST_ProcessState(m_program) == 'T'; }, HANG)) << "not stopped";
    ASSERT_EQ(0, kill(m_program, SIGCONT));
    PressKey(window, XK_Escape);
    const std::string first = NextResults(dir, "");
    ASSERT_NE(std::string::npos, first.find("AVG FPS")) << dir.Read("stderr.txt");

    ASSERT_NO_FATAL_FAILURE(StartTheNextRun(dir, window));
    ASSERT_NO_FATAL_FAILURE(Pause(log)) << dir.Read("stderr.txt");
    resumes = LinesOf(log, RESUMED);
    GiveTheFocus(window);
    ASSERT_TRUE(LogsMore(log, RESUMED, resumes, HANG)) << "no resume";
    PressKey(window, XK_Escape);
    const std::string results = NextResults(dir, first);
    ASSERT_NE(std::string::npos, results.find("AVG FPS")) << dir.Read("stderr.txt");

    const std::string userBreak = "\n\n>>>> WARNING - RESULTS ARE INVALID DUE TO USER BREAK <<<<\n";
    const std::string focus = ">>>> WARNING - RESULTS ARE INVALID DUE TO FOCUS CHANGE <<<<\n";
    const std::string stop = ">>>> WARNING - RESULTS ARE INVALID DUE TO PROCESS STOP <<<<\n";
    EXPECT_NE(std::string::npos, first.find(userBreak + focus + stop + "\n")) << first;
    EXPECT_NE(std::string::npos, results.find(userBreak + focus + "\n")) << results;
    for (const std::string& each : {first, results}) {
        EXPECT_GT(ResultsFigure(each, "NUM FRAMES"), 0) << each;
        EXPECT_GT(ResultsFigure(each, "NUM POLYS"), 0) << each;
        EXPECT_GT(ResultsFigure(each, "MAX POLY/F"), 0) << each;
    }
    ASSERT_EQ(0, kill(m_program, SIGTERM));
    EXPECT_EQ(0, ProgramStatus(EXIT)) << dir.Read("stderr.txt");
    EXPECT_EQ(results, dir.Read("quorvex.txt"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(".new", entry.path().extension()) << entry.path() << " is left";
}

// A run whose window lost the focus stands still; SIGINT ends it, without results: the previous
// results file stays, and the exit status is 0. The scene is one that no run ends, so that the run
// cannot end before the focus goes.
TEST_F(ProgramX11Test, SigintEndsARunInTheBackgroundWithoutItsResults)
{
    TST_TempDir dir;
    const std::string previous = "the previous run's results\n";
    dir.Write("quorvex.txt", previous);
    const std::string log = dir.Path() + "/log.txt";
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(StartARun(dir, TST_ENDLESS_SCENE_SECONDS, &window));
    ASSERT_NO_FATAL_FAILURE(Pause(log)) << dir.Read("stderr.txt");
    ExpectNextToNoProcessorTime();
    ASSERT_NO_FATAL_FAILURE(EndsWithZeroBy(SIGINT, dir));
    EXPECT_EQ(previous, dir.Read("quorvex.txt"));
}

// The fatal error's box shows in a process of its own, which waits for its OK; SIGTERM ends it
// as the OK would: the box goes, and the program ends with 1.
TEST_F(ProgramX11Test, SigtermEndsTheFatalErrorsBoxWithStatusOne)
{
    TST_TempDir dir;  // no configuration: phase 0 stops with a fatal error
    ASSERT_NO_FATAL_FAILURE(StartProgram(dir, "-window"));
    const std::string caption = "Brisel_Renderer::ReadDisplayConfig() file not found";
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = NamedWindow(caption)) != 0; }, HANG))
        << "no box: an X server without fonts cannot show it\n"
        << dir.Read("stderr.txt");
    const std::vector<pid_t> boxes = TST_ChildrenOf(m_program);
    ASSERT_EQ(1u, boxes.size()) << "the box's process";

    ASSERT_EQ(0, kill(m_program, SIGTERM));
    const Clock::time_point sent = Clock::now();
    EXPECT_TRUE(WaitFor([&] { return NamedWindow(caption) == 0; }, SIGNAL_SEEN)) << "the box is still up";
    RecordProperty("SecondsToEndTheBox", std::to_string(SecondsSince(sent)));
    EXPECT_EQ(1, ProgramStatus(EXIT)) << dir.Read("stderr.txt");
    RecordProperty("SecondsToTheExit", std::to_string(SecondsSince(sent)));
    const bool boxLeft = kill(boxes[0], 0) == 0;
    if (boxLeft)
        kill(boxes[0], SIGKILL);
    EXPECT_FALSE(boxLeft) << "the box's process is still there";
    EXPECT_EQ(0u, dir.Read("stderr.txt").find(caption + ": ini\\display.des\n")) << dir.Read("stderr.txt");
}

// The X server goes away under the program, in the menu with the window active and with another
// client's window active: the program says so in one line of its own naming the display, on
// standard error and as the log's last line, and ends with 1; no clean-up speaks after it (a
// display released while inactive once gave a fatal error there).
TEST_F(ProgramX11Test, TheXServerGoingAwayEndsTheProgramWithOneLineNamingTheDisplay)
{
    for (const bool inactive : {false, true}) {
        SCOPED_TRACE(inactive ? "another client's window active" : "the program's window active");
        if (m_server == 0) {
            ASSERT_NO_FATAL_FAILURE(StartServer());
        }
        TST_TempDir dir;
        ASSERT_NO_FATAL_FAILURE(WriteSample(dir, "3"));
        const std::string log = dir.Path() + "/log.txt";
        ASSERT_NO_FATAL_FAILURE(StartProgram(dir, "-window"));
        const Window window = ProgramWindow();
        ASSERT_NE(0u, window) << dir.Read("stderr.txt");
        ASSERT_TRUE(WaitForTheMenu(window)) << dir.Read("stderr.txt");
        if (inactive) {
            ASSERT_NO_FATAL_FAILURE(Pause(log)) << dir.Read("stderr.txt");
        }

        const std::string display = m_name;
        ASSERT_NO_FATAL_FAILURE(EndServer());
        EXPECT_EQ(1, ProgramStatus(EXIT)) << dir.Read("stderr.txt");
        const std::string line =
            "Error: the connection to the X display \"" + display + "\" was lost (the X server ended or closed it)\n";
        EXPECT_EQ(line, dir.Read("stderr.txt"));
        const std::string written = dir.Read("log.txt");
        EXPECT_TRUE(written.size() >= line.size() &&
                    written.compare(written.size() - line.size(), line.size(), line) == 0)
            << written;
        EXPECT_EQ(std::string::npos, written.find("[TERMINATION]")) << written;
    }
}

// The fatal error's box under every descriptor limit (ulimit -n) from 3, the standard descriptors
// alone, up to one that leaves the program wanting none, so that some limit leaves the box no
// descriptor beyond what the program holds for it, whatever the machine's libraries take. Whatever
// box shows (under the tightest limits SDL's or OpenGL's refusal at the start, which take 255,
// then the missing configuration's, which takes 1), it shows in a process of its own, the first
// SIGTERM ends it and then the program with that status, and no process of the program is left.
// Under the tightest limit with a box, SIGKILL ends the program once more: its box goes with it.
TEST_F(ProgramX11Test, TheFirstSignalEndsTheBoxWhateverTheDescriptorLimitAndNoProcessOutlivesTheProgram)
{
    const std::string configurationMissing = "Brisel_Renderer::ReadDisplayConfig() file not found: ini\\display.des\n";
    bool killed = false;
    for (rlim_t limit = 3; limit <= 256; ++limit) {
        bool lackedNothing = false;
        for (const int signal : {SIGTERM, SIGKILL}) {
            SCOPED_TRACE("ulimit -n " + std::to_string(limit) + (signal == SIGKILL ? ", SIGKILL" : ", SIGTERM"));
            TST_TempDir dir;  // no configuration: phase 0 stops with a fatal error, if nothing before
            ASSERT_NO_FATAL_FAILURE(StartProgram(dir, "-window", limit));
            int status = 0;
            bool ended = false;
            ASSERT_TRUE(WaitFor(
                [&] {
                    ended = waitpid(m_program, &status, WNOHANG) == m_program;
                    return ended || BoxWindow() != 0;
                },
                HANG))
                << "neither a box nor an end\n"
                << dir.Read("stderr.txt");
            if (ended) {
                m_program = 0;
                // Nothing could be shown under this limit; a sanitizer's report is no such end.
                EXPECT_EQ(std::string::npos, dir.Read("stderr.txt").find("Sanitizer")) << dir.Read("stderr.txt");
                break;
            }
            const std::vector<pid_t> boxes = TST_ChildrenOf(m_program);
            EXPECT_EQ(1u, boxes.size()) << "the box in a process of its own";
            ASSERT_EQ(0, kill(m_program, signal));
            EXPECT_TRUE(WaitFor([&] { return BoxWindow() == 0; }, SIGNAL_SEEN)) << "the box is still up";
            const std::string errors = dir.Read("stderr.txt");
            if (signal == SIGTERM) {
                // The box's line is the last: the start-up's boxes say "Error".
                const size_t last = errors.rfind('\n', errors.size() >= 2 ? errors.size() - 2 : 0);
                const bool startUp = errors.compare(last == std::string::npos ? 0 : last + 1, 7, "Error: ") == 0;
                EXPECT_EQ(startUp ? 255 : 1, ProgramStatus(EXIT)) << errors;
            } else {
                EXPECT_EQ(-1, ProgramStatus(EXIT));
                killed = true;
            }
            for (const pid_t box : boxes) {
                const bool ends = WaitFor([&] { return TST_ProcessEnded(box); }, EXIT);
                if (!ends)
                    kill(box, SIGKILL);
                EXPECT_TRUE(ends) << "the box's process " << box << " outlived the program";
            }
            if (signal == SIGTERM)
                lackedNothing = errors == configurationMissing;
            if (signal == SIGTERM && killed)
                break;  // SIGKILL once
        }
        if (lackedNothing)
            return;
    }
    ADD_FAILURE() << "no limit up to 256 leaves the program wanting no descriptor";
}

// A display without GLX offers no OpenGL: the program says SDL's reason ahead of its refusal, whose
// box waits for its OK (SIGTERM ends it as the OK would), and ends with 255.
TEST_F(ProgramX11Test, ADisplayWithoutGlxSaysSdlsReasonAndRefusesToStart)
{
    ASSERT_NO_FATAL_FAILURE(RestartServerWithout("GLX"));
    TST_TempDir dir;
    ASSERT_NO_FATAL_FAILURE(StartProgram(dir, "-window"));
    ASSERT_TRUE(WaitFor([&] { return NamedWindow("Error") != 0; }, HANG)) << dir.Read("stderr.txt");
    EXPECT_EQ("OpenGL library: GLX is not supported\nError: This application needs at least DirectX7.0\n",
              dir.Read("stderr.txt"));
    ASSERT_EQ(0, kill(m_program, SIGTERM));
    EXPECT_EQ(255, ProgramStatus(EXIT)) << dir.Read("stderr.txt");
}

#else

TEST(ProgramX11Test, NeedsTheX11ClientLibrary)
{
    GTEST_SKIP() << "built without the X11 client library (libx11-dev): tools/setup.sh installs it";
}

#endif

}  // namespace
