// The test programs pass where developers run them: in a desktop session, whose message buses SDL
// would connect to when a subsystem starts. A private bus of the test's own stands for the
// session's, the system's and the user bus under XDG_RUNTIME_DIR at once, so that a machine
// without a desktop shows the case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "test_dir.h"
#include "tst_hangguard.h"
#include "tst_spawn.h"

extern char** environ;

namespace
{

// A message bus of its own in _dir ("<_dir>/bus"), as a desktop session runs one, from its start
// until the object goes, or until this process ends, however it ends (a signal, SIGKILL, a test
// runner's timeout): the daemon leads a process group of its own, which the programs that use the
// bus may join (Group), and a keeper (sh) holds one end of a pipe whose other end only this process
// holds; when that end closes, the keeper ends the whole group and removes _dir. Neither the daemon
// nor the keeper is in this process's group, so a signal to the whole group (Ctrl+C, the SIGHUP of
// a terminal closed, which the daemon would take as "reload") reaches neither before this process.
// The keeper is no process under this one either: a test runner's timeout (CTest's) stops and kills
// the test program with every process it finds under it, and a keeper among them would never
// remove _dir.
class TST_PrivateBus
{
public:
    explicit TST_PrivateBus(const TST_TempDir& _dir) : m_path(_dir.Path() + "/bus")
    {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe: " << strerror(errno);
            return;
        }
        // The daemon writes its address to this descriptor once it listens.
        const int number = ends[1] == 3 ? 4 : 3;
        const std::string address = "--address=unix:path=" + m_path;
        const std::string print = "--print-address=" + std::to_string(number);
        const char* const argv[] = {"dbus-daemon", "--session", "--nofork", address.c_str(), print.c_str(), nullptr};
        const std::string said = _dir.Path() + "/dbus-daemon.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], number);
        posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = SpawnInAGroupOfItsOwn(&m_daemon, argv, actions);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            m_daemon = -1;
            ADD_FAILURE() << "dbus-daemon could not be started: " << strerror(spawned);
        } else if (StartKeeper(_dir.Path())) {
            const TST_HangGuard guard(60);
            char part[256];
            ssize_t read = 0;
            while (m_address.find('\n') == std::string::npos && (read = ::read(ends[0], part, sizeof(part))) > 0)
                m_address.append(part, (size_t)read);
        }
        close(ends[0]);
        if (m_life >= 0 && m_address.find('\n') == std::string::npos)
            ADD_FAILURE() << "dbus-daemon gave no address; it said:\n" << _dir.Read("dbus-daemon.txt");
    }
    // The keeper ends the daemon's group and removes the folder, as it does when this process ends.
    ~TST_PrivateBus()
    {
        if (m_life >= 0)
            close(m_life);
        if (m_done >= 0) {
            // The keeper's end of this pipe closes as it ends.
            const TST_HangGuard guard(60);
            char each = 0;
            while (read(m_done, &each, 1) > 0) {
            }
            close(m_done);
        }
        // Reaped only now, so that its group's number is no other's while the keeper ends it.
        if (m_daemon > 0) {
            kill(m_daemon, SIGKILL);
            waitpid(m_daemon, nullptr, 0);
        }
    }
    TST_PrivateBus(const TST_PrivateBus&) = delete;
    TST_PrivateBus& operator=(const TST_PrivateBus&) = delete;

    const std::string& Path() const { return m_path; }
    // The daemon, whose process group a program that uses the bus joins to end with it.
    pid_t Group() const { return m_daemon; }

    // Whether a client reaches the bus: it listens on its socket.
    bool Answers() const
    {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where = {};
        where.sun_family = AF_UNIX;
        strncpy(where.sun_path, m_path.c_str(), sizeof(where.sun_path) - 1);
        const bool reached = client >= 0 && connect(client, (const sockaddr*)&where, sizeof(where)) == 0;
        if (client >= 0)
            close(client);
        return reached;
    }

private:
    static int SpawnInAGroupOfItsOwn(pid_t* _pid, const char* const* _argv, const posix_spawn_file_actions_t& _actions)
    {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        const int spawned =
            posix_spawnp(_pid, _argv[0], &_actions, &attributes, const_cast<char* const*>(_argv), environ);
        posix_spawnattr_destroy(&attributes);
        return spawned;
    }

    // Starts the keeper of the daemon's group and of _dir; false (the daemon ended) when it cannot.
    // A shell puts the keeper in the background and ends, so that the keeper is no process under
    // this one; m_done reads the end of file once the keeper has done.
    bool StartKeeper(const std::string& _dir)
    {
        // Descriptor 3 is the life pipe, the keeper's standard input (a background job's would be
        // the null device): the read ends once no process holds the other end. Descriptor 4, the
        // other pipe, stays open in the keeper until it ends.
        static const char KEEPER[] = "(read -r line; kill -s KILL -- \"-$1\" 2>/dev/null; rm -rf -- \"$2\") <&3 3<&- &";
        int life[2] = {-1, -1};
        int done[2] = {-1, -1};
        int spawned = pipe2(life, O_CLOEXEC) == 0 && pipe2(done, O_CLOEXEC) == 0 ? 0 : errno;
        pid_t starter = -1;
        if (spawned == 0) {
            const std::string group = std::to_string(m_daemon);
            const char* const argv[] = {"/bin/sh", "-c", KEEPER, "sh", group.c_str(), _dir.c_str(), nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addchdir_np(&actions, "/");
            posix_spawn_file_actions_adddup2(&actions, life[0], 3);
            posix_spawn_file_actions_adddup2(&actions, done[1], 4);
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
            spawned = SpawnInAGroupOfItsOwn(&starter, argv, actions);
            posix_spawn_file_actions_destroy(&actions);
        }
        for (const int end : {life[0], done[1]}) {
            if (end >= 0)
                close(end);
        }
        int status = 0;
        if (spawned == 0 && (waitpid(starter, &status, 0) != starter || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
            spawned = ECHILD;
        if (spawned == 0) {
            m_life = life[1];
            m_done = done[0];
            return true;
        }
        for (const int end : {life[1], done[0]}) {
            if (end >= 0)
                close(end);
        }
        ADD_FAILURE() << "the keeper of dbus-daemon could not be started: " << strerror(spawned);
        kill(m_daemon, SIGKILL);
        return false;
    }

    std::string m_path;
    std::string m_address;
    pid_t m_daemon = -1;
    int m_life = -1;  // this process's end of the pipe the keeper waits on
    int m_done = -1;  // the end of the pipe that the keeper holds until it has done
};

// This environment with _set ("NAME=value" each) in place of what it says of those names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& _set)
{
    std::vector<std::string> result = _set;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        bool replaced = false;
        for (const std::string& set : _set)
            replaced = replaced || entry.compare(0, set.find('=') + 1, set, 0, set.find('=') + 1) == 0;
        if (!replaced)
            result.push_back(entry);
    }
    return result;
}

// The tests of this program that a run without a filter runs, but this suite's: the run with the
// private bus must have run every one of them.
int TestsButThisSuite()
{
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    const std::string disabled = "DISABLED_";
    int count = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        const std::string name = suite.name();
        if (name == "DesktopSessionTest" || name.rfind(disabled, 0) == 0)
            continue;
        for (int j = 0; j < suite.total_test_count(); ++j)
            count += std::string(suite.GetTestInfo(j)->name()).rfind(disabled, 0) != 0;
    }
    return count;
}

// The number that follows _start on the first line of _said that begins with _start and then a
// number ("[  PASSED  ] 12 tests."), or -1.
int CountAfter(const std::string& _said, const std::string& _start)
{
    for (size_t at = _said.find(_start); at != std::string::npos; at = _said.find(_start, at + 1)) {
        const size_t number = at + _start.size();
        if ((at == 0 || _said[at - 1] == '\n') && number < _said.size() && isdigit((unsigned char)_said[number]))
            return atoi(_said.c_str() + number);
    }
    return -1;
}

// The status of _child once it has ended, or -1 when it has not within _seconds (then it is
// ended with SIGKILL): a bound that only a fault reaches.
int WaitForChild(pid_t _child, int _seconds)
{
    int status = 0;
    pid_t ended = -1;
    {
        const TST_HangGuard guard(_seconds);
        ended = waitpid(_child, &status, 0);
    }
    if (ended == _child)
        return status;
    kill(_child, SIGKILL);
    waitpid(_child, nullptr, 0);
    return -1;
}

// Ends _pid as CTest ends a test past its timeout: stopped, so that it starts no other process,
// then each process whose parent it is ended the same way, then killed.
void KillTree(pid_t _pid)
{
    kill(_pid, SIGSTOP);
    for (const pid_t child : TST_ChildrenOf(_pid))
        KillTree(child);
    kill(_pid, SIGKILL);
}

}  // namespace

// The whole of this test program but this suite runs, and passes, with the session's bus, the
// system's bus and the user bus all reachable: the test main keeps its programs off them, so that
// no connection SDL would keep from a subsystem's start to SDL_Quit is left open by a test. Every
// test it was to run ran: a filter that matched none would pass too.
TEST(DesktopSessionTest, TheTestsPassWithTheSessionsMessageBusesReachable)
{
    if (!TST_OnPath("dbus-daemon"))
        GTEST_SKIP() << "no dbus-daemon on the PATH: tools/setup.sh installs it (package dbus-daemon)";
    const std::string here = std::filesystem::current_path().string();
    TST_TempDir dir;  // a folder only this user may enter, as XDG_RUNTIME_DIR is
    const TST_PrivateBus bus(dir);
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_TRUE(bus.Answers());

    const std::string address = "unix:path=" + bus.Path();
    const std::vector<std::string> environment = EnvironmentWith(
        {"DBUS_SESSION_BUS_ADDRESS=" + address, "DBUS_SYSTEM_BUS_ADDRESS=" + address, "XDG_RUNTIME_DIR=" + dir.Path()});
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    const std::string output = dir.Path() + "/tests.txt";
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_LE(0, file);
    const char* const argv[] = {"/proc/self/exe",    "--gtest_filter=-DesktopSessionTest.*",
                                "--gtest_shuffle=0", "--gtest_repeat=1",
                                "--gtest_brief=0",   nullptr};
    pid_t tests = -1;
    // In the bus's process group: it ends with the bus, should this process end first.
    const int spawned = TST_SpawnAsFromATerminal(&tests, here, argv, env.data(), file, file, {}, bus.Group());
    close(file);
    ASSERT_EQ(0, spawned) << strerror(spawned);
    const int status = WaitForChild(tests, 600);
    ASSERT_NE(-1, status) << "the tests had not ended after 600 s";
    const std::string said = dir.Read("tests.txt");
    std::string failures;
    for (size_t start = 0; start < said.size();) {
        const size_t end = said.find('\n', start);
        const std::string line = said.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find("FAILED") != std::string::npos || line.find("  after:") != std::string::npos ||
            line.find("  before:") != std::string::npos)
            failures += line + "\n";
        start = end == std::string::npos ? said.size() : end + 1;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << failures;
    const int ran = CountAfter(said, "[==========] ");
    const int passed = CountAfter(said, "[  PASSED  ] ");
    const int skipped = std::max(0, CountAfter(said, "[  SKIPPED ] "));
    EXPECT_EQ(TestsButThisSuite(), ran) << "the tests that ran";
    EXPECT_EQ(ran, passed + skipped) << "the tests that passed or were skipped";
}

// The bus's daemon, whatever joined its process group and its folder go with the test program
// however that ends: a signal to it or to its whole process group (a terminal closed), SIGKILL,
// or a test runner's timeout, which kills it with every process under it. The test program here
// is a child of this process, in a process group of its own, which makes a bus, starts a process
// in the bus's group and waits.
TEST(DesktopSessionTest, ThePrivateBusAndItsFolderGoWithTheTestProgramHoweverItEnds)
{
    if (!TST_OnPath("dbus-daemon"))
        GTEST_SKIP() << "no dbus-daemon on the PATH: tools/setup.sh installs it (package dbus-daemon)";
    enum Reach
    {
        PROGRAM,  // the program alone
        GROUP,    // the program's whole process group
        TREE,     // the program and every process under it, as CTest ends a test past its timeout
    };
    const struct
    {
        const char* what;
        int signal;
        Reach reach;
    } rows[] = {{"SIGTERM", SIGTERM, PROGRAM},
                {"SIGHUP to its process group", SIGHUP, GROUP},
                {"SIGKILL", SIGKILL, PROGRAM},
                {"a test runner's timeout", SIGKILL, TREE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int told[2];
        ASSERT_EQ(0, pipe2(told, O_CLOEXEC));
        const pid_t program = fork();
        ASSERT_NE(-1, program);
        if (program == 0) {
            setpgid(0, 0);
            signal(SIGTERM, SIG_DFL);
            signal(SIGHUP, SIG_DFL);
            close(told[0]);
            const TST_TempDir dir;
            const TST_PrivateBus bus(dir);
            const char* const argv[] = {"/bin/sleep", "1000", nullptr};
            pid_t member = -1;
            if (!bus.Answers() ||
                TST_SpawnAsFromATerminal(&member, dir.Path(), argv, environ, -1, -1, {}, bus.Group()) != 0)
                _exit(1);
            const pid_t pids[] = {bus.Group(), member};
            if (write(told[1], pids, sizeof(pids)) != (ssize_t)sizeof(pids) ||
                write(told[1], dir.Path().data(), dir.Path().size()) != (ssize_t)dir.Path().size())
                _exit(2);
            close(told[1]);
            for (;;)
                pause();
        }
        setpgid(program, program);  // whichever of the two comes first
        close(told[1]);
        pid_t pids[2] = {-1, -1};
        std::string folder;
        {
            const TST_HangGuard guard(60);
            if (read(told[0], pids, sizeof(pids)) == (ssize_t)sizeof(pids)) {
                char part[PATH_MAX];
                for (ssize_t got = 0; (got = read(told[0], part, sizeof(part))) > 0;)
                    folder.append(part, (size_t)got);
            }
        }
        close(told[0]);
        if (folder.empty()) {
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
            FAIL() << "the program made no bus";
        }
        if (row.reach == TREE)
            KillTree(program);
        else
            ASSERT_EQ(0, kill(row.reach == GROUP ? -program : program, row.signal));
        const int status = WaitForChild(program, 60);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status;
        for (int tenth = 0; tenth < 600 && !(TST_ProcessEnded(pids[0]) && TST_ProcessEnded(pids[1]) &&
                                             !std::filesystem::exists(folder));
             ++tenth) {
            const timespec wait = {0, 100000000};
            nanosleep(&wait, nullptr);
        }
        EXPECT_TRUE(TST_ProcessEnded(pids[0])) << "dbus-daemon " << pids[0] << " is still running";
        EXPECT_TRUE(TST_ProcessEnded(pids[1])) << "the process in its group " << pids[1] << " is still running";
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
}
